#include "lang/interp/RCompileThread.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"

RCompileThread::RCompileThread(RCompileConnectBase *base) : QThread(nullptr)
{
    if (!base)
        base = new RCompileConnectBase;
    connect = new RCompileConnect(base, this);
    setStackSize(RCompile::InterpreterStackSize);
    // First of the finished slots: the others run after the run's end is seen.
    QObject::connect(this, &QThread::finished, this, [this] { SeeRunEnd(); });
}

void RCompileThread::run()
{
    if (progress)
        RProgress::RegisterThread(this, progress);
    if (body)
        body();
    else if (program)
        program->RunHoldingResults();
    if (progress)
        RProgress::UnregisterThread(this);
    m_runsEnded.fetch_add(1, std::memory_order_release);
}

void RCompileThread::SeeRunEnd() const
{
    (void)m_runsEnded.load(std::memory_order_acquire);
}

bool RCompileThread::wait(QDeadlineTimer deadline)
{
    const bool ended = QThread::wait(deadline);
    if (ended)
        SeeRunEnd();
    return ended;
}

bool RCompileThread::wait(unsigned long time)
{
    const bool ended = QThread::wait(time);
    if (ended)
        SeeRunEnd();
    return ended;
}

bool RCompileThread::isRunning() const
{
    const bool running = QThread::isRunning();
    if (!running)
        SeeRunEnd();
    return running;
}

bool RCompileThread::isFinished() const
{
    const bool finished = QThread::isFinished();
    if (finished)
        SeeRunEnd();
    return finished;
}
