// Stand-ins for operations whose pieces land in parallel: each is removed
// by the piece that builds the real one.
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"


// ----

// Stand-in for runs: only the test seam answers.
int TFormOrvoEd::RunScriptOrTemplate(int kind, TFormEdit *page, const QString &fileName, int step,
                                     const QString &arguments, int clearOutput, int *returnValue,
                                     int threaded, Rint64 start, Rint64 second,
                                     Rint64 calculatorValue)
{
    Q_UNUSED(step);
    Q_UNUSED(clearOutput);
    Q_UNUSED(returnValue);
    Q_UNUSED(threaded);
    Q_UNUSED(start);
    Q_UNUSED(second);
    Q_UNUSED(calculatorValue);
    return RunRequestHook ? RunRequestHook(kind, page, fileName, arguments) : -4;
}

// ----

// Stand-in for inserting a file's bytes: refuses.
int TFormOrvoEd::InsertFileData(TFormEdit *page, const QString &fileName, Rint64 position,
                                bool overwrite)
{
    Q_UNUSED(page);
    Q_UNUSED(fileName);
    Q_UNUSED(position);
    Q_UNUSED(overwrite);
    return -1;
}
