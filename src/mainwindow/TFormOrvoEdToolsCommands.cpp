// The Format menu's text commands and the Tools menu: byte operations,
// calculator, compare, histogram, checksum, sort, base converter,
// disassembler, beautify, options and the user's external tools.
#include "mainwindow/TFormOrvoEd.h"

#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "config/RConfig.h"
#include "mainwindow/TFormHotkeyList.h"
#include "mainwindow/customize/RExternalRun.h"
#include "page/TFormEdit.h"
#include "tools/RFormatCommands.h"
#include "tools/TFormBeautify.h"
#include "tools/TFormDisasm.h"
#include "tools/TFormOutputDisasm.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>

void TFormOrvoEd::on_ActionFormatUppercase_triggered(bool)
{
    // RunFormatCommand gets a callable taking (page, int), the int to pass it, and two flags. The
    // case commands wrap ChangeCase in a lambda that ignores the int and fixes the mode: 0 here, 1
    // for Lowercase and 2 for Capitalize. They pass false for both flags, while the line commands
    // below pass true for the first.
    RunFormatCommand([](TFormEdit *p, int) { return ChangeCase(p, 0); }, 0, false, false);
}

void TFormOrvoEd::on_ActionFormatLowercase_triggered(bool)
{
    RunFormatCommand([](TFormEdit *p, int) { return ChangeCase(p, 1); }, 0, false, false);
}

void TFormOrvoEd::on_ActionFormatCapitalize_triggered(bool)
{
    RunFormatCommand([](TFormEdit *p, int) { return ChangeCase(p, 2); }, 0, false, false);
}

void TFormOrvoEd::on_ActionFormatTabify_triggered(bool)
{
    // TabifyLines and CommentLines are passed directly, so the int argument picks the direction
    // inside them: Tabify and Comment pass 1, Untabify and Uncomment pass 0.
    RunFormatCommand(&TabifyLines, 1, true, false);
}

void TFormOrvoEd::on_ActionFormatUntabify_triggered(bool)
{
    RunFormatCommand(&TabifyLines, 0, true, false);
}

void TFormOrvoEd::on_ActionFormatComment_triggered(bool)
{
    RunFormatCommand(&CommentLines, 1, true, false);
}

void TFormOrvoEd::on_ActionFormatUncomment_triggered(bool)
{
    RunFormatCommand(&CommentLines, 0, true, false);
}

void TFormOrvoEd::on_ActionFormatIndent_triggered(bool)
{
    // Indent and Unindent are the only commands here that pass true for the last flag. Their
    // lambdas call IndentLines with 0 or 1 and a fixed 0, ignoring the int.
    RunFormatCommand([](TFormEdit *p, int) { return IndentLines(p, 0, 0); }, 0, true, true);
}

void TFormOrvoEd::on_ActionFormatUnindent_triggered(bool)
{
    RunFormatCommand([](TFormEdit *p, int) { return IndentLines(p, 1, 0); }, 0, true, true);
}

void TFormOrvoEd::on_ActionFormatTrim_triggered(bool)
{
    RunFormatCommand([](TFormEdit *p, int) { return TrimTrailingWhitespace(p); }, 0, true, false);
}

// ---- byte operations

// The toolbar button opens the Operations menu itself; reached from a
// shortcut or a custom menu entry, the command shows that menu at the pointer.
void TFormOrvoEd::on_ActionToolsOperations_triggered(bool)
{
    // With no current page or a disabled menu, the command does nothing.
    if (gCurrentEditor && MenuOperations->isEnabled())
        MenuOperations->popup(QCursor::pos());
}

// The case operations work on the selection as the Format menu's commands do.
void TFormOrvoEd::on_ActionToolsOperationUpperCase_triggered(bool)
{
    // Calling the Format handler keeps both routes on the same RunFormatCommand call and flags.
    on_ActionFormatUppercase_triggered();
}

