// Undo and redo, Cut, Copy (plain or as an export format), Paste (plain or
// through an import format), writing bytes at the caret, inserting fill
// bytes, and the undo bookkeeping around script runs.
#include "page/TFormEdit.h"
#include "base/RResult.h"
#include "page/RCopyAsValues.h"
#include "page/RPasteType.h"

#include "base/text/RCharSetIds.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RClipboardGeneric.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "editor/REditOrvo.h"
#include "io/RExport.h"
#include "io/RIoServices.h"
#include "lang/interp/RBookmarkCompile.h"
#include "page/RPageAccess.h"
#include "page/RPageHost.h"

#include <QFile>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// An in-place replace leaves the bookmarks where they are: the set takes
// each of its edits back, and points it removed return to the starts their
// variables hold, so those take the places earlier edits gave them first.
void SuppressBookmarkShift(TFormEdit *page)
{
    // This page and every page returned by BookmarkSharers are synced before the flag is set, so
    // every page sharing these bookmarks goes into the next edit with its positions current.
    RBookmarkCompile::SyncPositions(page->bookmarkCompile);
    for (TFormEdit *other : page->BookmarkSharers())
        RBookmarkCompile::SyncPositions(other->bookmarkCompile);
    // UndoOrRedo and Paste clear shiftSuppressed again once their edit is done, so the flag covers
    // only the edit that follows.
    page->shiftSuppressed = 1;
}

// Operation names passed by address to RFile::FormatSizeText for the status line after a copy,
// cut, paste or overwrite.
const QString kCopiedName = QStringLiteral("Copied");
const QString kCutName = QStringLiteral("Cut");
const QString kPasteInsertedName = QStringLiteral("Inserted");
const QString kOverwroteName = QStringLiteral("Overwrote");

// Temporary documents of exports over 16383 bytes that a clipboard slot
// still shares blocks with; deleted once the slot holds other data.
struct KeptExport
{
    // Clipboard slot the export was copied into; ReleaseKeptExports matches entries on it.
    int slot;
    // The slot document that received the exported bytes (the target of CopyAsExport).
    RFile *slotDocument;
    // Owned by the list: ReleaseKeptExports deletes it before it removes the file.
    RFile *exportDocument;
    // Temporary file the export was written to, which exportDocument has open.
    QString path;
};
// A vector subclass so that a destructor runs at static teardown and removes the files left
// behind.
struct KeptExports : std::vector<KeptExport>
{
    // Their files go when the program ends.
    ~KeptExports()
    {
        for (const KeptExport &k : *this)
            QFile::remove(k.path);
    }
};
// Program-wide list; CopyAsExport appends entries and ReleaseKeptExports removes them.
KeptExports gKeptExports;

// Set by SetClipboard; while it is null, Clipboard falls back to the shared headless one.
RClipboard *gInstalledClipboard = nullptr;

// Drops every kept export of slot except keep, where null keeps none; entries of other slots stay.
// Example: slot 2 holds two large exports and a third large copy arrives with the third as keep,
// so the first two are deleted.
void ReleaseKeptExports(int slot, RFile *keep)
{
    // The iterator advances only past kept entries; erase returns the next entry, so no entry is
    // skipped after a removal.
    for (auto it = gKeptExports.begin(); it != gKeptExports.end();) {
        if (it->slot != slot || it->exportDocument == keep) {
            ++it;
            continue;
        }
        RFile *doc = it->exportDocument;
        // A paste may have taken its blocks into another document: those
        // get their own copy first.
        if (doc->IsReferencedByOtherFiles())
            doc->DetachReferencingFiles(false);
        // The path is copied before the entry is erased, and the document is deleted before its
        // file is removed.
        const QString path = it->path;
        delete doc;
        QFile::remove(path);
        it = gKeptExports.erase(it);
    }
}

