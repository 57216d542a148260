#pragma once
// The worker thread that runs templates and scripts started by the main
// window; created once and started again for every run.
#include "base/threads/RCheckedThread.h"
#include <functional>

class RCompile;
class RCompileConnect;
class RCompileConnectBase;
class RProgress;

class RCompileThread : public RCheckedThread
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

protected:
    void run() override;
};
