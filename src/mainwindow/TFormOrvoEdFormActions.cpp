// Commands of the window's form that the tab, editor and View menus show:
// closing the other tabs, the mini map, keeping the file time, no syntax,
// back to the main group, the default line width, going to a definition,
// and clearing the page's highlights and find results.
#include "mainwindow/TFormOrvoEdViewShared.h"

#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "widgets/RTabWidget.h"

#include <QPointer>

void TFormOrvoEd::on_ActionFileCloseAllExceptThis_triggered(bool)
{
    REditPage *kept = gCurrentTabPage;
    if (!kept)
        return;
    QList<QPointer<TFormEdit>> others;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        if (auto *page = gEditorList->At<TFormEdit>(i); page && page != kept)
            others << page;
    // A question answered with Cancel keeps that file and the rest.
    for (const QPointer<TFormEdit> &page : others)
        if (page && CloseFile(page, true, true, 1) < 0)
            break;
    SetCurrentFile(kept, true);
    UpdateFileMenuActions();
}

void TFormOrvoEd::on_ActionViewMiniMapShow_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = ViewInterface();
    if (!page || !fi)
        return;
    // Shown or hidden for every page of the Edit As, as the map's own
    // Hide button does.
    fi->miniMapShown = fi->miniMapShown ? 0 : 1;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        if (auto *p = gEditorList->At<TFormEdit>(i); p && p->GetInterface() == fi)
            p->ApplyMiniMapSettings();
    page->On_MiniMapOptions_miniMapUpdated();
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionEditKeepFileTime_triggered(bool)
{
    RFile *doc = gCurrentFile;
    if (!doc)
        return;
    doc->SetKeepFileTime(!doc->KeepFileTime());
    UpdateFileActions();
}

void TFormOrvoEd::on_ActionViewSyntaxNone_triggered(bool)
{
    SetCurrentFileSyntax(QString(), true);
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionWindowsMainGroup_triggered(bool)
{
    REditPage *tab = gCurrentTabPage;
    RTabWidget *main = MainFirstTabGroup();
    if (!tab || !main || tab->GetTabWidget() == main)
        return;
    MoveEditorToTabGroup(tab, main, main->count(), 1);
    SetCurrentFile(tab, true);
}

void TFormOrvoEd::on_ActionViewWidthDefault_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = ViewInterface();
    if (!page || !fi)
        return;
    // The page drops a width of its own and shows its Edit As's again.
    if (page->bytesPerRowOverride >= 0) {
        page->SetBytesPerRowOverride(-1);
        RefreshEditorsInterface(fi, 0);
    }
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewGotoDefinition_triggered(bool)
{
    if (TFormEdit *page = gCurrentEditor)
        page->GotoDefinition(1);
}

void TFormOrvoEd::on_ActionViewGotoDeclaration_triggered(bool)
{
    if (TFormEdit *page = gCurrentEditor)
        page->GotoDefinition(0);
}

void TFormOrvoEd::on_ActionViewHighlightClear_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || page->GetHighlightIdCount() == 0)
        return;
    page->ClearHighlightIds();
    page->ApplyInterface(true);
    RefreshFileInterface(page);
    UpdateMenus(false);
    UpdateHighlightMenu(false);
    UpdateSearchActions();
    UpdateFindActions();
    ShowStatusMessage(QStringLiteral("Cleared highlights."));
}

void TFormOrvoEd::on_ActionSearchFindClear_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // What the Find Results panel's Clear does, without the panel.
    page->DeleteFindRanges();
    page->On_InvalidateAll(1);
    On_RefreshOutput(1, 0);
    UpdateFindActions();
    ShowStatusMessage(QStringLiteral("Cleared find."));
}
