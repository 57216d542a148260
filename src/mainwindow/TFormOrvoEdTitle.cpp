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

#include <QLabel>

void TFormOrvoEd::UpdateTitle()
{
    // 1.
    QString title = QStringLiteral("Orvo Editor");
    if (IsPortable())
        title += QStringLiteral(" Portable");
    // 2. The tab title carries the page's marks ("*" for a modified file).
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
        tab.replace(QStringLiteral("&&"), QStringLiteral("&"));
        title = tab + QStringLiteral(" - ") + title;
    }
    // 3. Projects arrive with their piece: the project label stays hidden.
    const bool titleBarTabs = gConfig && gConfig->TabTitleBar;
    if (gMainFrame && gMainFrame->PlainLabel())
        gMainFrame->PlainLabel()->hide();
    // 4.
    if (gMainFrame)
        gMainFrame->setWindowTitle(title);
    setWindowTitle(title);
    // 5.
    if (gMainFrame && gMainFrame->TitleLabel()) {
        RLabelTitle *label = gMainFrame->TitleLabel();
        if (titleBarTabs) {
            label->hide();
        } else {
            label->setText(title);
            label->show();
        }
    }
    // 6. The modified mark is already in the tab title; Qt's own mark
    // would need a placeholder in the title.
    setWindowFilePath(page && gCurrentFile ? page->GetFileName() : QString());
}

void TFormOrvoEd::On_ShowTitle()
{
    UpdateTitle();
}
