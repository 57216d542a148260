// Bringing what is already on screen in line with changed settings: custom
// shortcuts, syntax highlighters, and the window-level steps after the
// options dialog is accepted.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "config/RNewFileType.h"
#include "config/records/RSyntax.h"
#include "document/RLineIndex.h"
#include "editor/REditActions.h"
#include "mainwindow/TFormStartup.h"
#include "mainwindow/customize/RShortcuts.h"
#include "page/TFormEdit.h"
#include "repository/RRepository.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "workspace/TFormWorkspace.h"

#include <QAction>
#include <QLayout>
#include <QStackedWidget>
#include <QTimer>

void TFormOrvoEd::ApplyCustomShortcuts()
{
    if (!gConfig)
        return;
    QList<QAction *> actions = findChildren<QAction *>();
    // The editor's moves are process-wide, owned outside the window, yet
    // the keyboard page lists them with the window's commands.
    if (QObject *owner = ActionEditorMoveToNextChar ? ActionEditorMoveToNextChar->parent() : nullptr)
        for (QAction *a : owner->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
            if (a->objectName().startsWith(QLatin1String("ActionEditor")) && !actions.contains(a))
                actions << a;
    for (int i = 0; i < gConfig->Shortcuts.Count; ++i) {
        const RShortcutRecord *entry = gConfig->Shortcuts.At<RShortcutRecord>(i);
        if (!entry || entry->command.isEmpty())
            continue;
        for (QAction *action : actions)
            if (action->objectName() == entry->command)
                ApplyShortcuts(entry, action);
    }
    UpdateActionToolTips(this);
}

void TFormOrvoEd::InvalidateSyntaxHighlighters()
{
    // The highlighters rebuild from the theme's styles on their next use.
    if (!gConfig)
        return;
    for (int i = 0; i < gConfig->Syntaxes.Count; ++i)
        if (RSyntax *syntax = gConfig->Syntaxes.At<RSyntax>(i))
            syntax->MarkNeedsLoad();
}

void TFormOrvoEd::ApplyOptionsToWindow()
{
    UpdateAllActions(true);
    ApplyFonts();
    UpdateTitleBarHeight(nullptr);
    ApplyThemeColors(false);
    // The trees show the sections and sort orders just chosen.
    UpdateInspectorPanel();
    if (m_workspacePanel) {
        m_workspacePanel->ApplyOptions();
        // Icons, list lengths and paths may follow options just changed.
        m_workspacePanel->RefreshFavoriteFiles();
        m_workspacePanel->RefreshRecentFiles();
        m_workspacePanel->RefreshBookmarkedFiles();
        m_workspacePanel->RefreshRecentProjects();
    }
    if (m_projectPanel) {
        m_projectPanel->ApplyOptions();
        m_projectPanel->RefreshRecentProjects();
    }
    FocusCurrentFile(true);
    UpdateLongLineLimits();
    // The template and script lists may have changed what is installed.
    if (m_repository)
        m_repository->UpdateEntryStates();
    if (m_startPage)
        m_startPage->UpdateFromOptions();
    SaveProjectWorkspace();
    UpdateSyntaxCacheLimit();
    // The tabs may have moved in or out of the title bar.
    UpdateTitle();
    QTimer::singleShot(0, this, &TFormOrvoEd::On_UpdateTabsLocation);
    SyncStartPagePlacement();
    RelayoutTabGroupToolbars();
    ApplyFloatingGroupStyle();
    ConfigureRecoveryManager();
}

void TFormOrvoEd::UpdateLongLineLimits()
{
    const int limit = gConfig ? int(gConfig->LineLength) : 0;
    // The line index ignores limits below 1: nothing would change.
    if (limit < 1)
        return;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        RLineIndex *index = page ? page->GetLineIndex() : nullptr;
        if (!index || index->GetLongLineLength() == limit)
            continue;
        index->SetLongLineLength(limit);
        emit page->onInvalidateAll(1);
        page->RefreshCarets();
    }
}

bool TFormOrvoEd::IsStartPageCentral() const
{
    return m_startPage && m_centralStack && m_centralStack->currentWidget() == m_startPage;
}

void TFormOrvoEd::SyncStartPagePlacement()
{
    const bool fullScreen = gMainFrame && gMainFrame->isFullScreen();
    if (!gConfig || !gConfig->ShowStartupAllClosed || fullScreen) {
        if (!IsStartPageCentral())
            return;
        // Back into a tab of the main window, current.
        m_centralStack->setCurrentIndex(0);
        if (!FindPageByTitle(QStringLiteral("Startup")))
            AddPageToTabStack(gMainTabStack, m_startPage, true, 0);
        return;
    }
    REditPage *tab = FindPageByTitle(QStringLiteral("Startup"));
    if (!tab)
        return;
    const bool wasCurrent = tab == gCurrentTabPage;
    CloseFile(tab, true, true, 1);
    if (!wasCurrent || !m_startPage)
        return;
    // The start page fills the editor area.
    if (m_centralStack->indexOf(m_startPage) < 0)
        m_centralStack->addWidget(m_startPage);
    m_centralStack->setCurrentWidget(m_startPage);
    m_startPage->show();
    SetCurrentFile(nullptr, false);
}

void TFormOrvoEd::RelayoutTabGroupToolbars()
{
    auto relayout = [](RTabWidgetStack *stack) {
        for (int g = 0; stack && g < stack->GetCount(); ++g) {
            RTabWidget *group = stack->GetTabWidget(g);
            if (!group)
                continue;
            group->tabBar()->updateGeometry();
            if (QLayout *layout = group->layout())
                layout->invalidate();
            group->updateGeometry();
        }
    };
    relayout(gMainTabStack);
    for (int i = 0; i < FloatingWindowCount(); ++i)
        relayout(FloatingStack(i));
}

void TFormOrvoEd::ApplyFloatingGroupStyle()
{
    const int style = gConfig ? gConfig->TabGroupStyle : 0;
    if (style != 1 && style != 2)
        return;
    for (int i = 0; i < FloatingWindowCount(); ++i) {
        RFloatingDockWindow *window = FloatingWindow(i)->host;
        if (!window)
            continue;
        const Qt::WindowFlags flags = window->windowFlags();
        const bool onTop = flags.testFlag(Qt::WindowStaysOnTopHint);
        if (style == 1 && onTop)
            window->setWindowFlags(flags & ~Qt::WindowStaysOnTopHint);
        else if (style == 2 && !onTop)
            window->setWindowFlags(flags | Qt::WindowStaysOnTopHint);
    }
}
