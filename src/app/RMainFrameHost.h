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
    bool WaitForQueuedRuns() override;
    bool HasRunError() override;
    bool QueryExit() override;
    QStringList TakeOpenedDocuments() override;
    void WatchDocumentsClosed(const QStringList &names, std::function<void()> done) override;

private:
    void OnArgumentsReceived(const QStringList &arguments);
    void ScheduleDeferredArguments();
    void ProcessDeferredArguments();

    TFormOrvoEdWindow *m_frame = nullptr;
    // Arguments that arrived while earlier ones or a run were not done; they
    // follow in order once those are.
    bool m_processing = false;
    bool m_deferTimerPending = false;
    QList<QStringList> m_deferred;
};

// Installs the main window's start-up hooks and makes the frame.
RMainWindowHost *CreateMainFrameHost();
