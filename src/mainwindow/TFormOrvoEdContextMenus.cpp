// Right-click menus of tabs, background, editor, address column and ruler,
// the user's editor menu and breakpoint toggling.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCustomMenu.h"
#include "editor/REditOrvo.h"
#include "mainwindow/customize/RCustomMenuLive.h"
#include "mainwindow/customize/RToolBarLive.h"
#include "page/TFormEdit.h"

#include <QAction>
#include <QMenu>

namespace {

// Copies of copies stop here; the editor menu is never this deep.
constexpr int kContextMenuCopyDepth = RCustomMenuLive::kMaxDepth;

// A null page counts as not a script or template page.
bool ContextMenuPageIsSource(TFormEdit *page)
{
    return page && page->IsScriptOrTemplatePage();
}

} // namespace

// Binds the editor menu first, then walks the records from last to first. A record flagged
// needsRebuild is rebuilt and its flag cleared. With force set, records that are customised or
// have no default are rebuilt too.
void TFormOrvoEd::RebuildCustomMenus(bool force)
{
    if (!gConfig)
        return;
    RList &records = gConfig->CustomMenus;
    RCustomMenuLive::BindEditorMenu(records, m_editorMenu);
    for (int i = records.Count - 1; i >= 0; --i) {
        auto *record = records.At<RCustomMenu>(i);
        if (!record)
            continue;
        if (record->needsRebuild) {
            RCustomMenuLive::Build(record, this);
            record->needsRebuild = 0;
        } else if (force && (record->customised || !record->hasDefault)) {
            // An unchanged built-in menu stays as the window made it.
            RCustomMenuLive::Build(record, this);
        }
    }
}

void TFormOrvoEd::InstallMenuHooks(TFormOrvoEd *window)
{
    // Both hook sets get true when a window is given and false for null.
    RCustomMenuLive::InstallHooks(window != nullptr);
    RToolBarLive::InstallHooks(window != nullptr);
}

void TFormOrvoEd::InstallContextMenus()
{
    // The destroyed handler unbinds the records when the editor menu goes. Otherwise they would
    // keep pointers to freed menus.
    if (gConfig)
        RCustomMenuLive::BindEditorMenu(gConfig->CustomMenus, m_editorMenu);
    // The records keep plain pointers into this window's menus and actions.
    if (m_editorMenu)
        connect(m_editorMenu, &QObject::destroyed, [] {
            if (gConfig)
                RCustomMenuLive::Unbind(gConfig->CustomMenus);
        });
    // CustomContextMenu makes a right-click on these menus emit customContextMenuRequested instead
    // of showing Qt's default.
    MenuScripts->setContextMenuPolicy(Qt::CustomContextMenu);
    MenuTemplates->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MenuScripts, &QWidget::customContextMenuRequested, this,
            &TFormOrvoEd::On_MenuScriptsContextMenu);
    connect(MenuTemplates, &QWidget::customContextMenuRequested, this,
            &TFormOrvoEd::On_MenuTemplatesContextMenu);
}

void TFormOrvoEd::PopupMenu(QMenu *menu, const QPoint &globalPos)
{
    if (menu)
        menu->popup(globalPos);
}

// ---- Tab and background menus

void TFormOrvoEd::On_TabContextMenu(const QPoint &pos)
{
    // Built on the first request and reused afterwards. It holds the window's own actions, so
    // their enabled and checked states show live.
    if (!m_tabMenu) {
        QMenu *m = m_tabMenu = new QMenu(this);
        m->addActions({ActionFileClose, ActionFileCloseAllExceptThis});
        m->addSeparator();
        m->addActions({ActionFileSave, ActionFileSaveAs, ActionFileRenameFile, ActionFileExportHex});
        m->addSeparator();
        m->addAction(ActionEditCopyFilePath);
        m->addSeparator();
        m->addActions({ActionEditReadOnly, ActionEditKeepFileTime});
        m->addSeparator();
        m->addAction(ActionEditProperties);
        m->addSeparator();
        m->addActions({ActionWindowsMainGroup, ActionWindowsPreviousTabGroup,
                       ActionWindowsHorizontalTabGroup, ActionWindowsVerticalTabGroup,
                       ActionWindowsNextTabGroup, ActionWindowsFloatingTabGroup,
                       ActionWindowsFloatingTabGroupNew});
    }
    // The bars send positions of their own.
    auto *from = qobject_cast<QWidget *>(sender());
    // Positions from a sending widget are mapped to screen coordinates. A call without a widget
    // sender uses pos as given.
    PopupMenu(m_tabMenu, from ? from->mapToGlobal(pos) : pos);
}