void TFormOrvoEd::on_ActionToolsOperationLowerCase_triggered(bool)
{
    on_ActionFormatLowercase_triggered();
}

void TFormOrvoEd::on_ActionToolsEditConverters_triggered(bool) {}
// Each operation handler passes its own index to ShowToolsOperationDialog. The indexes run from 0
// for Assign to 19 for RotateRight, in the order of these handlers.
void TFormOrvoEd::on_ActionToolsOperationAssign_triggered(bool) { ShowToolsOperationDialog(0); }
void TFormOrvoEd::on_ActionToolsOperationAdd_triggered(bool) { ShowToolsOperationDialog(1); }
void TFormOrvoEd::on_ActionToolsOperationSubtract_triggered(bool) { ShowToolsOperationDialog(2); }
void TFormOrvoEd::on_ActionToolsOperationMultiply_triggered(bool) { ShowToolsOperationDialog(3); }
void TFormOrvoEd::on_ActionToolsOperationDivide_triggered(bool) { ShowToolsOperationDialog(4); }
void TFormOrvoEd::on_ActionToolsOperationNegate_triggered(bool) { ShowToolsOperationDialog(5); }
void TFormOrvoEd::on_ActionToolsOperationModulus_triggered(bool) { ShowToolsOperationDialog(6); }
void TFormOrvoEd::on_ActionToolsOperationMinimum_triggered(bool) { ShowToolsOperationDialog(7); }
void TFormOrvoEd::on_ActionToolsOperationMaximum_triggered(bool) { ShowToolsOperationDialog(8); }
void TFormOrvoEd::on_ActionToolsOperationSwap_triggered(bool) { ShowToolsOperationDialog(9); }
void TFormOrvoEd::on_ActionToolsOperationAnd_triggered(bool) { ShowToolsOperationDialog(10); }
void TFormOrvoEd::on_ActionToolsOperationOr_triggered(bool) { ShowToolsOperationDialog(11); }
void TFormOrvoEd::on_ActionToolsOperationXor_triggered(bool) { ShowToolsOperationDialog(12); }
void TFormOrvoEd::on_ActionToolsOperationInvert_triggered(bool) { ShowToolsOperationDialog(13); }
void TFormOrvoEd::on_ActionToolsOperationShiftLeft_triggered(bool) { ShowToolsOperationDialog(14); }
void TFormOrvoEd::on_ActionToolsOperationShiftRight_triggered(bool) { ShowToolsOperationDialog(15); }
void TFormOrvoEd::on_ActionToolsOperationBlockShiftLeft_triggered(bool)
{
    ShowToolsOperationDialog(16);
}
void TFormOrvoEd::on_ActionToolsOperationBlockShiftRight_triggered(bool)
{
    ShowToolsOperationDialog(17);
}
void TFormOrvoEd::on_ActionToolsOperationRotateLeft_triggered(bool) { ShowToolsOperationDialog(18); }
void TFormOrvoEd::on_ActionToolsOperationRotateRight_triggered(bool)
{
    ShowToolsOperationDialog(19);
}

// ---- tools with dialogs

void TFormOrvoEd::on_ActionToolsCompareFiles_triggered(bool)
{
    ShowCompareDialog();
}

void TFormOrvoEd::on_ActionToolsHistogram_triggered(bool)
{
    ShowHistogramDialog(gCurrentEditor);
}

void TFormOrvoEd::on_ActionToolsCheckSum_triggered(bool)
{
    ShowCheckSumDialog(gCurrentEditor);
}

