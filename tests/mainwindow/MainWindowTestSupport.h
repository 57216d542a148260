#pragma once
// The main window built as the program builds it, with fresh settings in
// the test's private configuration folder, and small helpers to answer
// the boxes it shows.
#include "app/RAppShell.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "config/RStateBlocks.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormOrvoEd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace mwtest {

// Settings made the program's way; the configuration file of an earlier
// test is removed first.
inline void FreshSettings()
{
    CreateSettings();
    QFile::remove(gConfig->ConfigFileName);
    QFile::remove(gConfig->ConfigFileName + QStringLiteral(".lock"));
}

struct Frame
{
    std::unique_ptr<TFormOrvoEdWindow> frame;
    TFormOrvoEd *main = nullptr;

    // fresh: start from no configuration file (else the last one stays).
    explicit Frame(bool fresh = true)
    {
        SetNoWarningsMode(false);
        if (fresh)
            FreshSettings();
        frame = std::make_unique<TFormOrvoEdWindow>();
        main = frame->MainWindow();
    }
    ~Frame() { frame.reset(); }
};

// The window as the program starts it: settings read from the test's
// configuration folder (the defaults when there is no file), then shown
// once, so that the kept layout, shortcuts and menus are applied.
struct StartedFrame : Frame
{
    explicit StartedFrame(bool fresh = true) : Frame(fresh)
    {
        RMainWindowStartupHooks hooks;
        hooks.LoadSettings = &LoadSettingsAtStartup;
        hooks.ResetSettings = &ResetSettings;
        SetMainWindowStartupHooks(hooks);
        SetNoWarningsMode(true);
        started = main->InitializeApplication() == 0;
        frame->resize(1100, 750);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        started = QTest::qWaitForWindowActive(frame.get()) && started;
    }
    ~StartedFrame()
    {
        // Documents are process-wide: one left open would be checked, and
        // asked about, by the next test's window.
        SetNoWarningsMode(true);
        main->CloseAllFiles(false, false);
        frame->hide();
        SetNoWarningsMode(false);
    }
    bool started = false;
};

// Quitting asks the event loop to end; with none running the request
// stays and would end the next dialog at once. A loop that quits at once
// takes it.
inline void ClearPendingExit()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// Clicks the button with the given text of the next message box that
// opens (within the wait), and returns the box's text through out.
inline void AnswerNextBox(const QString &button, QString *text = nullptr, int waitMs = 5000)
{
    auto *timer = new QTimer;
    auto left = std::make_shared<int>(waitMs / 20);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text, left] {
        if (--*left < 0) {
            timer->deleteLater();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button) {
                timer->stop();
                timer->deleteLater();
                b->click();
                return;
            }
    });
    timer->start(20);
}

} // namespace mwtest
