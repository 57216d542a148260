// View > Theme switching: the question about modified colours, its
// remembered answer, the check marks of the theme menu, and every part of
// the window in the colours of each theme.
#include "FileTestSupport.h"

#include "base/streams/RColorContrast.h"
#include "base/streams/RThemeColors.h"
#include "editor/REditOrvo.h"
#include "find/TFormFindBar.h"
#include "find/TFormGotoBar.h"
#include "frameless/CaptionButton.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/TitleBar.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RVariable.h"
#include "mainwindow/RToolBar.h"
#include "mainwindow/TFormStartup.h"
#include "options/TFormOptions.h"
#include "page/RResultsGrid.h"
#include "results/RTemplateAutoView.h"
#include "syntax/RTheme.h"
#include "syntax/RThemeProvider.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RStyle.h"
#include "widgets/RTabBar.h"
#include "workspace/RTreeWorkspace.h"

#include <QDockWidget>
#include <QPainter>
#include <QStyleOptionDockWidget>
#include <QHash>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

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

// A bookmark set under one theme takes the next theme's bookmark colours
// on the open page, as a new one does; one coloured by the user keeps its.
TEST_F(ThemeSwitch, OpenPagesBookmarksTakeTheNewThemesColours)
{
    config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
    TFormEdit *page = Open(MakeFile(QStringLiteral("marks.bin"), QByteArray(256, 'm')));
    ASSERT_TRUE(page);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QColor darkBack = RTheme::Current().GetColor(117);
    page->SetSelection(32, 8, 1);
    w->ActionSearchToggleBookmark->trigger();
    page->SetSelection(64, 4, 1);
    w->ActionSearchToggleBookmark->trigger();
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(page->bookmarkCompile), 2);
    const RColor own(0x112233, 0x445566);
    RBookmarkCompile::GetVariable(page->bookmarkCompile, 1)->EditRare().Colors = own;
    page->UpdateBookmarkColors();
    page->SetSelection(200, 0, 1);
    page->SetCursorPosition(200, RNavReason::Plain);

    w->ActionViewThemeLight1->trigger();
    const RColor light = RTheme::Current().GetBookmarkColors();
    const QColor lightBack = RTheme::Current().GetColor(117);
    ASSERT_NE(lightBack, darkBack);
    EXPECT_EQ(RBookmarkCompile::GetVariable(page->bookmarkCompile, 0)->Rare().Colors, light);
    EXPECT_EQ(RBookmarkCompile::GetVariable(page->bookmarkCompile, 1)->Rare().Colors, own);
    // The view paints the first one in the light colour, none in the dark.
    QApplication::processEvents();
    const QImage shot = page->MainView()->grab().toImage();
    int lightPixels = 0, darkPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
            lightPixels += c == (lightBack.rgb() & 0xFFFFFF);
            darkPixels += c == (darkBack.rgb() & 0xFFFFFF);
        }
    EXPECT_GT(lightPixels, 40);
    EXPECT_EQ(darkPixels, 0);
    // A bookmark added now has the same colours.
    page->SetSelection(100, 2, 1);
    w->ActionSearchToggleBookmark->trigger();
    EXPECT_EQ(RBookmarkCompile::GetVariable(page->bookmarkCompile, 2)->Rare().Colors, light);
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

// Every built-in theme and a custom one reach every part of the window at
// once: each area is grabbed after each switch and the colour most of its
// pixels show (its ground) is checked against the theme's slot, or, where
// the platform's palette decides the shade, against the theme's darkness.
// Then the window is built again (as at the next start) and sampled once
// more.
class ThemeRender : public ThemeSwitch
{
protected:
    void SetUp() override
    {
        // As the program starts: the style's palette before any theme.
        RTheme::SetStartupPalette(QApplication::style()->standardPalette());
        // Template styles and the dark test read the current theme, and the
        // program's style draws tabs, headers and buttons, as in the
        // program.
        SetThemeColorProvider(&CurrentThemeProvider());
        savedStyle = QApplication::style()->name();
        QApplication::setStyle(new RStyle);
        ThemeSwitch::SetUp();
        // A custom theme from a file: a light base with colours of its own.
        RTheme &theme = RTheme::Current();
        theme.customBaseName = QStringLiteral("Bright Sky");
        theme.customFileName = QStringLiteral("Meadow");
        theme.customFlags = 0x220;
        theme.customStyleFlags = 0x33;
        theme.customOverrides = {{13, 0xE6F5EA}, {76, 0xD2F0DC}, {9, 0xA0C8AA}, {49, 0xDCEBF5},
                                 {84, 0xF0FAF5}, {63, 0xC8E1D2}, {0, 0xDCE6DC}};
    }

