// Applying the theme and the fonts over the frame, the main window, its
// docks, the floating windows and every page; the title-bar height; the
// action tool tips.
#include "mainwindow/TFormOrvoEd.h"

#include "find/TFormFindBar.h"
#include "find/TFormSelectBar.h"
#include "find/TFormGotoBar.h"

#include "base/streams/RColorContrast.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RToolBarInfo.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/QGoodStyles.h"
#include "frameless/TitleBar.h"
#include "mainwindow/TFormStartup.h"
#include "options/TFormOptions.h"
#include "page/TFormEdit.h"
#include "repository/ui/TFormRepository.h"
#include "results/TFormBookmarks.h"
#include "results/TFormInspector.h"
#include "results/TFormVariables.h"
#include "results/TFormWatches.h"
#include "search/RFindRanges.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetHelpers.h"
#include "widgets/RDockHeader.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RFontFamilies.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RStyle.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabHost.h"
#include "widgets/RTableView.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormExplorer.h"
#include "workspace/TFormWorkspace.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace {
// 0x00BBGGRR as the status fields keep colours.
int32_t ToBgr(const QColor &c)
{
    return (c.blue() << 16) | (c.green() << 8) | c.red();
}
} // namespace

void TFormOrvoEdWindow::ApplyCaptionColors(QGoodWindow *window)
{
    if (!window)
        window = gMainFrame;
    if (!window)
        return;
    const RTheme &theme = RTheme::Current();
    const bool dark = theme.IsDark();
    if (QGoodWindow::stateHolder()->isCurrentThemeDark() != dark)
        QGoodWindow::stateHolder()->setCurrentThemeDark(dark);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, theme.GetColor(0));
    window->setPalette(pal);
    auto *holder = window->findChild<QGoodCentralWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder)
        return;
    // The bar, its glyphs and the two hover plates come from the theme's
    // "Title Bar", "Icons", "Icon Hover" and "Close Hover" items; a hover
    // plate is its colour laid over the bar at the item's opacity.
    QPalette barPal = theme.GetTitleBarPalette();
    const QColor bar = barPal.color(QPalette::Window);
    const QColor colors[6] = {bar,
                              theme.GetColor(305),
                              theme.GetColor(306),
                              theme.GetColor(307),
                              theme.GetBlendedColor(theme.GetColor(308), 304, 310),
                              theme.GetBlendedColor(theme.GetColor(309), 304, 311)};
    holder->setTitleBarColors(colors, barPal);
}

