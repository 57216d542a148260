// Special tool buttons, the command items that stand for settings-list
// entries in menus and toolbars, and rebuilding the toolbars from their
// layouts.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"
#include "mainwindow/customize/RExternalRun.h"
#include "mainwindow/customize/RToolBarLive.h"
#include "editor/TFormFileBarList.h"
#include "page/RNavigationHistory.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

// Command item prefixes in the order they are tried.
enum RCommandKind { CmdExternal, CmdHighlight, CmdInterface, CmdScript, CmdTemplate, CmdSyntax,
                    CmdNewFileType, CmdUnknown };

RCommandKind SplitCommandItem(const QString &name, QString *target)
{
    static const char *const kCommandPrefixes[] = {"External", "Highlight", "Interface",    "Script",
                                                   "Template", "Syntax",    "New File Type"};
    for (int i = 0; i < int(std::size(kCommandPrefixes)); ++i) {
        const QLatin1String prefix(kCommandPrefixes[i]);
        if (name.startsWith(prefix)) {
            *target = name.mid(prefix.size());
            return RCommandKind(i);
        }
    }
    return CmdUnknown;
}

// A script item names its entry, or the entry's file in any letter case.
RScriptRecord *FindScriptForItem(const QString &target)
{
    // A match by entry name wins. Otherwise the first script in list order whose bare file name or
    // full path equals the target, ignoring case, is returned. If nothing matches, the result is
    // null.
    if (RScriptRecord *byName = gConfig->FindScriptByName(target))
        return byName;
    for (int i = 0; i < gConfig->Scripts.GetCount(); ++i) {
        auto *s = gConfig->Scripts.At<RScriptRecord>(i);
        if (s->fileName.compare(target, Qt::CaseInsensitive) == 0 ||
            s->GetFilePath().compare(target, Qt::CaseInsensitive) == 0)
            return s;
    }
    return nullptr;
}

// Opens the menu at the button's lower-left corner, mapped to screen coordinates. Nothing happens
// if either pointer is null.
void PopupBelow(QWidget *button, QMenu *menu)
{
    if (button && menu)
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

} // namespace

// Builds the toolbar widget for a special button name. Script chooser, template chooser and
// go-back get an RToolButton; every other name gets a plain QToolButton. Without a window, only
// the styled, unconnected button is returned. Known names are tied to the window's action, menu or
// slot. Any other name reaches On_ButtonToolbarSpecial_triggered only when connectSlot is set, and
// that slot reads the button's object name as a command item.
QWidget *TFormOrvoEd::CreateSpecialToolButton(TFormOrvoEd *window, const QString &objectName,
                                              bool connectSlot)
{
    const bool script = objectName == QLatin1String("ButtonScriptChoose");
    const bool templ = objectName == QLatin1String("ButtonTemplateChoose");
    const bool back = objectName == QLatin1String("ButtonGoBack");
    QToolButton *button = nullptr;
    if (script || templ || back) {
        auto *own = new RToolButton(window);
        // The button handles presses on its menu arrow itself.
        own->actOnPress = 1;
        button = own;
    } else {
        button = new QToolButton(window);
    }
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    if (!window)
        return button;

    // Sets the look and the menu together. MenuButtonPopup lets the main part run the action while
    // the arrow opens the menu; InstantPopup opens the menu on any press.
    auto withMenu = [button](QAction *look, QMenu *menu, QToolButton::ToolButtonPopupMode mode) {
        button->setDefaultAction(look);
        button->setMenu(menu);
        button->setPopupMode(mode);
    };
    if (objectName == QLatin1String("ButtonFileNew")) {
        withMenu(window->ActionFileNew, window->m_newMenu, QToolButton::MenuButtonPopup);
    } else if (objectName == QLatin1String("ButtonFileOpen")) {
        withMenu(window->ActionFileOpen, window->m_openMenu, QToolButton::MenuButtonPopup);
    } else if (objectName == QLatin1String("ButtonOperations")) {
        withMenu(window->ActionToolsOperations, window->MenuOperations,
                 QToolButton::InstantPopup);
    } else if (objectName == QLatin1String("ButtonViewHighlight")) {
        withMenu(window->ActionViewHighlight, window->MenuHighlight, QToolButton::InstantPopup);
    } else if (script || templ) {
        button->setDefaultAction(script ? window->ActionScriptChoose
                                        : window->ActionTemplateChoose);
        // These buttons react to pressed rather than clicked, so their menu opens as soon as the
        // mouse goes down. The slot pops MenuScripts or MenuTemplates below whichever button sent
        // the signal.
        connect(button, &QToolButton::pressed, window,
                script ? &TFormOrvoEd::On_ButtonScriptChoose_clicked
                       : &TFormOrvoEd::On_ButtonTemplateChoose_clicked);
    } else if (back) {
        // The arrow needs a menu to be drawn; the popup slot shows it.
        auto *menu = new QMenu(button);
        // The empty menu belongs to the button and is deleted with it. The RToolButton popup
        // signal builds the real list in On_ButtonGoBack_popup.
        withMenu(window->ActionEditGoBack, menu, QToolButton::MenuButtonPopup);
        connect(static_cast<RToolButton *>(button), &RToolButton::popup, window,
                &TFormOrvoEd::On_ButtonGoBack_popup);
    } else if (connectSlot) {
        // The object name is the command item, for example "External" followed by a tool's name,
        // which RunCommandItem resolves when clicked.
        connect(button, &QToolButton::clicked, window,
                &TFormOrvoEd::On_ButtonToolbarSpecial_triggered);
    }
    return button;
}

