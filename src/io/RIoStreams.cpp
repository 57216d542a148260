/*
 * Implements the byte readers, the buffered text outputs and the import targets. RTextOutput keeps
 * one buffer of at least 4096 bytes. Writers Reserve room, fill it and Commit the new end; Flush
 * hands the filled part to a subclass's Deliver. A failed delivery stays recorded. RSafeFileOutput
 * delivers into an RAtomicFile that Commit puts in place.
 */
#include "io/RIoStreams.h"
#include "base/RRangeMath.h"
#include "base/files/RAtomicFile.h"

#include "document/RFile.h"


#include <algorithm>
#include <cstring>

// ---- readers

Rint64 RIoMemoryReader::Read(Rint64 position, Rint64 count, uint8_t *dest)
{
    // Negative or past-end positions and non-positive counts read nothing rather than failing.
    if (position < 0 || count <= 0 || position >= m_size)
        return 0;
    // Clamps to the bytes left: size 10, position 8, count 5 copies 2.
    Rint64 n = std::min(count, m_size - position);
    std::memcpy(dest, m_data + position, size_t(n));
    return n;
}

Rint64 RIoDocumentReader::Read(Rint64 position, Rint64 count, uint8_t *dest)
{
    // Streamed, not made resident: an export must not pull a large document
    // into memory.
    return m_file->ReadBytes(position, count, dest, false, true);
}

Rint64 RIoDocumentReader::Size() const
{
    return m_file->Size();
}

// ---- text outputs

RTextOutput::RTextOutput(size_t capacity) : m_buffer(std::max<size_t>(capacity, 4096))
{
    m_pos = m_buffer.data();
    m_end = m_pos + m_buffer.size();
}

RTextOutput::~RTextOutput() = default;

void RTextOutput::Put(const char *text, size_t n)
{
    char *p = Reserve(n);
    std::memcpy(p, text, n);
    Commit(p + n);
}

void RTextOutput::Put(const char *text)
{
    Put(text, std::strlen(text));
}

bool RTextOutput::Flush()
{
    size_t n = size_t(m_pos - m_buffer.data());
    // After the first failed delivery, later flushes discard the buffered text, but they still
    // empty the buffer so writers keep getting room.
    if (n > 0 && !m_failed && !Deliver(m_buffer.data(), n))
        m_failed = true;
    m_pos = m_buffer.data();
    return !m_failed;
}

void RTextOutput::MakeRoom(size_t n)
{
    Flush();
    // The buffer is emptied first, so it grows only when one reservation exceeds the whole buffer:
    // reserving 10000 from a 4096-byte buffer resizes it to 10000.
    if (m_buffer.size() < n) {
        m_buffer.resize(n);
        m_pos = m_buffer.data();
        m_end = m_pos + m_buffer.size();
    }
}

bool RMemoryTextOutput::Deliver(const char *data, size_t n)
{
    m_text.append(data, int(n));
    return true;
}

// ---- safe file output

RSafeFileOutput::RSafeFileOutput() = default;

RSafeFileOutput::~RSafeFileOutput() = default;

bool RSafeFileOutput::Open(const QString &target)
{
    m_file = std::make_unique<RAtomicFile>(target);
    // Replace the file a link points to, not the link.
    m_file->SetFollowTargetLink(true);
    return m_file->Open();
}

bool RSafeFileOutput::Deliver(const char *data, size_t n)
{
    return m_file && m_file->Write(data, qint64(n));
}

int RSafeFileOutput::Commit()
{
    if (!m_file)
        return R_FAIL;
    // Flushes before committing so that the buffered tail reaches the file. m_file is dropped
    // either way, so a second Commit returns R_FAIL.
    const bool ok = Flush() && m_file->Commit();
    m_file.reset();
    return ok ? 0 : R_FAIL;
}

void RSafeFileOutput::Abandon()
{
    m_file.reset();
}

// ---- import targets

bool RMemoryImportTarget::Insert(Rint64 position, Rint64 count, const uint8_t *data, int fill)
{
    // A position equal to the size appends; an empty or negative count is refused.
    if (count <= 0 || position < 0 || position > Size())
        return false;
    auto at = bytes.begin() + position;
    // With no data, count copies of fill are inserted, truncated to a byte.
    if (data)
        bytes.insert(at, data, data + count);
    else
        bytes.insert(at, size_t(count), uint8_t(fill));
    return true;
}

bool RMemoryImportTarget::Overwrite(Rint64 position, Rint64 count, const uint8_t *data)
{
    // Overwrite never grows the buffer; any range reaching past the end is refused.
    if (count <= 0 || !RangeWithin(position, count, Size()))
        return false;
    std::memcpy(bytes.data() + position, data, size_t(count));
    return true;
}

Rint64 RDocumentImportTarget::Size() const
{
    return m_file->Size();
}

bool RDocumentImportTarget::Insert(Rint64 position, Rint64 count, const uint8_t *bytes, int fill)
{
    // The edit records no undo step; a negative result from the document means failure.
    return m_file->InsertBytes(position, count, bytes, fill, RFile::UndoNone) >= 0;
}

bool RDocumentImportTarget::Overwrite(Rint64 position, Rint64 count, const uint8_t *bytes)
{
    return m_file->OverwriteBytes(position, count, bytes, -1, RFile::UndoNone) >= 0;
}

bool RDocumentImportTarget::SetStartAddress(Rint64 address)
{
    m_file->SetStartAddress(address);
    return true;
}
