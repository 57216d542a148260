#pragma once
// What the data and text tools need of the editor page that shows a
// document: the document, its byte order, character set, selection and
// caret, and the replacement of a range by converted bytes. The editor page
// implements it; RDocumentPage stands in for it over a bare document (tools
// run without a page, and tests).
#include "base/Types.h"
#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"

#include <algorithm>
#include <memory>
#include <vector>

class RCharSet;
class RLineIndex;

class RDataPage
{
public:
    virtual ~RDataPage() = default;

    virtual RFile *GetFile() = 0;
    // 0 little endian, 1 big endian.
    virtual int GetEndian() { return 0; }
    // The page's character set (null: the caller's default).
    virtual RCharSet *GetCharSet() { return nullptr; }
    // The line index of the text view; null when the page shows hex only.
    virtual RLineIndex *GetLineIndex() { return nullptr; }
    virtual int GetTabWidth() { return 4; }
    virtual Rint64 GetSelectionStart() { return 0; }
    virtual Rint64 GetSelectionSize() { return 0; }
    virtual Rint64 GetCursorPosition() { return 0; }
    // Moves start to its line start and the end to the next line start unless
    // it already is one after the new start.
    virtual void ExpandSelectionToLines(Rint64 *start, Rint64 *size) { (void)start, (void)size; }
    virtual void SetSelection(Rint64 start, Rint64 size) { (void)start, (void)size; }
    virtual void SetCursor(Rint64 position) { (void)position; }

    // Replaces [start, start + oldLength) by the bytes of source, taking source
    // over in every case, as one undo step labelled with undoKind (0: no
    // label). 0; -89 when the length would change on a document of fixed size;
    // -1 when an edit was refused (the document then is as it was).
    virtual int ReplaceConvertedBytes(RFile *source, Rint64 start, Rint64 oldLength, int undoKind,
                                      int fromScript)
    {
        (void)fromScript;
        std::unique_ptr<RFile> src(source);
        RFile *doc = GetFile();
        if (!doc || !src)
            return R_FAIL;
        const Rint64 newLength = src->Size();
        if (newLength != oldLength && !doc->IsPlainFile()) {
            ShowWarning(newLength > oldLength
                            ? QStringLiteral("Could not perform conversion since bytes cannot be "
                                             "inserted into the file.")
                            : QStringLiteral("Could not perform conversion since bytes cannot be "
                                             "deleted from the file."));
            return R_SIZE_FIXED;
        }
        if (newLength == oldLength && !doc->IsPlainFile()) {
            // A drive keeps its size: overwrite in place.
            if (newLength == 0)
                return 0;
            std::vector<uint8_t> buf(static_cast<size_t>(std::min<Rint64>(newLength, 1 << 20)));
            for (Rint64 done = 0; done < newLength;) {
                const Rint64 n = std::min<Rint64>(Rint64(buf.size()), newLength - done);
                if (src->ReadBytes(done, n, buf.data()) != n ||
                    doc->OverwriteBytes(start + done, n, buf.data(), -1, RFile::UndoCompound) !=
                        n) {
                    if (done > 0)
                        doc->CommitEdit(-1);
                    return R_FAIL;
                }
                done += n;
            }
            // An overwrite step takes an overwrite label: an insert kind
            // such as Convert's would not match the step.
            const int overwriteKind = 9; // "Overwrite Bytes"
            doc->CommitEdit(undoKind <= 0 ? -1
                            : RUndoLog::GetAction(undoKind, true) ==
                                    RUndoLog::GetAction(overwriteKind, true)
                                ? undoKind
                                : overwriteKind);
            return 0;
        }
        // The old bytes stay referenced aside until the new ones are in.
        std::unique_ptr<RFile> backup;
        if (oldLength > 0) {
            backup.reset(NewFileObject(RFile::KindTemporary, 0));
            if (!backup || doc->CopyRangeTo(start, oldLength, backup.get()) != oldLength)
                return R_FAIL;
            if (doc->DeleteBytes(start, oldLength, RFile::UndoCompound) != oldLength)
                return R_FAIL;
        }
        if (newLength > 0 &&
            doc->InsertFile(start, newLength, src.get(), RFile::UndoCompound) != newLength) {
            if (backup)
                doc->InsertFile(start, oldLength, backup.get(), RFile::UndoCompound);
            doc->CommitEdit(-1);
            return R_FAIL;
        }
        if (oldLength > 0 || newLength > 0)
            // Labels fit only a step that ends with an insertion.
            doc->CommitEdit(undoKind > 0 && newLength > 0 ? undoKind : -1);
        return 0;
    }
};

// A page over a bare document.
class RDocumentPage : public RDataPage
{
public:
    explicit RDocumentPage(RFile *file, int endian = 0, RCharSet *charSet = nullptr,
                           RLineIndex *lines = nullptr)
        : m_file(file), m_endian(endian), m_charSet(charSet), m_lines(lines)
    {}
    RFile *GetFile() override { return m_file; }
    int GetEndian() override { return m_endian; }
    RCharSet *GetCharSet() override { return m_charSet; }
    RLineIndex *GetLineIndex() override { return m_lines; }
    int GetTabWidth() override { return m_tabWidth; }
    Rint64 GetSelectionStart() override { return m_selStart; }
    Rint64 GetSelectionSize() override { return m_selSize; }
    Rint64 GetCursorPosition() override { return m_cursor; }
    void SetSelection(Rint64 start, Rint64 size) override
    {
        m_selStart = start;
        m_selSize = size;
    }
    void SetCursor(Rint64 position) override { m_cursor = position; }
    void ExpandSelectionToLines(Rint64 *start, Rint64 *size) override
    {
        if (!m_lines)
            return;
        const Rint64 end = *start + *size;
        const Rint64 lineStart = m_lines->GetLineStartOfAddress(*start);
        if (lineStart >= 0)
            *start = lineStart;
        Rint64 newEnd = end;
        if (!(end > *start && m_lines->IsLineStart(end))) {
            const Rint64 line = m_lines->GetLineOfAddress(end);
            newEnd = line >= 0 && line + 1 < m_lines->GetLineCount()
                         ? m_lines->GetLineStart(line + 1)
                         : m_file->Size();
        }
        *size = newEnd - *start;
    }
    void SetTabWidth(int w) { m_tabWidth = w; }
    void SetLineIndex(RLineIndex *lines) { m_lines = lines; }

protected:
    RFile *m_file;
    int m_endian;
    RCharSet *m_charSet;
    RLineIndex *m_lines;
    int m_tabWidth = 4;
    Rint64 m_selStart = 0;
    Rint64 m_selSize = 0;
    Rint64 m_cursor = 0;
};