// Runs fn inside a progress operation (Escape cancels long copies).
template<typename F> auto WithProgress(Rint64 total, bool waitCursor, F fn)
{
    // Begin and End bracket fn whatever fn returns; fn's own result must show whether the work was
    // cut short.
    RProgress *progress = RProgress::Begin(total, true, waitCursor);
    // auto keeps fn's return type, e.g. the Rint64 byte count of CopyRangeTo.
    auto result = fn();
    progress->End();
    return result;
}

} // namespace

// Returns the installed clipboard when one is set, otherwise a generic one built on first use.
RClipboard *TFormEdit::Clipboard()
{
    if (gInstalledClipboard)
        return gInstalledClipboard;
    // Pages without a main window (engines and tests) share a default
    // clipboard, with the io library converting pastes and exports.
    static RClipboardGeneric *headless = [] {
        // The static initialiser runs once: it installs the io import/export service, which has
        // static lifetime, and then creates the clipboard, which lives for the rest of the
        // program.
        static RIoImportExportService io;
        RImportExportService::Install(&io);
        return new RClipboardGeneric;
    }();
    return headless;
}

// Passing null makes the next Clipboard call return the headless clipboard again.
void TFormEdit::SetClipboard(RClipboard *clipboard)
{
    gInstalledClipboard = clipboard;
}

// Reads the current clipboard data into bytes, from the raw buffer when GetData gives one and
// otherwise from the slot document. It returns false on a GetData error, a size out of int range,
// no data source or a short read, and bytes is empty on each of those paths.
bool ReadPageClipboardBytes(QByteArray *bytes)
{
    bytes->clear();
    uint8_t *raw = nullptr;
    RFile *document = nullptr;
    Rint64 size = 0;
    if (TFormEdit::Clipboard()->GetData(&raw, &document, &size, nullptr, nullptr, nullptr, nullptr) != 0)
        return false;
    // Ownership of the raw buffer passes here; unique_ptr<uint8_t[]> releases it on every return
    // path.
    std::unique_ptr<uint8_t[]> owned(raw);
    // QByteArray sizes are int, so a size beyond 0x7FFFFFFE bytes is refused rather than
    // truncated.
    if (size < 0 || size > 0x7FFFFFFE)
        return false;
    if (owned) {
        *bytes = QByteArray(reinterpret_cast<const char *>(owned.get()), int(size));
        return true;
    }
    if (!document)
        return false;
    bytes->resize(int(size));
    // A zero size with a document gives true and an empty array.
    if (size > 0 && document->ReadBytes(0, size, bytes->data()) != size) {
        bytes->clear();
        return false;
    }
    return true;
}

// Replaces the current slot's content with bytes and announces it through SetData. It returns -1
// when there is no slot document or the insert is short, and otherwise returns SetData's result.
int WritePageClipboardBytes(const QByteArray &bytes, int charSet, int byteOrder)
{
    RClipboard *clipboard = TFormEdit::Clipboard();
    RFile *target = clipboard->GetCurrentFile();
    if (!target)
        return -1;
    // Cleared first so that the new bytes become the whole content instead of being added to the
    // old.
    target->ClearBlocks();
    if (!bytes.isEmpty() &&
        target->InsertBytes(0, bytes.size(), bytes.constData(), 0, 0) != bytes.size())
        return -1;
    // The slot no longer shares the blocks of an earlier export.
    ReleaseKeptExports(clipboard->CurrentSlot(), nullptr);
    // Format -1 and a null page mark plain bytes with no export and no source page, as opposed to
    // Copy, which passes its format and this.
    const int result = clipboard->SetData(-1, nullptr, charSet, byteOrder, 0, 0, -1);
    // The current page's edit actions are refreshed so they reflect the new clipboard content.
    RPageHost *host = RPageHost::Get();
    if (TFormEdit *page = host->CurrentPage())
        host->UpdateEditActions(page);
    return result;
}

Rint64 TFormEdit::GetSelectionStart()
{
    return currentView->selectionStart;
}

