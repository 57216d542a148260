// The Edit menu and the deleting line commands of the Format menu. The
// page and document operations do the editing and report their refusals;
// these slots choose the operation and what follows it.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RSystemUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "document/RTextConvert.h"
#include "document/RUndoLog.h"
#include "find/TFormSelect.h"
#include "find/TFormSelectBar.h"
#include "page/TFormEdit.h"
#include "tools/RFormatCommands.h"
#include "widgets/RColorPicker.h"
#include "widgets/RTableView.h"

#include <QApplication>
#include <QDateTime>
#include <QTextEdit>

#include <memory>

namespace {

// The colour format with "RR", "GG" and "BB" replaced by the components of
// a 0x00BBGGRR colour as two uppercase hex digits each.
QString FormatInsertColor(const QString &format, int color)
{
    // Components are taken from the low byte upward, so 0x0012AB34 gives red 0x34, green 0xAB and
    // blue 0x12, and the format "#RRGGBB" becomes "#34AB12".
    const int parts[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
    QString text;
    for (int i = 0; i < format.size(); ++i) {
        // Near the end mid() yields a single character, which never matches a pair and is copied
        // as it is; in "RRR" the first two letters are replaced and the third stays.
        const QStringView pair = QStringView(format).mid(i, 2);
        const int which = pair == u"RR" ? 0 : pair == u"GG" ? 1 : pair == u"BB" ? 2 : -1;
        if (which < 0) {
            text += format[i];
            continue;
        }
        text += QStringLiteral("%1").arg(parts[which], 2, 16, QLatin1Char('0')).toUpper();
        // Skips the second letter of the pair just replaced.
        ++i;
    }
    return text;
}

// Returns the chosen colour, with -1 taken by the caller as no choice; the hook, when set, answers
// in place of the colour dialog.
int PickInsertColor(int start)
{
    if (TFormOrvoEd::PickColorHook)
        return TFormOrvoEd::PickColorHook(start);
    return RunColorDialog(start, nullptr);
}

} // namespace

// ---- helpers

void TFormOrvoEd::WriteTextAtCursor(TFormEdit *page, const QString &text, int insertKind,
                                    int overwriteKind)
{
    // The text is encoded in the page's character set and byte order; the unique_ptr frees the
    // buffer on return, and a null or empty result writes nothing.
    int length = 0;
    std::unique_ptr<uint8_t[]> bytes(
        StringToCharsetBytes(text, page->GetCharSetIndex(), page->GetEndian(), &length, false));
    if (bytes && length > 0)
        page->WriteBytesAtCursor(bytes.get(), length, insertKind, overwriteKind);
}

// Returns 1 and fills the three outputs only when the dialog is accepted; on 0 they keep the
// values passed in. A set hook answers in place of the dialog, without the page checks below.
int TFormOrvoEd::RunRangeDialog(int type, Rint64 *startAddress, Rint64 *size, int *byteValue)
{
    RememberFocusWidget();
    if (RangeDialogHook)
        return RangeDialogHook(type, startAddress, size, byteValue);
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return 0;
    TFormSelect *dialog = RangeDialog(type);
    dialog->SetType(type, *startAddress, *size, page->GetFileSize());
    // exec() runs its own event loop, so the current page may have changed meanwhile; the answer
    // is then dropped rather than applied to another page.
    if (dialog->exec() != QDialog::Accepted || gCurrentEditor != page)
        return 0;
    // The dialog answers a file position; the commands take an address.
    *startAddress = page->PositionToAddress(dialog->GetStart());
    *size = dialog->GetSize();
    *byteValue = dialog->GetByteValue();
    return 1;
}

// Only slots 0 to 9 exist; both the clipboard object and the shared slot setting are moved, then
// the file actions are refreshed so Paste follows the new slot.
void TFormOrvoEd::SelectClipboard(int slot)
{
    if (slot < 0 || slot > 9)
        return;
    if (m_clipboard)
        m_clipboard->SetCurrentSlot(slot);
    SetClipboardSlot(slot);
    UpdateFileActions();
    FocusCurrentFile(true);
}

// ---- undo, redo and the clipboard

void TFormOrvoEd::on_ActionEditUndo_triggered(bool)
{
    // The file interface and the inspector are refreshed after the step so they show the restored
    // contents.
    if (TFormEdit *page = gCurrentEditor) {
        page->Undo();
        RefreshFileInterface(gCurrentEditor);
        UpdateInspectorPanel();
    }
}

void TFormOrvoEd::on_ActionEditRedo_triggered(bool)
{
    if (TFormEdit *page = gCurrentEditor) {
        page->Redo();
        RefreshFileInterface(gCurrentEditor);
        UpdateInspectorPanel();
    }
}

void TFormOrvoEd::on_ActionEditCut_triggered(bool)
{
    // Cut records a single undo step and refreshes nothing itself, unlike Paste below.
    if (gCurrentEditor)
        gCurrentEditor->Cut(RFile::UndoSingle);
}

void TFormOrvoEd::on_ActionEditCopy_triggered(bool)
{
    // A result table or a text box with the focus copies its own selection.
    QWidget *focus = QApplication::focusWidget();
    if (auto *table = qobject_cast<RTableView *>(focus)) {
        table->on_ActionCopy_triggered(false);
        return;
    }
    if (auto *edit = qobject_cast<QTextEdit *>(focus)) {
        edit->copy();
        return;
    }
    if (gCurrentEditor)
        gCurrentEditor->Copy(-1);
}

void TFormOrvoEd::on_ActionEditPaste_triggered(bool)
{
    if (TFormEdit *page = gCurrentEditor) {
        page->Paste(-1, RFile::UndoSingle, 0);
        RefreshFileInterface(gCurrentEditor);
    }
}

void TFormOrvoEd::on_ActionEditPasteSpecial_triggered(bool)
{
    RunPasteSpecial();
}

// ---- deleting

void TFormOrvoEd::on_ActionEditDelete_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    // Focus goes back to the page after the menu command so typing continues in the file.
    gCurrentEditor->EditorDelete(RFile::UndoSingle);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionFormatDeleteLeftWord_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->EditorDeleteWord(0);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionFormatDeleteRightWord_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->EditorDeleteWord(1);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionFormatDeleteLine_triggered(bool)
{
    // The lambda ignores the int it is given.
    RunFormatCommand([](TFormEdit *p, int) { return DeleteSelectedLines(p); }, 0, false, true);
}

void TFormOrvoEd::on_ActionFormatDeleteBlankLines_triggered(bool)
{
    RunFormatCommand([](TFormEdit *p, int) { return DeleteBlankLines(p); }, 0, false, true);
}

void TFormOrvoEd::on_ActionFormatDeleteToEndOfLine_triggered(bool)
{
    RunFormatCommand([](TFormEdit *p, int) { return DeleteToEndOfLine(p); }, 0, false, true);
}

// ---- selecting

void TFormOrvoEd::on_ActionSelectAll_triggered(bool)
{
    // Select All acts on a focused text box first; otherwise the whole file of the current page is
    // selected, from 0 to its size, with the cursor placed at the end.
    if (auto *edit = qobject_cast<QTextEdit *>(QApplication::focusWidget())) {
        edit->selectAll();
        return;
    }
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    const Rint64 size = page->GetFileSize();
    page->SetSelection(0, size, 1);
    page->SetCursorPosition(size, -1);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectRange_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    EnsureSelectBar()->ShowBar();
}

void TFormOrvoEd::on_ActionSelectMarkStart_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->MarkSelection(0);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectMarkEnd_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->MarkSelection(1);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectGotoStart_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->JumpToSelection(0);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionSelectGotoEnd_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    gCurrentEditor->JumpToSelection(1);
    FocusCurrentFile(true);
}

