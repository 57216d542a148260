// Shell links: the parser reads only inside the link, whatever its
// offsets and lengths say.
#include "base/files/RShellLink.h"

#include <QString>
#include <cstring>
#include <gtest/gtest.h>

namespace {
QByteArray LinkHeader(uint32_t flags)
{
    QByteArray b(0x4C, '\0');
    const uint8_t sig[8] = {0x4C, 0x00, 0x00, 0x00, 0x01, 0x14, 0x02, 0x00};
    memcpy(b.data(), sig, 8);
    memcpy(b.data() + 0x14, &flags, 4);
    return b;
}

// A link whose link information names a local base path.
QByteArray LinkToPath(const QByteArray &path)
{
    QByteArray b = LinkHeader(0x02);
    const uint32_t header = 0x1C;
    const uint32_t size = header + uint32_t(path.size()) + 1;
    QByteArray info(int(header), '\0');
    auto put = [&](int at, uint32_t v) { memcpy(info.data() + at, &v, 4); };
    put(0, size);
    put(4, header);
    put(8, 1);       // volume id and local base path
    put(16, header); // local base path offset
    put(24, size - 1); // common path suffix: the final zero
    info += path;
    info += '\0';
    return b + info;
}
} // namespace

TEST(ShellLinkParse, HostileLinksFailAndNeverReadOutside)
{
    // Every truncation of a good link, and lengths pointing past the end.
    const QByteArray good = LinkToPath("C:\\dir\\file.bin");
    QString target, other;
    ASSERT_TRUE(ParseShellLink(good, QStringLiteral("/tmp"), &target, &other));
    EXPECT_EQ(target, QStringLiteral("C:/dir/file.bin"));
    for (int n = 0; n < good.size() - 1; ++n)
        EXPECT_FALSE(ParseShellLink(good.left(n), QStringLiteral("/tmp"), &target, &other)) << n;
    QByteArray bad = good;
    const uint32_t huge = 0x7FFFFFF0;
    memcpy(bad.data() + 0x4C, &huge, 4);
    EXPECT_FALSE(ParseShellLink(bad, QStringLiteral("/tmp"), &target, &other));
    bad = good;
    memcpy(bad.data() + 0x4C + 16, &huge, 4); // base path offset
    EXPECT_FALSE(ParseShellLink(bad, QStringLiteral("/tmp"), &target, &other));
    // An id list longer than the file.
    QByteArray idList = LinkHeader(0x01);
    idList += QByteArray("\xFF\x7F", 2);
    EXPECT_FALSE(ParseShellLink(idList, QStringLiteral("/tmp"), &target, &other));
    // A relative path (unicode) resolved against the link's folder.
    QByteArray rel = LinkHeader(0x08 | 0x80);
    const QString relative = QStringLiteral("..\\b\\c.bin");
    const uint16_t count = uint16_t(relative.size());
    rel += QByteArray(reinterpret_cast<const char *>(&count), 2);
    rel += QByteArray(reinterpret_cast<const char *>(relative.utf16()), relative.size() * 2);
    ASSERT_TRUE(ParseShellLink(rel, QStringLiteral("/x/a"), &target, &other));
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(other, QStringLiteral("/x/b/c.bin"));
}