// Creates a menu action whose object name carries the command item. Triggering it goes through the
// same sender-name path as special toolbar buttons.
QAction *TFormOrvoEd::CreateCommandAction(TFormOrvoEd *window, const QString &objectName)
{
    auto *action = new QAction(window);
    action->setObjectName(objectName);
    connect(action, &QAction::triggered, window,
            &TFormOrvoEd::On_ButtonToolbarSpecial_triggered);
    return action;
}

void TFormOrvoEd::On_ButtonToolbarSpecial_triggered(bool)
{
    QObject *from = sender();
    // sender() is null when the slot is called directly rather than by a signal, and then nothing
    // runs.
    if (from)
        RunCommandItem(from->objectName());
}

// Splits the item into a kind and a target and passes the target to the matching handler. An
// unknown prefix is reported even when no settings exist. A known prefix whose target lookup finds
// nothing does nothing and reports nothing.
void TFormOrvoEd::RunCommandItem(const QString &itemName)
{
    QString target;
    const RCommandKind kind = SplitCommandItem(itemName, &target);
    if (kind == CmdUnknown) {
        ReportError(QStringLiteral("Internal error: Unknown action ") + itemName);
        return;
    }
    if (!gConfig)
        return;
    switch (kind) {
    case CmdExternal:
        // The target is the tool's name: "ExternalGrep" looks up "Grep".
        if (RExternalProgram *program = gConfig->FindExternalTool(target))
            RunExternalProgram(program);
        break;
    case CmdHighlight:
        ToggleHighlightRule(target);
        break;
    case CmdInterface:
        SetInterfaceByName(target);
        break;
    case CmdScript:
        // The script is applied to the current editor page.
        if (RScriptRecord *entry = FindScriptForItem(target))
            ApplyScriptEntry(gCurrentEditor, entry, true);
        break;
    case CmdTemplate:
        ApplyTemplateByName(target, false);
        break;
    case CmdSyntax:
        SetCurrentFileSyntax(target, true);
        break;
    case CmdNewFileType:
        NewFileOfType(target);
        break;
    case CmdUnknown:
        break;
    }
}

