#pragma once
// The program entry's view of the main window: the frame built by the main
// window library, answering what start-up asks of it.
#include "app/RMainWindowHost.h"

class TFormOrvoEdWindow;

class RMainFrameHost : public RMainWindowHost
{
public:
    RMainFrameHost();
    ~RMainFrameHost() override;

    TFormOrvoEdWindow *Window() const { return m_frame; }

    QWidget *Frame() override;
    int ReadConfiguration() override;
    void InitFirstShow() override;
    bool WasFullScreen() const override;
    bool WasMaximized() const override;
    void RunStartupAction() override;
    void UpdateTitle() override;
    void HandleArgument(const QString &argument) override;
    void ProcessPendingArguments() override;
    bool HasQueuedRuns() override;
    void RaiseMainWindow() override;
    void QuitApplication() override;

    // Arguments handed over that no command handles yet (file names until
    // opening files lands), in order.
    const QStringList &PendingFiles() const { return m_files; }

private:
    void OnArgumentsReceived(const QStringList &arguments);

    TFormOrvoEdWindow *m_frame = nullptr;
    QStringList m_files;
};

// Installs the main window's start-up hooks and makes the frame.
RMainWindowHost *CreateMainFrameHost();
