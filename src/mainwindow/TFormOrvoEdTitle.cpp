// The window title: product name, the current page's tab title and the
// open project, shown in the frame's own title bar.
#include "mainwindow/TFormOrvoEd.h"

#include "base/RAppServices.h"
#include "base/files/RPathUtils.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "workspace/RProject.h"

#include <QLabel>

void TFormOrvoEd::UpdateTitle()
{
    QString title = QStringLiteral("Orvo Editor");
    if (IsPortable())
        title += QStringLiteral(" Portable");
    // The tab title carries the page's "*" for a modified file.
    TFormEdit *page = gCurrentEditor;
    if (page && gCurrentFile) {
        QString tab;
        if (RTabWidget *group = page->GetTabWidget()) {
            const int at = group->indexOf(page);
            if (at >= 0)
                tab = group->tabText(at);
        }
        if (tab.isEmpty())
            tab = ExtractFileName(page->GetTitle());
        if (tab.contains(QLatin1Char('&')))
            tab.replace(QStringLiteral("&&"), QStringLiteral("&"));
        // The read-only and keep-time marks the tab shows as indicators.
        title = tab + page->TitleStateMarks() + QStringLiteral(" - ") + title;
    }
    // The open project: beside the tabs when they fill the title bar,
    // else at the end of the title.
    QString project;
    if (m_project)
        project = QStringLiteral(" [") + ExtractFileBaseName(m_project->fileName) +
                  (m_project->modified ? QStringLiteral("*") : QString()) + QStringLiteral("]");
    const bool tabsInTitleBar =
        IsTitleBarTabsActive() && gMainTabStack && !gMainTabStack->IsEmpty();
    if (!tabsInTitleBar)
        title += project;
    // Every retitle of a page lands here (a save retitles several times):
    // only what changed is set, so an unchanged title costs no relayout.
    if (QLabel *label = gMainFrame ? gMainFrame->PlainLabel() : nullptr) {
        const bool shown = tabsInTitleBar && !project.isEmpty();
        if (shown && label->text() != project)
            label->setText(project);
        if (label->isHidden() == shown)
            label->setVisible(shown);
    }
    if (gMainFrame && gMainFrame->windowTitle() != title)
        gMainFrame->setWindowTitle(title);
    // Inside the frame this window's own title is shown nowhere.
    if ((!gMainFrame || isWindow()) && windowTitle() != title)
        setWindowTitle(title);
    // The label carries the title wherever the tabs are not in the
    // title bar.
    if (gMainFrame && gMainFrame->TitleLabel()) {
        RLabelTitle *label = gMainFrame->TitleLabel();
        if (label->text() != title)
            label->setText(title);
        gMainFrame->ShowTitleOrTabs();
    }
    // The modified mark is already in the tab title; Qt's own mark
    // would need a placeholder in the title.
    const QString filePath = page && gCurrentFile ? page->GetFileName() : QString();
    if (windowFilePath() != filePath)
        setWindowFilePath(filePath);
}