// ---- inserting and overwriting

void TFormOrvoEd::on_ActionEditInsertFile_triggered(bool)
{
    InsertOrOverwriteFileCommand(false);
}

void TFormOrvoEd::on_ActionEditOverwriteFile_triggered(bool)
{
    InsertOrOverwriteFileCommand(true);
}

void TFormOrvoEd::on_ActionEditInsertBytes_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    // Nothing happens for a page whose document refuses byte insertion.
    if (!page || !page->GetFile() || !page->GetFile()->CanInsertBytes(1))
        return;
    Rint64 start = page->GetCursorAddress();
    // The dialog starts at the cursor address with size -1; only a size above zero from it is
    // inserted, and only into the page that was current when it opened.
    Rint64 size = -1;
    int byteValue = 0;
    if (RunRangeDialog(1, &start, &size, &byteValue) == 1 && gCurrentEditor == page && size > 0) {
        // The dialog's address is turned back into a file position for the insert.
        page->InsertFillBytes(page->AddressToPosition(start), size, byteValue);
        RefreshFileInterface(page);
    }
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionEditOverwriteBytes_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return;
    // With a selection the dialog is preset to it; otherwise it starts at the cursor with size -1.
    const Rint64 selection = page->GetSelectionSize();
    Rint64 start = selection > 0 ? page->GetSelectionStartAddress() : page->GetCursorAddress();
    Rint64 size = selection > 0 ? selection : -1;
    int byteValue = 0;
    if (RunRangeDialog(2, &start, &size, &byteValue) == 1 && gCurrentEditor == page && size > 0) {
        RFile *doc = page->GetFile();
        const Rint64 position = page->AddressToPosition(start);
        const Rint64 written =
            doc->OverwriteBytes(position, size, nullptr, byteValue & 0xFF, RFile::UndoSingle);
        // The selection then covers the bytes actually written, which may be fewer than asked, and
        // the status bar reports that count.
        if (written > 0) {
            if (RUndoLog *log = doc->UndoLog())
                log->SetOperationKind(9);
            page->SetSelection(position, written, 0);
            page->SetCursorPosition(position, -1);
            const QString word = QStringLiteral("Overwrote");
            ShowStatusMessage(RFile::FormatSizeText(&word, written, 0));
        }
    }
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionEditInsertDateTime_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !gConfig)
        return;
    // The date text follows the configured format, then goes in through the page's character set
    // like any other inserted text.
    const QString text = GetCurrentDateTime().toString(gConfig->InsertDateFormat);
    WriteTextAtCursor(page, text, 25, 26);
}

