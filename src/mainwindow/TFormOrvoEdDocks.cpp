// The dock panels: their contents, title bars, tab icons and the default
// arrangement of the three dock groups.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "editor/TFormVisualize.h"
#include "ui/RWidgetState.h"
#include "widgets/RDockHeader.h"

#include <QDockWidget>
#include <QMenu>
#include <QTabBar>

namespace {
// The object name of each dock's panel, after the panel's class.
const char *const kPanelClasses[TFormOrvoEd::DockCount] = {
    "TFormWorkspace",      "TFormOutputProject",     "TFormExplorer",       "TFormInspector",
    "TFormVariables",      "TFormVisualize",         "TFormBookmarks",      "TFormFunctions",
    "TFormWatches",        "TFormCallStack",         "TFormBreakpoints",    "TFormOutput",
    "TFormOutputFind",     "TFormOutputFindInFiles", "TFormOutputCompare",  "TFormOutputHistogram",
    "TFormOutputChecksum", "TFormOutputProcess",     "TFormOutputDisasm"};

// Maps a dock tab's text to the base name of its icon resource.
struct DockIcon
{
    const char *text;
    const char *icon;
};
// Searched linearly by DockTabIconName, and the first exact text match wins. Several texts share
// one icon.
const DockIcon kDockIcons[] = {
    {"Workspace", "tab_workspace_16"},    {"Project", "tab_project_16"},
    {"Explorer", "tab_explorer_16"},      {"Inspector", "tab_inspector_16"},
    {"Variables", "tab_variables_16"},    {"Bookmarks", "tab_bookmark_16"},
    {"Breakpoints", "tab_breakpoints_16"}, {"Call Stack", "tab_callstack_16"},
    {"Functions", "tab_function_16"},     {"Output", "tab_output_16"},
    {"Find Results", "tab_find_16"},      {"Replace Results", "tab_find_16"},
    {"Find in Files", "tab_find_in_files_16"}, {"Replace in Files", "tab_find_in_files_16"},
    {"Compare", "tab_compare_16"},        {"Histogram", "tab_histogram_16"},
    {"Checksum", "tab_checksum_16"},      {"Process", "tab_process_16"},
    {"Watch", "tab_watch_16"},            {"Visualize", "tab_visualize_16"},
    {"Disassembler", "tab_disasm_16"}};
} // namespace

// The docks array, kPanelClasses and gDockPanels share one index, so the order of the array must
// match kPanelClasses entry by entry.
void TFormOrvoEd::CreateDockPanelContents()
{
    // One level of panels; a group of tabs drags as a whole.
    setDockNestingEnabled(false);
    // Grouped dragging moves a whole tab group when its title is dragged.
    setDockOptions(dockOptions() | QMainWindow::GroupedDragging);
    // Each dock gets its panel; a dock without one keeps an empty widget.
    QDockWidget *const docks[DockCount] = {
        DockWorkspace,         DockProject,       DockExplorer,       DockInspector,
        DockVariables,         DockVisualize,     DockBookmarks,      DockFunctions,
        DockWatches,           DockCallStack,     DockBreakpoints,    DockOutput,
        DockOutputFind,        DockOutputFindInFiles, DockOutputCompare, DockOutputHistogram,
        DockOutputChecksum,    DockOutputProcess, DockOutputDisasm};
    for (int i = 0; i < DockCount; ++i) {
        QDockWidget *dock = docks[i];
        QWidget *panel = nullptr;
        // Each dock is matched by identity to its creator. A dock that matches none gets an empty
        // QWidget below.
        if (dock == DockVisualize)
            panel = new TFormVisualize(dock);
        else if (dock == DockVariables)
            panel = CreateVariablesPanel(dock);
        else if (dock == DockInspector)
            panel = CreateInspectorPanel(dock);
        else if (dock == DockOutput)
            panel = CreateOutputPanel(dock);
        else if (dock == DockFunctions)
            panel = CreateFunctionsPanel(dock);
        else if (dock == DockWatches)
            panel = CreateWatchesPanel(dock);
        else if (dock == DockCallStack)
            panel = CreateCallStackPanel(dock);
        else if (dock == DockBreakpoints)
            panel = CreateBreakpointsPanel(dock);
        else if (dock == DockBookmarks)
            panel = CreateBookmarksPanel(dock);
        else if (dock == DockOutputChecksum || dock == DockOutputHistogram ||
                 dock == DockOutputCompare)
            panel = CreateToolPanel(dock);
        else if (dock == DockOutputFind || dock == DockOutputFindInFiles)
            panel = CreateFindPanel(dock);
        else if (dock == DockOutputDisasm)
            panel = CreateDisasmPanel(dock);
        else if (dock == DockOutputProcess)
            panel = CreateProcessPanel(dock);
        else if (dock == DockWorkspace)
            panel = CreateWorkspacePanel(dock);
        else if (dock == DockProject)
            panel = CreateProjectPanel(dock);
        else if (dock == DockExplorer)
            panel = CreateExplorerPanel(dock);
        if (!panel)
            panel = new QWidget(dock);
        // The object name comes from kPanelClasses at the same index, which is correct only while
        // the two orders agree.
        panel->setObjectName(QString::fromLatin1(kPanelClasses[i]));
        QWidget *old = dock->widget();
        dock->setWidget(panel);
        // The widget the form put in the dock is replaced and deleted later, never at once.
        if (old && old != panel)
            old->deleteLater();
        gDockPanels[i] = panel;
        // m_docks keeps the same order as the docks array, so DockAt(i) is the dock of
        // gDockPanels[i].
        m_docks.Append(dock);
    }
    // The signals are connected only after every panel is in place, so no handler sees a dock
    // without its panel.
    for (int i = 0; i < m_docks.GetCount(); ++i)
        ConnectDockPanel(DockAt(i));
    // The form stacks every panel; with their real minimum heights that
    // would grow the window past the screen before the saved layout or the
    // default one is applied, so start from the default groups.
    ResetDockLayout(0);
    // Records that the current arrangement is the default one.
    m_docksAsReset = true;
}