    void TearDown() override
    {
        ThemeSwitch::TearDown();
        QApplication::setStyle(savedStyle);
        SetThemeColorProvider(nullptr);
    }
    QString savedStyle;

    void ShowWindow()
    {
        // The program's first size: the side docks' tab bars scroll.
        frame->resize(1180, 740);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        w->DockOutput->show();
        w->DockOutputFind->show();
        w->DockOutputFind->raise();
        QApplication::processEvents();
    }

    // The colour most pixels of the widget show as it is painted now.
    static QColor Ground(QWidget *widget)
    {
        const QImage image = widget->grab().toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                ++counts[image.pixel(x, y) | 0xFF000000u];
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        return QColor(best);
    }
    static QColor Ground(QAbstractScrollArea *view) { return Ground(view->viewport()); }
    // How many pixels of the widget show the colour (within 8 per channel).
    static int Count(QWidget *widget, const QColor &want)
    {
        const QImage image = widget->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += Near(QColor(image.pixel(x, y)), want);
        return n;
    }
    static bool Near(const QColor &a, const QColor &b)
    {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                         std::abs(a.blue() - b.blue())}) <= 8;
    }

    struct Area
    {
        std::string name;
        QColor seen;
        QColor expected; // invalid: only as dark or as light as the theme
        QColor also = QColor(); // another colour the area may show
    };
    std::vector<Area> areas;
    void Add(const std::string &name, QWidget *widget, const QColor &expected = QColor())
    {
        if (!widget) {
            ADD_FAILURE() << "no widget for " << name;
            return;
        }
        areas.push_back({name, Ground(widget), expected});
    }
    void Add(const std::string &name, QAbstractScrollArea *view, const QColor &expected = QColor())
    {
        if (!view) {
            ADD_FAILURE() << "no view for " << name;
            return;
        }
        Add(name, view->viewport(), expected);
    }
    template <class View>
    static View *In(QDockWidget *dock)
    {
        dock->show();
        dock->raise();
        QApplication::processEvents();
        return dock->widget()->findChild<View *>();
    }

    // The panels, bars and frame of the window.
    void SampleWindow(TFormEdit *page)
    {
        const RTheme &theme = RTheme::Current();
        for (QDockWidget *dock : {w->DockWorkspace, w->DockProject})
            Add(dock->windowTitle().toStdString() + " tree", In<RTreeWorkspace>(dock),
                theme.GetColor(76));
        w->DockWorkspace->raise();
        Add("Explorer", In<QAbstractScrollArea>(w->DockExplorer));
        Add("Inspector", In<RTemplateAutoView>(w->DockInspector), theme.GetColor(84));
        Add("Variables", In<QAbstractItemView>(w->DockVariables), theme.GetColor(84));
        Add("Bookmarks", In<QTableView>(w->DockBookmarks), theme.GetColor(84));
        w->DockInspector->raise();
        Add("Output", In<QAbstractScrollArea>(w->DockOutput), theme.GetColor(82));
        Add("Compare", In<QTableView>(w->DockOutputCompare), theme.GetColor(84));
        Add("Checksum", In<QTableView>(w->DockOutputChecksum), theme.GetColor(84));
        Add("Histogram", In<QTableView>(w->DockOutputHistogram), theme.GetColor(84));
        Add("Histogram panel", w->DockOutputHistogram->widget());
        Add("Find Results", In<QTableView>(w->DockOutputFind), theme.GetColor(84));
        Add("Status bar", w->statusBar(), theme.GetColor(9));
        Add("Menu bar", w->menuBar());
        for (RToolBar *bar : gToolBars)
            if (bar && bar->isVisible()) {
                Add("Toolbar", bar, theme.GetColor(5));
                break;
            }
        // The document tabs and the tabs of the dock groups, with their
        // scroll buttons.
        int arrows = 0;
        for (QTabBar *bar : w->findChildren<QTabBar *>()) {
            if (!bar->isVisible() || bar->count() == 0)
                continue;
            if (auto *tabs = qobject_cast<RTabBar *>(bar)) {
                const QRect last = tabs->tabRect(tabs->count() - 1);
                if (last.right() + 8 < tabs->width())
                    areas.push_back({"File tab bar",
                                     Sample(tabs, QPoint(tabs->width() - 4, tabs->height() / 2)),
                                     theme.GetColor(63)});
                continue;
            }
            Add("Dock tab bar", bar);
            for (QToolButton *arrow : bar->findChildren<QToolButton *>())
                if (arrow->isVisible()) {
                    Add("Dock tab scroll button", arrow);
                    ++arrows;
                }
        }
        EXPECT_GT(arrows, 0) << "no dock tab bar scrolls at this size";
        // The frame: with tabs in the title bar the window's own colour
        // shows through.
        if (QGoodCentralWidget *holder = frame->CentralHolder()) {
            TitleBar *title = holder->titleBar();
            const QColor bar = holder->isUnifiedTitleBarAndCentralWidget()
                                   ? theme.GetColor(0)
                                   : theme.GetTitleBarPalette().color(QPalette::Window);
            if (title && title->isVisible()) {
                areas.push_back({"Title bar", Sample(title, QPoint(title->width() / 2, 2)), bar});
                for (CaptionButton *button : title->findChildren<CaptionButton *>())
                    if (button->isVisible())
                        ExpectReadable("Caption button", button);
            }
        }
        if (page) {
            REditOrvo *view = page->CurrentView();
            // Its rows alternate.
            areas.push_back({"Editor", Sample(view, QPoint(view->width() / 2, view->height() - 4)),
                             theme.GetColor(13), theme.GetColor(34)});
            Add("Template results", page->GridAuto, theme.GetColor(84));
        }
    }

    // Menus, bars and dialogs opened after the switch.
    void SampleOpened(TFormEdit *page)
    {
        const RTheme &theme = RTheme::Current();
        QMenu *menu = w->menuBar()->actions().at(0)->menu();
        menu->popup(QPoint(0, 0));
        QApplication::processEvents();
        Add("File menu", menu);
        ExpectReadable("File menu", menu);
        menu->hide();
        TFormOptions *options = w->OptionsDialog();
        options->LoadOptions();
        options->show();
        QApplication::processEvents();
        Add("Options dialog", options);
        options->hide();
        if (page) {
            w->ActionSearchFind->trigger();
            QApplication::processEvents();
            Add("Find bar", w->FindBar());
            w->ShowGotoBar();
            QApplication::processEvents();
            if (QWidget *bar = w->findChild<TFormGotoBar *>())
                Add("Goto bar", bar);
        }
        w->ShowStartPage(true, 0, -1);
        QApplication::processEvents();
        if (TFormStartup *start = w->findChild<TFormStartup *>()) {
            Add("Start page", start, theme.GetColor(49));
            Add("Start page entries",
                start->findChild<QAbstractItemView *>(QStringLiteral("ListRecentFiles")),
                theme.GetColor(49));
        }
    }

    // The darkest and the lightest pixel of a widget are far enough apart
    // to read: its text or glyph on its ground.
    void ExpectReadable(const std::string &name, QWidget *widget)
    {
        const QImage image = widget->grab().toImage();
        const QColor ground = Ground(widget);
        double best = 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, ContrastRatio(Bgr(QColor(image.pixel(x, y))), Bgr(ground)));
        EXPECT_GE(best, 3.0) << RTheme::Current().name.toStdString() << ": " << name
                             << " shows nothing readable on " << ground.name().toStdString();
    }

    static int32_t Bgr(const QColor &c) { return (c.blue() << 16) | (c.green() << 8) | c.red(); }
    static QColor Sample(QWidget *widget, QPoint at)
    {
        return widget->grab().toImage().pixelColor(at);
    }

    void Check(const char *when)
    {
        const RTheme &theme = RTheme::Current();
        for (const Area &a : areas) {
            if (a.expected.isValid())
                EXPECT_TRUE(Near(a.seen, a.expected) || (a.also.isValid() && Near(a.seen, a.also)))
                    << when << " " << theme.name.toStdString() << ": " << a.name << " is "
                    << a.seen.name().toStdString() << ", the theme's "
                    << a.expected.name().toStdString();
            else
                EXPECT_EQ(a.seen.lightness() < 128, theme.IsDark())
                    << when << " " << theme.name.toStdString() << ": " << a.name << " is "
                    << a.seen.name().toStdString() << " in a "
                    << (theme.IsDark() ? "dark" : "light") << " theme";
        }
        areas.clear();
    }
};

