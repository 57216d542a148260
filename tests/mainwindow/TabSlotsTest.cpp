// Tab slots, lookups, the long-operation input filter and activation,
// driven through real widgets.
#include "FileTestSupport.h"

#include "base/threads/RProgress.h"
#include "editor/REditOrvo.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RTabBar.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

using mwtest::MainWindowTest;

namespace {
QByteArray DropEntries(const QStringList &names)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    for (const QString &n : names)
        out << qint32(2) << qint32(0) << n << qint64(0);
    return data;
}
} // namespace

TEST_F(MainWindowTest, ArgumentOpensFocusedHexPageAndTabClicksSwitch)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), QByteArray(16, '\0'));
    const QString b = MakeFile(QStringLiteral("b.bin"), QByteArray(16, '\x11'));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    w->HandleArgument(a);
    TFormEdit *pa = gCurrentEditor;
    ASSERT_TRUE(pa);
    EXPECT_EQ(pa->GetFile()->Name(), a);
    EXPECT_TRUE(pa->IsHexMode());
    QCoreApplication::processEvents();
    EXPECT_TRUE(pa->EditorHasFocus());
    w->HandleArgument(b);
    TFormEdit *pb = gCurrentEditor;
    ASSERT_NE(pb, pa);
    // A click on the first tab makes its document current again.
    RTabBar *bar = gFirstTabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    EXPECT_EQ(gCurrentEditor, pa);
    EXPECT_EQ(gCurrentFile, pa->GetFile());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a.bin - Orvo Editor"));
    // Two hex digits typed into the focused hex view change byte 0.
    pa->FocusEditor();
    QWidget *view = QApplication::focusWidget();
    ASSERT_TRUE(view);
    QTest::keyClicks(view, QStringLiteral("4f"));
    EXPECT_TRUE(pa->GetFile()->IsModified());
    EXPECT_EQ(uint8_t(Bytes(pa->GetFile()).at(0)), 0x4F);
}

TEST_F(MainWindowTest, SelectAdjacentTabWrapsToPreviousNonEmptyGroup)
{
    for (int i = 0; i < 3; ++i)
        w->NewFile(0, false);
    RTabWidget *first = gFirstTabWidget;
    TFormEdit *last = gEditorList->At<TFormEdit>(2);
    // A second group in the main window holding one page; an empty third.
    RTabWidget *second = w->CreateTabGroup(first, last);
    ASSERT_TRUE(second);
    w->CreateTabGroupWidget(gMainTabStack, -1, false, false);
    w->SetCurrentFile(qobject_cast<REditPage *>(first->widget(0)), false);
    w->SelectAdjacentTab(-1);
    EXPECT_EQ(gCurrentEditor, last); // wrapped past the empty group
    w->SelectAdjacentTab(-1);
    EXPECT_EQ(gCurrentEditor, first->widget(1));
    w->SelectAdjacentTab(1);
    EXPECT_EQ(gCurrentEditor, last);
}

TEST_F(MainWindowTest, TabDropsPlaceEntriesAndKeepANeighbourDrop)
{
    for (int i = 0; i < 3; ++i)
        w->NewFile(0, false);
    RTabWidget *group = gFirstTabWidget;
    const QString x = MakeFile(QStringLiteral("x.bin"), QByteArray("x"));
    const QString y = MakeFile(QStringLiteral("y.bin"), QByteArray("y"));
    QByteArray data = DropEntries({x, y});
    emit group->dragTab(1, 2, data);
    ASSERT_EQ(group->count(), 5);
    EXPECT_EQ(qobject_cast<TFormEdit *>(group->widget(2))->GetFile()->Name(), y);
    EXPECT_EQ(qobject_cast<TFormEdit *>(group->widget(3))->GetFile()->Name(), x);
    // The current tab dropped one place right of itself stays.
    w->SetCurrentFile(qobject_cast<REditPage *>(group->widget(1)), false);
    QWidget *before = group->widget(1);
    QByteArray empty;
    emit group->dragTab(1, 2, empty);
    EXPECT_EQ(group->widget(1), before);
    // A truncated entry ends the drop; what came before it stays placed.
    QByteArray cut = DropEntries({x, dir.filePath(QStringLiteral("never.bin"))});
    cut.chop(5);
    emit group->dragTab(1, 0, cut);
    EXPECT_EQ(group->count(), 5);
    EXPECT_EQ(qobject_cast<TFormEdit *>(group->widget(0))->GetFile()->Name(), x);
}