// Links a dock's visibility, area and floating changes to the window's handlers.
// WA_MacAlwaysShowToolWindow keeps a floating dock shown on macOS even when the application is not
// active.
void TFormOrvoEd::ConnectDockPanel(QDockWidget *dock)
{
    connect(dock, &QDockWidget::visibilityChanged, this, &TFormOrvoEd::On_DockPanelHidden);
    connect(dock, &QDockWidget::dockLocationChanged, this, &TFormOrvoEd::On_DockPanelMoved);
    connect(dock, &QDockWidget::topLevelChanged, this, &TFormOrvoEd::On_DockPanelFloated);
    dock->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
}

// Returns null for an index outside 0 to count - 1, instead of reading past the list.
QDockWidget *TFormOrvoEd::DockAt(int index) const
{
    if (index < 0 || index >= m_docks.GetCount())
        return nullptr;
    return m_docks.At<QDockWidget>(index);
}

// Returns the icon name for an exact tab text, or an empty string when no entry matches.
QString TFormOrvoEd::DockTabIconName(const QString &text)
{
    for (const DockIcon &d : kDockIcons)
        if (text == QLatin1String(d.text))
            return QString::fromLatin1(d.icon);
    return QString();
}

// Tabs already holding an icon are left alone. For example, the text "Watch" gets
// ":/Icons/resources/tab_watch_16.png", and ElideNone keeps tab texts whole.
void TFormOrvoEd::SetDockTabIcons(QTabBar *bar)
{
    bar->setElideMode(Qt::ElideNone);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->tabIcon(i).isNull())
            continue;
        const QString name = DockTabIconName(bar->tabText(i));
        if (!name.isEmpty())
            bar->setTabIcon(i, QIcon(QStringLiteral(":/Icons/resources/") + name +
                                     QStringLiteral(".png")));
    }
}

// A dock that floats, or sits inside another widget such as a floating group, goes back to the
// default title bar and its header is deleted later. A dock held directly by the main window gets
// one RDockHeader, made once.
void TFormOrvoEd::UpdateDockTitleBar(QDockWidget *dock)
{
    if (dock->parentWidget() != this || dock->isFloating()) {
        if (QWidget *bar = dock->titleBarWidget()) {
            dock->setTitleBarWidget(nullptr);
            bar->deleteLater();
        }
        return;
    }
    // An existing header is kept, so repeated calls make no duplicates.
    if (dock->titleBarWidget())
        return;
    auto *header = new RDockHeader(this, 1);
    header->setText(dock->windowTitle());
    if (gConfig)
        header->setFont(gConfig->FontDockHeader);
    connect(header, &RDockHeader::closeButtonClicked, this, &TFormOrvoEd::On_DockPanelHideAllClicked);
    connect(header, &RDockHeader::hideClicked, this, &TFormOrvoEd::On_DockPanelHideClicked);
    connect(header, &RDockHeader::floatClicked, this, &TFormOrvoEd::On_DockPanelFloatClicked);
    connect(header, &RDockHeader::resetClicked, this, &TFormOrvoEd::On_DockPanelResetAllClicked);
    // The Visualize panel's map takes the right-click for its options, so
    // its docking switch lives in the header's menu.
    if (auto *panel = dock == DockVisualize ? dock->findChild<TFormVisualize *>() : nullptr) {
        // The header's menu gets the panel's docking action, and its check state is updated each
        // time the menu opens.
        header->menu->addSeparator();
        header->menu->addAction(panel->ActionAllowDocking);
        connect(header->menu, &QMenu::aboutToShow, panel,
                [panel] { UpdateDockActions(panel, panel->ActionAllowDocking, nullptr); });
    }
    dock->setTitleBarWidget(header);
}