TEST_F(ThemeRender, EveryThemeReachesEveryAreaAtOnceAndAfterARestart)
{
    ShowWindow();
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_NE(page, nullptr);
    // Rows that carry colours: a plain one (toned down on dark themes) and
    // one of the theme's styles.
    const QString bt = MakeFile(QStringLiteral("c.bt"),
                                "uchar red[32] <bgcolor=cLtRed>;\nuchar styled[32] "
                                "<style=sHeading1>;\n");
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    const QStringList names = {QStringLiteral("Bright Sky"), QStringLiteral("Starry Sky"),
                               QStringLiteral("Morning Sky"), QStringLiteral("Vurevi Vir"),
                               QStringLiteral("Custom")};
    for (const QString &name : names) {
        ASSERT_EQ(w->SwitchTheme(name), 1);
        QApplication::processEvents();
        const RTheme &theme = RTheme::Current();
        SampleWindow(page);
        Check("switched");
        // The template's colours as this theme shows them, not the last's.
        const int32_t red = 0x8080FF;
        const QColor plain = ColorToQColor(theme.IsDark() ? ScaleColor(red, 0.5f) : red, 255);
        const QColor other = ColorToQColor(theme.IsDark() ? red : ScaleColor(red, 0.5f), 255);
        REditOrvo *view = page->CurrentView();
        // (Dark digits on the light colour blend into the toned-down one at
        // their edges: a few pixels of it are text.)
        const int right = Count(view, plain);
        EXPECT_GT(right, 200) << name.toStdString() << ": template colour "
                              << plain.name().toStdString();
        EXPECT_LT(Count(view, other), right / 10) << name.toStdString() << ": the last theme's "
                                                  << other.name().toStdString();
        EXPECT_GT(Count(view, ColorToQColor(theme.GetStyleBackColor(1), 255)), 200)
            << name.toStdString() << ": style colour";
        SampleOpened(page);
        Check("opened after the switch");
        page->GetTabWidget()->setCurrentWidget(page);
    }
    // The next start builds the window with the theme of the settings.
    for (const QString &name : names) {
        RTheme::Current().Build(name, 1, 0);
        delete frame;
        DeleteLiveFiles(RFile::KindDocument);
        frame = new TFormOrvoEdWindow;
        w = frame->MainWindow();
        ShowWindow();
        SampleWindow(nullptr);
        SampleOpened(nullptr);
        Check("restarted");
    }
}

} // namespace