TEST_F(MainWindowTest, FindEditorForFileWithViewNumbers)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), QByteArray(8, 'a'));
    TFormEdit *first = Open(a);
    config.OpenDuplicate = 1;
    TFormEdit *second = Open(a);
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(w->FindEditorForFile(a, 0), first);
    EXPECT_EQ(w->FindEditorForFile(a + QStringLiteral(":2"), 0), second);
    for (const char *suffix : {":0", ":x", ":3", ":-1", ":99999999999"})
        EXPECT_EQ(w->FindEditorForFile(a + QLatin1String(suffix), 0), nullptr) << suffix;
    // A file whose own name ends in ":<number>" is found as itself.
    const QString odd = MakeFile(QStringLiteral("odd:1"), QByteArray("o"));
    TFormEdit *oddPage = Open(odd);
    EXPECT_EQ(w->FindEditorForFile(odd, 0), oddPage);
}

namespace {
struct InputCounter : QWidget
{
    int presses = 0, keys = 0;
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};
} // namespace

TEST_F(MainWindowTest, LongOperationSwallowsInputAndEscapeCancels)
{
    InputCounter target;
    RProgress *gui = RProgress::GetGui();
    ASSERT_TRUE(gui);
    gui->Start(100, true, false);
    gui->SetCancelAllowed(true);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &press);
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_EQ(target.presses + target.keys, 0);
    EXPECT_FALSE(gui->IsCancelled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &escape);
    EXPECT_TRUE(gui->IsCancelled());
    EXPECT_EQ(target.keys, 0);
    gui->Finish();
    QCoreApplication::sendEvent(&target, &press);
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_EQ(target.presses, 1);
    EXPECT_EQ(target.keys, 1);
}

// A tab's path shows while the pointer rests on the tab and goes when it
// leaves, also when it leaves while a long run holds back the input: the
// run's own message afterwards is not hidden behind the path.
TEST_F(MainWindowTest, ATabsPathGoesWhenThePointerLeavesDuringALongRun)
{
    const QString a = MakeFile(QStringLiteral("hovered.txt"), "hovered\n");
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("other.txt"), "other\n")));
    gConfig->TabShowFileName = 1;
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    RTabBar *bar = gFirstTabWidget->tabBar();
    RStatusLabel *area = w->StatusField(0);
    const QPointF on = bar->tabRect(0).center();
    QHoverEvent enter(QEvent::HoverEnter, on, bar->mapToGlobal(on), QPointF(-1, -1));
    QCoreApplication::sendEvent(bar, &enter);
    ASSERT_EQ(area->text(), a);

    RProgress *gui = RProgress::GetGui();
    ASSERT_TRUE(gui);
    gui->Start(100, true, false);
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), on);
    QCoreApplication::sendEvent(bar, &leave);
    gui->Finish();
    w->ShowStatusWarning(QStringLiteral("Template warning."), -1, 0);
    EXPECT_EQ(area->text(), QStringLiteral("Template warning."));
}

// The same when the pointer moves off the tab onto the page while the run
// goes on: the window takes the move and ends the hover, though no widget
// gets the move itself.
TEST_F(MainWindowTest, ATabsPathGoesWhenThePointerMovesOntoThePageDuringALongRun)
{
    const QString a = MakeFile(QStringLiteral("hovered.txt"), "hovered\n");
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("other.txt"), "other\n")));
    gConfig->TabShowFileName = 1;
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    RTabBar *bar = gFirstTabWidget->tabBar();
    if (bar->linkedBar && bar->linkedBar->isVisible())
        bar = bar->linkedBar;
    ASSERT_TRUE(bar->isVisible());
    RStatusLabel *area = w->StatusField(0);
    QWindow *window = frame->windowHandle();
    QTest::mouseMove(window, bar->mapTo(frame, bar->tabRect(0).center()));
    ASSERT_EQ(area->text(), a);

    RProgress *gui = RProgress::GetGui();
    ASSERT_TRUE(gui);
    gui->Start(100, true, false);
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    QTest::mouseMove(window, page->mapTo(frame, page->rect().center()));
    gui->Finish();
    w->ShowStatusWarning(QStringLiteral("Template warning."), -1, 0);
    EXPECT_EQ(area->text(), QStringLiteral("Template warning."));
}

TEST_F(MainWindowTest, ActivationChecksTheDiskOnce)
{
    const QString a = MakeFile(QStringLiteral("q.bin"), QByteArray(4, 'q'));
    ASSERT_TRUE(Open(a));
    // In the background the title is greyed; back in front it is not.
    w->OnApplicationDeactivated();
    EXPECT_FALSE(frame->TitleLabel()->isEnabled());
    w->OnApplicationActivated();
    EXPECT_TRUE(frame->TitleLabel()->isEnabled());

    // Another program changes the file. A second activation in a row finds
    // the flag already set and looks at no file; a real return asks.
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("QQQQ");
    }
    const QDateTime later = QFileInfo(a).lastModified().addSecs(5);
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(later, QFileDevice::FileModificationTime));
    }
    w->OnApplicationActivated();
    EXPECT_TRUE(questions.isEmpty());
    w->OnApplicationDeactivated();
    w->OnApplicationActivated();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QLatin1String("has been modified on disk")))
        << questions[0].toStdString();
}
