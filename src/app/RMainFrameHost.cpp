#include "app/RMainFrameHost.h"

#include "app/RAppShell.h"
#include "app/RApplication.h"
#include "app/RStartup.h"
#include "base/files/RFolders.h"
#include "base/files/RSystemUtils.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormOrvoEd.h"

#include <QCoreApplication>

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
    m_frame->MainWindow()->RunStartupActions();
}

void RMainFrameHost::UpdateTitle()
{
    m_frame->MainWindow()->UpdateTitle();
}

void RMainFrameHost::HandleArgument(const QString &argument)
{
    // Options beyond the entry's own arrive with the command-line piece;
    // until then the window passes them by.
    if (!argument.startsWith(QLatin1Char('-')))
        m_files << argument;
    m_frame->MainWindow()->HandleArgument(argument);
}

void RMainFrameHost::ProcessPendingArguments()
{
    RApplication *app = RApplication::Get();
    if (!app)
        return;
    const QStringList pending = app->TakePendingArguments();
    if (!pending.isEmpty())
        OnArgumentsReceived(pending);
    app->SetArgumentsDeliveredDirectly(true);
}

void RMainFrameHost::OnArgumentsReceived(const QStringList &arguments)
{
    for (const QString &a : arguments)
        DebugLine("-Argument:'%s'\n", a.toUtf8());
    ProcessArguments(this, arguments, false);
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