// First sets icons on the main window's own tab bars, then updates each dock's title bar. For
// docks inside another owner, it sets icons on that owner's tab bars and gives the owner the main
// window's background color.
void TFormOrvoEd::UpdateDockTitleBars()
{
    for (QTabBar *bar : findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly))
        SetDockTabIcons(bar);
    for (int i = 0; i < m_docks.GetCount(); ++i)
        UpdateDockTitleBar(DockAt(i));
    for (int i = 0; i < m_docks.GetCount(); ++i) {
        QDockWidget *dock = DockAt(i);
        QWidget *owner = dock->parentWidget();
        if (!owner || owner == this)
            continue;
        for (QTabBar *bar : owner->findChildren<QTabBar *>())
            SetDockTabIcons(bar);
        QPalette pal = owner->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Window));
        owner->setPalette(pal);
    }
}

// Returns the first dock whose current title matches, or null when none does.
QDockWidget *TFormOrvoEd::FindDockByTitle(const QString &text) const
{
    for (int i = 0; i < m_docks.GetCount(); ++i)
        if (DockAt(i)->windowTitle() == text)
            return DockAt(i);
    return nullptr;
}

// A null title bar returns null, since a dock without its own title bar widget would otherwise
// match it.
QDockWidget *TFormOrvoEd::FindDockByTitleBar(QWidget *titleBar) const
{
    for (int i = 0; i < m_docks.GetCount(); ++i)
        if (titleBar && DockAt(i)->titleBarWidget() == titleBar)
            return DockAt(i);
    return nullptr;
}

// A widget that is not a QDockWidget, or a title that is unchanged, does nothing. The custom
// header's text is kept in step with the title.
void TFormOrvoEd::SetDockPanelTitle(QWidget *widget, const QString &text)
{
    auto *dock = qobject_cast<QDockWidget *>(widget);
    if (!dock || dock->windowTitle() == text)
        return;
    dock->setWindowTitle(text);
    if (auto *header = qobject_cast<RDockHeader *>(dock->titleBarWidget()))
        header->setText(text);
}

// The first dock is added to the area and the rest are tabbed onto it. A count of zero or less
// does nothing, so docks[0] is always valid below.
void TFormOrvoEd::DockPanelGroup(QDockWidget *const *docks, int count, Qt::DockWidgetArea area,
                                 bool visible)
{
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        docks[i]->setAllowedAreas(Qt::AllDockWidgetAreas);
        docks[i]->setFloating(false);
    }
    addDockWidget(area, docks[0]);
    for (int i = 1; i < count; ++i)
        tabifyDockWidget(docks[0], docks[i]);
    // The first panel is the front tab either way.
    if (!visible)
        docks[0]->raise();
    // For a hidden group, docks[0] is raised before hiding, so it is the front tab when the group
    // is later shown.
    for (int i = 0; i < count; ++i)
        docks[i]->setVisible(visible);
    if (visible)
        docks[0]->raise();
}

// Group 0 resets all three groups, and 1, 2 or 3 reset only that group. Groups 1 and 2 go to the
// right area and are shown. Group 3 goes to the bottom and starts hidden.
void TFormOrvoEd::ResetDockLayout(int group)
{
    if (group == 0 || group == 1) {
        QDockWidget *const docks[] = {DockWorkspace, DockProject, DockExplorer};
        DockPanelGroup(docks, 3, Qt::RightDockWidgetArea, true);
    }
    if (group == 0 || group == 2) {
        QDockWidget *const docks[] = {DockInspector, DockVariables, DockVisualize, DockBookmarks,
                                      DockFunctions, DockWatches,   DockCallStack, DockBreakpoints};
        DockPanelGroup(docks, 8, Qt::RightDockWidgetArea, true);
    }
    if (group == 0 || group == 3) {
        QDockWidget *const docks[] = {DockOutput,          DockOutputFind,     DockOutputFindInFiles,
                                      DockOutputCompare,   DockOutputHistogram, DockOutputChecksum,
                                      DockOutputProcess,   DockOutputDisasm};
        DockPanelGroup(docks, 8, Qt::BottomDockWidgetArea, false);
    }
}

// ---- Dock slots

