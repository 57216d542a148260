// The current file: the one operation that changes it and everything that
// follows a change of the current tab, the start page, the start-up
// actions, the welcome step and the periodic work.
#include "mainwindow/TFormOrvoEd.h"

#include "analysis/RCompare.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormStartup.h"
#include "page/TFormEdit.h"
#include "results/TFormVariables.h"
#include "search/RFindRanges.h"
#include "syntax/RTheme.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RProject.h"
#include "workspace/TFormFileList.h"

#include <QApplication>
#include <QDateTime>
#include <QStackedWidget>
#include <QTimer>

REditPage *gCurrentTabPage = nullptr;
RFile *gCurrentFile = nullptr;

bool TFormOrvoEd::SetCurrentFile(REditPage *widget, bool force)
{
    if (!force && widget == gCurrentTabPage)
        return false;
    TFormEdit *old = gCurrentEditor;
    // The page being left keeps its panel state.
    TFormVariables *variables = VariablesPanel();
    if (old && variables)
        variables->SaveViewState();
    if (old)
        DisasmPageLeaving();
    BookmarksPageLeaving();
    FindPanelsPageLeaving();
    if (old)
        old->SetCurrent(false);
    auto *page = qobject_cast<TFormEdit *>(widget);
    gCurrentEditor = page;
    gCurrentTabPage = widget;
    gCurrentFile = page ? page->GetFile() : nullptr;
    if (page)
        page->SetCurrent(true);
    // The page's group becomes current, and a hidden floating window holding it shows.
    if (widget) {
        if (RTabWidget *group = widget->GetTabWidget()) {
            SetCurrentTabGroup(group);
            RTabWidgetStack *stack = group->owningStack;
            if (stack && stack != gMainTabStack && !IsNoUserInterface()) {
                const int at = FindFloatingWindowIndex(stack);
                if (at >= 0) {
                    if (!FloatingWindow(at)->IsVisible())
                        FloatingWindow(at)->Show();
                } else if (QWidget *top = stack->window(); top && top->isHidden()) {
                    top->show();
                }
            }
            // Hiding the page that holds the focus makes Qt walk the whole
            // focus chain (every widget of every page) for a successor; the
            // new page takes the focus below anyway.
            QWidget *focus = QApplication::focusWidget();
            if (focus && group->currentWidget() && group->currentWidget() != widget &&
                group->currentWidget()->isAncestorOf(focus))
                focus->clearFocus();
            widget->MakeCurrent(false);
        }
    }
    if (page)
        m_recentHead = TFormEdit::MoveToFrontOfRecent(page, m_recentHead);
    // Menus, actions and status fields follow the new page.
    RefreshFileInterface(page);
    UpdateAllStatusFields();
    UpdateFindActions();
    if (old && page) {
        UpdateFileActions();
        UpdateMenus(false);
        UpdateViewActions();
        UpdateDebugActions();
        UpdateTabGroupActions();
        UpdateTemplateMenu(false);
        UpdateScriptMenu(false);
    } else {
        UpdateAllActions(false);
    }
    ClearStatusMessage();
    // The panels follow the page entered.
    if (variables) {
        variables->RefreshIfVisible();
        variables->RestoreViewState();
    }
    BookmarksPageEntered();
    RefreshToolPanels();
    FindPanelsPageEntered();
    DisasmPageEntered();
    ProcessPanelPageEntered();
    UpdateInspectorPanel();
    RefreshDebugPanels(page);
    if (!page && m_tabGroupTool && m_tabGroupTool->isVisible())
        HideTabGroupToolbar();
    UpdateTitle();
    if (!widget)
        return true;
    // A page in another window brings that window forward.
    QWidget *active = QApplication::activeWindow();
    if (active && active != widget->window() && !widget->isActiveWindow()) {
        widget->window()->raise();
        widget->window()->activateWindow();
    }
    if (page)
        page->FocusEditor();
    // A page shown while the start page fills the editor area replaces it.
    if (gCurrentTabStack == gMainTabStack && m_centralStack && m_centralStack->currentIndex() == 1) {
        m_centralStack->setCurrentIndex(0);
        SetTabGroupLook(gCurrentTabWidget, true);
    }
    return true;
}

void TFormOrvoEd::RemoveFromRecentPages(TFormEdit *page)
{
    m_recentHead = TFormEdit::RemoveFromRecent(page, m_recentHead);
    if (page)
        page->prevRecent = page->nextRecent = nullptr;
}