void TFormOrvoEd::on_ActionEditInsertColor_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !gConfig)
        return;
    RememberFocusWidget();
    // The dialog opens on the last colour used; a cancel (-1) or a change of page while it was
    // open writes nothing.
    const int color = PickInsertColor(gConfig->InsertColorSetting);
    if (color == -1 || gCurrentEditor != page)
        return;
    WriteTextAtCursor(page, FormatInsertColor(gConfig->InsertColorFormat, color), 27, 28);
    // The picked colour is stored only after it was written, so the next pick starts from it.
    gConfig->InsertColorSetting = color;
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionEditInsertSymbol_triggered(bool) {}

// ---- choosing the clipboard

void TFormOrvoEd::on_ActionEditClipboardWindows_triggered(bool)
{
    SelectClipboard(0);
}

void TFormOrvoEd::on_ActionEditClipboard1_triggered(bool)
{
    SelectClipboard(1);
}

void TFormOrvoEd::on_ActionEditClipboard2_triggered(bool)
{
    SelectClipboard(2);
}

void TFormOrvoEd::on_ActionEditClipboard3_triggered(bool)
{
    SelectClipboard(3);
}

void TFormOrvoEd::on_ActionEditClipboard4_triggered(bool)
{
    SelectClipboard(4);
}

void TFormOrvoEd::on_ActionEditClipboard5_triggered(bool)
{
    SelectClipboard(5);
}

void TFormOrvoEd::on_ActionEditClipboard6_triggered(bool)
{
    SelectClipboard(6);
}

void TFormOrvoEd::on_ActionEditClipboard7_triggered(bool)
{
    SelectClipboard(7);
}

void TFormOrvoEd::on_ActionEditClipboard8_triggered(bool)
{
    SelectClipboard(8);
}

void TFormOrvoEd::on_ActionEditClipboard9_triggered(bool)
{
    SelectClipboard(9);
}
