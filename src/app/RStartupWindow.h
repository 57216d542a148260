#pragma once
// Stands in for the main window until it is built: reads and resets the
// configuration as the main window would, handles "-nowarnings", "-resetall"
// and the arguments of a second start, and says plainly what is missing.
#include "app/RMainWindowHost.h"
#include "frameless/QGoodWindow.h"

#include <QStringList>

class QGoodCentralWidget;
class QLabel;

// A frameless window set up as the main frame will be: its own title bar
// with the caption text at the left, no title and no icon.
class RStartupWindow : public QGoodWindow, public RMainWindowHost
{
    Q_OBJECT

public:
    RStartupWindow();
    ~RStartupWindow() override;

    QWidget *Frame() override { return this; }
    int ReadConfiguration() override;
    void InitFirstShow() override;
    void RunStartupAction() override;
    void UpdateTitle() override;
    void HandleArgument(const QString &argument) override;
    void ProcessPendingArguments() override;
    bool HasQueuedRuns() override { return false; }
    void RaiseMainWindow() override;
    void QuitApplication() override;

    // Arguments handed to the window (command line and second starts), in order.
    const QStringList &HandledArguments() const { return m_handled; }

    // What the window says about the parts not built yet.
    static QString NotBuiltText();
    QGoodCentralWidget *TitleBarHost() const { return m_host; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void OnArgumentsReceived(const QStringList &arguments);
    void RefreshText();

    QGoodCentralWidget *m_host = nullptr;
    QLabel *m_label = nullptr;
    QStringList m_handled;
};

RMainWindowHost *CreateStartupWindow();