Rint64 TFormEdit::GetSelectionSize()
{
    return currentView->selectionLength;
}

// ---- undo and redo

namespace {

// Shared body of Undo and Redo: undo picks the undo list and its flags, and otherwise the redo
// ones are used. It does nothing when the file is missing, blocked for editing, has no undo log,
// or the chosen list is empty.
void UndoOrRedo(TFormEdit *page, RFile *file, bool undo)
{
    if (!file || file->IsEditBlocked(0) || !file->UndoLog())
        return;
    RUndoLog *log = file->UndoLog();
    // top is read only for its kind, which names the operation in both status messages.
    const RUndoRecord *top = undo ? log->UndoList() : log->RedoList();
    if (!top)
        return;
    const QString name = RUndoLog::GetOperationName(top->kind);
    // A large operation turns on Begin's wait-cursor argument, the same argument WithProgress
    // fills.
    const bool large = undo ? log->IsLargeUndo() : log->IsLargeRedo();
    RPageHost *host = RPageHost::Get();
    RProgress *progress = RProgress::Begin(-1, true, large);
    host->ShowStatusMessage(
        (undo ? QStringLiteral("Undoing operation '") : QStringLiteral("Redoing operation '")) +
        name + QStringLiteral("..."));
    // An in-place replace (a paste or typing over a selection) leaves the
    // bookmarks where they are.
    if (undo ? log->IsUndoReplace() : log->IsRedoReplace())
        SuppressBookmarkShift(page);
    // Only a positive result refreshes the window and replaces the "Undoing"/"Redoing" message
    // with the finished one.
    const int done = undo ? log->Undo() : log->Redo();
    if (done > 0) {
        page->UpdateMainWindow();
        file->NotifyRecoverableEdit();
        host->ShowStatusMessage(
            (undo ? QStringLiteral("Undo operation '") : QStringLiteral("Redo operation '")) +
            name + QLatin1Char('\''));
    }
    // Cleared whether or not a replace suppressed the shift and whether or not the log step
    // succeeded.
    page->shiftSuppressed = 0;
    progress->End();
}

} // namespace

void TFormEdit::Undo()
{
    UndoOrRedo(this, m_file, true);
}

void TFormEdit::Redo()
{
    UndoOrRedo(this, m_file, false);
}

// ---- cut and copy

void TFormEdit::Cut(int undoMode)
{
    RPageHost *host = RPageHost::Get();
    // A column selection counts as a selection even when selectionLength is zero.
    if (currentView->selectionLength <= 0 && !currentView->IsColumnSelection()) {
        host->ShowStatusMessage(QStringLiteral("No bytes selected."));
        return;
    }
    // Checked before copying, so a file whose bytes cannot be deleted does not get its selection
    // put on the clipboard.
    if (!m_file || !m_file->CanDeleteBytes(0))
        return;
    // Taken before EditorDelete changes the selection, for the status text afterwards.
    const Rint64 size = currentView->selectionLength;
    // Nothing is deleted unless it is safely on the clipboard.
    if (Copy(-1) != 0)
        return;
    // undoMode passes straight through to EditorDelete.
    EditorDelete(undoMode);
    host->ShowStatusMessage(RFile::FormatSizeText(&kCutName, size, 0));
}

