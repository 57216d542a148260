#pragma once
// The byte sources, text outputs and import targets that the export and
// import engines run over: documents in the program, plain memory in tests
// and for the clipboard, and output files written through a temporary name.
#include "base/Types.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class RAtomicFile;
class RFile;

// ---- bytes to export

class RIoByteReader
{
public:
    virtual ~RIoByteReader() = default;
    // Copies up to count bytes at position; returns how many were copied.
    virtual Rint64 Read(Rint64 position, Rint64 count, uint8_t *dest) = 0;
    // Bytes available from position 0.
    virtual Rint64 Size() const = 0;
};

class RIoMemoryReader : public RIoByteReader
{
public:
    RIoMemoryReader(const void *data, Rint64 size)
        : m_data(static_cast<const uint8_t *>(data)), m_size(size)
    {}
    explicit RIoMemoryReader(const QByteArray &bytes)
        : RIoMemoryReader(bytes.constData(), bytes.size())
    {}
    Rint64 Read(Rint64 position, Rint64 count, uint8_t *dest) override;
    Rint64 Size() const override { return m_size; }

private:
    const uint8_t *m_data;
    Rint64 m_size;
};

class RIoDocumentReader : public RIoByteReader
{
public:
    explicit RIoDocumentReader(RFile *file) : m_file(file) {}
    Rint64 Read(Rint64 position, Rint64 count, uint8_t *dest) override;
    Rint64 Size() const override;

private:
    RFile *m_file;
};

// ---- text of an export

// A write buffer handed on in large pieces. Writers reserve room, fill it
// through the returned pointer and commit the new end.
class RTextOutput
{
public:
    explicit RTextOutput(size_t capacity = size_t(1) << 20);
    virtual ~RTextOutput();
    RTextOutput(const RTextOutput &) = delete;
    RTextOutput &operator=(const RTextOutput &) = delete;

    char *Reserve(size_t n)
    {
        if (size_t(m_end - m_pos) < n)
            MakeRoom(n);
        return m_pos;
    }
    void Commit(char *end) { m_pos = end; }
    void Put(const char *text, size_t n);
    void Put(const char *text);
    void Put(const QByteArray &text) { Put(text.constData(), size_t(text.size())); }
    // Hands the buffered text on; false once any delivery failed.
    bool Flush();
    bool Failed() const { return m_failed; }

protected:
    virtual bool Deliver(const char *data, size_t n) = 0;

private:
    void MakeRoom(size_t n);

    std::vector<char> m_buffer;
    char *m_pos = nullptr;
    char *m_end = nullptr;
    bool m_failed = false;
};

class RMemoryTextOutput : public RTextOutput
{
public:
    RMemoryTextOutput() : RTextOutput(size_t(64) << 10) {}
    ~RMemoryTextOutput() override { Flush(); }
    // The text so far (flushes first).
    const QByteArray &Text()
    {
        Flush();
        return m_text;
    }

protected:
    bool Deliver(const char *data, size_t n) override;

private:
    QByteArray m_text;
};

// Writes a new file in the target's folder (RAtomicFile); Commit
// flushes it to the disk and puts it in place of the target, so a failed,
// abandoned or killed write leaves an existing target as it was.
class RSafeFileOutput : public RTextOutput
{
public:
    RSafeFileOutput();
    ~RSafeFileOutput() override;
    // false when the temporary file cannot be created.
    bool Open(const QString &target);
    // 0, or -1 when the data could not be written, synced or renamed (the
    // temporary file is then removed).
    int Commit();
    void Abandon();

protected:
    bool Deliver(const char *data, size_t n) override;

private:
    std::unique_ptr<RAtomicFile> m_file;
};

// ---- bytes of an import

class RImportTarget
{
public:
    virtual ~RImportTarget() = default;
    virtual Rint64 Size() const = 0;
    // Inserts count bytes (or count fill bytes when bytes is null).
    virtual bool Insert(Rint64 position, Rint64 count, const uint8_t *bytes, int fill) = 0;
    // Overwrites bytes inside the current size.
    virtual bool Overwrite(Rint64 position, Rint64 count, const uint8_t *bytes) = 0;
    virtual bool SetStartAddress(Rint64 address) = 0;
};

class RMemoryImportTarget : public RImportTarget
{
public:
    Rint64 Size() const override { return Rint64(bytes.size()); }
    bool Insert(Rint64 position, Rint64 count, const uint8_t *data, int fill) override;
    bool Overwrite(Rint64 position, Rint64 count, const uint8_t *data) override;
    bool SetStartAddress(Rint64 address) override
    {
        startAddress = address;
        return true;
    }
    QByteArray Bytes() const
    {
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    }

    std::vector<uint8_t> bytes;
    Rint64 startAddress = 0;
};

// Edits a document without recording undo steps (the target is a new
// document that the caller fills).
class RDocumentImportTarget : public RImportTarget
{
public:
    explicit RDocumentImportTarget(RFile *file) : m_file(file) {}
    Rint64 Size() const override;
    bool Insert(Rint64 position, Rint64 count, const uint8_t *bytes, int fill) override;
    bool Overwrite(Rint64 position, Rint64 count, const uint8_t *bytes) override;
    bool SetStartAddress(Rint64 address) override;

private:
    RFile *m_file;
};
