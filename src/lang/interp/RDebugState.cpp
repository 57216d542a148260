/*
 * Implements the stop handshake. The worker records the stop and clears Resumed under the mutex,
 * then sleeps until Resume sets it and signals the condition.
 */
#include "lang/interp/RDebugState.h"

void RDebugState::PrepareWait(const QString &fileName, int line)
{
    std::lock_guard<std::mutex> lock(Mutex);
    FileName = fileName;
    Line = line;
    Resumed = false;
    Paused.store(1);
}

void RDebugState::Wait()
{
    std::unique_lock<std::mutex> lock(Mutex);
    while (!Resumed)
        Condition.wait(lock);
    Paused.store(0);
}

void RDebugState::Wait(const QString &fileName, int line)
{
    PrepareWait(fileName, line);
    Wait();
}

void RDebugState::Resume()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Resumed = true;
        Paused.store(0);
    }
    Condition.notify_one();
}

void RDebugState::SetStepMode(int mode)
{
    // Step out starts at depth 1, so Hook passes over statements until LeaveCall of the current
    // function brings depth back to 0. Step over starts at 0 and only skips inside calls entered
    // afterwards.
    Depth.store(mode == StepOut ? 1 : 0);
    Mode.store(mode);
}

void RDebugState::Reset()
{
    Mode.store(0);
    Depth.store(0);
    LastLine.store(-1);
}

QString RDebugState::GetFileName() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    return FileName;
}

int RDebugState::GetLine() const
{
    std::lock_guard<std::mutex> lock(Mutex);
    return Line;
}