namespace {

// A panel floated out of the window draws its own title bar: on every theme
// the title's letters reach 4.5:1 against the bar's ground.
TEST_F(ThemeRender, FloatingPanelTitlesReadOnEveryTheme)
{
    ShowWindow();
    const QStringList names = RTheme::Current().GetThemeNames(false, false, false, true);
    ASSERT_GE(names.size(), 10);
    for (const QString &name : names) {
        ASSERT_GE(w->SwitchTheme(name), 0) << name.toStdString();
        QApplication::processEvents();
        for (QDockWidget *dock : {w->DockInspector, w->DockOutputCompare, w->DockWorkspace}) {
            dock->show();
            dock->setFloating(true);
            w->UpdateDockTitleBar(dock);
            QApplication::processEvents();
            // Where the window system leaves the frame to the program (X11),
            // the floating panel paints its title as here: the style's
            // title on the panel's window colour.
            QStyleOptionDockWidget title;
            title.initFrom(dock);
            title.title = dock->windowTitle();
            title.closable = title.floatable = true;
            title.rect = QRect(0, 0, 420, 24);
            QImage image(title.rect.size(), QImage::Format_RGB32);
            image.fill(dock->palette().color(QPalette::Window));
            {
                QPainter painter(&image);
                painter.setFont(dock->font());
                dock->style()->drawControl(QStyle::CE_DockWidgetTitle, &title, &painter, dock);
            }
            const int bar = image.height();
            // The ground is the colour most of the bar shows; the title is
            // its most distant colour, left of the bar's buttons.
            QHash<QRgb, int> counts;
            for (int y = 1; y < bar - 1; ++y)
                for (int x = 1; x < image.width() - 48; ++x)
                    ++counts[image.pixel(x, y)];
            QRgb ground = 0;
            int most = -1;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > most) {
                    most = it.value();
                    ground = it.key();
                }
            double best = 1;
            QRgb text = ground;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                const double c = ContrastRatio(Bgr(QColor(it.key())), Bgr(QColor(ground)));
                if (c > best) {
                    best = c;
                    text = it.key();
                }
            }
            EXPECT_GE(best, 4.5) << name.toStdString() << ", " << dock->windowTitle().toStdString()
                                 << ": " << QColor(text).name().toStdString() << " on "
                                 << QColor(ground).name().toStdString();
            dock->setFloating(false);
            w->UpdateDockTitleBar(dock);
        }
    }
}

} // namespace