void TFormOrvoEd::ApplyThemeColors(bool repaint)
{
    const RTheme &theme = RTheme::Current();
    QApplication::setPalette(theme.GetApplicationPalette());
    // The menu bar's own colours, where set, unless it is drawn natively.
    QPalette barPal = theme.GetApplicationPalette();
    if (!(theme.flags & RTheme::FlagNativeMenuBar)) {
        const struct
        {
            QPalette::ColorRole role;
            int slot;
        } barColours[] = {{QPalette::WindowText, 2},      {QPalette::ButtonText, 2},
                          {QPalette::Window, 3},          {QPalette::Button, 3},
                          {QPalette::HighlightedText, 93}, {QPalette::Highlight, 94}};
        for (const auto &c : barColours)
            if (theme.GetColorValue(c.slot) != -1)
                barPal.setColor(QPalette::All, c.role, theme.GetColor(c.slot));
    }
    menuBar()->setPalette(barPal);
    // The window and the frames of floating windows.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme.GetColor(0));
    setPalette(pal);
    for (int i = 0; i < FloatingWindowCount(); ++i) {
        RFloatingDockWidget *w = FloatingWindow(i);
        w->host->setPalette(theme.GetApplicationPalette());
        TFormOrvoEdWindow::ApplyCaptionColors(w->host);
    }
    TFormOrvoEdWindow::ApplyCaptionColors(gMainFrame);
    // The toolbars.
    QPalette toolPal = palette();
    toolPal.setColor(QPalette::Text, theme.GetColor(4));
    toolPal.setColor(QPalette::ButtonText, theme.GetColor(165));
    toolPal.setColor(QPalette::Disabled, QPalette::ButtonText, theme.GetColor(164));
    for (RToolBar *bar : gToolBars)
        if (bar)
            bar->setPalette(toolPal);
    // The user's own toolbars too.
    for (int i = 0; gConfig && i < gConfig->Toolbars.GetCount(); ++i)
        if (auto *bar = qobject_cast<QToolBar *>(gConfig->Toolbars.At<RToolBarInfo>(i)->toolbar))
            bar->setPalette(toolPal);
    // The scroll arrows of every tab bar took the colours of the theme
    // they were made in.
    QList<QWidget *> tops{gMainFrame ? static_cast<QWidget *>(gMainFrame) : this};
    for (int i = 0; i < FloatingWindowCount(); ++i)
        tops << FloatingWindow(i)->host;
    for (QWidget *top : tops)
        for (QTabBar *tabs : top->findChildren<QTabBar *>())
            for (QToolButton *arrow : tabs->findChildren<QToolButton *>())
                RStyle::ApplyScrollButtonColors(arrow);
    // The status bar.
    QPalette statusPal = palette();
    statusPal.setColor(QPalette::Window, theme.GetColor(9));
    QColor statusText = theme.GetColor(8);
    if (theme.GetColorValue(8) == -1)
        statusText = theme.IsDark() ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black);
    statusPal.setColor(QPalette::WindowText, statusText);
    statusPal.setColor(QPalette::ButtonText, statusText);
    statusPal.setColor(QPalette::Mid, theme.GetColor(134));
    statusBar()->setPalette(statusPal);
    statusBar()->setAutoFillBackground(true);
    // The panels, each with its own text and background colours.
    auto dockPalette = [&](QDockWidget *dock, int text, int base, bool window) {
        QPalette p = theme.GetApplicationPalette();
        p.setColor(QPalette::Text, theme.GetColor(text));
        p.setColor(QPalette::Base, theme.GetColor(base));
        if (window) {
            // A floating panel draws its title in the window text on this
            // ground: the panel's own text colour goes with it, and where
            // that falls short of 4.5:1, black or white.
            const QColor ground = theme.GetColor(base);
            QColor title = theme.GetColor(text);
            const auto bgr = [](const QColor &c) {
                return int32_t((c.blue() << 16) | (c.green() << 8) | c.red());
            };
            if (ContrastRatio(bgr(title), bgr(ground)) < 4.5) {
                const QColor light(0xF0, 0xF0, 0xF0), dark(0x10, 0x10, 0x10);
                title = ContrastRatio(bgr(light), bgr(ground)) >=
                                ContrastRatio(bgr(dark), bgr(ground))
                            ? light
                            : dark;
            }
            p.setColor(QPalette::Window, ground);
            p.setColor(QPalette::WindowText, title);
        }
        dock->setPalette(p);
    };
    dockPalette(DockWorkspace, 75, 76, false);
    dockPalette(DockProject, 75, 76, false);
    // The trees set their own palettes when made: they follow every switch.
    for (QDockWidget *dock : {DockWorkspace, DockProject})
        for (RTreeWorkspace *tree : dock->findChildren<RTreeWorkspace *>())
            tree->ApplyThemeColors();
    if (repaint)
        RefreshWidget(this);
    DockExplorer->setPalette(theme.GetApplicationPalette());
    if (auto *explorer = qobject_cast<TFormExplorer *>(DockExplorer->widget()))
        explorer->ApplyThemeColors(theme.GetApplicationPalette());
    dockPalette(DockFunctions, 79, 80, true);
    for (QDockWidget *dock : {DockOutput, DockOutputFind, DockOutputFindInFiles, DockOutputCompare,
                              DockOutputHistogram, DockOutputChecksum, DockOutputProcess,
                              DockOutputDisasm})
        dockPalette(dock, 81, 82, true);
    ApplyOutputPanelColors();
    // The tables and lists inside the panels.
    const bool grid = theme.GetColorValue(141) != -1;
    for (int i = 0; i < GetDockCount(); ++i) {
        QDockWidget *dock = DockAt(i);
        for (QTableView *view : dock->findChildren<QTableView *>()) {
            if (auto *table = qobject_cast<RTableView *>(view)) {
                table->ApplyThemeColors(theme.GetListPalette(), theme.GetColor(138),
                                        theme.GetColor(137));
                table->SetShowGrid(grid);
            } else {
                view->setPalette(theme.GetListPalette());
                view->setShowGrid(grid);
            }
        }
        if (repaint)
            dock->update();
        if (auto *header = qobject_cast<RDockHeader *>(dock->titleBarWidget()))
            header->UpdateColors(QColor());
    }
    if (gMainFrame)
        gMainFrame->update();
    if (TFormOptions *options = TFormOptions::Instance())
        options->RefreshGroupListColors();
    // The pages re-colour themselves.
    const RColor find = theme.GetColorPair2(40, 41);
    const RColor second = theme.GetColorPair2(31, 32);
    const RColor start = theme.GetColorPair2(48, 49);
    bool bookmarksRecoloured = false;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        if (!page)
            continue;
        // Hits keep the colours they were found with until re-coloured.
        if (find != m_findPair)
            for (int second = 0; second < 2; ++second)
                if (RFindRanges *hits = page->GetFindResults(second))
                    hits->ReplaceColor(m_findPair, find);
        // Template colours are toned down on dark themes when collected;
        // results a run is still filling get theirs when it ends.
        RCompile *results = page->templateResults;
        const bool filling = results && (m_nestedRuns.contains(results) ||
                                         std::any_of(m_runQueue.cbegin(), m_runQueue.cend(),
                                                     [results](const QPointer<RCompile> &run) {
                                                         return run == results;
                                                     }));
        if (!filling)
            page->RebuildTemplateColors();
        // Bookmarks in the old theme's bookmark colours take the new ones;
        // those the user coloured keep theirs.
        RBookmarkFile *marks = page->bookmarkRecord;
        if (marks && marks->page == page && marks->set &&
            marks->SetColors(RBookmarksFile::CurrentBookmarkColors())) {
            page->UpdateBookmarkColors();
            page->SetColorsDirty(true);
            page->RefreshSharedBookmarkViews();
            bookmarksRecoloured = true;
        }
        page->ApplyThemeColors();
        page->onInvalidateAll(1);
    }
    if (bookmarksRecoloured)
        TFormBookmarks::RefreshPanelIfVisible();
    // The status fields' highlight and hover colours.
    m_statusFields[0]->highlightText = ToBgr(theme.GetColor(10));
    m_statusFields[0]->highlightBackground = ToBgr(theme.GetColor(11));
    for (int i = 1; i < StatusFieldCount; ++i) {
        m_statusFields[i]->hoverBackground = ToBgr(theme.GetColor(136));
        m_statusFields[i]->hoverText = ToBgr(theme.GetColor(135));
    }
    m_statusFields[0]->update();
    UpdateStatusClipboard();
    m_lastRecoveryShown = -1;
    UpdateStatusRecovery();
    if (m_startPage)
        m_startPage->ApplyColors();
    // Kept so that the next switch can re-colour what these colours marked.
    m_findPair = find;
    m_secondPair = second;
    m_startPagePair = start;
    // The bars and windows that draw their own colours.
    if (m_tabGroupTool)
        ApplyToolbarPalette(m_tabGroupTool);
    if (m_findBar)
        m_findBar->ApplyThemeColors();
    if (m_gotoBar)
        m_gotoBar->ApplyThemeColors();
    if (m_selectBar)
        m_selectBar->ApplyThemeColors();
    if (m_repositoryWindow)
        m_repositoryWindow->ApplyThemeColors();
    if (repaint)
        update();
}

