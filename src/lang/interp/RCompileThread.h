#pragma once
// The worker thread that runs templates and scripts started by the main
// window; created once and started again for every run.
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <functional>

class RCompile;
class RCompileConnect;
class RCompileConnectBase;
class RProgress;

class RCompileThread : public QThread
{
    Q_OBJECT

public:
    // Creates the GUI side of the bridge (base, or a headless one when
    // null) and the bridge; neither is destroyed with the thread.
    explicit RCompileThread(RCompileConnectBase *base = nullptr);

    RCompile *program = nullptr;
    RCompileConnect *connect = nullptr;
    // The reporter registered for this thread while it runs; may be null.
    RProgress *progress = nullptr;
    // Runs in place of the program when set (tools and tests).
    std::function<void()> body;

    // Qt's join and its finished signal use Qt's own locks, which the race
    // checker cannot see. These, and the window's finished slot, read the
    // count run() raises last, so what the run touched is ordered before
    // what the caller does next (such as freeing the program).
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool wait(unsigned long time);
    bool isRunning() const;
    bool isFinished() const;

protected:
    void run() override;

private:
    void SeeRunEnd() const;
    std::atomic<unsigned> m_runsEnded{0};
};
