// The find, goto and select bars of the current tab group while tabs are
// torn off into floating windows and dropped back: a window or group that
// goes takes none of them along.
#include "MainWindowTestSupport.h"
#include "document/RFile.h"
#include "find/TFormFindBar.h"
#include "find/TFormGotoBar.h"
#include "find/TFormSelectBar.h"
#include "page/TFormEdit.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

namespace {

// Pages of new documents, which the started window closes and frees.
struct Pages
{
    TFormEdit *Open(TFormOrvoEd *w, const QString &title)
    {
        RFile *doc = NewFileObject(RFile::KindDocument, 0);
        doc->InsertBytes(0, 4, "abcd", -1, RFile::UndoNone);
        doc->SetName(title);
        TFormEdit *page = w->CreateFileEditor(doc, false, 0, true, 0, 0, true);
        w->SetCurrentFile(page, true);
        return page;
    }
};

// The current page's tab torn off as the drag controller does when the
// pointer is let go over the desktop.
RFloatingDockWidget *TearOffCurrent(TFormOrvoEd *w)
{
    const int before = w->FloatingWindowCount();
    RequestTabTearOff(QPoint(400, 300));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return w->FloatingWindowCount() > before ? w->FloatingWindow(w->FloatingWindowCount() - 1)
                                             : nullptr;
}

// The current page's tab dropped on a group's tab bar at the end: the
// group posts the drop and the window carries it out.
void DropCurrentOn(RTabWidget *group)
{
    QByteArray none;
    emit group->dragTab(1, group->count(), none);
    // The emptied window goes as the program's loop would delete it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows a bar through its command and hides it with Escape, as typed.
void ShowAndEscape(TFormOrvoEd *w, QAction *command, QWidget *bar)
{
    command->trigger();
    ASSERT_TRUE(bar->isVisible()) << command->objectName().toStdString();
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && bar->isAncestorOf(focus) ? focus : bar, Qt::Key_Escape);
    Q_UNUSED(w);
}

} // namespace

// Ctrl+L in a floating window, Escape, the tab dropped back into the main
// window (its floating window goes), Ctrl+L again: the bar is still there
// and shows below the main window's groups. The same for Find and Select.
TEST(DockedBars, BarsOutliveTheFloatingWindowThatShowedThem)
{
    Pages p;
    mwtest::StartedFrame f;
    ASSERT_TRUE(f.started);
    TFormOrvoEd *w = f.main;
    RTabWidget *main0 = gMainTabStack->GetTabWidget(0);
    p.Open(w, QStringLiteral("a.c"));
    TFormEdit *b = p.Open(w, QStringLiteral("b.txt"));
    w->ActionSearchGoto->trigger(); // made once in the main window
    QWidget *bars[] = {w->EnsureGotoBar(), w->EnsureFindBar(), w->EnsureSelectBar()};
    QAction *commands[] = {w->ActionSearchGoto, w->ActionSearchFind, w->ActionSelectRange};
    std::vector<QPointer<QWidget>> kept(std::begin(bars), std::end(bars));

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(commands[i]->objectName().toStdString());
        RFloatingDockWidget *window = TearOffCurrent(w);
        ASSERT_NE(window, nullptr);
        QPointer<RFloatingDockWindow> host = window->host.get();
        ASSERT_EQ(b->GetTabWidget()->owningStack, window->GetTabWidgetStack());
        ShowAndEscape(w, commands[i], bars[i]);
        EXPECT_TRUE(window->GetTabWidgetStack()->isAncestorOf(bars[i]));
        DropCurrentOn(main0);
        ASSERT_EQ(b->GetTabWidget(), main0);
        EXPECT_TRUE(host.isNull()) << "the emptied floating window goes";
        for (size_t k = 0; k < kept.size(); ++k)
            ASSERT_FALSE(kept[k].isNull()) << "bar " << k << " went with the window";
        commands[i]->trigger();
        EXPECT_TRUE(bars[i]->isVisible());
        EXPECT_TRUE(gMainTabStack->isAncestorOf(bars[i]));
        QTest::keyClick(bars[i], Qt::Key_Escape);
    }
}
