#include "base/threads/RUiHooks.h"

#include "base/threads/RMessages.h"
#include "base/threads/RUiEarlySink.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>

// Unique names: the library is unity-built.
static std::atomic<RMessageSink *> g_uiHooksSink{nullptr};
static std::atomic<RProgressUi *> g_uiHooksProgressUi{nullptr};
static std::atomic<QThread *> g_uiHooksGuiThread{nullptr};
static std::atomic<bool> g_uiHooksInstalled{false};
static std::atomic<RMessageSink *> g_uiHooksEarlySink{nullptr};

// Calls queued for the GUI thread. Plain std primitives: the waits must not
// depend on anything but this mutex and condition.
struct RUiHooksRequest
{
    std::function<void()> Fn;
    bool Done = false;
};
static std::mutex g_uiHooksQueueLock;
static std::condition_variable g_uiHooksQueueDone;
static std::deque<std::shared_ptr<RUiHooksRequest>> g_uiHooksQueue;
static RUiRelay *g_uiHooksRelay = nullptr; // guarded by g_uiHooksQueueLock

// Reporters on other threads reach the installed progress UI only through
// the forwarder below, which holds this lock across each call; Install and
// Uninstall swap the UI under it. A job still running as the window closes
// then reports to the headless default, never into the window's freed UI.
// Recursive: a call may come back through the forwarder on its own thread.
static std::recursive_mutex g_uiHooksUseLock;

RMessageSink::~RMessageSink() = default;

void RMessageSink::ExitApplication(int code)
{
    QCoreApplication::exit(code);
}

RProgressUi::~RProgressUi() = default;

// Brings the application's cursor in line with the wait-cursor flag: at most
// one wait cursor of ours is on the stack, whichever thread flipped the flag.
static void RUiHooksApplyWaitCursor()
{
    static bool pushed = false;
    const bool shown = IsWaitCursorShown();
    if (shown == pushed)
        return;
    pushed = shown;
    if (shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void RProgressUi::SetWaitCursor(bool)
{
    // The cursor belongs to the GUI application's own thread; without a GUI
    // application (engine tools) there is no cursor to change. A change from
    // another thread is carried out there, or a wait cursor shown for a
    // worker would outlive it.
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication *>(app))
        return;
    if (QThread::currentThread() == app->thread())
        RUiHooksApplyWaitCursor();
    else
        QMetaObject::invokeMethod(app, &RUiHooksApplyWaitCursor, Qt::QueuedConnection);
}

void RProgressUi::ProcessEvents()
{
    QCoreApplication::processEvents();
}

namespace {

class RUiHooksForwarder : public RProgressUi
{
    template <typename Call>
    static auto Forward(const Call &call)
    {
        std::unique_lock<std::recursive_mutex> lock(g_uiHooksUseLock);
        if (RProgressUi *ui = g_uiHooksProgressUi.load(std::memory_order_acquire))
            return call(ui);
        lock.unlock();
        return call(static_cast<RProgressUi *>(RUiHooks::Headless()));
    }

public:
    void SetWaitCursor(bool shown) override
    {
        Forward([shown](RProgressUi *ui) { ui->SetWaitCursor(shown); });
    }
    QObject *DisableActiveWindow() override
    {
        return Forward([](RProgressUi *ui) { return ui->DisableActiveWindow(); });
    }
    bool ReenableWindow(QObject *window) override
    {
        return Forward([window](RProgressUi *ui) { return ui->ReenableWindow(window); });
    }
    void FocusCurrentFile() override
    {
        Forward([](RProgressUi *ui) { ui->FocusCurrentFile(); });
    }
    bool IsProgressBarVisible() override
    {
        return Forward([](RProgressUi *ui) { return ui->IsProgressBarVisible(); });
    }
    void ProcessEvents() override
    {
        Forward([](RProgressUi *ui) { ui->ProcessEvents(); });
    }
    void AttachReporter(RProgress *progress) override
    {
        Forward([progress](RProgressUi *ui) { ui->AttachReporter(progress); });
    }
};

} // namespace

// ---------------------------------------------------------------------------

int RHeadlessUi::ShowMessageBox(int, const QString &, const RMessageButton *buttons,
                                const QString &)
{
    return GetEscapeButtonValue(buttons);
}

// ---------------------------------------------------------------------------

void RUiHooks::Install(RMessageSink *sink, RProgressUi *ui)
{
    auto *relay = new RUiRelay;
    RUiRelay *old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> use(g_uiHooksUseLock);
        g_uiHooksProgressUi.store(ui);
    }
    {
        std::lock_guard<std::mutex> lock(g_uiHooksQueueLock);
        old = g_uiHooksRelay;
        g_uiHooksRelay = relay;
        g_uiHooksSink.store(sink);
        g_uiHooksGuiThread.store(QThread::currentThread());
        g_uiHooksInstalled.store(true);
        g_uiHooksEarlySink.store(nullptr);
    }
    delete old;
}

