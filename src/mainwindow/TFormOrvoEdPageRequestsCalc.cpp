// What calculator pages ask of the main window: running a block, writing
// its result when the run ends, and the Tools > Calculator command.
#include "mainwindow/TFormOrvoEd.h"

#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileThread.h"
#include "page/TFormEdit.h"

#include <QAction>

int TFormOrvoEd::RunCalculatorPage(TFormEdit *page, Rint64 firstLine, TFormEdit *target)
{
    if (!page)
        return -1;
    // Runs queue behind a running program only when the thread is idle;
    // otherwise the block runs at once, nested in the running one.
    const bool idle = !(m_runThread && m_runThread->isRunning());
    return RunScriptOrTemplate(3, target, page->GetFileName(), 0, QString(), 0, nullptr,
                               idle ? 1 : 0, 0, 0, firstLine);
}

void TFormOrvoEd::FinishCalculatorRun(RCompile *program, TFormEdit *sourcePage, bool failed)
{
    TFormEdit *page =
        sourcePage && sourcePage->HasCalculator() ? sourcePage : FindCalculatorEditor();
    // A failed run has reported its error; it leaves no result line.
    if (failed || !page || page->ScriptResults() != program)
        return;
    // The result line is the page's own edit, not one the run made: what
    // the run changed is reported first, the result line is not.
    page->ReportScriptModifications(-1);
    page->WriteCalculatorResult();
    page->RememberUndoState();
}

QString TFormOrvoEd::CalculatorShortcutText() const
{
    return ActionToolsCalculator ? ActionToolsCalculator->shortcut().toString(QKeySequence::NativeText)
                                 : QString();
}

TFormEdit *TFormOrvoEd::OpenCalculator()
{
    // Another calculator tab is switched to, not evaluated.
    if (TFormEdit *page = FindCalculatorEditor()) {
        page->ShowCalculator(true);
        SetCurrentFile(page, false);
        return page;
    }
    NewFile(3, true);
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return nullptr;
    page->ShowCalculator(true);
    FocusCurrentFile(true);
    return page;
}

void TFormOrvoEd::on_ActionToolsCalculator_triggered(bool)
{
    // On a calculator page the command evaluates its current block.
    if (gCurrentEditor && gCurrentEditor->HasCalculator()) {
        gCurrentEditor->RunCalculator();
        return;
    }
    OpenCalculator();
}
