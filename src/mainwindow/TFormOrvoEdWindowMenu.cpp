// The Window menu: tab groups side by side or stacked, moving the current
// tab between groups and floating windows, merging, stepping through tabs
// across groups, a second page on a document, the split view, the two
// synchronised scrolling modes and the window list.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "mainwindow/TFormWindowList.h"
#include "page/TFormEdit.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <QPointer>

namespace {
// Adds a new group after the current tab's group and moves the tab there,
// after setting the orientation of the splitter that holds it.
void SplitCurrentTabGroup(TFormOrvoEd *w, bool stacked)
{
    REditPage *tab = gCurrentTabPage;
    RTabWidget *group = tab ? tab->GetTabWidget() : nullptr;
    RTabWidgetStack *stack = group ? group->owningStack : gMainTabStack;
    if (stack)
        stack->SetGroupOrientation(stacked);
    if (group)
        w->CreateTabGroup(group, tab);
}

void MoveCurrentTabToGroup(TFormOrvoEd *w, RTabWidget *target)
{
    REditPage *tab = gCurrentTabPage;
    if (!tab || !target || target == tab->GetTabWidget())
        return;
    w->MoveEditorToTabGroup(tab, target, target->count(), 1);
    w->SetCurrentFile(tab, true);
}
} // namespace

void TFormOrvoEd::on_ActionWindowsHorizontalTabGroup_triggered(bool)
{
    SplitCurrentTabGroup(this, true);
}

void TFormOrvoEd::on_ActionWindowsVerticalTabGroup_triggered(bool)
{
    SplitCurrentTabGroup(this, false);
}

void TFormOrvoEd::on_ActionWindowsPreviousTabGroup_triggered(bool)
{
    MoveEditorToNeighbourGroup(gCurrentTabPage, -1);
}

void TFormOrvoEd::on_ActionWindowsNextTabGroup_triggered(bool)
{
    MoveEditorToNeighbourGroup(gCurrentTabPage, 1);
}

void TFormOrvoEd::on_ActionWindowsFloatingTabGroup_triggered(bool)
{
    // The main window keeps one floating window (hidden while empty); make
    // one should it be gone.
    if (FloatingWindowCount() == 0)
        CreateFloatingTabWindow();
    MoveCurrentTabToGroup(this, FirstFloatingTabGroup());
}

void TFormOrvoEd::on_ActionWindowsMergeAll_triggered(bool)
{
    TFormEdit *noted = gCurrentEditor;
    RTabWidget *first = MainFirstTabGroup();
    if (!first)
        return;
    // Moving a page may remove its emptied group but never a page of the
    // list: walk a copy anyway, the list order is what counts.
    QList<QPointer<TFormEdit>> pages;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        pages << gEditorList->At<TFormEdit>(i);
    for (const QPointer<TFormEdit> &page : pages)
        if (page && page->GetTabWidget() != first)
            MoveEditorToTabGroup(page, first, first->count(), 1);
    SetCurrentFile(noted, true);
}

void TFormOrvoEd::on_ActionWindowsDuplicateWindow_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return;
    RTemplateEntry *entry = nullptr;
    if (gConfig && !page->templateName.isEmpty())
        entry = gConfig->FindTemplate(page->templateName, true, false);
    TFormEdit *second = CreateFileEditor(page->GetFile(), true, 0, false, -1, -1, false);
    if (second && entry)
        ApplyTemplateEntry(second, entry, true, false);
}

void TFormOrvoEd::on_ActionWindowsSplitWindow_triggered(bool)
{
    if (gCurrentEditor)
        gCurrentEditor->ToggleSplitView();
}

void TFormOrvoEd::on_ActionWindowsSynchronize_triggered(bool)
{
    SetSynchronize(!IsSynchronize());
    ActionWindowsSynchronize->setChecked(IsSynchronize() != 0);
}

void TFormOrvoEd::on_ActionWindowsSynchronizeTemplate_triggered(bool)
{
    SetSynchronizeTemplate(!IsSynchronizeTemplate());
    ActionWindowsSynchronizeTemplate->setChecked(IsSynchronizeTemplate() != 0);
}

void TFormOrvoEd::on_ActionWindowsMoreWindows_triggered(bool)
{
    TFormWindowList *list = EnsureWindowList();
    list->SetMode(TFormWindowList::ModeWindows);
    const int accepted = WindowListHook ? WindowListHook(list)
                                        : (list->exec() == QDialog::Accepted ? 1 : 0);
    if (accepted != 1)
        return;
    if (TFormEdit *page = list->FindSelectedFile())
        SetCurrentFile(page, true);
}
