// The page's character set and byte-order mark, and the replacement of a
// range by converted bytes.
#include "page/TFormEdit.h"

#include "base/RResult.h"
#include "base/text/RCharSetIds.h"
#include "base/threads/RMessages.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"

#include <memory>
#include <vector>

namespace {

// Undo operation kinds set on the log after the UTF-16 mark is rewritten, one per byte order; only
// RewriteUtf16ByteOrderMark uses them.
constexpr int kKindBomLittle = 37;
constexpr int kKindBomBig = 38;

} // namespace

// Rewrites an existing two-byte UTF-16 mark in place to match the page's byte order. It does
// nothing when the character set has no UTF-16 mark, the page's mark is not 2 bytes long, the
// first two bytes cannot be read, or they already match.
void TFormEdit::RewriteUtf16ByteOrderMark()
{
    if (!m_file || !charSet || charSet->bomKind != RCharSetRecord::BomUtf16 || bomLength != 2)
        return;
    uchar old[2] = {0, 0};
    if (m_file->ReadBytes(0, 2, old) != 2)
        return;
    // A nonzero endian gives FE FF (big-endian) and zero gives FF FE (little-endian), the standard
    // UTF-16 marks.
    const uchar mark[2] = {uchar(endian ? 0xFE : 0xFF), uchar(endian ? 0xFF : 0xFE)};
    if (old[0] == mark[0] && old[1] == mark[1])
        return;
    // A running operation blocks the rewrite without a message.
    if (m_file->GetRunningOperation())
        return;
    // Only a full two-byte overwrite goes on to set the undo kind; a short write leaves the log
    // untouched.
    if (m_file->OverwriteBytes(0, 2, mark, 0, 1) != 2)
        return;
    if (RUndoLog *log = m_file->UndoLog())
        log->SetOperationKind(endian ? kKindBomBig : kKindBomLittle);
}

// The views and the status bar are refreshed only when the length really changes.
void TFormEdit::SetByteOrderMarkLength(int length)
{
    if (length == bomLength)
        return;
    bomLength = length;
    // Both views get the same length, so the split and main views agree on where content starts.
    for (REditOrvo *v : {SplitView(), MainView()})
        v->SetBomLength(length);
    UpdateViewState();
    if (IsCurrentPage())
        RPageHost::Get()->UpdateStatusBarCharSet(this);
}

// Replaces the mark at offset 0 with the one the file interface and character set call for. When
// the interface wants no mark, or there is no character set, the old mark is only removed.
void TFormEdit::WriteInterfaceByteOrderMark()
{
    if (!m_file || !fileInterface)
        return;
    // The mark is one undo step: the old one goes and the new one comes
    // together, so an undo never leaves half of it.
    const bool undoable = m_file->UndoLog() != nullptr;
    uchar mark[4] = {0, 0, 0, 0};
    int markLength = 0;
    if (fileInterface->byteOrderMark && charSet)
        markLength = charSet->WriteBOM(mark, endian != 0);
    // An existing mark equal to the new one stays as it is.
    if (bomLength > 0 && bomLength == markLength) {
        uchar old[4] = {0, 0, 0, 0};
        if (m_file->ReadBytes(0, bomLength, old) == bomLength &&
            std::equal(old, old + bomLength, mark))
            return;
    }
    const bool insertMark = markLength > 0;
    if (bomLength > 0) {
        // With a new mark to follow, the delete passes 0 so the insert's 1 closes one shared step.
        // With no new mark it passes 1 and stands alone. Without an undo log both calls pass -1.
        if (m_file->DeleteBytes(0, bomLength, undoable ? (insertMark ? 0 : 1) : -1) <= 0)
            return;
    }
    if (insertMark) {
        if (m_file->InsertBytes(0, markLength, mark, 0, undoable ? 1 : -1) <= 0)
            return;
        // Once the mark is inserted, each view's caret is set again at its own position and digit.
        for (REditOrvo *v : {SplitView(), MainView()})
            v->SetCursorPosition(v->caretPos, v->caretDigit, 0, -1, 0, 1);
    }
}

// An explicit choice stops the page's character set from following the file interface.
void TFormEdit::SetCharSet(int index)
{
    if (index == charSetIndex)
        return;
    charSetIndex = index;
    charSet = GetCharSet(index);
    charSetFollowsInterface = 0;
}

void TFormEdit::SetCharSetObject(RCharSet *set)
{
    if (set == charSet)
        return;
    charSet = set;
    // A null set leaves the page with index -1.
    charSetIndex = set ? set->id : -1;
    charSetFollowsInterface = 0;
}

// Owns converted and replaces oldLength bytes at position with its contents. Returns 0 on success,
// -1 on failure and R_SIZE_FIXED when the size would change in a file that is not plain. For
// example, 4 bytes turning into 6 show the insert message.
int TFormEdit::ReplaceConvertedBytes(RFile *converted, Rint64 position, Rint64 oldLength,
                                     int undoKind, int grouping)
{
    std::unique_ptr<RFile> data(converted);
    if (!m_file || !data)
        return -1;
    const Rint64 newLength = data->Size();
    if (newLength != oldLength && !m_file->IsPlainFile()) {
        ShowError(newLength > oldLength
                      ? QStringLiteral("Could not perform conversion since bytes cannot be "
                                       "inserted into the file.")
                      : QStringLiteral("Could not perform conversion since bytes cannot be "
                                       "deleted from the file."));
        return R_SIZE_FIXED;
    }
    // force is set only when the size stays the same, for example 4 bytes replaced by 4. It goes
    // to both the delete and the insert.
    const bool force = newLength == oldLength;
    // Grouping 0: the insert joins the delete's undo step.
    if (oldLength > 0 && m_file->DeleteBytes(position, oldLength, grouping ? 1 : 0, force) <= 0)
        return -1;
    // Results above 1024 bytes go in as blocks of the converted document. Smaller ones are copied
    // through a buffer.
    if (newLength > 1024) {
        m_file->InsertFile(position, newLength, data.get(), 1, force);
        // Blocks that still read from the converted document keep it alive.
        if (data->IsReferencedByOtherFiles())
            data.release();
    } else if (newLength > 0) {
        std::vector<uchar> bytes(static_cast<size_t>(newLength));
        if (data->ReadBytes(0, newLength, bytes.data()) != newLength)
            return -1;
        m_file->InsertBytes(position, newLength, bytes.data(), 0, 1, force);
    }
    // The kind is set only when a log with an undo list exists.
    if (undoKind != 0)
        if (RUndoLog *log = m_file->UndoLog())
            if (log->UndoList())
                log->SetOperationKind(undoKind);
    return 0;
}