// Format -1 copies the raw bytes or the column band; any other format exports the selection
// through CopyAsExport. It returns 0 after SetData, or -1 when nothing is selected, there is no
// slot document, or the copy fails.
int TFormEdit::Copy(int format)
{
    RPageHost *host = RPageHost::Get();
    const bool columns = currentView->IsColumnSelection();
    if (!m_file || (currentView->selectionLength <= 0 && !columns)) {
        host->ShowStatusMessage(QStringLiteral("No bytes selected."));
        return -1;
    }
    RClipboard *clipboard = Clipboard();
    RFile *target = clipboard->GetCurrentFile();
    if (!target)
        return -1;
    const int slot = clipboard->CurrentSlot();
    const Rint64 start = currentView->selectionStart;
    const Rint64 size = currentView->selectionLength;
    int charSet = charSetIndex;
    int textForm = -1;
    // Recording the size here lets the code below tell whether CopyAsExport kept a new export
    // during this call.
    const size_t keptBefore = gKeptExports.size();
    if (format == -1) {
        host->RememberFocusWidget(this);
        if (columns) {
            if (CopyColumns(target) <= 0)
                return -1;
        } else {
            // The wait cursor shows from 0x100000 bytes (1 MiB) up.
            const Rint64 copied = WithProgress(
                size, size >= 0x100000, [&] { return m_file->CopyRangeTo(start, size, target); });
            if (copied != size) {
                // Bytes that cannot be read are never copied as zeros: say why.
                m_file->ReportReadError();
                return -1;
            }
        }
        host->ShowStatusMessage(RFile::FormatSizeText(&kCopiedName, target->Size(), 0));
        // With AutoCopyAsHexText on in hex mode, the area format chooses the text form: 0 gives 0,
        // 4 gives 1, 3 gives 2, and any other format leaves -1.
        if (gConfig && gConfig->AutoCopyAsHexText && IsHexMode()) {
            switch (currentView->GetAreaFormat(-1)) {
            case 0:
                textForm = 0;
                break;
            case 4:
                textForm = 1;
                break;
            case 3:
                textForm = 2;
                break;
            default:
                break;
            }
        }
    } else {
        int result;
        if (columns) {
            if (CopyColumns(target) <= 0)
                return -1;
            // The band is first gathered raw into target, and that content is then exported into
            // target.
            result = CopyAsExport(target, 0, target->Size(), format, target);
        } else {
            result = CopyAsExport(m_file, start, size, format, target);
        }
        if (result != 0)
            return -1;
        host->ShowStatusMessage(RFile::FormatSizeText(&kCopiedName, target->Size(), 0));
        // Exported text is announced as UTF-8 whatever the page's own character set is.
        charSet = CHARSET_UTF8;
    }
    // Only an export added by this call is spared; every older kept export of the slot is
    // released.
    RFile *kept = gKeptExports.size() > keptBefore ? gKeptExports.back().exportDocument : nullptr;
    ReleaseKeptExports(slot, kept);
    // The width is nonzero only for column copies, and a negative width is clamped to 0; Paste
    // takes a positive width as a column block.
    const double width = columns ? std::max(0.0, GetColumnSelectionWidth()) : 0.0;
    // The text flag is 1 in text mode and 0 otherwise; textForm stays -1 unless the hex-text rule
    // above chose one.
    clipboard->SetData(format, this, charSet, endian, IsTextMode() ? 1 : 0, width, textForm);
    host->UpdateEditActions(this);
    return 0;
}

