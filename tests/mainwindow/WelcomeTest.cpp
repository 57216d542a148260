// The welcome dialog: its pages laid out, its navigation and choices, and
// the start-up flags that bring it up.
#include "FileTestSupport.h"

#include "mainwindow/TFormStartup.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RStackedWidgetAnimate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using mwtest::MainWindowTest;

namespace {

QPushButton *Button(TFormWelcome &d, const QString &text)
{
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Lets a page slide finish.
void Settle(TFormWelcome &d)
{
    auto *pages = d.findChild<RStackedWidgetAnimate *>();
    QTRY_VERIFY_WITH_TIMEOUT(!pages->animating, 3000);
    QCoreApplication::processEvents();
}

// The window on screen with its start page current.
TFormStartup *ShowStartPageOnScreen(QWidget *frame, TFormOrvoEd *w)
{
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame))
        return nullptr;
    w->ShowStartPage(true, 0, 0);
    QCoreApplication::processEvents();
    return w->findChild<TFormStartup *>(QStringLiteral("FormStartup"));
}

} // namespace

TEST(WelcomeDialog, EveryPageFillsItsWidthAndKeepsItsWidgetsWhole)
{
    TFormWelcome d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (int i = 0; i < TFormWelcome::PageCount; ++i) {
        d.SetPage(i);
        QCoreApplication::processEvents();
        QWidget *page = d.Page(i);
        ASSERT_EQ(d.CurrentPage(), i);
        ASSERT_TRUE(page->isVisible());
        EXPECT_GE(page->width(), d.width() - 2) << i;
        QList<QWidget *> shown;
        for (QWidget *c : page->findChildren<QWidget *>())
            if (c->isVisible() && (qobject_cast<QLabel *>(c) || qobject_cast<QAbstractButton *>(c) ||
                                   qobject_cast<QComboBox *>(c)))
                shown << c;
        ASSERT_GE(shown.size(), 2) << i;
        for (QWidget *c : shown) {
            const QString what = QStringLiteral("page %1 %2 '%3'")
                                     .arg(i)
                                     .arg(QString::fromLatin1(c->metaObject()->className()))
                                     .arg(qobject_cast<QLabel *>(c)
                                              ? qobject_cast<QLabel *>(c)->text().left(20)
                                              : c->objectName());
            const QRect r(c->mapTo(&d, QPoint(0, 0)), c->size());
            // Inside the dialog, above the button row, and tall enough for
            // all its (wrapped) lines.
            EXPECT_TRUE(d.rect().contains(r)) << what.toStdString();
            EXPECT_LT(r.bottom(), Button(d, QStringLiteral("E&xit Program"))->mapTo(&d, QPoint()).y())
                << what.toStdString();
            const int need = c->hasHeightForWidth() ? c->heightForWidth(c->width())
                                                    : c->minimumSizeHint().height();
            EXPECT_GE(c->height(), need) << what.toStdString();
            EXPECT_GT(c->width(), 40) << what.toStdString();
        }
        // The text on a page spans most of its width, not a narrow column.
        int right = 0;
        for (QWidget *c : shown)
            right = qMax(right, c->mapTo(page, QPoint(c->width(), 0)).x());
        EXPECT_GT(right, page->width() * 3 / 4) << i;
    }
}