// Toggles a highlight rule on the current page. A scope-1 rule is added to the page's file
// interface if that interface lacks it. Otherwise it is removed from both the interface and the
// page. A rule of any other scope is added to the page's own list if absent, or else removed from
// page and interface. For a scope-1 rule on a page without an interface, only the page copy is
// removed. Without a page or a matching rule nothing changes.
void TFormOrvoEd::ToggleHighlightRule(const QString &ruleName)
{
    TFormEdit *page = gCurrentEditor;
    RHighlight *rule = page && gConfig ? gConfig->FindHighlightByName(ruleName) : nullptr;
    if (!rule)
        return;
    RFileInterface *fi = page->GetInterface();
    const int id = rule->id;
    if (rule->scope == 1) {
        if (fi && fi->IndexOfHighlight(id) < 0) {
            fi->AddHighlight(id);
        } else {
            if (fi)
                fi->RemoveHighlight(id);
            page->RemoveHighlightId(id);
        }
    } else if (page->IndexOfHighlightId(id) < 0) {
        page->AddHighlightId(id);
    } else {
        if (fi)
            fi->RemoveHighlight(id);
        page->RemoveHighlightId(id);
    }
    // Every page of the interface shows the change.
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *other = gEditorList->At<TFormEdit>(i);
        if (!other || (fi && other->GetInterface() != fi))
            continue;
        other->ApplyInterface(true);
        RefreshFileInterface(other);
    }
    UpdateMenus(false);
    UpdateHighlightMenu(false);
    UpdateSearchActions();
}

// Does nothing when there is no current page or no interface with that name. Otherwise it moves
// the page to the interface and refreshes its view, menus and view actions.
void TFormOrvoEd::SetInterfaceByName(const QString &interfaceName)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page && gConfig ? gConfig->FindInterfaceByName(interfaceName) : nullptr;
    if (!fi)
        return;
    page->SetInterface(fi, false);
    page->ApplyInterface(true);
    RefreshFileInterface(page);
    UpdateMenus(false);
    UpdateViewActions();
}

// Opens a new page and gives it the type's interface, then a syntax or template, then word wrap.
// It relies on NewFile leaving the new page as gCurrentEditor. An unknown type name opens nothing.
void TFormOrvoEd::NewFileOfType(const QString &typeName)
{
    RNewFileType *type = gConfig ? gConfig->FindNewFileType(typeName) : nullptr;
    if (!type)
        return;
    // A new page in the type's interface.
    NewFile(0, false);
    SetPageInterface(gCurrentEditor, gConfig->FindInterface(type->interfaceId), true, true);
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // A syntax or, failing that, a template.
    if (type->syntax > 0) {
        // A positive syntax id takes priority: when it is set, the template name is ignored.
        page->SetSyntax(type->syntax, true);
        UpdateSyntaxMenu(false);
        UpdateStatusSyntax();
    } else if (!type->templateName.isEmpty()) {
        // The types dialog stores the template's menu name; a file name
        // stored by hand still finds its template.
        RTemplateEntry *entry = gConfig->FindTemplateByName(type->templateName);
        if (!entry)
            entry = gConfig->FindTemplate(type->templateName, true, false);
        if (!entry)
            entry = gConfig->FindTemplate(type->templateName, false, false);
        if (entry)
            ApplyTemplateEntry(page, entry, false, false);
    }
    // Word wrap only where the page shows text.
    if (type->wordWrap && gCurrentEditor == page && page->IsTextMode()) {
        page->SetWordWrap(1);
        UpdateMenus(false);
    }
}

void TFormOrvoEd::On_ButtonScriptChoose_clicked()
{
    PopupBelow(qobject_cast<QWidget *>(sender()), MenuScripts);
}

void TFormOrvoEd::On_ButtonTemplateChoose_clicked()
{
    PopupBelow(qobject_cast<QWidget *>(sender()), MenuTemplates);
}