void TFormOrvoEd::On_BackgroundContextMenu(const QPoint &pos)
{
    // Created lazily on the first background right-click and kept for later ones.
    if (!m_backgroundMenu) {
        m_backgroundMenu = new QMenu(this);
        m_backgroundMenu->addAction(ActionViewStartupPage);
    }
    auto *from = qobject_cast<QWidget *>(sender());
    PopupMenu(m_backgroundMenu, from ? from->mapToGlobal(pos) : pos);
}

// ---- Editor menus

void TFormOrvoEd::EnsureAddressMenu()
{
    // Built once, holding the debug actions, the addresses submenu and Go To.
    if (m_addressMenu)
        return;
    QMenu *m = m_addressMenu = new QMenu(this);
    m->addActions({ActionDebugBreakpoint, ActionDebugRunToCursor});
    m->addSeparator();
    m->addMenu(MenuViewAddresses);
    m->addSeparator();
    m->addAction(ActionSearchGoto);
}

void TFormOrvoEd::EnsureRulerMenu()
{
    if (m_rulerMenu)
        return;
    // Groups six existing view submenus under one popup. The submenus are shared, not copied.
    m_rulerMenu = new QMenu(this);
    for (QMenu *sub :
         {MenuRuler, MenuViewLineWidth, MenuLeftArea, MenuRightArea, MenuGroupBy, MenuDivisionLines})
        m_rulerMenu->addMenu(sub);
}

// Builds one level of the editor menu copy, recursing into submenus. The QActions themselves are
// shared with the source, so triggering one runs the original command. Submenus at depth + 1 >=
// kContextMenuCopyDepth are dropped. For example, with a limit of 3, the copy goes no deeper than
// depth 2.
static QMenu *CopyEditorMenuLevel(QMenu *source, QWidget *parent, TFormOrvoEd *w, int depth)
{
    auto *copy = new QMenu(source->title(), parent);
    TFormEdit *page = gCurrentEditor;
    int definition = 0, declaration = 0;
    // Each out-parameter is nonzero when that jump target exists. Zero removes the matching Go To
    // item below.
    if (page)
        page->CanGotoDefinition(&definition, &declaration);
    const bool text = page && page->IsTextMode();
    const bool sourcePage = ContextMenuPageIsSource(page);
    for (QAction *a : source->actions()) {
        if (QMenu *sub = a->menu()) {
            if (depth + 1 < kContextMenuCopyDepth)
                copy->addMenu(CopyEditorMenuLevel(sub, copy, w, depth + 1));
            continue;
        }
        // The repository placeholder is replaced by the page's own repository menu on script and
        // template pages, and omitted on other pages.
        if (a == w->ActionViewRepositoryMenu) {
            if (sourcePage)
                copy->addMenu(page->BuildRepositoryMenu());
            continue;
        }
        // The filters apply only when a page is current. With no current page, every action is
        // copied.
        if (page) {
            if ((a == w->ActionViewGotoDefinition && !definition) ||
                (a == w->ActionViewGotoDeclaration && !declaration))
                continue;
            // Undo, redo and delete are hidden rather than shown disabled when they do nothing.
            if ((a == w->ActionEditUndo || a == w->ActionEditRedo || a == w->ActionEditDelete) &&
                !a->isEnabled())
                continue;
            if (text && (a == w->ActionTemplateRunPopup || a == w->ActionTemplateRunOffset ||
                         a == w->ActionSearchJumpToTemplateVariable))
                continue;
            if (!sourcePage && (a == w->ActionDebugBreakpoint || a == w->ActionDebugRunToCursor))
                continue;
        }
        copy->addAction(a);
    }
    return copy;
}

QMenu *TFormOrvoEd::CopyEditorMenu(QMenu *source)
{
    // Parented to the window so that a copy never outlives it.
    return source ? CopyEditorMenuLevel(source, this, this, 0) : nullptr;
}

// With no current page, the debug entries are kept. They are removed only on a page that is not a
// script or template.
QMenu *TFormOrvoEd::CopyAddressMenu(QMenu *source)
{
    if (!source)
        return nullptr;
    auto *copy = new QMenu(source->title(), this);
    TFormEdit *page = gCurrentEditor;
    const bool debug = !page || ContextMenuPageIsSource(page);
    for (QAction *a : source->actions()) {
        if (!debug && (a == ActionDebugBreakpoint || a == ActionDebugRunToCursor))
            continue;
        copy->addAction(a);
    }
    return copy;
}