// Exports length bytes of source from start, in format, to a temporary file and copies the result
// into target. It returns 0, R_CANCELLED when the exporter was cancelled, or -1 after showing the
// error.
int TFormEdit::CopyAsExport(RFile *source, Rint64 start, Rint64 length, int format, RFile *target)
{
    const QString failure = QStringLiteral(
        "Could not copy data to the clipboard. Data could not be exported with the current "
        "options. Data to copy may be too large.");
    const QString path = gConfig ? gConfig->MakeTempFileName(length * 8 + 4096) : QString();
    if (path.isEmpty() || !source || !target) {
        ShowError(failure);
        return -1;
    }
    const RCopyAsValues dialog = gCopyAsValuesHook ? gCopyAsValuesHook(format) : RCopyAsValues();
    // Hex mode uses the page's row width, except for Base64 and UUencode, which take the dialog's
    // value.
    int bytesPerRow = (IsHexMode() && format != EXPORT_BASE64 && format != EXPORT_UUENCODE)
                          ? GetBytesPerRow()
                          : dialog.bytesPerRow;
    if (bytesPerRow < 1)
        bytesPerRow = 16;
    // Base64 and UUencode rows are rounded up to a multiple of 3 bytes, because each 3 bytes
    // encode as one group of 4 characters: 16 becomes 18, 3 stays 3.
    if (format == EXPORT_BASE64 || format == EXPORT_UUENCODE)
        bytesPerRow = (bytesPerRow + 2) / 3 * 3;

    RExport exporter;
    const int result = exporter.ExportFile(
        format, path, source, this, source->AddressLocalToFile(start), start, length, bytesPerRow,
        dialog.wordAddresses, gConfig ? gConfig->HexTextSpaces : 1,
        gConfig ? gConfig->HexTextLinefeeds : 1, gConfig ? gConfig->LowercaseHex : 0, 1);
    // A cancel removes the partial file and returns without the error dialog.
    if (result == R_TOOL_CANCELLED) {
        QFile::remove(path);
        return R_CANCELLED;
    }
    std::unique_ptr<RFile> exported;
    if (result >= 0) {
        // The file is opened only when the exporter's result is non-negative, and a failed open is
        // handled like a failed export.
        exported.reset(NewFileObject(RFile::KindTemporary, 0));
        if (exported && exported->Open(path, true) != 0)
            exported.reset();
    }
    if (!exported) {
        QFile::remove(path);
        ShowError(failure);
        return -1;
    }
    // n can drop below the file size through the trim below, so target receives the text without
    // its final line feed.
    Rint64 n = exported->Size();
    // One row of text: no line feed after it.
    if (format <= EXPORT_BINARYTEXT && dialog.bytesPerRow >= length && n > 0) {
        // For a one-byte file k is 1, so that byte lands in tail[1] and tail[0] stays 0. A
        // trailing CR LF then drops 2 bytes and a lone LF drops 1.
        uchar tail[2] = {0, 0};
        const Rint64 k = std::min<Rint64>(n, 2);
        exported->ReadBytes(n - k, k, tail + (2 - k));
        if (tail[1] == '\n')
            n -= tail[0] == '\r' ? 2 : 1;
    }
    if (exported->CopyRangeTo(0, n, target) != n) {
        exported.reset();
        QFile::remove(path);
        ShowError(failure);
        return -1;
    }
    // The threshold applies to the full export size, before the trim.
    if (exported->Size() <= 16383) {
        exported.reset();
        QFile::remove(path);
    } else {
        // The slot document shares the export's blocks: it stays until the
        // slot holds other data.
        gKeptExports.push_back({Clipboard()->CurrentSlot(), target, exported.release(), path});
    }
    return 0;
}

// ---- paste

