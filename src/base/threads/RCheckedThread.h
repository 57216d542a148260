#pragma once
// A thread whose end the race checker can see. Qt's join and its finished
// signal go through Qt's own locks, which the checker cannot see; here the
// thread raises a count as it signals its end (after Qt's own last look at
// the object), and whoever learns through Qt that the run is over (wait,
// isRunning, isFinished, or a finished slot, which runs after the one this
// class connects first) reads it, so that what the thread touched is
// ordered before what the caller does next, such as freeing it.
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>

class RCheckedThread : public QThread
{
public:
    explicit RCheckedThread(QObject *parent = nullptr) : QThread(parent)
    {
        // On the thread itself, first: the queued slot below is posted after.
        QObject::connect(this, &QThread::finished,
                         [this] { m_runsEnded.fetch_add(1, std::memory_order_release); });
        QObject::connect(this, &QThread::finished, this, [this] { SeeRunEnd(); });
    }

    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
    {
        return Seen(QThread::wait(deadline));
    }
    bool wait(unsigned long time) { return Seen(QThread::wait(time)); }
    bool isRunning() const { return !Seen(!QThread::isRunning()); }
    bool isFinished() const { return Seen(QThread::isFinished()); }

private:
    void SeeRunEnd() const { (void)m_runsEnded.load(std::memory_order_acquire); }
    bool Seen(bool ended) const
    {
        if (ended)
            SeeRunEnd();
        return ended;
    }
    std::atomic<unsigned> m_runsEnded{0};
};