void TFormOrvoEd::UpdateFindActions()
{
    TFormEdit *page = gCurrentEditor;
    RFindRanges *find = page ? page->findRanges.get() : nullptr;
    const bool hits = find && find->GetTotalCount() > 0;
    ActionSearchFindClear->setVisible(hits);
    if (hits) {
        const QString text = find->ReplaceMode ? QStringLiteral("Clear Replace Results")
                                               : QStringLiteral("Clear Find Results");
        if (ActionSearchFindClear->text() != text)
            ActionSearchFindClear->setText(text);
    }
    RCompare *compare = page ? page->compare : nullptr;
    const bool differences = compare && compare->records && compare->records->GetCount() > 0;
    ActionToolsCompareClear->setVisible(differences);
    for (QAction *a : {ActionToolsCompareNextDifference, ActionToolsComparePreviousDifference,
                       ActionToolsCompareMergeLeft, ActionToolsCompareMergeRight})
        a->setEnabled(differences);
    ActionViewHighlightClear->setVisible(page && page->GetHighlightIdCount() > 0);
}

bool TFormOrvoEd::IsTitleBarTabsActive() const
{
    return gConfig && gConfig->TabTitleBar && !(gMainFrame && gMainFrame->isFullScreen());
}

void TFormOrvoEd::On_UpdateTabsLocation()
{
    if (!gMainTabStack)
        return;
    gMainTabStack->UpdateTitleBarTabs(gConfig ? gConfig->TabTitleBar != 0 : true,
                                      gMainFrame && gMainFrame->isFullScreen());
    if (IsTitleBarTabsActive() && gMainFrame && gMainFrame->TitleBarTabs())
        SyncTitleBarSplitterSizes(gMainFrame->TitleBarTabs(), gMainTabStack, true);
    if (gMainFrame)
        gMainFrame->UpdateTitleText();
}

void TFormOrvoEd::ShowStartPage(bool makeCurrent, int windowIndex, int tabIndex)
{
    if (!m_startPage) {
        m_startPage = new TFormStartup(this);
        m_startPage->hide();
        connect(m_startPage, &TFormStartup::fileChosen, this, [this](const QString &name) {
            QString copy = name;
            OpenFile(true, copy);
        });
        connect(m_startPage, &TFormStartup::repositoryRequested, this,
                [this] { ShowRepository(0, nullptr, 0); });
    }
    m_startPage->UpdateFromOptions();
    REditPage *tab = nullptr;
    if (!IsTitleBarTabsActive()) {
        // The start page as a tab: an existing one comes to the front.
        m_centralStack->setCurrentIndex(0);
        tab = FindPageByTitle(QStringLiteral("Startup"));
        if (!tab) {
            RTabWidgetStack *stack =
                windowIndex < 1 ? gMainTabStack : FloatingStack(windowIndex - 1);
            if (!stack)
                stack = gMainTabStack;
            AddPageToTabStack(stack, m_startPage, makeCurrent, tabIndex);
            return;
        }
    } else {
        // The start page fills the editor area; a "Startup" tab goes.
        if (REditPage *old = FindPageByTitle(QStringLiteral("Startup"))) {
            if (RTabWidget *group = old->GetTabWidget()) {
                const int at = group->indexOf(old);
                if (at >= 0) {
                    group->removeTab(at);
                    if (RTabBar *twin = group->tabBar()->linkedBar)
                        if (at < twin->count())
                            twin->removeTab(at);
                }
                old->SetTabWidget(nullptr);
                old->setParent(this);
                old->hide();
            }
        }
        if (m_centralStack->indexOf(m_startPage) < 0)
            m_centralStack->addWidget(m_startPage);
        m_centralStack->setCurrentWidget(m_startPage);
        m_startPage->show();
        // No tab is in front while the start page fills the area, so that a
        // click on the current tab brings its page back.
        if (gCurrentTabWidget && gCurrentTabWidget->owningStack == gMainTabStack)
            SetTabGroupLook(gCurrentTabWidget, false);
        if (!makeCurrent)
            return;
    }
    SetCurrentFile(tab, false);
}

void TFormOrvoEd::on_ActionViewStartupPage_triggered(bool)
{
    ShowStartPage(true, 0, 0);
}

void TFormOrvoEd::on_ActionFileNew_triggered(bool)
{
    NewFile(0, true);
}

void TFormOrvoEd::on_ActionScriptNew_triggered(bool)
{
    NewFile(1, false);
}

void TFormOrvoEd::on_ActionTemplateNew_triggered(bool)
{
    NewFile(2, false);
}

