#pragma once
// What the analysis engines need of a document: its size, reading bytes at a
// position, and (for merge output) appending bytes. Documents, plain files and
// memory buffers all stand behind it, so the engines run the same way over an
// open page, a file on disk or bytes handed in by a script.
#include "base/Types.h"

#include <QByteArray>
#include <QString>

class RByteSource
{
public:
    virtual ~RByteSource();

    virtual Rint64 GetSize() const = 0;
    // Copies up to count bytes from position into dest, clamped to the size.
    // Returns the number copied (0 past the end or on a read failure).
    virtual Rint64 ReadBytes(Rint64 position, Rint64 count, void *dest, bool makeResident) = 0;
    // The bytes [position, position + count) in place when they lie in
    // memory in one piece, so a reader need not copy them; else null.
    virtual const uint8_t *View(Rint64 position, Rint64 count) const
    {
        (void)position;
        (void)count;
        return nullptr;
    }
    // Large documents are read without keeping their blocks in memory.
    virtual bool IsLargeFile() const { return false; }
    // A displayed address as a position in the document.
    virtual Rint64 AddressFileToLocal(Rint64 address) const { return address; }
    virtual QString GetName() const { return QString(); }
    // Appends bytes at the end; the count appended, or -1 when refused.
    virtual Rint64 AppendBytes(const void *source, Rint64 count);
};

// Bytes held in memory (tests, script byte arrays, merge output).
class RMemoryByteSource : public RByteSource
{
public:
    RMemoryByteSource() = default;
    explicit RMemoryByteSource(const QByteArray &bytes, const QString &name = QString())
        : m_bytes(bytes), m_name(name)
    {}

    Rint64 GetSize() const override { return m_bytes.size(); }
    Rint64 ReadBytes(Rint64 position, Rint64 count, void *dest, bool makeResident) override;
    const uint8_t *View(Rint64 position, Rint64 count) const override;
    QString GetName() const override { return m_name; }
    Rint64 AppendBytes(const void *source, Rint64 count) override;

    const QByteArray &Bytes() const { return m_bytes; }
    QByteArray &Bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
    QString m_name;
};

// A file on disk read with positional reads; never changed.
class RDiskByteSource : public RByteSource
{
public:
    RDiskByteSource() = default;
    ~RDiskByteSource() override;
    RDiskByteSource(const RDiskByteSource &) = delete;
    RDiskByteSource &operator=(const RDiskByteSource &) = delete;

    // 0, or -99 when the file cannot be opened.
    int Open(const QString &path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    Rint64 GetSize() const override { return m_size; }
    Rint64 ReadBytes(Rint64 position, Rint64 count, void *dest, bool makeResident) override;
    QString GetName() const override { return m_path; }

private:
    int m_fd = -1;
    Rint64 m_size = 0;
    QString m_path;
};
