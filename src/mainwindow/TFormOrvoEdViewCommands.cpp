// View menu commands: addresses, tabs, widths, word wrap, grouping, areas,
// highlighting, character sets, Edit As, division and sector lines and
// rulers. Most write a field of the current page's Edit As interface, so
// every page shown through it changes together.
#include "mainwindow/RActionState.h"
#include "mainwindow/TFormOrvoEd.h"
#include "mainwindow/TFormOrvoEdViewShared.h"

#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RToolBarInfo.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "page/TFormEdit.h"
#include "widgets/TFormInput.h"

#include <QAction>
#include <QWidget>

namespace {

// Upper bound for the Custom Width and Custom Group By prompts; both prompts hand their value to
// an int, and a bound this small always fits.
constexpr int kViewMaxBytesPerRow = 16384;
// Upper bound for the tab, indent and wrap-column prompts; SetWrapColumn refuses any column above
// it, so a value typed at the limit is still accepted.
constexpr int kViewMaxColumn = 65535;
// The largest int32 value bounds the division and sector prompts, so casting the accepted Rint64
// to int keeps the number the user typed.
constexpr int kViewMaxOffset = 2147483647;

// The text of the menu entry that sent the signal.
QString SenderText(QObject *sender)
{
    // qobject_cast yields null for a null sender or a sender that is not a QAction, and either
    // case gives an empty string.
    auto *action = qobject_cast<QAction *>(sender);
    return action ? action->text() : QString();
}

// Writes one field of the current interface and shows it on every page of
// that interface; false without a current page.
bool SetViewField(TFormOrvoEd *window, int32_t RFileInterface::*field, int value, int repaint)
{
    // A non-null interface also means a current page exists, because ViewInterface returns null
    // only when there is no page.
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return false;
    // The pointer to member picks the field, so one helper serves every View toggle; for example
    // &RFileInterface::groupSize with 4 stores 4 into that field. The repaint flag goes to
    // RefreshEditorsInterface unchanged.
    fi->*field = value;
    window->RefreshEditorsInterface(fi, repaint);
    return true;
}

} // namespace

// ---- shared steps

bool TFormOrvoEd::PromptViewValue(const QString &title, const QString &caption, Rint64 initial,
                                  int minimum, int maximum, bool rememberFocus, Rint64 *value)
{
    // One dialog is shared across all the prompts, and Setup resets its title, caption, initial
    // text and range on each call, so nothing from the previous prompt carries over.
    TFormInput *input = TFormInput::Shared(gMainFrame);
    input->Setup(title, caption, QString::number(initial), minimum, maximum);
    // Most callers pass true and then call FocusCurrentFile(true) after the dialog, which returns
    // focus to the page; the Custom Wrap Width prompt passes false.
    if (rememberFocus)
        RememberFocusWidget();
    // The dialog itself refuses text outside the range and stays open.
    const bool accepted = input->exec() == QDialog::Accepted;
    // On cancel *value is left alone; every caller starts it at 0 and uses it only when this
    // returns true.
    if (accepted)
        *value = input->GetValue();
    return accepted;
}

// -1 means wrap at the window edge; any other value must be a column from 1 to 65535. For example
// 0 and 70000 are refused with no change, and 80 is stored.
void TFormOrvoEd::SetWrapColumn(int column)
{
    if (column != -1 && (column < 1 || column > kViewMaxColumn))
        return;
    if (!SetViewField(this, &RFileInterface::wrapColumn, column, 0))
        return;
    // The menus are rebuilt only after the field was written, so the checked wrap entry follows
    // the stored column.
    UpdateMenus(false);
}

// ---- addresses and whitespace

void TFormOrvoEd::on_ActionViewAddressesShow_triggered(bool checked)
{
    // The field stores the opposite of the menu check, so checking Show writes 0.
    SetViewField(this, &RFileInterface::addressesHidden, checked ? 0 : 1, 0);
}

void TFormOrvoEd::on_ActionViewAddressesHex_triggered(bool)
{
    // Each address-format command stores one format constant through the same helper and only
    // triggers a refresh without repaint; none of them touches the status bar.
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_HEX, 0);
}

void TFormOrvoEd::on_ActionViewAddressesDecimal_triggered(bool)
{
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_DECIMAL, 0);
}

