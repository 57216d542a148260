/*
 * Adapts an open document to the byte-source interface by forwarding each call to the wrapped
 * RFile. When no file is set, reads and the size give 0, the name is empty, addresses come back
 * unchanged, and appends fail with -1.
 */
#include "analysis/RFileByteSource.h"

#include "document/RFile.h"

Rint64 RFileByteSource::GetSize() const
{
    return m_file ? m_file->Size() : 0;
}

Rint64 RFileByteSource::ReadBytes(Rint64 position, Rint64 count, void *dest, bool makeResident)
{
    // The last argument is always true for reads made through this source.
    return m_file ? m_file->ReadBytes(position, count, dest, makeResident, true) : 0;
}

bool RFileByteSource::IsLargeFile() const
{
    return m_file && m_file->IsLargeFile();
}

Rint64 RFileByteSource::AddressFileToLocal(Rint64 address) const
{
    return m_file ? m_file->AddressFileToLocal(address) : address;
}

QString RFileByteSource::GetName() const
{
    return m_file ? m_file->Name() : QString();
}

Rint64 RFileByteSource::AppendBytes(const void *source, Rint64 count)
{
    if (!m_file)
        return -1;
    if (count <= 0)
        return 0;
    // The bytes go in at the current end of the document, so repeated calls add them in call
    // order, and each insert is recorded with the undo mode given at construction.
    return m_file->InsertBytes(m_file->Size(), count, source, -1, m_undoMode);
}
