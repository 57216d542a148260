#pragma once
// The real main window with its find bar, a fresh find record and a search
// engine in every find thread; boxes are recorded instead of shown.
#include "../mainwindow/FileTestSupport.h"

#include "base/threads/RThread.h"
#include "find/TFormFindBar.h"
#include "search/RFindRanges.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"
#include "widgets/RResizeLine.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"

#include <QLabel>

namespace findbartest {

class FindBarTest : public mwtest::MainWindowTest
{
protected:
    static inline QStringList infos;
    TFormFindBar *bar = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        InstallFindWorkerEngine();
        *GetFindBarState() = RFindBarState();
        static_cast<RFindSettingsData &>(*GetGlobalFindSettings()) = RFindSettings(1);
        TFormFindBar::MainFind()->HasLastFind = 0;
        TFormFindBar::MainFind()->HasLastReplace = 0;
        infos.clear();
        TFormOrvoEd::InfoHook = [](const QString &text) { infos << text; };
        frame->show();
        bar = w->EnsureFindBar();
    }
    void TearDown() override
    {
        TFormOrvoEd::InfoHook = nullptr;
        TFormFindBar::ClearHistoryHook = nullptr;
        MainWindowTest::TearDown();
    }

    RFindSettings &Settings() { return *GetGlobalFindSettings(); }

    // Waits for the page's find thread and the bar's in-files thread, then
    // lets the queued reports arrive.
    void WaitForFind(TFormEdit *page)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                const bool pageBusy = page && page->IsFindRunning();
                const bool filesBusy = bar->GetFilesThread()->isRunning();
                return !pageBusy && !filesBusy;
            },
            20000));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QString Status() const { return GetStatusMessageText(); }

    void TypeFind(const QString &text)
    {
        bar->EditFindValue->clear();
        bar->EditFindValue->setFocus();
        QTest::keyClicks(bar->EditFindValue, text);
    }
};

} // namespace findbartest
