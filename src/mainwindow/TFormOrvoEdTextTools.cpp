// The Format menu's text commands on the current page, and the beautifier
// and Sort hookup.
#include "mainwindow/TFormOrvoEd.h"

#include "page/TFormEdit.h"
#include "tools/RFormatCommands.h"
#include "tools/TFormSort.h"

#include <QTimer>

void TFormOrvoEd::RunFormatCommand(int (*command)(TFormEdit *, int), int arg, bool lineCommand,
                                   bool refocus)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    if (!lineCommand || page->IsTextMode())
        command(page, arg);
    if (refocus) {
        FocusCurrentFile(true);
        QTimer::singleShot(0, this, &TFormOrvoEd::On_EnsureCurrentFileFocused);
    }
}

void TFormOrvoEd::on_ActionFormatDuplicate_triggered(bool)
{
    RunFormatCommand([](TFormEdit *p, int) { return DuplicateSelection(p); }, 0, false, true);
}

void TFormOrvoEd::on_ActionFormatMoveLinesUp_triggered(bool)
{
    RunFormatCommand(&MoveLines, 1, false, true);
}

void TFormOrvoEd::on_ActionFormatMoveLinesDown_triggered(bool)
{
    RunFormatCommand(&MoveLines, 0, false, true);
}

int TFormOrvoEd::ShowSortDialog(TFormEdit *page)
{
    if (SortDialogHook)
        return SortDialogHook(page);
    return TFormSort::ShowAndStart(page, gMainFrame ? static_cast<QWidget *>(gMainFrame) : this);
}