TEST(WelcomeDialog, NextBackDotsAndTheChoicesItReports)
{
    TFormWelcome d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QPushButton *next = Button(d, QStringLiteral("&Next >"));
    QPushButton *back = Button(d, QStringLiteral("< &Back"));
    ASSERT_TRUE(next && back);
    EXPECT_FALSE(back->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    Settle(d);
    EXPECT_EQ(d.CurrentPage(), 1);
    EXPECT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    Settle(d);
    EXPECT_EQ(d.CurrentPage(), 0);
    // A dot jumps to its page; the last page finishes.
    auto *dots = d.findChild<RStackedWidgetIndicator *>();
    QTest::mouseMove(dots, QPoint(24 * 3 + 12, 12));
    QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(24 * 3 + 12, 12));
    Settle(d);
    EXPECT_EQ(d.CurrentPage(), TFormWelcome::PageCount - 1);
    EXPECT_EQ(next->text(), QStringLiteral("&Finish"));
    auto *repository = d.findChild<RCheckBoxHover *>(QStringLiteral("CheckRepository"));
    QTest::mouseClick(repository, Qt::LeftButton, {}, QPoint(repository->width() - 5, 5));
    EXPECT_TRUE(d.RepositoryChoice());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.TutorialChoice(), 0);

    // A tutorial is chosen by a click or from the keyboard, and finishes.
    const struct
    {
        int card;
        bool keyboard;
    } picks[] = {{2, false}, {3, true}, {1, true}};
    for (const auto &pick : picks) {
        d.SetWelcomeStartPage(1);
        d.show();
        ASSERT_EQ(d.CurrentPage(), TFormWelcome::PageCount - 2);
        auto *card = d.findChild<RLabelHover *>(QStringLiteral("LabelTutorial%1").arg(pick.card));
        ASSERT_TRUE(card && card->isVisible());
        if (pick.keyboard) {
            card->setFocus();
            QTest::keyClick(card, Qt::Key_Space);
        } else {
            QTest::mouseClick(card, Qt::LeftButton);
        }
        EXPECT_EQ(d.result(), QDialog::Accepted) << pick.card;
        EXPECT_EQ(d.TutorialChoice(), pick.card);
    }

    // Exit asks to leave; the next showing starts without that answer.
    d.SetWelcomeStartPage(2);
    d.show();
    EXPECT_EQ(d.CurrentPage(), TFormWelcome::PageCount - 1);
    QTest::mouseClick(Button(d, QStringLiteral("E&xit Program")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.ExitRequested());
    d.SetWelcomeStartPage(0);
    EXPECT_FALSE(d.ExitRequested());
    EXPECT_EQ(d.TutorialChoice(), 0);
    EXPECT_EQ(d.CurrentPage(), 0);
}

TEST_F(MainWindowTest, WelcomeFlagsKeepTheEveryStartUpChoiceAndTheThemeIsKept)
{
    config.ConfigFileName = dir.filePath(QStringLiteral("settings.dat"));
    config.StartupAction = 2;
    config.WelcomePending = 1;
    config.ShowWelcomeOnStartup = 1;
    config.UpgradeNotice = 1;
    const QString themeBefore = RTheme::Current().name;
    w->RunStartupActions();
    // It opens once the start-up's windows are shown.
    TFormWelcome *d = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        d = frame->findChild<TFormWelcome *>();
        return d && d->isVisible();
    }));
    // After an upgrade it opens at the tutorials.
    EXPECT_EQ(d->CurrentPage(), TFormWelcome::PageCount - 2);
    EXPECT_EQ(config.WelcomePending, 0);
    EXPECT_EQ(config.UpgradeNotice, 0);
    EXPECT_EQ(config.ShowWelcomeOnStartup, 1);
    EXPECT_TRUE(d->ShowOnStartupChoice());

    // A theme picked on the set-up page applies to the window at once.
    d->SetPage(1);
    auto *combo = d->findChild<QComboBox *>(QStringLiteral("ComboTheme"));
    ASSERT_TRUE(combo);
    const QString pick = themeBefore == QStringLiteral("Bright Sky") ? QStringLiteral("Starry Sky")
                                                                      : QStringLiteral("Bright Sky");
    const int row = combo->findText(pick);
    ASSERT_GE(row, 0);
    const QColor windowBefore = w->palette().color(QPalette::Window);
    combo->setCurrentIndex(row);
    emit combo->activated(row);
    EXPECT_EQ(RTheme::Current().name, pick);
    EXPECT_EQ(w->palette().color(QPalette::Window), RTheme::Current().GetColor(0));
    EXPECT_NE(w->palette().color(QPalette::Window), windowBefore);
    // Unticking "every start-up" and closing keeps both in the settings
    // file at once.
    ASSERT_TRUE(QFile::remove(config.ConfigFileName));
    d->SetShowOnStartup(false);
    d->reject();
    EXPECT_EQ(config.ShowWelcomeOnStartup, 0);
    EXPECT_TRUE(QFile::exists(config.ConfigFileName));
    RTheme::Current().Build(themeBefore, 1, 0);
    w->ApplyThemeColors(false);
}

