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

#include <QAction>
#include <QDialog>
#include <QDockWidget>

namespace {
// A text command of the page; lineCommand: only in text mode.
void FormatCommand(TFormOrvoEd *window, const char *call, int arg, bool lineCommand,
                   bool refocus)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    if (!lineCommand || page->IsTextMode())
        TFormOrvoEd::CallLaterTool(QString::fromLatin1(call), page, arg);
    if (refocus)
        window->FocusCurrentFile(true);
}
} // namespace

void TFormOrvoEd::on_ActionFormatUppercase_triggered(bool)
{
    FormatCommand(this, "TextTools.ChangeCase", 0, false, false);
}

void TFormOrvoEd::on_ActionFormatLowercase_triggered(bool)
{
    FormatCommand(this, "TextTools.ChangeCase", 1, false, false);
}

void TFormOrvoEd::on_ActionFormatCapitalize_triggered(bool)
{
    FormatCommand(this, "TextTools.ChangeCase", 2, false, false);
}

void TFormOrvoEd::on_ActionFormatTabify_triggered(bool)
{
    FormatCommand(this, "TextTools.TabifyLines", 1, true, false);
}

void TFormOrvoEd::on_ActionFormatUntabify_triggered(bool)
{
    FormatCommand(this, "TextTools.TabifyLines", 0, true, false);
}

void TFormOrvoEd::on_ActionFormatComment_triggered(bool)
{
    FormatCommand(this, "TextTools.CommentLines", 1, true, false);
}

void TFormOrvoEd::on_ActionFormatUncomment_triggered(bool)
{
    FormatCommand(this, "TextTools.CommentLines", 0, true, false);
}

void TFormOrvoEd::on_ActionFormatIndent_triggered(bool)
{
    // The page indents by itself; no text tool is needed.
    if (TFormEdit *page = gCurrentEditor) {
        if (page->IsTextMode())
            page->IndentLines(false);
        FocusCurrentFile(true);
    }
}

void TFormOrvoEd::on_ActionFormatUnindent_triggered(bool)
{
    if (TFormEdit *page = gCurrentEditor) {
        if (page->IsTextMode())
            page->IndentLines(true);
        FocusCurrentFile(true);
    }
}

void TFormOrvoEd::on_ActionFormatTrim_triggered(bool)
{
    FormatCommand(this, "TextTools.TrimLines", 0, true, false);
}

// ---- byte operations

void TFormOrvoEd::on_ActionToolsOperations_triggered(bool) {}
void TFormOrvoEd::on_ActionToolsOperationUpperCase_triggered(bool) {}
void TFormOrvoEd::on_ActionToolsOperationLowerCase_triggered(bool) {}
void TFormOrvoEd::on_ActionToolsEditConverters_triggered(bool) {}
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
            if (RProgress *progress = sort->GetProgress())
                progress->Cancel();
            return;
        }
    }
    if (CallLaterTool(QStringLiteral("Sort.Dialog"), page, 0) != 1) {
        FocusCurrentFile(true);
        return;
    }
    CallLaterTool(QStringLiteral("Sort.Start"), page, 0);
    UpdateToolsMenu(false);
}

void TFormOrvoEd::on_ActionToolsBaseConverter_triggered(bool checked)
{
    CallLaterTool(QStringLiteral("BaseConverter.Show"), gCurrentEditor, checked ? 1 : 0);
    UpdateToolsMenu(false);
}

void TFormOrvoEd::on_ActionToolsDisasm_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    if (CallLaterTool(QStringLiteral("Disasm.Dialog"), page, page->GetEndian()) == 1 &&
        CallLaterTool(QStringLiteral("Disasm.Disassemble"), page, 0) >= 0) {
        CallLaterTool(QStringLiteral("OutputDisasm.UpdateView"), page, 0);
        BringDockToFront(DockOutputDisasm);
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
    if (CallLaterTool(QStringLiteral("Beautify.Dialog"), page, 0) != 1) {
        FocusCurrentFile(true);
        return;
    }
    // The dialog may have beautified the page already (its preview).
    if (CallLaterTool(QStringLiteral("Beautify.AlreadyDone"), page, 0) == 1)
        CallLaterTool(QStringLiteral("Beautify.ReportResult"), page, 0);
    else
        RunBeautify(0);
}

void TFormOrvoEd::on_ActionFormatBeautifyAgain_triggered(bool)
{
    RunBeautify(1);
}

void TFormOrvoEd::RunBeautify(int again)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    bool go = true;
    if (again) {
        // Large inputs are worth a question first.
        const Rint64 selected = page->GetSelectionSize();
        const Rint64 size = selected > 0 ? selected : page->GetFileSize();
        if (size >= 50000000)
            go = CallLaterTool(QStringLiteral("Beautify.ConfirmLargeInput"), page, 0) == 0;
    }
    if (go)
        CallLaterTool(QStringLiteral("Beautify.BeautifyPage"), page, 0);
    FocusCurrentFile(true);
}

// ---- options and external tools

void TFormOrvoEd::on_ActionToolsOptions_triggered(bool)
{
    ShowOptions(-1, QString(), QString(), 0);
}

void TFormOrvoEd::On_ActionViewMenuExternal_triggered(bool)
{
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
        dialog = new TFormHotkeyList(gMainFrame ? static_cast<QWidget *>(gMainFrame) : this,
                                     Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint);
        dialog->SetWindow(this);
        m_hotkeyList = dialog;
    }
    static const RList none;
    dialog->Fill(gConfig ? gConfig->Shortcuts : none, 1);
    const int result = HotkeyListHook ? HotkeyListHook(dialog) : dialog->exec();
    // Its change button asks for the keyboard page of the options.
    if (result == TFormHotkeyList::ResultChangeShortcuts)
        ShowOptions(12, QString(), QString(), 0);
    return result;
}