void TFormOrvoEd::ApplyFonts()
{
    if (!gConfig)
        return;
    // Monospace settings naming a family this system lacks keep a
    // monospace face.
    for (const QFont *font :
         {&gConfig->FontDefaultHex, &gConfig->FontDefaultText, &gConfig->FontOutputPanel})
        SubstituteMissingMonospace(*font);
    for (int i = 0; i < gConfig->FileInterfaces.Count; ++i)
        SubstituteMissingMonospace(gConfig->FileInterfaces.At<RFileInterface>(i)->font);
    // The output panels follow below with the debugger lists.
    if (TFormInspector *inspector = TFormInspector::Get())
        inspector->UpdateFont();
    if (TFormVariables *variables = VariablesPanel())
        variables->UpdateFont();
    if (TFormBookmarks *bookmarks = BookmarksPanel())
        bookmarks->ApplyFont();
    if (m_watchesPanel)
        m_watchesPanel->UpdateFont();
    // The workspace trees and the explorer share the workspace font.
    if (m_workspacePanel)
        m_workspacePanel->ApplyFont(0);
    if (m_projectPanel)
        m_projectPanel->ApplyFont(0);
    if (auto *explorer = qobject_cast<TFormExplorer *>(DockExplorer->widget()))
        explorer->ApplyFont(0);
    if (gConfig->FontApplication != QApplication::font()) {
        QApplication::setFont(gConfig->FontApplication);
        if (gMainFrame)
            gMainFrame->setFont(gConfig->FontApplication);
        menuBar()->setFont(gConfig->FontApplication);
        for (int i = 0; i < FloatingWindowCount(); ++i)
            FloatingWindow(i)->host->setFont(gConfig->FontApplication);
    }
    // The panel headers and output panels.
    for (int i = 0; i < GetDockCount(); ++i)
        if (auto *header = qobject_cast<RDockHeader *>(DockAt(i)->titleBarWidget()))
            header->setFont(gConfig->FontDockHeader);
    UpdateOutputPanelsFont();
}