void TFormOrvoEd::on_ActionViewAddressesOctal_triggered(bool)
{
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_OCTAL, 0);
}

void TFormOrvoEd::on_ActionViewAddressesLineNumber_triggered(bool)
{
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_LINE, 0);
}

void TFormOrvoEd::on_ActionViewAddressesSectorHex_triggered(bool)
{
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_SECTOR_HEX, 0);
}

void TFormOrvoEd::on_ActionViewAddressesSectorDecimal_triggered(bool)
{
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_SECTOR_DECIMAL, 0);
}

void TFormOrvoEd::on_ActionViewAddressesNone_triggered(bool)
{
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_NONE, 0);
}

void TFormOrvoEd::on_ActionViewAddressesShortHex_triggered(bool)
{
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_SHORT_HEX, 0);
}

void TFormOrvoEd::on_ActionViewAddressesShortDecimal_triggered(bool)
{
    SetViewField(this, &RFileInterface::addressFormat, R_FORMAT_SHORT_DECIMAL, 0);
}

void TFormOrvoEd::on_ActionViewWhitespace_triggered(bool checked)
{
    // Whitespace is the one address/whitespace setting that asks for a repaint, and focus goes
    // back to the page only when a page existed to change.
    if (!SetViewField(this, &RFileInterface::showWhitespace, checked ? 1 : 0, 1))
        return;
    FocusCurrentFile(true);
}

// ---- tabs and indents

void TFormOrvoEd::on_ActionViewTabs1_triggered(bool)
{
    // Every fixed tab and indent entry goes through SetTabSize or SetIndentSize, which clamp the
    // value and refresh the pages with a repaint.
    SetTabSize(1);
}
void TFormOrvoEd::on_ActionViewTabs2_triggered(bool)
{
    SetTabSize(2);
}
void TFormOrvoEd::on_ActionViewTabs3_triggered(bool)
{
    SetTabSize(3);
}
void TFormOrvoEd::on_ActionViewTabs4_triggered(bool)
{
    SetTabSize(4);
}
void TFormOrvoEd::on_ActionViewTabs8_triggered(bool)
{
    SetTabSize(8);
}
void TFormOrvoEd::on_ActionViewTabsIndent1_triggered(bool)
{
    SetIndentSize(1);
}
void TFormOrvoEd::on_ActionViewTabsIndent2_triggered(bool)
{
    SetIndentSize(2);
}
void TFormOrvoEd::on_ActionViewTabsIndent3_triggered(bool)
{
    SetIndentSize(3);
}
void TFormOrvoEd::on_ActionViewTabsIndent4_triggered(bool)
{
    SetIndentSize(4);
}
void TFormOrvoEd::on_ActionViewTabsIndent8_triggered(bool)
{
    SetIndentSize(8);
}

void TFormOrvoEd::on_ActionViewTabsCustom_triggered(bool)
{
    // Both custom prompts show the interface's stored size as the starting text and accept 0
    // through 65535.
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    Rint64 value = 0;
    if (PromptViewValue(QStringLiteral("Custom Tab Size"),
                        QStringLiteral("Enter the number of characters per tab:"), fi->tabSize, 0,
                        kViewMaxColumn, true, &value))
        SetTabSize(int(value));
    // These run whether the dialog was accepted or cancelled, so focus returns to the page and the
    // menus are rebuilt from the stored values either way.
    FocusCurrentFile(true);
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewTabsIndentCustom_triggered(bool)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    Rint64 value = 0;
    if (PromptViewValue(
            QStringLiteral("Custom Indent Size"),
            QStringLiteral("Enter the number of characters to indent when the Tab key is pressed:"),
            fi->indentSize, 0, kViewMaxColumn, true, &value))
        SetIndentSize(int(value));
    FocusCurrentFile(true);
    UpdateMenus(false);
}

// Only the flag changes: the Tab key reads it when pressed.
void TFormOrvoEd::on_ActionViewTabsInsertTabs_triggered(bool checked)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    // Insert Tabs and Insert Spaces write the same field with opposite senses, so checking one has
    // the same effect as unchecking the other.
    fi->insertSpaces = checked ? 0 : 1;
    UpdateMenus(false);
    UpdateStatusTabs();
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewTabsInsertSpaces_triggered(bool checked)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    fi->insertSpaces = checked ? 1 : 0;
    UpdateMenus(false);
    UpdateStatusTabs();
    FocusCurrentFile(true);
}

