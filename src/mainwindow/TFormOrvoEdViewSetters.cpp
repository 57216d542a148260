// View option setters: values written into the current page's Edit As
// interface and re-applied to every page that shares it.
#include "mainwindow/TFormOrvoEd.h"

#include "find/TFormFindBar.h"
#include "mainwindow/TFormOrvoEdViewShared.h"

#include "base/threads/RMessages.h"
#include "config/RFileInterface.h"
#include "page/TFormEdit.h"
#include "tools/TFormOperation.h"

#include <algorithm>

namespace {

// Widest row and largest tab stop the View commands offer.
constexpr int kSetterMaxBytesPerRow = 16384;
// Tab and indent sizes are clamped to 0 through this value.
constexpr int kSetterMaxTabSize = 65535;

// Accepts the format constants from R_FORMAT_HEX to R_FORMAT_BINARY in numeric order; any other
// value is refused by the status setters.
bool IsStatusFormat(int value)
{
    return value >= R_FORMAT_HEX && value <= R_FORMAT_BINARY;
}

} // namespace

void TFormOrvoEd::SetLineWidth(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    TFormEdit *page = gCurrentEditor;
    // The Text interface is refused by its menu name before the hex check, so its width stays
    // free. The menus are rebuilt so the width check goes back.
    if (fi->name == QLatin1String("&Text")) {
        ReportError(QStringLiteral("Linefeeds for the 'Text' Edit As must have a non-fixed width. "
                                   "Choose another Edit As using 'View > Edit As'."));
        UpdateMenus(false);
        return;
    }
    // Interfaces that are not hex are ignored without a message.
    if (!fi->IsHexMode())
        return;
    // For example, 20000 becomes 16384 and -3 becomes 0.
    value = std::clamp(value, 0, kSetterMaxBytesPerRow);
    // A page with a width of its own keeps it to itself.
    if (page->bytesPerRowOverride >= 0)
        page->SetBytesPerRowOverride(value);
    else
        fi->bytesPerLine = value;
    // Both branches refresh every page of the interface; a page's own width stays in that page.
    RefreshEditorsInterface(fi, 0);
}

void TFormOrvoEd::SetLeftArea(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi || value < 0 || value > 4)
        return;
    // Only char (1) is allowed on a text page; the menus are rebuilt so the refused choice does
    // not stay checked.
    if (gCurrentEditor->IsTextMode() && value != 1) {
        ViewWarning(
            QStringLiteral("Currently, text editing is only supported using the char data type."));
        UpdateMenus(false);
        return;
    }
    fi->leftArea = value;
    RefreshEditorsInterface(fi, 0);
}

void TFormOrvoEd::SetRightArea(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi || value < -1 || value > 4)
        return;
    // Text pages accept only the hidden right area (-1).
    if (gCurrentEditor->IsTextMode() && value != -1) {
        ViewWarning(QStringLiteral("The right area must be hidden while in text editing mode. "
                                     "Choose another Edit As."));
        UpdateMenus(false);
        return;
    }
    fi->rightArea = value;
    RefreshEditorsInterface(fi, 0);
}

void TFormOrvoEd::SetCurrentPageEndian(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    TFormEdit *page = gCurrentEditor;
    // Any non-zero value means big endian. For example, 5 stores 1, both in the interface and on
    // the page.
    const int endian = value ? 1 : 0;
    fi->endian = endian;
    page->SetEndian(EndianFromFlag(endian));
    RefreshEditorsInterface(fi, 0);
    UpdateStatusEndian();
    InspectorFollowPage(page);
    // The find bar shows its byte pattern in the page's endian, so it is refreshed while it is
    // open.
    if (m_findBar && m_findBar->isVisible())
        m_findBar->UpdateHexBytes();
    FocusCurrentFile(true);
}

void TFormOrvoEd::SetTabSize(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    // The repaint flag is 1 because tab width changes the text layout.
    fi->tabSize = std::clamp(value, 0, kSetterMaxTabSize);
    RefreshEditorsInterface(fi, 1);
    // The column of the position and the tab field both show the size.
    UpdateStatusPosition();
    UpdateStatusTabs();
    FocusCurrentFile(true);
}

void TFormOrvoEd::SetIndentSize(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi)
        return;
    fi->indentSize = std::clamp(value, 0, kSetterMaxTabSize);
    RefreshEditorsInterface(fi, 1);
    UpdateMenus(false);
    FocusCurrentFile(true);
}

// The status formats only change what the status bar shows: the pages keep
// their layout.
void TFormOrvoEd::SetStatusPositionFormat(int value)
{
    RFileInterface *fi = ViewInterface();
    // Each status format setter writes only its own field and refreshes the status fields and
    // menus.
    if (!fi || !IsStatusFormat(value))
        return;
    fi->statusPositionFormat = value;
    UpdateAllStatusFields();
    UpdateMenus(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::SetStatusSizeFormat(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi || !IsStatusFormat(value))
        return;
    fi->statusSizeFormat = value;
    UpdateAllStatusFields();
    UpdateMenus(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::SetStatusSelectionFormat(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi || !IsStatusFormat(value))
        return;
    fi->statusSelectionFormat = value;
    UpdateAllStatusFields();
    UpdateMenus(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::SetStatusValueFormat(int value)
{
    RFileInterface *fi = ViewInterface();
    if (!fi || !IsStatusFormat(value))
        return;
    fi->statusValueFormat = value;
    UpdateAllStatusFields();
    UpdateMenus(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::ShowToolsOperationDialog(int operation)
{
    TFormEdit *page = gCurrentEditor;
    // Only operations 0 through 19 are accepted.
    if (!page || operation < 0 || operation > 19)
        return;
    RememberFocusWidget();
    TFormOperation *dialog = OperationForm();
    dialog->Prepare(page, operation);
    // The operation runs only if the dialog was accepted and the same page is still current, so a
    // page that changed during the dialog is not acted on.
    if (dialog->exec() == QDialog::Accepted && gCurrentEditor == page)
        dialog->PerformOperation(page);
    FocusCurrentFile(true);
}