void SetEarlyMessageSink(RMessageSink *sink)
{
    g_uiHooksEarlySink.store(sink);
}

RMessageSink *EarlyMessageSink()
{
    RMessageSink *sink = g_uiHooksEarlySink.load();
    QCoreApplication *app = QCoreApplication::instance();
    if (!sink || !app || QThread::currentThread() != app->thread())
        return nullptr;
    return sink;
}

void RUiHooks::Uninstall()
{
    RUiRelay *relay = nullptr;
    {
        // Waits for a reporter that is inside the window's UI right now.
        std::lock_guard<std::recursive_mutex> use(g_uiHooksUseLock);
        g_uiHooksProgressUi.store(nullptr);
    }
    {
        std::lock_guard<std::mutex> lock(g_uiHooksQueueLock);
        g_uiHooksInstalled.store(false);
        g_uiHooksSink.store(nullptr);
        g_uiHooksGuiThread.store(nullptr);
        relay = g_uiHooksRelay;
        g_uiHooksRelay = nullptr;
        // Nobody will run what is still queued: release its callers.
        for (const auto &request : g_uiHooksQueue)
            request->Done = true;
        g_uiHooksQueue.clear();
    }
    g_uiHooksQueueDone.notify_all();
    delete relay;
}

bool RUiHooks::RunOnGuiThread(std::function<void()> fn, bool wait)
{
    auto request = std::make_shared<RUiHooksRequest>();
    request->Fn = std::move(fn);
    std::unique_lock<std::mutex> lock(g_uiHooksQueueLock);
    if (!g_uiHooksInstalled.load() || !g_uiHooksRelay ||
        QThread::currentThread() == g_uiHooksGuiThread.load())
        return false;
    g_uiHooksQueue.push_back(request);
    // One wake-up per call; a Drain that finds the queue empty does nothing.
    QMetaObject::invokeMethod(g_uiHooksRelay, "Drain", Qt::QueuedConnection);
    if (wait)
        g_uiHooksQueueDone.wait(lock, [&] { return request->Done; });
    return true;
}

int RUiHooks::PendingGuiCalls()
{
    std::lock_guard<std::mutex> lock(g_uiHooksQueueLock);
    return int(g_uiHooksQueue.size());
}

void RUiRelay::Drain()
{
    for (;;) {
        std::shared_ptr<RUiHooksRequest> request;
        {
            std::lock_guard<std::mutex> lock(g_uiHooksQueueLock);
            if (g_uiHooksQueue.empty())
                return;
            request = g_uiHooksQueue.front();
            g_uiHooksQueue.pop_front();
        }
        // Unlocked: a box runs a nested event loop that drains further calls.
        request->Fn();
        {
            std::lock_guard<std::mutex> lock(g_uiHooksQueueLock);
            request->Done = true;
        }
        g_uiHooksQueueDone.notify_all();
    }
}

bool RUiHooks::HasMainWindow()
{
    return g_uiHooksInstalled.load(std::memory_order_acquire);
}

QThread *RUiHooks::GuiThread()
{
    return g_uiHooksGuiThread.load(std::memory_order_acquire);
}

RMessageSink *RUiHooks::MessageSink()
{
    RMessageSink *s = g_uiHooksSink.load(std::memory_order_acquire);
    return s ? s : Headless();
}

RProgressUi *RUiHooks::ProgressUi()
{
    RProgressUi *u = g_uiHooksProgressUi.load(std::memory_order_acquire);
    if (!u)
        return Headless();
    // The GUI thread is the one that uninstalls: it may use the UI directly.
    if (QThread::currentThread() == g_uiHooksGuiThread.load(std::memory_order_acquire))
        return u;
    // Never freed: workers may still report during the statics' exit.
    static RUiHooksForwarder *forwarder = new RUiHooksForwarder;
    return forwarder;
}