// ---- widths and word wrap

void TFormOrvoEd::on_ActionViewWidthFixedAuto_triggered(bool)
{
    // Width 0 means automatic. Each width passes through SetLineWidth, which refuses the Text
    // interface and ignores interfaces that are not hex.
    SetLineWidth(0);
}
void TFormOrvoEd::on_ActionViewWidth4_triggered(bool)
{
    SetLineWidth(4);
}
void TFormOrvoEd::on_ActionViewWidth8_triggered(bool)
{
    SetLineWidth(8);
}
void TFormOrvoEd::on_ActionViewWidth12_triggered(bool)
{
    SetLineWidth(12);
}
void TFormOrvoEd::on_ActionViewWidth16_triggered(bool)
{
    SetLineWidth(16);
}
void TFormOrvoEd::on_ActionViewWidth20_triggered(bool)
{
    SetLineWidth(20);
}

void TFormOrvoEd::on_ActionViewWidthCustom_triggered(bool)
{
    // The initial value is the page's current bytes per row rather than the interface field, so a
    // width that belongs to this page alone is what the user sees.
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    Rint64 value = 0;
    if (PromptViewValue(QStringLiteral("Custom Width"),
                        QStringLiteral("Enter the number of bytes per row:"),
                        page->GetBytesPerRow(), 0, kViewMaxBytesPerRow, true, &value))
        SetLineWidth(int(value)); // 0: automatic
    FocusCurrentFile(true);
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewWordWrap_triggered(bool)
{
    HideFileBarPopup();
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // Hex pages have no lines to wrap.
    if (page->IsTextMode())
        page->SetWordWrap(page->GetWordWrap() ? 0 : 1);
    // This runs even on hex pages, where nothing was toggled, so the Word Wrap check goes back to
    // the page's real state.
    UpdateMenus(false);
    FocusCurrentFile(true);
}

// The wrap mode is how pages start with this interface; open pages keep
// their own state.
void TFormOrvoEd::on_ActionViewWordWrapAuto_triggered(bool)
{
    if (RFileInterface *fi = ViewInterface()) {
        // Mode values here are 0 for automatic, 1 for on and 2 for off. No refresh is made,
        // because pages that are already open do not read this field again.
        fi->wordWrapMode = 0;
        UpdateMenus(false);
    }
}

void TFormOrvoEd::on_ActionViewWordWrapOn_triggered(bool)
{
    if (RFileInterface *fi = ViewInterface()) {
        fi->wordWrapMode = 1;
        UpdateMenus(false);
    }
}

void TFormOrvoEd::on_ActionViewWordWrapOff_triggered(bool)
{
    if (RFileInterface *fi = ViewInterface()) {
        fi->wordWrapMode = 2;
        UpdateMenus(false);
    }
}

void TFormOrvoEd::on_ActionViewWordWrapWindow_triggered(bool)
{
    // -1 is the window-edge setting that SetWrapColumn accepts outside the 1 to 65535 range.
    SetWrapColumn(-1);
}
void TFormOrvoEd::on_ActionViewWordWrapCol80_triggered(bool)
{
    SetWrapColumn(80);
}

void TFormOrvoEd::on_ActionViewWordWrapCustomCol_triggered(bool)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    Rint64 value = 0;
    // When the wrap is at the window edge (-1), the prompt starts at 80. Its minimum of 1 means it
    // can never return 0 or -1.
    if (PromptViewValue(QStringLiteral("Custom Wrap Width"),
                        QStringLiteral("Enter the number of the column where wrapping will occur:"),
                        fi->wrapColumn == -1 ? 80 : fi->wrapColumn, 1, kViewMaxColumn, false,
                        &value))
        SetWrapColumn(int(value));
    FocusCurrentFile(true);
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewWordWrapLetters_triggered(bool)
{
    // 1 breaks lines at any letter and 0 breaks them between words.
    SetViewField(this, &RFileInterface::wrapAtLetters, 1, 0);
}

void TFormOrvoEd::on_ActionViewWordWrapWords_triggered(bool)
{
    SetViewField(this, &RFileInterface::wrapAtLetters, 0, 0);
}

void TFormOrvoEd::on_ActionViewShowWrapLine_triggered(bool checked)
{
    SetViewField(this, &RFileInterface::showWrapLine, checked ? 1 : 0, 0);
}

// ---- grouping and column mode

void TFormOrvoEd::on_ActionViewGroupByByte_triggered(bool)
{
    // The status fields are refreshed only after the group size was actually written.
    if (!SetViewField(this, &RFileInterface::groupSize, 1, 0))
        return;
    UpdateAllStatusFields();
}

void TFormOrvoEd::on_ActionViewGroupByShort_triggered(bool)
{
    if (!SetViewField(this, &RFileInterface::groupSize, 2, 0))
        return;
    UpdateAllStatusFields();
}

void TFormOrvoEd::on_ActionViewGroupByInt_triggered(bool)
{
    if (!SetViewField(this, &RFileInterface::groupSize, 4, 0))
        return;
    UpdateAllStatusFields();
}

void TFormOrvoEd::on_ActionViewGroupByQuad_triggered(bool)
{
    if (!SetViewField(this, &RFileInterface::groupSize, 8, 0))
        return;
    UpdateAllStatusFields();
}

void TFormOrvoEd::on_ActionViewGroupByCustom_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    Rint64 value = 0;
    // The views divide by the group size: the prompt never allows 0.
    if (PromptViewValue(QStringLiteral("Custom Group By"),
                        QStringLiteral("Enter the number of bytes to group by:"),
                        page->GetGroupBy(), 1, kViewMaxBytesPerRow, true, &value) &&
        ViewInterface()) {
        // The interface is fetched again after the modal dialog instead of being reused, so the
        // value goes to whichever page is current when the dialog closes. Nothing is written if no
        // page is current then.
        RFileInterface *fi = ViewInterface();
        fi->groupSize = int(value);
        RefreshEditorsInterface(fi, 0);
        UpdateAllStatusFields();
    }
    FocusCurrentFile(true);
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewSwapLittleHexBytes_triggered(bool checked)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    // The flag is saved and applied even when it has no visible effect yet; the warning below is
    // only informational.
    fi->swapHexBytes = checked ? 1 : 0;
    RefreshEditorsInterface(fi, 0);
    UpdateAllStatusFields();
    // Stored all the same: it shows once the bytes are grouped.
    if (checked && fi->groupSize <= 1)
        ShowStatusWarning(QStringLiteral("No bytes are swapped unless byte-grouping is used "
                                         "(see 'View > Group By')."),
                          -1, 0);
}