void TFormEdit::Paste(int format, int undoMode, int insertOnly)
{
    // Pastes the clipboard at the caret or over the selection. It reads raw bytes or a slot
    // document, converts them when needed, removes what is replaced, and then inserts the data as
    // a stream or as columns. Format -1 is a plain paste, and a nonzero insertOnly forbids hex
    // overwrite.
    RPageHost *host = RPageHost::Get();
    if (!m_file || m_file->IsEditBlocked(0))
        return;
    RClipboard *clipboard = Clipboard();
    uint8_t *rawBytes = nullptr;
    RFile *document = nullptr;
    Rint64 length = 0;
    // A plain paste assumes the page's character set unless GetData reports another; an import
    // starts from set 1.
    int dataCharSet = format == -1 ? charSetIndex : 1;
    int dataEndian = 0;
    double columnWidth = 0;
    // The type is taken, and so cleared, before GetData, so a type set by SetNextPasteType applies
    // to this one paste only.
    QString type = TakeNextPasteType();
    const int got = clipboard->GetData(&rawBytes, &document, &length, &dataCharSet, &dataEndian,
                                       &columnWidth, &type);
    // Ownership of the raw buffer passes here and is released on every return path.
    std::unique_ptr<uint8_t[]> bytes(rawBytes);
    if (got != 0 || (!bytes && !document)) {
        host->ShowStatusMessage(QStringLiteral("No data could be read from the clipboard."));
        return;
    }
    if (length <= 0) {
        host->ShowStatusMessage(QStringLiteral("No data on clipboard to paste."));
        return;
    }

    const bool hex = IsHexMode();
    // The slot's export format describes the program's own copies; bytes of
    // another program arrive as they are.
    const int slotFormat = bytes ? -1 : clipboard->Slot(clipboard->CurrentSlot()).copyFormat;
    // No conversion happens only for a plain paste where, outside hex mode, the slot holds no
    // export and the character sets match, and where UTF-16 data has the page's byte order. For
    // example, a plain hex-mode paste of UTF-16 data in the other byte order is still converted.
    const bool convert =
        !(format == -1 && (hex || slotFormat == -1) && (hex || dataCharSet == charSetIndex) &&
          !(dataCharSet == CHARSET_UNICODE && dataEndian != endian));
    std::unique_ptr<uint8_t[]> converted;
    QString importWarning;
    if (convert) {
        // Hex mode asks for no target set (-1); an import onto a UTF-16 page targets set 1
        // instead.
        int targetSet = hex ? -1 : charSetIndex;
        if (format != -1 && charSetIndex == CHARSET_UNICODE)
            targetSet = 1;
        Rint64 convertedLength = 0;
        // Called once beforehand to discard any older warning, so only this conversion's warning
        // is kept.
        TakeClipboardImportWarning();
        converted.reset(PrepareClipboardBytes(
            clipboard, hex ? -1 : slotFormat, bytes ? nullptr : document, bytes.get(), length,
            format, &convertedLength, dataCharSet, dataEndian, targetSet, endian,
            clipboard->Slot(clipboard->CurrentSlot()).source));
        importWarning = TakeClipboardImportWarning();
        if (!converted)
            return; // the converter reported
        // From here on the length is the converted one.
        length = convertedLength;
        if (length <= 0) {
            host->ShowStatusMessage(QStringLiteral("No data on clipboard to paste."));
            return;
        }
    }

    REditOrvo *view = currentView;
    const Rint64 size = m_file->Size();
    const Rint64 caret = view->caretPos;
    const bool selected = view->selectionLength >= 1;
    Rint64 start = caret, replace = 0;
    bool overwriting = false;
    if (selected) {
        start = view->selectionStart;
        replace = view->selectionLength;
    } else if (hex && !host->IsInsertMode(true) && !(gConfig && gConfig->AlwaysInsert) &&
               !insertOnly) {
        replace = std::min(size - caret, length);
        overwriting = replace > 0;
    }
    // atEnd and selected both lead to the plain "Inserted" message below.
    const bool atEnd = !selected && caret >= size;
    // A column paste is chosen when the block was copied with a width, when the page is in column
    // mode, or when there is a column selection.
    const bool columns = columnWidth > 0 || columnMode || view->IsColumnSelection();
    // The band's left edge, else the column the block starts at.
    double columnX = 0;
    if (view->IsColumnSelection())
        columnX = view->columnSelectionStart;
    else if (columns)
        view->GetColumnOfAddress(start, 0, false, &columnX);

    // Insert rights are required whenever the length changes; a same-size replace skips this
    // check.
    if (replace != length && !m_file->CanInsertBytes(0))
        return;
    if (replace > 0) {
        // A text column band is deleted as columns, leaving a zero-width band over its rows
        // selected.
        if (view->IsColumnSelection() && IsTextMode()) {
            EditorDeleteColumns(columnX, view->columnSelectionWidth, false,
                                ColumnDeleteSelection::BandRows);
        } else {
            // Equal sizes make this an in-place replace, so the bookmarks stay where they are.
            if (replace == length)
                SuppressBookmarkShift(this);
            // For a column paste, nothing is deleted here apart from the text band above.
            if (!columns)
                m_file->DeleteBytes(start, replace, 0, true);
        }
    }
    Rint64 written = 0;
    if (columns) {
        // A converted buffer takes precedence over the raw bytes, and the slot document is passed
        // only when neither exists. InsertColumns sets its own selection, caret and status, so
        // Paste returns here.
        InsertColumns(start, length, converted || bytes ? nullptr : document,
                      converted ? converted.get() : bytes.get(), false, columnX, columnWidth, true);
        shiftSuppressed = 0;
        return;
    }
    // skipCheck is set in the same same-size case where CanInsertBytes was not required.
    const bool skipCheck = replace == length;
    written = WithProgress(length, length >= 0x100000, [&] {
        // Converted bytes go in with undo mode 1 instead of the caller's undoMode.
        if (converted)
            return m_file->InsertBytes(start, length, converted.get(), 0, 1, skipCheck);
        if (bytes)
            return m_file->InsertBytes(start, length, bytes.get(), 0, undoMode, skipCheck);
        return m_file->InsertFile(start, length, document, undoMode, skipCheck);
    });
    shiftSuppressed = 0;
    if (written <= 0)
        return;

    // A hex paste with SelectAfterPaste selects what was written; otherwise the caret sits after
    // it with no selection.
    if (gConfig && gConfig->SelectAfterPaste && hex)
        SetSelection(start, written, 0);
    else
        SetSelection(start + written, 0, 0);
    MoveCaretWithHistory(start + written, RCaretScroll::JumpNearest);

    if (!importWarning.isEmpty()) {
        // The decoder's warning stays in view beside the count.
        host->ShowStatusWarning(
            RFile::FormatSizeText(overwriting ? &kOverwroteName : &kPasteInsertedName, written, 0) +
            QStringLiteral(". ") + importWarning);
    } else if (atEnd || selected) {
        host->ShowStatusMessage(RFile::FormatSizeText(&kPasteInsertedName, written, 0));
    } else if (overwriting) {
        host->ShowStatusMessage(RFile::FormatSizeText(&kOverwroteName, written, 0));
    } else {
        const QString message = RFile::FormatSizeText(&kPasteInsertedName, written, 0);
        if (gConfig && gConfig->WarnOnInsert && hex)
            host->ShowStatusWarning(message);
        else
            host->ShowStatusMessage(message);
    }
    // The paste's undo entry is named as operation kind 5 when the log has an entry.
    if (RUndoLog *log = m_file->UndoLog())
        if (log->UndoList())
            log->SetOperationKind(5);
}

