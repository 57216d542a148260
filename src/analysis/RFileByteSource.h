#pragma once
// An open document as a byte source for the analysis engines. Every read
// takes the document's mutex; merge output is inserted at the document's end.
// The source must live as long as an engine keeps pointing at it (a page's
// comparison keeps its two sources with it).
#include "analysis/RByteSource.h"

class RFile;

class RFileByteSource : public RByteSource
{
public:
    // undoMode is used for appended bytes (-1 none, 0 compound, 1 single).
    explicit RFileByteSource(RFile *file, int undoMode = -1) : m_file(file), m_undoMode(undoMode) {}

    RFile *File() const { return m_file; }
    Rint64 GetSize() const override;
    Rint64 ReadBytes(Rint64 position, Rint64 count, void *dest, bool makeResident) override;
    bool IsLargeFile() const override;
    Rint64 AddressFileToLocal(Rint64 address) const override;
    QString GetName() const override;
    Rint64 AppendBytes(const void *source, Rint64 count) override;

private:
    RFile *m_file;
    int m_undoMode;
};