void TFormOrvoEd::RunStartupActions()
{
    if (!gConfig)
        return;
    const bool safe = RMainWindowServices::IsSafeMode();
    const bool ui = !IsNoUserInterface();
    // A project that cannot be read is reported once and not tried again.
    if (gConfig->RememberLastProject && !gConfig->LastProjectFile.isEmpty() && !safe) {
        if (OpenProjectOrWorkspace(gConfig->LastProjectFile) == -1)
            gConfig->LastProjectFile.clear();
    }
    // Without a user interface no start page is shown.
    if (!safe && ui) {
        switch (gConfig->StartupAction) {
        case 0:
            ShowStartPage(true, 0, 0);
            break;
        case 1:
            if (!m_commandLineOpensFiles)
                NewFile(0, false);
            break;
        case 3:
        case 4:
            if (!CurrentProject() || !CurrentProject()->includeWorkspace) {
                RWorkspaceLayout layout(LastRunLayout());
                RestoreLayout(layout);
            }
            if (gConfig->StartupAction == 4 || (gEditorList && gEditorList->GetCount() == 0))
                ShowStartPage(true, 0, 0);
            break;
        default:
            break;
        }
    }
    // The templates and scripts an upgrade installed from the repository
    // in place of the user's files, shown once.
    if (!gConfig->UpgradeInstalledNames.isEmpty() && ui) {
        TFormFileList *list = FileListDialog();
        list->SetMode(TFormFileList::RepositoryMoves, gConfig->UpgradeInstalledNames, QString());
        list->exec();
        gConfig->UpgradeInstalledNames.clear();
    }
    // The welcome dialog, when pending or asked for at every start.
    if ((gConfig->WelcomePending || gConfig->ShowWelcomeOnStartup || gConfig->UpgradeNotice) &&
        !safe && ui) {
        // Documents the command line names come instead of an empty page.
        // The start page waits behind the new document, which is the one
        // the user types into.
        if (gEditorList && gEditorList->GetCount() == 0 && !m_commandLineOpensFiles) {
            ShowStartPage(false, 0, 0);
            NewFile(0, false);
        }
        // After an upgrade the tutorials page; the user's "every start-up"
        // choice stays set. It opens once the windows of the command line
        // are shown: a window mapped after it would take the keys from it
        // (the window manager hands them to a new window), and Escape and
        // Return would then reach nothing.
        const int page = gConfig->UpgradeNotice ? 1 : 0;
        QTimer::singleShot(0, this, [this, page] { ShowWelcomeDialog(page); });
        gConfig->WelcomePending = 0;
        gConfig->Write();
        gConfig->UpgradeNotice = 0;
    } else if (!safe && ui) {
        // Otherwise the periodic checks run now.
        On_AppUpdateTimer_timeout();
    }
    StartSettingsWatch();
}

bool TFormOrvoEd::ShowWelcomeDialog(int startPage)
{
    if (IsNoUserInterface())
        return false;
    if (!m_welcome) {
        m_welcome = new TFormWelcome(gMainFrame ? static_cast<QWidget *>(gMainFrame) : this);
        // As a switch from the menu: the syntax colours and the menu's
        // tick follow too.
        connect(m_welcome, &TFormWelcome::themeChanged, this, [this] {
            InvalidateSyntaxHighlighters();
            ApplyThemeColors(true);
            UpdateThemeMenu(false);
        });
    }
    m_welcome->SetWelcomeStartPage(startPage);
    m_welcome->SetShowOnStartup(gConfig && gConfig->ShowWelcomeOnStartup);
    const QString themeBefore = RTheme::Current().name;
    // Window-modal without a nested loop: the start-up goes on to the
    // command line (a "-exit" start never waits on the welcome), and the
    // answer is taken when the dialog closes.
    disconnect(m_welcome, &QDialog::finished, this, nullptr);
    connect(m_welcome, &QDialog::finished, this, [this, themeBefore](int code) {
        // The theme and the start-up choice are settings: kept at once.
        if (gConfig) {
            const int show = m_welcome->ShowOnStartupChoice() ? 1 : 0;
            if (show != gConfig->ShowWelcomeOnStartup || RTheme::Current().name != themeBefore) {
                gConfig->ShowWelcomeOnStartup = show;
                gConfig->Write();
            }
        }
        // The chosen tutorial is a help topic.
        static const char *const kTutorials[] = {"TutorialFirst", "TutorialWriting",
                                                 "TutorialRepository"};
        const int tutorial = code == QDialog::Accepted ? m_welcome->TutorialChoice() : 0;
        if (tutorial >= 1 && tutorial <= 3)
            ShowWidgetHelpTopic(kTutorials[tutorial - 1]);
        else if (code == QDialog::Accepted && m_welcome->RepositoryChoice())
            ShowRepository(0, nullptr, 0);
        if (m_welcome->ExitRequested()) {
            QuitApplication();
        } else if (gCurrentEditor) {
            // Without a window manager nobody hands the keys back when the
            // dialog goes: no window is active then, and shortcuts would not
            // reach the page.
            QWidget *top = gCurrentEditor->window();
            if (QApplication::activeWindow() != top)
                top->activateWindow();
            FocusCurrentFile(true);
        }
        UpdateTitle();
    });
    m_welcome->setWindowModality(Qt::ApplicationModal);
    m_welcome->open();
    return false;
}

void TFormOrvoEd::On_AppUpdateTimer_timeout()
{
    if (IsLongOperationRunning())
        return;
    // At most once every five minutes.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_lastPeriodicRun >= 0 && now - m_lastPeriodicRun < 300000)
        return;
    m_lastPeriodicRun = now;
    if (m_startPage)
        m_startPage->RefreshDynamicContent();
    RunPeriodicUpdateChecks();
}

bool TFormOrvoEd::IsLongOperationRunning() const
{
    RProgress *gui = RProgress::GetGui();
    return gui && gui->IsRunning();
}