// ---- bytes at the caret and fill bytes

Rint64 TFormEdit::WriteBytesAtCursor(const uchar *bytes, Rint64 length, int insertKind,
                                     int overwriteKind)
{
    // Writes length bytes over the selection or at the caret, inserting or overwriting, and
    // returns the count written or -1. A positive insertKind or overwriteKind renames the undo
    // entry.
    if (!m_file || !bytes || length <= 0 || m_file->IsEditBlocked(0))
        return -1;
    REditOrvo *view = currentView;
    const Rint64 selection = std::max<Rint64>(view->selectionLength, 0);
    const Rint64 start = selection > 0 ? view->selectionStart : view->caretPos;
    // The bytes are inserted when a plain file's selection differs from length or when they would
    // run past the end; otherwise they are overwritten. For example, with size 100, caret 98 and
    // length 4, 102 > 100 gives an insert.
    const bool insert =
        (selection != length && m_file->IsPlainFile()) || start + length > m_file->Size();
    Rint64 n = 0;
    if (insert) {
        if (!m_file->CanInsertBytes(0))
            return -1;
        // The selection is deleted first so that the insert takes its place.
        if (selection > 0)
            m_file->DeleteBytes(start, selection, 0);
        n = m_file->InsertBytes(start, length, bytes, 0, 1);
    } else {
        n = m_file->OverwriteBytes(start, length, bytes, 0, 1);
    }
    if (n <= 0)
        return -1;
    // With a selection, the written bytes become the new selection; without one, the caret follows
    // them.
    if (selection > 0)
        SetSelection(start, n, 0);
    else
        SetSelection(start + n, 0, 0);
    MoveCaretWithHistory(start + n, RCaretScroll::Centre);
    const QString name = insert ? kPasteInsertedName : kOverwroteName;
    RPageHost::Get()->ShowStatusMessage(RFile::FormatSizeText(&name, n, 0));
    const int kind = insert ? insertKind : overwriteKind;
    if (kind > 0 && m_file->UndoLog())
        m_file->UndoLog()->SetOperationKind(kind);
    return n;
}

