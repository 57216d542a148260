/*
 * Sets up the worker with its bridge and interpreter stack size; each run registers the progress
 * reporter, executes the custom body or else the program, then unregisters it.
 */
#include "lang/interp/RCompileThread.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"

RCompileThread::RCompileThread(RCompileConnectBase *base) : RCheckedThread(nullptr)
{
    if (!base)
        base = new RCompileConnectBase;
    connect = new RCompileConnect(base, this);
    setStackSize(RCompile::InterpreterStackSize);
}

void RCompileThread::run()
{
    if (progress)
        RProgress::RegisterThread(this, progress);
    // Body takes precedence over program; with neither set the run does nothing between the
    // progress calls.
    if (body)
        body();
    else if (program)
        program->RunHoldingResults();
    if (progress)
        RProgress::UnregisterThread(this);
}