// The start page shows the sections the user leaves on, steps through its
// tips round the list, shows and stores the start-up choice, and asks for
// the repository from its button.
TEST_F(MainWindowTest, StartPageSectionsTipsAndStartupChoice)
{
    gConfig->StartPageShowRepository = 0;
    gConfig->StartPageTipIndex = -1;
    gConfig->StartupAction = 3;
    TFormStartup *start = ShowStartPageOnScreen(frame, w);
    ASSERT_TRUE(start);
    auto *tips = start->findChild<QWidget *>(QStringLiteral("PaneTips"));
    auto *repository = start->findChild<QWidget *>(QStringLiteral("PaneRepository"));
    ASSERT_TRUE(tips && repository);
    EXPECT_TRUE(tips->isVisible());
    EXPECT_FALSE(repository->isVisible());
    EXPECT_FALSE(start->ActionShowRepository->isChecked());

    // A section switched through its menu entry changes the page and is kept.
    start->ActionShowRepository->trigger();
    EXPECT_TRUE(repository->isVisible());
    EXPECT_EQ(gConfig->StartPageShowRepository, 1);
    start->ActionShowTips->trigger();
    EXPECT_FALSE(tips->isVisible());
    EXPECT_EQ(gConfig->StartPageShowTips, 0);
    start->ActionShowTips->trigger();
    EXPECT_TRUE(tips->isVisible());

    const QStringList all = TFormStartup::Tips();
    ASSERT_GT(all.size(), 2);
    auto *tip = start->findChild<QLabel *>(QStringLiteral("LabelTip"));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text(), all[0]);
    auto *next = start->findChild<QPushButton *>(QStringLiteral("ButtonNextTip"));
    auto *previous = start->findChild<QPushButton *>(QStringLiteral("ButtonPreviousTip"));
    ASSERT_TRUE(next && previous);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(tip->text(), all[1]);
    EXPECT_EQ(gConfig->StartPageTipIndex, 1);
    QTest::mouseClick(previous, Qt::LeftButton);
    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_EQ(tip->text(), all.last());

    QComboBox *combo = start->ComboStartupAction;
    EXPECT_EQ(combo->currentText(), QStringLiteral("Restore open files"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Create new file"));
    EXPECT_EQ(gConfig->StartupAction, 1);

    QSignalSpy asked(start, &TFormStartup::repositoryRequested);
    QTest::mouseClick(start->findChild<QPushButton *>(QStringLiteral("ButtonOpenRepository")),
                      Qt::LeftButton);
    EXPECT_EQ(asked.count(), 1);
}

// The start page's recent entries: a click opens one, Return opens the
// current one, Delete takes one off the list.
TEST_F(MainWindowTest, StartPageRecentEntriesOpenOnClickAndLeaveOnDelete)
{
    const QString first = MakeFile(QStringLiteral("first.bin"), QByteArray("one"));
    const QString second = MakeFile(QStringLiteral("second.bin"), QByteArray("two"));
    gConfig->StartPageShowRecent = 1;
    gConfig->RecentFiles.Clear();
    gConfig->RecentFiles.Add(second);
    gConfig->RecentFiles.Add(first);
    TFormStartup *start = ShowStartPageOnScreen(frame, w);
    ASSERT_TRUE(start);
    auto *list = start->findChild<QAbstractItemView *>(QStringLiteral("ListRecentFiles"));
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_EQ(list->model()->rowCount(), 2);

    // A click in the name column opens the entry.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 10, row.center().y()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_EQ(QFileInfo(gCurrentEditor->GetFileName()).fileName(), QStringLiteral("first.bin"));

    // Return opens the current entry; Delete removes it from the list.
    w->ShowStartPage(true, 0, 0);
    QCoreApplication::processEvents();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_EQ(QFileInfo(gCurrentEditor->GetFileName()).fileName(), QStringLiteral("second.bin"));

    w->ShowStartPage(true, 0, 0);
    QCoreApplication::processEvents();
    const int before = gConfig->RecentFiles.GetCount();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    const QString gone = list->model()->index(0, 0).data(Qt::UserRole).toString();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(gConfig->RecentFiles.GetCount(), before - 1);
    EXPECT_EQ(gConfig->RecentFiles.IndexOf(gone), -1);
    EXPECT_EQ(list->model()->rowCount(), before - 1);
    gConfig->RecentFiles.Clear();
}