void TFormOrvoEd::on_ActionSelectColumnMode_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // Column mode is a property of the page alone and is not stored in the shared interface.
    const bool on = !page->columnMode;
    page->SetColumnMode(on ? 1 : 0);
    const Rint64 size = page->GetSelectionSize();
    // A selection of size 0 is left alone. Otherwise the same start and size are given the shape
    // that matches the new mode, and a selection that already has that shape is not touched.
    if (size > 0) {
        const Rint64 start = page->GetSelectionStart();
        const bool column = page->IsColumnSelection();
        if (on && !column)
            page->SetSelection(start, size, 1, RSelectionShape::Column, -1000000, -1000000);
        else if (!on && column)
            page->SetSelection(start, size, 1, RSelectionShape::Stream, -1000000, -1000000);
    }
    UpdateMenus(false);
    FocusCurrentFile(true);
}

// ---- areas

void TFormOrvoEd::on_ActionViewLeftAreaHex_triggered(bool)
{
    // The hex, octal, binary and decimal entries go through SetLeftArea, which refuses any of them
    // on a text page.
    SetLeftArea(0);
}
void TFormOrvoEd::on_ActionViewLeftAreaOctal_triggered(bool)
{
    SetLeftArea(2);
}
void TFormOrvoEd::on_ActionViewLeftAreaBinary_triggered(bool)
{
    SetLeftArea(3);
}
void TFormOrvoEd::on_ActionViewLeftAreaDecimal_triggered(bool)
{
    SetLeftArea(4);
}

void TFormOrvoEd::on_ActionViewLeftAreaChar_triggered(bool)
{
    // Char writes 1 directly. SetLeftArea accepts 1 on every page, so skipping it makes no
    // difference to the result.
    SetViewField(this, &RFileInterface::leftArea, 1, 0);
}

