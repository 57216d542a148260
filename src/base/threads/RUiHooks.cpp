#include "base/threads/RUiHooks.h"

#include "base/threads/RMessages.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>

// Unique names: the library is unity-built.
static std::atomic<RMessageSink *> g_uiHooksSink{nullptr};
static std::atomic<RProgressUi *> g_uiHooksProgressUi{nullptr};
static std::atomic<QThread *> g_uiHooksGuiThread{nullptr};
static std::atomic<QObject *> g_uiHooksRelay{nullptr};
static std::atomic<bool> g_uiHooksInstalled{false};

RMessageSink::~RMessageSink() = default;

void RMessageSink::ExitApplication(int code)
{
    QCoreApplication::exit(code);
}

RProgressUi::~RProgressUi() = default;

void RProgressUi::SetWaitCursor(bool shown)
{
    // The cursor belongs to the GUI application's own thread; without a GUI
    // application (engine tools) there is no cursor to change.
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication *>(app) || QThread::currentThread() != app->thread())
        return;
    if (shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void RProgressUi::ProcessEvents()
{
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------

int RHeadlessUi::ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                                const QString &title)
{
    RRecordedBox box;
    box.Icon = icon;
    box.Text = text;
    box.Title = title;
    for (int i = 0; i < 4; ++i)
        box.Buttons.append(buttons[i]);
    box.Answer = GetEscapeButtonValue(buttons);
    QMutexLocker lock(&m_lock);
    m_boxes.append(box);
    return box.Answer;
}

void RHeadlessUi::AddStatus(const RRecordedStatus &s)
{
    QMutexLocker lock(&m_lock);
    m_status.append(s);
}

void RHeadlessUi::ShowStatusWarning(const QString &text, int holdMs, int checkHold)
{
    AddStatus({RRecordedStatus::Warning, text, holdMs, checkHold});
}

void RHeadlessUi::ShowStatusMessage(const QString &text, int startHold)
{
    AddStatus({RRecordedStatus::Message, text, startHold, 0});
}

void RHeadlessUi::ShowStatusOverride(const QString &text)
{
    AddStatus({RRecordedStatus::Override, text, 0, 0});
}

void RHeadlessUi::ReplaceStatusMessage(const QString &text, int startHold)
{
    AddStatus({RRecordedStatus::Replace, text, startHold, 0});
}

void RHeadlessUi::ClearStatusMessage()
{
    AddStatus({RRecordedStatus::Clear, QString(), 0, 0});
}

void RHeadlessUi::ExitApplication(int code)
{
    // No event loop of a main window to end: only remember the request.
    QMutexLocker lock(&m_lock);
    m_exits.append(code);
}

void RHeadlessUi::SetWaitCursor(bool shown)
{
    {
        QMutexLocker lock(&m_lock);
        if (shown)
            ++m_cursorOn;
        else
            ++m_cursorOff;
    }
    RProgressUi::SetWaitCursor(shown);
}

void RHeadlessUi::ProcessEvents()
{
    {
        QMutexLocker lock(&m_lock);
        ++m_processEvents;
    }
    RProgressUi::ProcessEvents();
}

QList<RRecordedBox> RHeadlessUi::Boxes() const
{
    QMutexLocker lock(&m_lock);
    return m_boxes;
}

QList<RRecordedStatus> RHeadlessUi::StatusCalls() const
{
    QMutexLocker lock(&m_lock);
    return m_status;
}

QStringList RHeadlessUi::StatusTexts(RRecordedStatus::Kind kind) const
{
    QMutexLocker lock(&m_lock);
    QStringList out;
    for (const RRecordedStatus &s : m_status)
        if (s.What == kind)
            out.append(s.Text);
    return out;
}

QList<int> RHeadlessUi::ExitRequests() const
{
    QMutexLocker lock(&m_lock);
    return m_exits;
}

int RHeadlessUi::WaitCursorOnCount() const
{
    QMutexLocker lock(&m_lock);
    return m_cursorOn;
}

int RHeadlessUi::WaitCursorOffCount() const
{
    QMutexLocker lock(&m_lock);
    return m_cursorOff;
}

int RHeadlessUi::ProcessEventsCount() const
{
    QMutexLocker lock(&m_lock);
    return m_processEvents;
}

void RHeadlessUi::ClearRecord()
{
    QMutexLocker lock(&m_lock);
    m_boxes.clear();
    m_status.clear();
    m_exits.clear();
    m_cursorOn = m_cursorOff = m_processEvents = 0;
}

// ---------------------------------------------------------------------------

void RUiHooks::Install(RMessageSink *sink, RProgressUi *ui)
{
    QThread *gui = QThread::currentThread();
    QObject *relay = new QObject;
    QObject *old = g_uiHooksRelay.exchange(relay);
    g_uiHooksSink.store(sink);
    g_uiHooksProgressUi.store(ui);
    g_uiHooksGuiThread.store(gui);
    g_uiHooksInstalled.store(true);
    delete old;
}

void RUiHooks::Uninstall()
{
    g_uiHooksInstalled.store(false);
    g_uiHooksSink.store(nullptr);
    g_uiHooksProgressUi.store(nullptr);
    g_uiHooksGuiThread.store(nullptr);
    // Calls still queued on the relay are dropped with it; a blocked caller is
    // released by Qt and gets the default answer.
    delete g_uiHooksRelay.exchange(nullptr);
}

bool RUiHooks::HasMainWindow()
{
    return g_uiHooksInstalled.load(std::memory_order_acquire);
}

QThread *RUiHooks::GuiThread()
{
    return g_uiHooksGuiThread.load(std::memory_order_acquire);
}

QObject *RUiHooks::Relay()
{
    return g_uiHooksRelay.load(std::memory_order_acquire);
}

RHeadlessUi *RUiHooks::Headless()
{
    // Never freed: reporters and workers may still ask it at process exit.
    static RHeadlessUi *headless = new RHeadlessUi;
    return headless;
}

RMessageSink *RUiHooks::MessageSink()
{
    RMessageSink *s = g_uiHooksSink.load(std::memory_order_acquire);
    return s ? s : Headless();
}

RProgressUi *RUiHooks::ProgressUi()
{
    RProgressUi *u = g_uiHooksProgressUi.load(std::memory_order_acquire);
    return u ? u : Headless();
}