namespace {

// The caption button under the pointer, as it looks there: the pointer goes
// onto the button through the window, which hit-tests its masks. The
// rectangle is the button's place in the bar's button row.
QImage HoveredCaptionButton(QGoodWindow *window, TitleBar *title, const QRect &inRow)
{
    QWidget *row = title->captionButtonContainer();
    const QPoint at = row->mapTo(window, inRow.center());
    const QPoint close = row->mapTo(window, title->closeButtonRect().center());
    if (!QTest::qWaitFor([&] { return window->closeMask().contains(close); }))
        return {};
    QWidget *under = window->childAt(at);
    if (!under)
        return {};
    QTest::mouseMove(under, under->mapFrom(window, at));
    QApplication::processEvents();
    const QImage image = under->grab().toImage();
    // The pointer leaves again over the window's content.
    if (QWidget *content = window->childAt(QPoint(window->width() / 2, window->height() / 2)))
        QTest::mouseMove(content, QPoint(1, 1));
    QApplication::processEvents();
    return image;
}

} // namespace

// The theme's "Icons", "Icon Hover" and "Close Hover" colours of the title
// bar reach the caption buttons of the main window and of a floating
// window that was already open.
TEST_F(ThemeSwitch, CaptionButtonsTakeTheThemesTitleBarColours)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    TFormEdit *page = Open(MakeFile(QStringLiteral("f.bin"), "ffff"));
    ASSERT_TRUE(page);
    w->ActionWindowsFloatingTabGroup->trigger();
    ASSERT_EQ(w->FloatingWindowCount(), 1);
    QGoodWindow *floating = w->FloatingWindow(0)->host;
    ASSERT_TRUE(floating);
    floating->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));

    // Colours as the Options dialog stores them (0x00BBGGRR), at full
    // strength.
    RTheme &theme = RTheme::Current();
    theme.SetSlot(306, 0x0000FF); // glyphs red
    theme.SetSlot(308, 0xFF0000); // minimize and maximize blue
    theme.SetSlot(310, 255);
    theme.SetSlot(309, 0x00FF00); // close green
    theme.SetSlot(311, 255);
    w->ApplyThemeColors(true);
    QApplication::processEvents();

    for (QGoodWindow *window : {static_cast<QGoodWindow *>(frame), floating}) {
        SCOPED_TRACE(window == frame ? "main window" : "floating window");
        auto *holder = window->findChild<QGoodCentralWidget *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(holder);
        TitleBar *title = holder->titleBar();
        const QImage close = HoveredCaptionButton(window, title, title->closeButtonRect());
        ASSERT_FALSE(close.isNull());
        EXPECT_EQ(close.pixelColor(2, 2), QColor(0, 255, 0));
        const QImage minimize = HoveredCaptionButton(window, title, title->minimizeButtonRect());
        ASSERT_FALSE(minimize.isNull());
        EXPECT_EQ(minimize.pixelColor(2, 2), QColor(0, 0, 255));
        // The minimize glyph is a bar through the middle row.
        EXPECT_EQ(minimize.pixelColor((minimize.width() - 1) / 2, (minimize.height() - 1) / 2),
                  QColor(255, 0, 0));
    }
}