void TFormEdit::InsertFillBytes(Rint64 position, Rint64 length, int fill)
{
    // Inserts length copies of fill at position, passing no data buffer and the fill value
    // instead, then selects the result and names the edit operation kind 7.
    if (!m_file || length <= 0 || !m_file->CanInsertBytes(0))
        return;
    const Rint64 n = m_file->InsertBytes(position, length, nullptr, fill, 1);
    if (n <= 0)
        return;
    if (m_file->UndoLog())
        m_file->UndoLog()->SetOperationKind(7);
    SetSelection(position, n, 0);
    MoveCaretWithHistory(position, RCaretScroll::Centre);
    RPageHost::Get()->ShowStatusMessage(RFile::FormatSizeText(&kPasteInsertedName, n, 0));
}

// ---- script runs

void TFormEdit::RememberUndoState()
{
    // Takes a snapshot of the undo head and the next edit id for ReportScriptModifications to
    // compare; without a log these are null and -1.
    RUndoLog *log = m_file ? m_file->UndoLog() : nullptr;
    rememberedUndoHead = log ? log->UndoList() : nullptr;
    rememberedUndoId = log ? log->NextEditId() : -1;
}

void TFormEdit::ReportScriptModifications(int kind)
{
    RUndoLog *log = m_file ? m_file->UndoLog() : nullptr;
    if (!log)
        return;
    // A different head or a different id means the script has edited the file since the snapshot.
    if (log->UndoList() != rememberedUndoHead || log->NextEditId() != rememberedUndoId) {
        if (log->UndoList()) {
            int chosen = kind;
            // Kind -1 picks the first of 21, 20 and 22 that IsCurrentKind accepts, and 21 when
            // none does.
            if (chosen == -1) {
                chosen = 21;
                for (int k : {21, 20, 22})
                    if (log->IsCurrentKind(k)) {
                        chosen = k;
                        break;
                    }
            }
            log->SetOperationKind(chosen);
            // The modified state is recorded before SetModified(true) below changes it.
            log->SetModifiedState(m_file->IsModified() ? 1 : 0);
        }
        // The window is refreshed only when the file has pages.
        if (m_file->Pages() && m_file->Pages()->Count > 0)
            UpdateMainWindow();
        m_file->SetModified(true);
        RPageHost::Get()->ShowStatusMessage(QStringLiteral("File was modified by script."));
    }
    // A new snapshot is taken so that the next report counts only later edits.
    RememberUndoState();
}

void TFormEdit::SetUndoMark()
{
    // Does nothing without a file or an undo log.
    if (m_file && m_file->UndoLog())
        m_file->UndoLog()->SetMark();
}

namespace {
// One-shot paste type: SetNextPasteType sets it, and the next Paste consumes it through
// TakeNextPasteType.
QString gNextPasteType;
} // namespace

void SetNextPasteType(const QString &type)
{
    gNextPasteType = type;
}

QString TakeNextPasteType()
{
    // swap leaves the global empty, so a second call returns an empty string.
    QString type;
    type.swap(gNextPasteType);
    return type;
}
