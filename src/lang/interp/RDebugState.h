#pragma once
// The pause state that the worker thread and the GUI thread share while a
// program is debugged. The worker waits on a predicate under the mutex, so
// a resume that comes before the wait begins is never lost; the step mode,
// depth and last line are atomics because the GUI sets the step mode while
// the worker runs (Pause) and the worker changes depth in its calls.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class RDebugState
{
public:
    enum StepMode { Continue = 0, StepOver = 1, StepInto = 2, StepOut = 3 };

    RDebugState() = default;
    RDebugState(const RDebugState &) = delete;
    RDebugState &operator=(const RDebugState &) = delete;

    // Worker: marks the coming stop (before it is announced), so that the
    // GUI sees paused set and a resume from then on wakes the wait.
    void PrepareWait(const QString &fileName, int line);
    // Worker: sleeps until the GUI resumes a prepared stop.
    void Wait();
    // Worker: PrepareWait and Wait at once.
    void Wait(const QString &fileName, int line);
    // GUI: wakes the worker of the current stop.
    void Resume();
    bool IsPaused() const { return Paused.load() != 0; }
    void SetStepMode(int mode);
    int GetStepMode() const { return Mode.load(std::memory_order_relaxed); }
    int GetDepth() const { return Depth.load(std::memory_order_relaxed); }
    void Reset();
    // File and zero-based line of the current stop.
    QString GetFileName() const;
    int GetLine() const;

    // Worker: call frames and loop iterations.
    void EnterCall()
    {
        Depth.fetch_add(1, std::memory_order_relaxed);
        LastLine.store(-1, std::memory_order_relaxed);
    }
    void LeaveCall()
    {
        Depth.fetch_sub(1, std::memory_order_relaxed);
        LastLine.store(-1, std::memory_order_relaxed);
    }
    void NewIteration() { LastLine.store(-1, std::memory_order_relaxed); }

    std::atomic<int32_t> Paused{0};
    std::atomic<int32_t> Mode{0};
    std::atomic<int32_t> Depth{0};
    std::atomic<int32_t> LastLine{-1};

private:
    mutable std::mutex Mutex;
    std::condition_variable Condition;
    bool Resumed = true; // guarded by Mutex
    QString FileName;    // guarded by Mutex
    int32_t Line = 0;    // guarded by Mutex
};