void TFormOrvoEd::UpdateTitleBarHeight(RFloatingDockWidget *window)
{
    const bool tall = (RTheme::Current().styleFlags & RTheme::StyleTallerTabs) != 0;
    SetMinimumTabHeight(tall ? 30 : 24);
    const int height =
        RTabBar::TitleBarTabHeight(QApplication::style(), QApplication::font(), nullptr) + 6;
    auto apply = [height](QGoodCentralWidget *holder) {
        if (holder && holder->titleBarHeight() != height)
            holder->setTitleBarHeight(height);
    };
    if (window) {
        apply(window->host ? window->host->centralWidgetHolder : nullptr);
        return;
    }
    if (gMainFrame)
        apply(gMainFrame->CentralHolder());
    for (int i = 0; i < FloatingWindowCount(); ++i)
        apply(FloatingWindow(i)->host->centralWidgetHolder);
}

void TFormOrvoEd::SetActionText(QAction *action, const QString &text)
{
    if (action->text() == text)
        return;
    action->setText(text);
    // The tip shows what the menu shows: key marks go, a doubled "&" is a
    // literal one.
    QString tip;
    tip.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                tip += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        tip += text[i];
    }
    action->setToolTip(tip);
    SetActionToolTipWithShortcut(action);
}

void TFormOrvoEd::SetActionToolTipWithShortcut(QAction *action)
{
    // The shortcut a former call added goes: a last " (...)" that reads as
    // keys. A bracket of the name itself ("Custom (R&D)") stays.
    QString tip = action->toolTip();
    const int open = tip.lastIndexOf(QStringLiteral(" ("));
    if (open >= 0 && tip.endsWith(QLatin1Char(')'))) {
        const QString keys = tip.mid(open + 2, tip.size() - open - 3);
        const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::NativeText);
        bool known = !sequence.isEmpty();
        for (int i = 0; known && i < sequence.count(); ++i)
            known = sequence[i].key() != Qt::Key_unknown;
        if (known && sequence.toString(QKeySequence::NativeText) == keys)
            tip.truncate(open);
    }
    if (!action->shortcut().isEmpty())
        tip += QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
               QLatin1Char(')');
    action->setToolTip(tip);
}

void TFormOrvoEd::UpdateActionToolTips(QWidget *widget)
{
    // The entries of the lists (new files, recent files, scripts) are
    // unnamed and found by their tool tip, their own text: a shortcut
    // added to it would lose them.
    for (QAction *action : widget->findChildren<QAction *>())
        if (!action->objectName().isEmpty())
            SetActionToolTipWithShortcut(action);
}