void TFormOrvoEd::on_ActionToolsSort_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // The command stops a sort that runs on the page.
    if (page->IsSortRunning()) {
        if (RThreadWorker *sort = page->FindOperation(RThreadWorker::SortMode)) {
            // Without a progress object the command still returns, so nothing is cancelled and no
            // dialog opens.
            if (RProgress *progress = sort->GetProgress())
                progress->Cancel();
            return;
        }
    }
    // Any result other than 1 only gives focus back to the file. A result of 1 also refreshes the
    // Tools menu first.
    if (ShowSortDialog(page) != 1) {
        FocusCurrentFile(true);
        return;
    }
    UpdateToolsMenu(false);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionToolsBaseConverter_triggered(bool checked)
{
    // The action's checked state is passed on, and the Tools menu is then updated to match.
    ShowBaseConverter(checked);
    UpdateToolsMenu(false);
}

void TFormOrvoEd::on_ActionToolsDisasm_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    TFormDisasm *dialog = DisasmDialog();
    dialog->Prepare(page);
    // Disassembly runs only if the dialog was accepted and the same page is still current.
    // Otherwise focus goes back to the file.
    if (dialog->exec() == QDialog::Accepted && gCurrentEditor == page) {
        // The view lets go of the rows before the compile is rebuilt.
        if (m_disasmPanel)
            m_disasmPanel->Unbind();
        // The panel is unbound before the rebuild and refreshed after it, and only when it exists.
        dialog->Disassemble(page);
        if (m_disasmPanel)
            m_disasmPanel->UpdateView();
        BringDockToFront(DockOutputDisasm);
        // Returning here skips FocusCurrentFile, so the output dock that was just brought to the
        // front keeps the view.
        return;
    }
    FocusCurrentFile(true);
}

// ---- beautify

void TFormOrvoEd::on_ActionFormatBeautify_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    ShowBeautifyDialog(page);
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionFormatBeautifyAgain_triggered(bool)
{
    RunBeautify(1);
}

// With again 0, the beautifier runs without the size question. With again nonzero, it runs only
// when ConfirmLargeText returns 0. Either way, focus then returns to the file. The shared instance
// is parented to the main frame when one exists.
void TFormOrvoEd::RunBeautify(int again)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // Large inputs are worth a question first.
    if (!again || TFormBeautify::ConfirmLargeText(page) == 0)
        TFormBeautify::Instance(gMainFrame ? static_cast<QWidget *>(gMainFrame) : this)
            ->RunBeautify(page, false);
    FocusCurrentFile(true);
}

// ---- options and external tools

void TFormOrvoEd::on_ActionToolsOptions_triggered(bool)
{
    ShowOptions(-1, QString(), QString(), 0);
}

void TFormOrvoEd::On_ActionViewMenuExternal_triggered(bool)
{
    // Without a configuration there are no external tools to look up.
    if (!gConfig)
        return;
    // The tool may have left the settings since the menu was built.
    if (RExternalProgram *tool = gConfig->FindExternalTool(SenderEntryText()))
        RunExternalProgram(tool);
}

// ---- shortcut list

int TFormOrvoEd::ShowShortcutList()
{
    auto *dialog = qobject_cast<TFormHotkeyList *>(m_hotkeyList.data());
    if (!dialog) {
        // The dialog is created only when m_hotkeyList holds no TFormHotkeyList. It is stored
        // there and reused by later calls.
        dialog = new TFormHotkeyList(gMainFrame ? static_cast<QWidget *>(gMainFrame) : this,
                                     Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint);
        dialog->SetWindow(this);
        m_hotkeyList = dialog;
    }
    // The static empty list gives Fill something to read when there is no configuration.
    static const RList none;
    // The list is refilled on every call, so it shows the shortcuts as they are now.
    dialog->Fill(gConfig ? gConfig->Shortcuts : none, 1);
    // HotkeyListHook, when set, replaces exec and its return is treated the same way.
    const int result = HotkeyListHook ? HotkeyListHook(dialog) : dialog->exec();
    // Its change button asks for the keyboard page of the options.
    if (result == TFormHotkeyList::ResultChangeShortcuts)
        ShowOptions(12, QString(), QString(), 0);
    // The dialog's result is returned even after the options dialog has been shown for
    // ResultChangeShortcuts.
    return result;
}