// Lists the navigation history newest first, so row 0 is the last entry. The current index is
// flipped to match. For example, with 5 entries and current index 3, row 5 − 1 − 3 = 1 is marked.
// An empty or missing history shows nothing.
void TFormOrvoEd::On_ButtonGoBack_popup()
{
    // Every place of the history, newest first, the current one chosen.
    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    const int count = history ? history->GetCount() : 0;
    if (count == 0)
        return;
    QStringList entries;
    for (int i = count - 1; i >= 0; --i)
        entries << history->GetEntryText(history->GetEntry(i), true);
    const int current = count - 1 - history->GetCurrentIndex();
    TFormFileBarList::Shared()->ShowList(TFormFileBarList::Navigation, gCurrentEditor,
                                         qobject_cast<QToolButton *>(sender()), nullptr,
                                         QString::number(current), entries, 0, 0);
}

// ---- Toolbar layouts

void TFormOrvoEd::UnbindToolbarsOnDestroy()
{
    // The settings outlive the window: their records must not keep its
    // toolbars, actions and buttons.
    connect(this, &QObject::destroyed, [] {
        // gConfig is read when the window is destroyed, not when this is connected. Clearing every
        // record's toolbar, action and widget pointers leaves nothing pointing at deleted widgets.
        for (int i = 0; gConfig && i < gConfig->Toolbars.GetCount(); ++i) {
            auto *info = gConfig->Toolbars.At<RToolBarInfo>(i);
            info->toolbar = nullptr;
            for (RToolBarItem &item : info->items)
                item.action = item.widget = nullptr;
        }
    });
}

// Walks the toolbar records and applies pending changes. Deleted records lose their toolbar and
// are freed. Records flagged needsRebuild are queued and unflagged. With force, customised
// toolbars and toolbars without a default are queued as well. Queued toolbars are rebuilt in two
// passes, as the comment below explains.
void TFormOrvoEd::RebuildToolbars(bool force)
{
    if (!gConfig)
        return;
    RList &list = gConfig->Toolbars;
    std::vector<RToolBarInfo *> refill;
    // The walk runs backwards so that list.Delete(i) only shifts entries already visited.
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        auto *info = list.At<RToolBarInfo>(i);
        if (info->deleted) {
            auto *bar = qobject_cast<QToolBar *>(info->toolbar);
            bool builtIn = false;
            // A toolbar counts as built-in when it is one of gToolBars; null entries never match.
            for (RToolBar *own : gToolBars)
                builtIn = builtIn || (own && own == bar);
            // The form's own toolbars are members of the window: hidden,
            // never destroyed.
            if (builtIn) {
                bar->hide();
            } else if (bar) {
                removeToolBar(bar);
                delete bar;
            }
            list.Delete(i);
            delete info;
        } else if (info->needsRebuild) {
            refill.push_back(info);
            info->needsRebuild = 0;
        } else if (force && (info->customised || !info->hasDefault)) {
            refill.push_back(info);
        }
    }
    // Every changed toolbar lets go of its buttons first, so that a button
    // moved to another toolbar is taken along rather than made twice.
    for (RToolBarInfo *info : refill)
        RToolBar::ClearItems(qobject_cast<QToolBar *>(info->toolbar));
    // All clears finish before the first build, so a build can take buttons from any queued
    // toolbar.
    for (RToolBarInfo *info : refill)
        RToolBarLive::Build(*info, true);
}

// Builds each toolbar record that has no default, no toolbar yet and is not deleted. Records
// already built or built-in are left alone, so calling this twice builds nothing new.
void TFormOrvoEd::PlaceCustomToolbars()
{
    if (!gConfig)
        return;
    // The saved window state can only place a toolbar that exists.
    for (int i = 0; i < gConfig->Toolbars.GetCount(); ++i) {
        auto *info = gConfig->Toolbars.At<RToolBarInfo>(i);
        if (!info->hasDefault && !info->toolbar && !info->deleted)
            RToolBarLive::Build(*info, false);
    }
}
