#pragma once
// The real main window with its find bar, a fresh find record and a search
// engine in every find thread; boxes are recorded instead of shown.
#include "../mainwindow/FileTestSupport.h"

#include "base/threads/RThread.h"
#include "find/TFormFindBar.h"
#include "search/RFindRanges.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"
#include "syntax/RTheme.h"
#include "widgets/RResizeLine.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"
#include "widgets/TFormFloatingList.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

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

    // Picks a find type as the user does: the type button's list, then a
    // click on the entry.
    void ChooseFindType(int type)
    {
        QTest::mouseClick(bar->ButtonFindType, Qt::LeftButton);
        TFormFloatingList *list = TFormFloatingList::GetFloatingList();
        ASSERT_TRUE(list->isVisible());
        QListWidget *entries = list->ListInspector;
        ASSERT_LT(type, entries->count());
        entries->scrollToItem(entries->item(type));
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {},
                          entries->visualItemRect(entries->item(type)).center());
        ASSERT_FALSE(list->isVisible());
        // The window system reports the popup's activation and its end
        // after the fact; left queued, those reports would move the focus
        // in whatever runs next, another test included.
        QCoreApplication::processEvents();
    }

    // Whether the find value box shows the warning background.
    bool ValueBoxColoured() const
    {
        const QImage image = bar->EditFindValue->grab().toImage();
        const int32_t v = RTheme::Current().GetColorValue(11);
        const QColor want(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
        return image.pixelColor(image.width() / 2, image.height() - 4).rgb() == want.rgb();
    }

    void TypeFind(const QString &text)
    {
        bar->EditFindValue->clear();
        bar->EditFindValue->setFocus();
        QTest::keyClicks(bar->EditFindValue, text);
    }
};

} // namespace findbartest
