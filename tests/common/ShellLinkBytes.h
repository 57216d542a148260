#pragma once
// Builds shell-link files byte by byte for the reader's tests.
#include <QByteArray>
#include <cstdint>
#include <cstring>

namespace shelllinktest {

inline QByteArray LinkHeader(uint32_t flags)
{
    QByteArray b(0x4C, '\0');
    const uint8_t sig[8] = {0x4C, 0x00, 0x00, 0x00, 0x01, 0x14, 0x02, 0x00};
    memcpy(b.data(), sig, 8);
    memcpy(b.data() + 0x14, &flags, 4);
    return b;
}

// A link whose link information names a local base path.
inline QByteArray LinkToPath(const QByteArray &path)
{
    QByteArray b = LinkHeader(0x02);
    const uint32_t header = 0x1C;
    const uint32_t size = header + uint32_t(path.size()) + 1;
    QByteArray info(int(header), '\0');
    auto put = [&](int at, uint32_t v) { memcpy(info.data() + at, &v, 4); };
    put(0, size);
    put(4, header);
    put(8, 1);         // volume id and local base path
    put(16, header);   // local base path offset
    put(24, size - 1); // common path suffix: the final zero
    info += path;
    info += '\0';
    return b + info;
}

} // namespace shelllinktest
