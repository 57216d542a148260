#include "app/RMainFrameHost.h"

#include "app/RAppShell.h"
#include "app/RApplication.h"
#include "app/RStartup.h"
#include "base/files/RFolders.h"
#include "base/files/RSystemUtils.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormOrvoEd.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
int StartProgramAgain(const QString &arguments, bool administrator)
{
    return RunAsAdministrator(QCoreApplication::applicationFilePath(), arguments,
                              GetStartDir(true), false, nullptr, administrator);
}
} // namespace

RMainFrameHost::RMainFrameHost()
{
    SetNoUserInterface(IsNoUIMode());
    // Without a window nothing may wait on a box; what the boxes and the
    // Output panel say goes to the standard streams.
    if (IsNoUIMode())
        TFormOrvoEd::InstallBatchOutput();
    RMainWindowServices::SetSafeMode(IsSafeMode());
    RMainWindowStartupHooks hooks;
    hooks.LoadSettings = &LoadSettingsAtStartup;
    hooks.ResetSettings = &ResetSettings;
    hooks.StartProgram = &StartProgramAgain;
    SetMainWindowStartupHooks(hooks);
    m_frame = new TFormOrvoEdWindow;
    if (RApplication *app = RApplication::Get())
        QObject::connect(app, &RApplication::argumentsReceived, m_frame,
                         [this](const QStringList &a) { OnArgumentsReceived(a); });
}

RMainFrameHost::~RMainFrameHost()
{
    if (GetMainWindowHost() == this)
        SetMainWindowHost(nullptr);
}

QWidget *RMainFrameHost::Frame()
{
    return m_frame;
}

int RMainFrameHost::ReadConfiguration()
{
    return m_frame->MainWindow()->InitializeApplication();
}

void RMainFrameHost::InitFirstShow()
{
    TFormOrvoEd *main = m_frame->MainWindow();
    if (main->IsFirstShowPending())
        main->ApplySettingsOnFirstShow();
}

bool RMainFrameHost::WasFullScreen() const
{
    return m_frame->MainWindow()->WasFullScreen();
}

bool RMainFrameHost::WasMaximized() const
{
    return m_frame->MainWindow()->WasMaximized();
}

void RMainFrameHost::RunStartupAction()
{
    // Documents named on the command line take the place of the empty page.
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i)
        if (TFormOrvoEd::IsDocumentArgument(arguments[i]) ||
            arguments[i].startsWith(QLatin1String("-import:")) ||
            arguments[i].startsWith(QLatin1String("-drive:")) ||
            arguments[i].startsWith(QLatin1String("-finder:")))
            m_frame->MainWindow()->SetCommandLineOpensFiles(true);
    m_frame->MainWindow()->RunStartupActions();
}

void RMainFrameHost::UpdateTitle()
{
    m_frame->MainWindow()->UpdateTitle();
}

void RMainFrameHost::HandleArgument(const QString &argument)
{
    // A batch run fails on an argument that failed (a file that could not
    // be opened, an unknown option): it reports with its exit code.
    if (m_frame->MainWindow()->ProcessCommandLineArgument(argument) < 0 && IsNoUIMode())
        m_frame->MainWindow()->SetRunError(true);
}

void RMainFrameHost::ProcessPendingArguments()
{
    RApplication *app = RApplication::Get();
    if (!app)
        return;
    const QStringList pending = app->TakePendingArguments();
    const auto waits = app->TakePendingWaits();
    if (!waits.isEmpty())
        TakeOpenedDocuments();
    if (!pending.isEmpty())
        OnArgumentsReceived(pending);
    for (const auto &peer : waits)
        app->AnswerWhenClosed(peer);
    app->SetArgumentsDeliveredDirectly(true);
}

void RMainFrameHost::OnArgumentsReceived(const QStringList &arguments)
{
    for (const QString &a : arguments)
        DebugLine("-Argument:'%s'\n", a.toUtf8());
    m_deferred << arguments;
    // While a run is on these may come in the event loop of a box that the
    // run waits on (an error question of a nested template): waiting there
    // for the run would keep the box's answer from ever returning. They are
    // taken up from the timer once no run is left.
    if (m_processing || m_frame->MainWindow()->HasPendingRuns()) {
        ScheduleDeferredArguments();
        return;
    }
    ProcessDeferredArguments();
}

void RMainFrameHost::ScheduleDeferredArguments()
{
    if (m_deferTimerPending)
        return;
    m_deferTimerPending = true;
    QTimer::singleShot(50, m_frame, [this] {
        m_deferTimerPending = false;
        if (m_deferred.isEmpty() || IsQuitRequested())
            return;
        if (m_processing || m_frame->MainWindow()->HasPendingRuns())
            ScheduleDeferredArguments();
        else
            ProcessDeferredArguments();
    });
}

void RMainFrameHost::ProcessDeferredArguments()
{
    m_processing = true;
    while (!m_deferred.isEmpty() && !IsQuitRequested())
        ProcessArguments(this, m_deferred.takeFirst(), false);
    m_deferred.clear();
    m_processing = false;
}

bool RMainFrameHost::WaitForQueuedRuns()
{
    TFormOrvoEd *main = m_frame->MainWindow();
    if (!main->HasPendingRuns())
        return !IsQuitting();
    const bool wasProcessing = m_processing;
    m_processing = true;
    const bool alive = main->WaitForPendingRuns();
    m_processing = wasProcessing;
    if (!alive)
        SetQuitRequested(true);
    return alive;
}

bool RMainFrameHost::HasRunError()
{
    return m_frame->MainWindow()->HasRunError();
}

bool RMainFrameHost::QueryExit()
{
    return m_frame->MainWindow()->QueryCloseAll();
}

QStringList RMainFrameHost::TakeOpenedDocuments()
{
    return m_frame->MainWindow()->TakeCommandLineDocuments();
}

void RMainFrameHost::WatchDocumentsClosed(const QStringList &names, std::function<void()> done)
{
    m_frame->MainWindow()->WatchDocumentsClosed(names, std::move(done));
}

bool RMainFrameHost::HasQueuedRuns()
{
    return m_frame->MainWindow()->RunQueueCount() > 0;
}

void RMainFrameHost::RaiseMainWindow()
{
    if (IsNoUIMode())
        return;
    if (m_frame->isMinimized()) {
        if (m_frame->MainWindow()->WasMaximized())
            m_frame->showMaximized();
        else
            m_frame->showNormal();
    }
    m_frame->raise();
    m_frame->activateWindow();
}

void RMainFrameHost::QuitApplication()
{
    SetQuitRequested(true);
    m_frame->MainWindow()->QuitApplication();
}

RMainWindowHost *CreateMainFrameHost()
{
    return new RMainFrameHost;
}
