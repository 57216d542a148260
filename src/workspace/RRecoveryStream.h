#pragma once
// The descriptor behind a recovery file: buffered reads and writes at a
// position, with the end of what surely reached the file after a failed
// write. Files are the user's own regular files, never followed links.
#include "base/Types.h"

#include <QString>
#include <cstddef>
#include <vector>

class RRecoveryStream
{
public:
    RRecoveryStream();
    ~RRecoveryStream();
    RRecoveryStream(const RRecoveryStream &) = delete;
    RRecoveryStream &operator=(const RRecoveryStream &) = delete;

    // An existing regular file of this user, not a link.
    bool OpenExisting(const QString &path, bool write);
    // A new file, mode 0600; fails when the name exists.
    bool Create(const QString &path);
    // Flushes and closes; false when the flush failed.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }

    Rint64 Pos() const { return m_pos; }
    Rint64 Size();
    Rint64 BytesLeft() { return Size() - m_pos; }
    bool Seek(Rint64 pos);
    // Buffered; false once a write to the file failed.
    bool Write(const void *data, size_t count);
    bool Flush();
    bool Truncate(Rint64 length);
    // False when fewer bytes are left.
    bool Read(void *data, size_t count);
    // The end of the bytes that reached the file since the last Seek.
    Rint64 DurableEnd() const { return m_durable; }
    bool Failed() const { return m_failed; }

    template<typename T> bool Put(T value) { return Write(&value, sizeof value); }
    template<typename T> bool Get(T &value) { return Read(&value, sizeof value); }

private:
    bool WriteAll(const void *data, size_t count, Rint64 at);
    void DropReadBuffer();

    int m_fd = -1;
    Rint64 m_pos = 0;
    Rint64 m_durable = 0;
    bool m_failed = false;
    std::vector<char> m_buffer;
    size_t m_writeLen = 0; // pending bytes for m_writeAt
    Rint64 m_writeAt = 0;
    Rint64 m_readAt = 0; // file offset of the read buffer
    size_t m_readLen = 0;
};
