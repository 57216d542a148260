#pragma once
// The real main window with the data-tool dialogs: their message boxes are
// recorded, and a modal dialog is played from inside its own event loop.
#include "../mainwindow/FileTestSupport.h"

#include "tools/RDataToolsSupport.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace dttools {

class DataToolsWindowTest : public mwtest::MainWindowTest
{
protected:
    static inline QStringList boxes;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        boxes.clear();
        DataToolsMessageHook = [](int, const QString &text) { boxes << text; };
    }
    void TearDown() override
    {
        DataToolsMessageHook = nullptr;
        MainWindowTest::TearDown();
    }

    // Runs play once the modal dialog that trigger opens is up.
    static void WhileModal(const std::function<void()> &play, const std::function<void()> &trigger)
    {
        bool played = false;
        std::function<void()> poll;
        poll = [&]() {
            if (QApplication::activeModalWidget()) {
                played = true;
                play();
                return;
            }
            QTimer::singleShot(5, poll);
        };
        QTimer::singleShot(0, poll);
        trigger();
        EXPECT_TRUE(played) << "no modal dialog came up";
    }

    // Waits for the page's jobs to end and their outcome to arrive.
    static bool WaitForJobs(TFormEdit *page)
    {
        const bool ended = QTest::qWaitFor(
            [&] {
                page->LockOperations(true);
                const int count = page->GetOperationCount();
                page->LockOperations(false);
                return count == 0;
            },
            20000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return ended;
    }

    QString UndoText()
    {
        w->UpdateUndoRedoActions();
        return w->ActionEditUndo->text();
    }
};

} // namespace dttools
