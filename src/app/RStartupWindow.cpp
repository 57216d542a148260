/*
 * Shows a frameless window whose only content is a selectable label saying what is not built yet,
 * inside the same title-bar host the main frame uses. Arguments from the command line and from
 * later starts arrive through the application's argumentsReceived signal or through
 * ProcessPendingArguments, pass through ProcessArguments and land in HandleArgument, which appends
 * them to m_handled and rewrites the label. ReadConfiguration either resets or loads the settings.
 * Closing the window or calling QuitApplication sets the quit flag and ends the event loop with
 * the exit code.
 */
#include "app/RStartupWindow.h"

#include "app/RAppShell.h"
#include "app/RApplication.h"
#include "app/RStartup.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/QGoodStyles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

// The "-nowarnings" match is exact and case-sensitive, unlike the case-blind "-noui" test, and it
// starts at index 1 so the program path never counts.
RStartupWindow::RStartupWindow() : QGoodWindow(nullptr)
{
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("-nowarnings"))
            SetNoWarningsMode(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    m_label = new QLabel(content);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label);

    // Caption glyphs that show on the palette the program runs with.
    stateHolder()->setCurrentThemeDark(palette().color(QPalette::Window).lightness() < 128);
    m_host = new QGoodCentralWidget(this);
    m_host->setCentralWidget(content);
    m_host->setTitleVisible(false);
    m_host->SetIconVisibilityFlags(false);
    m_host->setCaptionButtonWidth(46);
    m_host->setTitleBarHeight(36);
    setCentralWidget(m_host);
    auto *caption = new QLabel(QStringLiteral("Orvo Editor"));
    caption->setContentsMargins(12, 0, 0, 0);
    // Transparent for the mask: the whole caption moves the window.
    m_host->setLeftTitleBarWidget(caption, true);
    resize(640, 360);
    RefreshText();
    // Arguments the application delivers later arrive through this signal; with no RApplication
    // object, nothing is connected.
    if (RApplication *app = RApplication::Get())
        connect(app, &RApplication::argumentsReceived, this, &RStartupWindow::OnArgumentsReceived);
}

RStartupWindow::~RStartupWindow()
{
    // The host registration is cleared only while it still names this window, so a window that was
    // replaced never unregisters the window that replaced it.
    if (GetMainWindowHost() == this)
        SetMainWindowHost(nullptr);
}

void RStartupWindow::changeEvent(QEvent *event)
{
    // The theme's palette arrives after construction: the caption glyphs follow it.
    if (event->type() == QEvent::PaletteChange) {
        // Lightness below 128 counts as dark, the same test the constructor uses; the comparison
        // skips a redundant set when the palette changes but stays on the same side.
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        if (stateHolder()->isCurrentThemeDark() != dark)
            stateHolder()->setCurrentThemeDark(dark);
    }
    QGoodWindow::changeEvent(event);
}

QString RStartupWindow::NotBuiltText()
{
    return QStringLiteral(
        "The main window of Orvo Editor is not built yet, so no document can be opened. "
        "The program entry, the settings, the codecs, the colour theme and the hand-over "
        "of a second start run; the style, help, installation and the splash image are "
        "not there yet.");
}

int RStartupWindow::ReadConfiguration()
{
    const QStringList args = QCoreApplication::arguments();
    bool reset = false;
    // Only an exact "-resetall" from index 1 counts here; a reset creates and resets the settings,
    // returns 0 and loads nothing, while a cancelled load returns R_FAIL.
    for (int i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("-resetall"))
            reset = true;
    if (reset) {
        CreateSettings();
        ResetSettings();
        return 0;
    }
    bool cancel = false;
    LoadSettingsAtStartup(cancel);
    return cancel ? R_FAIL : 0;
}

void RStartupWindow::InitFirstShow() {}

void RStartupWindow::RunStartupAction() {}

void RStartupWindow::UpdateTitle()
{
    setWindowTitle(QStringLiteral("Orvo Editor"));
}

void RStartupWindow::HandleArgument(const QString &argument)
{
    m_handled << argument;
    RefreshText();
}

void RStartupWindow::ProcessPendingArguments()
{
    RApplication *app = RApplication::Get();
    if (!app)
        return;
    // Arguments queued before the window existed are taken once and handled now; the
    // direct-delivery flag is set only after that queue is drained.
    const QStringList pending = app->TakePendingArguments();
    if (!pending.isEmpty())
        OnArgumentsReceived(pending);
    app->SetArgumentsDeliveredDirectly(true);
    // The not-built notice also goes to standard error, except in a -noui run or once quitting has
    // begun.
    if (!IsNoUIMode() && !IsQuitRequested())
        std::fprintf(stderr, "Orvo Editor: %s\n", NotBuiltText().toLocal8Bit().constData());
}

void RStartupWindow::OnArgumentsReceived(const QStringList &arguments)
{
    for (const QString &a : arguments)
        DebugLine("-Argument:'%s'\n", a.toUtf8());
    ProcessArguments(this, arguments, false);
}

void RStartupWindow::RaiseMainWindow()
{
    // A minimized window is restored even in a -noui run; only raising and activating are skipped
    // there.
    if (isMinimized())
        showNormal();
    if (!IsNoUIMode()) {
        raise();
        activateWindow();
    }
}

void RStartupWindow::QuitApplication()
{
    // The flag is set first, so a later closeEvent sees it and does not start the quit path a
    // second time.
    SetQuitRequested(true);
    // No message sink of a main window is installed to end the loop.
    QCoreApplication::exit(GetExitCode());
}

void RStartupWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (!IsQuitRequested())
        QuitApplication();
}

void RStartupWindow::RefreshText()
{
    QString text = NotBuiltText();
    // For example, m_handled {"a.bin", "-x"} appends a blank line, then "Arguments not handled
    // yet:", then the lines "  a.bin" and "  -x".
    if (!m_handled.isEmpty()) {
        text += QStringLiteral("\n\nArguments not handled yet:");
        for (const QString &a : m_handled)
            text += QStringLiteral("\n  ") + a;
    }
    m_label->setText(text);
}

RMainWindowHost *CreateStartupWindow()
{
    return new RStartupWindow;
}