void TFormOrvoEd::on_ActionViewRightAreaHex_triggered(bool)
{
    SetRightArea(0);
}
void TFormOrvoEd::on_ActionViewRightAreaChar_triggered(bool)
{
    SetRightArea(1);
}
void TFormOrvoEd::on_ActionViewRightAreaOctal_triggered(bool)
{
    SetRightArea(2);
}
void TFormOrvoEd::on_ActionViewRightAreaBinary_triggered(bool)
{
    SetRightArea(3);
}
void TFormOrvoEd::on_ActionViewRightAreaDecimal_triggered(bool)
{
    SetRightArea(4);
}

void TFormOrvoEd::on_ActionViewRightAreaHide_triggered(bool)
{
    // Hide writes -1 directly. That is the only right-area value a text page accepts, so
    // SetRightArea would also store it.
    SetViewField(this, &RFileInterface::rightArea, -1, 0);
}

// ---- highlighting

void TFormOrvoEd::on_ActionViewHighlightAuto_triggered(bool checked)
{
    // The three highlight toggles rebuild the highlight menu only after the write succeeded, then
    // return focus to the page.
    if (!SetViewField(this, &RFileInterface::highlightAuto, checked ? 1 : 0, 0))
        return;
    UpdateHighlightMenu(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewHighlightMatchCase_triggered(bool checked)
{
    if (!SetViewField(this, &RFileInterface::highlightMatchCase, checked ? 1 : 0, 0))
        return;
    UpdateHighlightMenu(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewHighlightWholeWord_triggered(bool checked)
{
    if (!SetViewField(this, &RFileInterface::highlightWholeWord, checked ? 1 : 0, 0))
        return;
    UpdateHighlightMenu(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewSyntaxLines_triggered(bool checked)
{
    // Syntax lines updates the highlight menu, while brace matching and auto indent below update
    // the syntax menu.
    if (!SetViewField(this, &RFileInterface::syntaxLines, checked ? 1 : 0, 0))
        return;
    UpdateHighlightMenu(false);
}

void TFormOrvoEd::on_ActionViewMatchBraces_triggered(bool checked)
{
    if (!SetViewField(this, &RFileInterface::matchBraces, checked ? 1 : 0, 0))
        return;
    UpdateSyntaxMenu(false);
}

void TFormOrvoEd::on_ActionViewAutoIndent_triggered(bool checked)
{
    if (!SetViewField(this, &RFileInterface::autoIndent, checked ? 1 : 0, 0))
        return;
    UpdateSyntaxMenu(false);
}

void TFormOrvoEd::on_ActionViewHighlightEdit_triggered(bool)
{
    ShowOptions(14);
}

void TFormOrvoEd::On_ActionViewMenuHighlight_triggered(bool)
{
    const QString text = SenderEntryText();
    if (!text.isEmpty())
        ToggleHighlightRule(text);
}

// ---- character sets and endian

void TFormOrvoEd::SetPageCharSet(RCharSetRecord *set)
{
    // A non-null fi means gCurrentEditor is set, because ViewInterface returns null without a
    // page.
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = ViewInterface();
    if (!fi || !set)
        return;
    // A page that follows its interface changes the character set of every page sharing that
    // interface, with a repaint. Any other page changes only its own set and applies its interface
    // again.
    if (page->charSetFollowsInterface) {
        fi->charSet = set->id;
        RefreshEditorsInterface(fi, 1);
    } else {
        page->SetCharSet(set->id);
        page->ApplyInterface(true);
    }
    UpdateMenus(false);
    if (gConfig)
        gConfig->MarkCharSetUsed(set);
    UpdateCharSetMenu(true);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewCharSetCustomize_triggered(bool)
{
    ShowOptions(8);
}

void TFormOrvoEd::on_ActionViewCharSetDefault_triggered(bool checked)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // The default character set is chosen for this page only; the shared interface is left
    // unchanged.
    page->SetUseDefaultCharSet(checked);
    page->ApplyInterface(true);
    UpdateCharSetMenu(false);
}

void TFormOrvoEd::on_ActionViewCharSetMore_triggered(bool)
{
    // The status bar's Convert command owns the dialog.
    QMetaObject::invokeMethod(this, "on_ActionToolsConvert_triggered", Qt::DirectConnection,
                              Q_ARG(bool, false));
}

void TFormOrvoEd::On_ActionViewMenuCharSet_triggered(bool)
{
    const QString text = SenderEntryText();
    // Menu text that matches no configured set does nothing.
    if (!gCurrentEditor || text.isEmpty() || !gConfig)
        return;
    if (RCharSetRecord *set = gConfig->FindCharSetByMenuText(text))
        SetPageCharSet(set);
}

void TFormOrvoEd::On_ActionViewMenuCharSetConvert_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    // Nothing is converted when the page has no character set.
    if (!sender() || !page || !page->charSet || !gConfig)
        return;
    // Entries read "Convert to " and the set's menu text.
    const QString text = SenderText(sender()).mid(11);
    // For example, "Convert to X" becomes "X", because "Convert to " is 11 characters long.
    RCharSetRecord *set = text.isEmpty() ? nullptr : gConfig->FindCharSetByMenuText(text);
    if (!set)
        return;
    // The whole file, from 0 to its size, is converted. The same endian is given as source and
    // target, so only the character set changes.
    const int endian = page->GetEndian();
    const int converted = ConvertDocument(page, 0, page->GetFileSize(), page->GetCharSetIndex(),
                                          endian, set->id, endian, 0, 32, -1);
    // The message appears only when the conversion returned a positive count.
    if (converted > 0)
        ShowStatusMessageThrottled(QStringLiteral("Converted character set to ") +
                                       StripAmpersands(set->name) + QLatin1Char('.'),
                                   0);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewEndianLittle_triggered(bool)
{
    // 0 selects little endian and 1 selects big endian.
    SetCurrentPageEndian(0);
}
void TFormOrvoEd::on_ActionViewEndianBig_triggered(bool)
{
    SetCurrentPageEndian(1);
}

// ---- division and sector lines

void TFormOrvoEd::on_ActionViewDivisionNone_triggered(bool)
{
    // 0 turns division lines off; the other entries give the number of bytes between lines.
    SetViewField(this, &RFileInterface::division, 0, 0);
}

void TFormOrvoEd::on_ActionViewDivision1_triggered(bool)
{
    SetViewField(this, &RFileInterface::division, 1, 0);
}

void TFormOrvoEd::on_ActionViewDivision2_triggered(bool)
{
    SetViewField(this, &RFileInterface::division, 2, 0);
}

void TFormOrvoEd::on_ActionViewDivision4_triggered(bool)
{
    SetViewField(this, &RFileInterface::division, 4, 0);
}

void TFormOrvoEd::on_ActionViewDivision8_triggered(bool)
{
    SetViewField(this, &RFileInterface::division, 8, 0);
}

void TFormOrvoEd::on_ActionViewDivisionCustom_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    Rint64 value = 0;
    // The prompt starts at the main view's current interval, and 0 is allowed, which is the same
    // as None.
    if (PromptViewValue(QStringLiteral("Custom Division Lines"),
                        QStringLiteral("Enter the number of bytes between division lines:"),
                        page->MainView()->divisionInterval, 0, kViewMaxOffset, true, &value) &&
        ViewInterface()) {
        RFileInterface *fi = ViewInterface();
        // Division interval, division offset and sector settings all follow the same pattern: the
        // prompt value is written into a freshly fetched interface and refreshed without repaint.
        fi->division = int(value);
        RefreshEditorsInterface(fi, 0);
    }
    FocusCurrentFile(true);
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewDivisionSetOffset_triggered(bool)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    Rint64 value = 0;
    if (PromptViewValue(QStringLiteral("Custom Division Starting Offset"),
                        QStringLiteral("Enter the starting address of the division lines:"),
                        fi->divisionOffset, 0, kViewMaxOffset, true, &value) &&
        ViewInterface()) {
        fi = ViewInterface();
        fi->divisionOffset = int(value);
        RefreshEditorsInterface(fi, 0);
    }
    FocusCurrentFile(true);
    UpdateMenus(false);
}

// A toggle of the stored flag, whatever the menu shows.
void TFormOrvoEd::on_ActionViewSectorLinesShow_triggered(bool)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    // Because this flips the stored value rather than using checked, the menu check and the field
    // can only drift apart if the menu shows stale state.
    fi->sectorLinesShown = fi->sectorLinesShown ? 0 : 1;
    RefreshEditorsInterface(fi, 0);
}

void TFormOrvoEd::on_ActionViewSectorLinesSetSize_triggered(bool)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    // A drive's sectors are what the drive says they are.
    if (RFile *doc = gCurrentEditor->GetFile(); doc && doc->SectorSize() > 0) {
        // A document that reports a positive sector size is a drive. A plain file reports none, so
        // for a file the prompt below runs.
        ViewWarning(QStringLiteral("Sector size for this drive is fixed at %1 and cannot "
                                          "be changed.")
                               .arg(doc->SectorSize()));
        return;
    }
    Rint64 value = 0;
    // The sector size must be at least 1; the offset prompt below allows 0.
    if (PromptViewValue(QStringLiteral("Custom Sector Size"),
                        QStringLiteral("Enter the number of bytes per sector:"), fi->sectorSize, 1,
                        kViewMaxOffset, true, &value) &&
        ViewInterface()) {
        fi = ViewInterface();
        fi->sectorSize = int(value);
        RefreshEditorsInterface(fi, 0);
    }
    FocusCurrentFile(true);
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewSectorLinesSetOffset_triggered(bool)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    if (RFile *doc = gCurrentEditor->GetFile(); doc && doc->SectorSize() > 0) {
        ViewWarning(
            QStringLiteral("Sector offset for this drive is fixed at 0 and cannot be changed."));
        return;
    }
    Rint64 value = 0;
    if (PromptViewValue(QStringLiteral("Sector Starting Offset Size"),
                        QStringLiteral("Enter the starting address of the sector lines:"),
                        fi->sectorOffset, 0, kViewMaxOffset, true, &value) &&
        ViewInterface()) {
        fi = ViewInterface();
        fi->sectorOffset = int(value);
        RefreshEditorsInterface(fi, 0);
    }
    FocusCurrentFile(true);
    UpdateMenus(false);
}

// ---- rulers

void TFormOrvoEd::on_ActionViewRulerShow_triggered(bool)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    // The ruler is toggled from its stored state, in the same way as the sector lines.
    fi->rulerShown = fi->rulerShown ? 0 : 1;
    RefreshEditorsInterface(fi, 0);
}

void TFormOrvoEd::on_ActionViewRulerShowLabels_triggered(bool checked)
{
    SetViewField(this, &RFileInterface::rulerLabels, checked ? 1 : 0, 0);
}

void TFormOrvoEd::on_ActionViewRulerShowArrows_triggered(bool checked)
{
    SetViewField(this, &RFileInterface::rulerArrows, checked ? 1 : 0, 0);
}

void TFormOrvoEd::on_ActionViewRulerHex_triggered(bool)
{
    // 0 shows the ruler in hex and 1 shows it in decimal.
    SetViewField(this, &RFileInterface::rulerDecimal, 0, 0);
}

void TFormOrvoEd::on_ActionViewRulerDecimal_triggered(bool)
{
    SetViewField(this, &RFileInterface::rulerDecimal, 1, 0);
}

// ---- Edit As

void TFormOrvoEd::on_ActionViewInterfacesCustom_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = ViewInterface();
    if (!fi || !gConfig)
        return;
    // The clone starts with every setting of the current interface, and standard = 0 marks it as
    // user-made.
    RFileInterface *copy = fi->Clone();
    copy->standard = 0;
    // An identifier a damaged configuration already gave away is skipped.
    while (gConfig->FindInterface(gConfig->NextUserId))
        ++gConfig->NextUserId;
    // The loop above has already skipped ids that are taken; the post-increment makes the next
    // custom interface start searching one higher.
    copy->id = gConfig->NextUserId++;
    RFile *doc = page->GetFile();
    // Without a document the page is handled as a plain file with an empty name.
    const int device = doc ? doc->DeviceType() : RFile::DeviceFile;
    const QString name = doc ? doc->Name() : QString();
    // On a drive the mask is the document's name; on a process it matches every process.
    if (device == RFile::DeviceLogicalDrive || device == RFile::DevicePhysicalDrive) {
        copy->name = gConfig->MakeUniqueInterfaceName(QStringLiteral("Custom"));
        copy->fileMasks = name;
    } else if (device == RFile::DeviceProcess) {
        copy->name = gConfig->MakeUniqueInterfaceName(QStringLiteral("Custom"));
        copy->fileMasks = QStringLiteral("Process:*");
    } else {
        const QString fileName = ExtractFileName(name);
        const QString ext = ExtractFileExt(fileName);
        // A bare trailing dot names no extension.
        if (ext.size() > 1) {
            // ExtractFileExt keeps the dot. For example, report.csv gives ".csv", so the interface
            // is named from "csv" and the mask is "*.csv". A name like notes. gives "." and is
            // used whole as both name and mask.
            copy->name = gConfig->MakeUniqueInterfaceName(ext.mid(1));
            copy->fileMasks = QLatin1Char('*') + ext;
        } else {
            copy->name = fileName;
            copy->fileMasks = fileName;
        }
    }
    // The new interface is added to the configuration's list before the page switches to it, so
    // menus rebuilt afterwards can show it.
    gConfig->FileInterfaces.Append(copy);
    page->SetInterface(copy, false);
    page->ApplyInterface(false);
    RefreshFileInterface(page);
    UpdateMenus(true);
}

void TFormOrvoEd::on_ActionViewInterfacesEdit_triggered(bool)
{
    HideFileBarPopup();
    RFileInterface *fi = ViewInterface();
    // Without a page, the options open with an empty interface name.
    ShowOptions(5, fi ? fi->name : QString());
}

void TFormOrvoEd::on_ActionViewInterfacesToggleHex_triggered(bool)
{
    HideFileBarPopup();
    TFormEdit *page = gCurrentEditor;
    if (!page || !gConfig)
        return;
    // Back to the interface of the other kind the page used last.
    const bool wantHex = !page->IsHexMode();
    // -1 means the page has no remembered interface of that kind.
    const int id = wantHex ? page->lastHexInterfaceId : page->lastTextInterfaceId;
    RFileInterface *target = id == -1 ? nullptr : gConfig->FindInterface(id);
    // The options may have changed that interface's kind since.
    if (target && target->IsHexMode() != wantHex)
        target = nullptr;
    // If there is no usable remembered interface, the default interface of the wanted kind is
    // used; if there is none of that either, the page is left unchanged.
    if (!target)
        target = GetDefaultInterface(wantHex ? 1 : 0, -1);
    if (!target)
        return;
    page->SetInterface(target, false);
    page->ApplyInterface(false);
    RefreshFileInterface(page);
    UpdateMenus(true);
    UpdateViewActions();
    FocusCurrentFile(true);
}

// ---- list entries

void TFormOrvoEd::On_ActionViewMenuSyntax_triggered(bool)
{
    // The syntax list entries pass their own text, and the Current entry passes its action's text.
    if (gCurrentEditor)
        SetCurrentFileSyntax(SenderEntryText());
}

void TFormOrvoEd::on_ActionViewSyntaxCurrent_triggered(bool)
{
    if (gCurrentEditor)
        SetCurrentFileSyntax(ActionViewSyntaxCurrent->text());
}

void TFormOrvoEd::On_ActionViewMenuInterface_triggered(bool)
{
    const QString text = SenderEntryText();
    if (!gCurrentEditor || text.isEmpty())
        return;
    // The entry text is the interface name; an empty text does nothing.
    SetInterfaceByName(text);
    FocusCurrentFile(true);
}

void TFormOrvoEd::On_ActionViewMenuNew_triggered(bool)
{
    const QString text = SenderEntryText();
    if (!text.isEmpty())
        NewFileOfType(text);
}

void TFormOrvoEd::On_ActionViewMenuToolBar_triggered(bool)
{
    const QString text = SenderEntryText();
    // Without a configuration or with empty entry text, nothing is looked up.
    RToolBarInfo *info = gConfig && !text.isEmpty() ? gConfig->FindToolbarByName(text) : nullptr;
    if (!info)
        return;
    auto *bar = qobject_cast<QWidget *>(info->toolbar);
    // The visible widget decides the current state when it exists; otherwise the stored flag does.
    // Both are then flipped, so a toolbar that is showing is hidden and its flag set to 0.
    const bool shown = bar ? !bar->isHidden() : info->visible != 0;
    info->visible = shown ? 0 : 1;
    if (bar)
        bar->setVisible(!shown);
    UpdateToolbarMenu(false);
}