QMenu *TFormOrvoEd::CopyMenu(QMenu *source)
{
    if (!source)
        return nullptr;
    // Unlike the other copies, this one is parented to gMainWindow rather than to this.
    auto *copy = new QMenu(source->title(), gMainWindow);
    copy->addActions(source->actions());
    return copy;
}

// Area 0 is the editor text, 1 the address column and 2 the ruler. Any other value returns after
// only hiding the floating action. Each area keeps one copy; deleting the old copy before building
// a new one keeps menus from piling up, and deleting a null slot does nothing.
void TFormOrvoEd::On_EditorContextMenu(QPoint pos, int area)
{
    // Each popup shows a fresh copy of the area's menu; the previous copy goes.
    HideAction(ActionFloatingAllowDocking);
    if (area < 0 || area > 2)
        return;
    QMenu *copy = nullptr;
    if (area == 0) {
        // The page remembers where the menu opened, for the commands in it.
        if (TFormEdit *page = gCurrentEditor) {
            // Stores the click point and the sending view on the page before the menu opens, so
            // commands chosen from it can read where it was opened.
            page->contextMenuPoint = pos;
            page->contextMenuView = qobject_cast<QWidget *>(sender());
        }
        delete m_editorMenuCopies[0];
        copy = CopyEditorMenu(m_editorMenu);
    } else if (area == 1) {
        EnsureAddressMenu();
        delete m_editorMenuCopies[1];
        copy = CopyAddressMenu(m_addressMenu);
    } else {
        EnsureRulerMenu();
        delete m_editorMenuCopies[2];
        copy = CopyMenu(m_rulerMenu);
    }
    m_editorMenuCopies[area] = copy;
    PopupMenu(copy, pos);
}

// ---- Breakpoints from the address column

void TFormOrvoEd::On_EditorAddressClicked(Rint64 line)
{
    // Clicks in the address column toggle breakpoints only on script and template pages.
    if (ContextMenuPageIsSource(gCurrentEditor))
        On_BreakpointToggle(line, 0);
}

int TFormOrvoEd::ConnectView(REditOrvo *view)
{
    // With UniqueConnection a repeated connect fails, so the count shows what was newly made. A
    // first call returns 2, and a second call on the same view returns 0.
    const auto unique = Qt::UniqueConnection;
    int made = 0;
    made += bool(
        connect(view, &REditOrvo::OnContextMenu, this, &TFormOrvoEd::On_EditorContextMenu, unique));
    made += bool(connect(view, &REditOrvo::OnAddressClicked, this,
                         &TFormOrvoEd::On_EditorAddressClicked, unique));
    return made;
}

// ---- The Scripts and Templates menus' entry menu

void TFormOrvoEd::ShowEntryMenu(QMenu *listMenu, QMenu *&entryMenu, QAction *editAction,
                                bool scripts, const QPoint &pos)
{
    // The entry menu is created on first use even when the click then finds no entry.
    if (!entryMenu) {
        entryMenu = new QMenu(this);
        entryMenu->addAction(editAction);
    }
    // Only entries that name a script or template get the menu.
    QAction *entry = listMenu->actionAt(pos);
    // The entry's tooltip holds the script or template name used for the lookup. A blank tooltip,
    // an unknown name or a missing configuration shows no menu.
    if (!entry || entry->toolTip().isEmpty() || !gConfig)
        return;
    QString path;
    if (scripts) {
        RScriptRecord *record = gConfig->FindScriptByName(entry->toolTip());
        if (!record)
            return;
        path = record->GetFilePath();
    } else {
        RTemplateEntry *record = gConfig->FindTemplateByName(entry->toolTip());
        if (!record)
            return;
        path = record->GetExpandedFileName();
    }
    // The edit action reads the path from MenuEditFilePath. It is set just before the popup, so it
    // always belongs to the entry clicked last.
    MenuEditFilePath = path;
    PopupMenu(entryMenu, listMenu->mapToGlobal(pos));
}

void TFormOrvoEd::On_MenuScriptsContextMenu(const QPoint &pos)
{
    ShowEntryMenu(MenuScripts, m_scriptsEntryMenu, ActionMenuScriptEdit, true, pos);
}

void TFormOrvoEd::On_MenuTemplatesContextMenu(const QPoint &pos)
{
    ShowEntryMenu(MenuTemplates, m_templatesEntryMenu, ActionMenuTemplateEdit, false, pos);
}
