// View > Theme switching: the question about modified colours, its
// remembered answer, the check marks of the theme menu, and every part of
// the window in the colours of each theme.
#include "FileTestSupport.h"

#include "editor/REditOrvo.h"
#include "results/RTemplateAutoView.h"
#include "syntax/RTheme.h"
#include "widgets/RTabBar.h"
#include "workspace/RTreeWorkspace.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>

namespace {

using mwtest::MainWindowTest;

class ThemeSwitch : public MainWindowTest
{
protected:
    RTheme saved;
    void SetUp() override
    {
        MainWindowTest::SetUp();
        saved.Assign(RTheme::Current());
        RTheme::Current().Build(QStringLiteral("Vurevi Vir"), 1, 1);
        RTheme::Current().rememberResetChoice = 0;
    }
    void TearDown() override
    {
        RTheme::Current().Assign(saved);
        MainWindowTest::TearDown();
    }
};

TEST_F(ThemeSwitch, UnchangedThemeSwitchesWithoutAsking)
{
    w->ActionViewThemeLight1->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(RTheme::Current().name, QStringLiteral("Bright Sky"));
    EXPECT_TRUE(w->ActionViewThemeLight1->isChecked());
    EXPECT_FALSE(w->ActionViewThemeDark1->isChecked());
}

TEST_F(ThemeSwitch, ModifiedColoursAskAndTheTickedAnswerIsKept)
{
    RTheme &theme = RTheme::Current();
    theme.SetSlot(26, 0x0000FF);
    theme.SetFlag(26, true);
    // No answer: "&Cancel" leaves everything.
    EXPECT_EQ(w->SwitchTheme(QStringLiteral("Starry Sky")), 0);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Would you like to reset or keep your modified colors "
                                           "when switching themes?"));
    EXPECT_EQ(theme.name, QStringLiteral("Vurevi Vir"));

    // "&Keep" with the box ticked: kept, and not asked again.
    answers << qMakePair(6, 1);
    EXPECT_EQ(w->SwitchTheme(QStringLiteral("Starry Sky")), 1);
    EXPECT_EQ(theme.name, QStringLiteral("Starry Sky"));
    EXPECT_EQ(theme.GetSlot(26), 0x0000FF);
    EXPECT_EQ(theme.rememberResetChoice, 1);
    EXPECT_EQ(theme.resetOnSwitch, 0);
    w->ActionViewThemeLight2->trigger();
    EXPECT_EQ(questions.size(), 2) << "remembered: no new question";
    EXPECT_EQ(theme.name, QStringLiteral("Morning Sky"));
    EXPECT_TRUE(theme.IsSlotModified(26));

    // "&Reset" drops the change.
    theme.rememberResetChoice = 0;
    answers << qMakePair(0, 0);
    w->ActionViewThemeDark1->trigger();
    EXPECT_EQ(theme.name, QStringLiteral("Vurevi Vir"));
    EXPECT_FALSE(theme.IsSlotModified(26));
}

// Every built-in theme reaches every part of the window at once: the
// window is grabbed after each switch and its areas are sampled against
// the theme's colours, then built again (as at the next start) and sampled
// once more.
class ThemeRender : public ThemeSwitch
{
protected:
    void SetUp() override
    {
        // As the program starts: the style's palette before any theme.
        RTheme::SetStartupPalette(QApplication::style()->standardPalette());
        ThemeSwitch::SetUp();
    }

    void ShowWindow()
    {
        frame->resize(1280, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        w->DockOutput->show();
        w->DockOutputFind->show();
        w->DockOutputFind->raise();
        QApplication::processEvents();
    }

    // The colour at a point of a widget as it is painted now.
    static QColor Sample(QWidget *widget, QPoint at)
    {
        const QImage image = widget->grab().toImage();
        return image.pixelColor(at);
    }
    // A point no item or text covers: near the bottom right of a view.
    static QColor Empty(QAbstractScrollArea *view)
    {
        QWidget *port = view->viewport();
        return Sample(port, QPoint(port->width() - 4, port->height() - 4));
    }

    struct Area
    {
        const char *name;
        QColor seen;
        QColor expected;
    };
    std::vector<Area> Areas(TFormEdit *page)
    {
        const RTheme &theme = RTheme::Current();
        std::vector<Area> areas;
        for (QDockWidget *dock : {w->DockWorkspace, w->DockProject}) {
            dock->raise();
            QApplication::processEvents();
            RTreeWorkspace *tree = dock->findChild<RTreeWorkspace *>();
            if (tree)
                areas.push_back({dock == w->DockWorkspace ? "Workspace tree" : "Project tree",
                                 Empty(tree), theme.GetColor(76)});
        }
        w->DockWorkspace->raise();
        if (auto *table = w->DockOutputFind->findChild<QTableView *>())
            areas.push_back({"Find Results", Empty(table), theme.GetColor(84)});
        if (auto *grid = w->DockInspector->findChild<RTemplateAutoView *>())
            areas.push_back({"Inspector", Empty(grid), theme.GetColor(84)});
        QStatusBar *status = w->statusBar();
        areas.push_back(
            {"Status bar", Sample(status, QPoint(status->width() / 2, 1)), theme.GetColor(9)});
        QMenuBar *menu = w->menuBar();
        areas.push_back({"Menu bar", Sample(menu, QPoint(menu->width() - 4, menu->height() / 2)),
                         menu->palette().color(QPalette::Window)});
        if (page) {
            REditOrvo *view = page->CurrentView();
            areas.push_back({"Editor", Sample(view, QPoint(view->width() / 2, view->height() - 4)),
                             theme.GetColor(13)});
        }
        for (RTabBar *bar : w->findChildren<RTabBar *>()) {
            if (!bar->isVisible() || bar->count() == 0)
                continue;
            const QRect last = bar->tabRect(bar->count() - 1);
            if (last.right() + 8 < bar->width())
                areas.push_back({"Tab bar", Sample(bar, QPoint(bar->width() - 4, bar->height() / 2)),
                                 theme.GetColor(63)});
            break;
        }
        return areas;
    }

    void Check(const char *when, TFormEdit *page)
    {
        for (const Area &a : Areas(page)) {
            const int d = std::max({std::abs(a.seen.red() - a.expected.red()),
                                    std::abs(a.seen.green() - a.expected.green()),
                                    std::abs(a.seen.blue() - a.expected.blue())});
            EXPECT_LE(d, 8) << when << " " << RTheme::Current().name.toStdString() << ": "
                            << a.name << " is " << a.seen.name().toStdString() << ", the theme's "
                            << a.expected.name().toStdString();
        }
    }
};

TEST_F(ThemeRender, EveryThemeReachesEveryAreaAtOnceAndAfterARestart)
{
    ShowWindow();
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(40, 'a')));
    ASSERT_NE(page, nullptr);
    const QStringList names = {QStringLiteral("Bright Sky"), QStringLiteral("Starry Sky"),
                               QStringLiteral("Morning Sky"), QStringLiteral("Vurevi Vir")};
    for (const QString &name : names) {
        ASSERT_EQ(w->SwitchTheme(name), 1);
        QApplication::processEvents();
        Check("switched", page);
    }
    // The next start builds the window with the theme of the settings.
    for (const QString &name : names) {
        RTheme::Current().Build(name, 1, 0);
        delete frame;
        DeleteLiveFiles(RFile::KindDocument);
        frame = new TFormOrvoEdWindow;
        w = frame->MainWindow();
        ShowWindow();
        Check("restarted", nullptr);
    }
}

} // namespace
