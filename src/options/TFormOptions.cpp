// The options dialog's frame: construction, page switching, the bottom
// buttons, the restart questions and the stored layout.
#include "options/TFormOptions.h"

#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "config/RStateBlocks.h"
#include "options/ROptionsHost.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetState.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextCodec>
#include <algorithm>

namespace {

TFormOptions *gOptionsDialog = nullptr;
const char *gOptionsHelpTopic = nullptr;

struct ROptionsPageRow
{
    const char *topic;
    int kind;
    const char *misc; // null: hidden
};

const ROptionsPageRow kOptionsPages[TFormOptions::PageCount] = {
    {"OptionsGeneral", -1, nullptr},     {"OptionsEditor", -1, nullptr},
    {"OptionsTextEditor", -1, nullptr},  {"OptionsHexEditor", -1, nullptr},
    {"OptionsOpening", -1, nullptr},     {"OptionsInterfaces", 2, nullptr},
    {"OptionsColors", -1, nullptr},      {"OptionsFonts", -1, " Set Old Editor Fonts... "},
    {"OptionsCharSets", 8, nullptr},     {"OptionsBackups", -1, nullptr},
    {"OptionsDirectories", -1, nullptr}, {"OptionsFileDialogs", -1, nullptr},
    {"OptionsKeyboard", -1, " List Shortcuts... "},
    {"OptionsPrograms", 0, nullptr},     {"OptionsHighlights", 1, nullptr},
    {"OptionsSyntax", 6, " Styles... "}, {"OptionsCompiling", -1, nullptr},
    {"OptionsScripts", 3, " Set Shortcut "},
    {"OptionsTemplates", 4, " Set Shortcut "},
    {"OptionsRepository", -1, nullptr},  {"OptionsPermissions", 7, nullptr},
    {"OptionsImporting", -1, nullptr},   {"OptionsWorkspace", -1, nullptr},
    {"OptionsInspector", -1, nullptr},   {"OptionsToolbars", -1, nullptr},
    {"OptionsMenus", -1, nullptr},       {"OptionsCache", -1, nullptr},
};

// Row 29 of the configuration file. Writing takes the live dialog's layout
// first, so the file always holds what the user last saw.
class ROptionsStateBlock : public RStateBlockOf<ROptionsDialogState>
{
public:
    using RStateBlockOf<ROptionsDialogState>::RStateBlockOf;
    void Serialize(RStreamIO &io) override
    {
        if (!io.IsReading() && gOptionsDialog)
            gOptionsDialog->SaveLayoutState();
        RStateBlockOf<ROptionsDialogState>::Serialize(io);
    }
    RStateBlock *Clone() const override { return new ROptionsStateBlock(Data); }
};

constexpr int kOptionsStateRow = 29;

} // namespace

TFormOptions *TFormOptions::Instance()
{
    return gOptionsDialog;
}

ROptionsDialogState &TFormOptions::OptionsState()
{
    ROptionsDialogState *s = RStateBlocks::BuiltIn<ROptionsDialogState>(kOptionsStateRow);
    Q_ASSERT(s);
    return *s;
}

void TFormOptions::InstallStateBlock()
{
    if (!dynamic_cast<ROptionsStateBlock *>(RStateBlocks::Get(kOptionsStateRow)))
        RStateBlocks::Register(kOptionsStateRow, new ROptionsStateBlock(OptionsState()));
}

QString TFormOptions::PageHelpTopic(int page)
{
    return page >= 0 && page < PageCount ? QString::fromLatin1(kOptionsPages[page].topic)
                                         : QString();
}

QString TFormOptions::CurrentHelpTopic()
{
    return gOptionsHelpTopic ? QString::fromLatin1(gOptionsHelpTopic) : QString();
}

TFormOptions::TFormOptions(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setupUi(this);
    addAction(ActionHelp);
    ClearWindowIcon(this);
    // Menus of the argument, tools and reset buttons.
    ArgumentsMenu = new QMenu(this);
    ArgumentsMenu->addActions({ActionArgumentFileName, ActionArgumentCursorPos,
                               ActionArgumentSelStart, ActionArgumentSelectSize});
    ToolsMenu = new QMenu(this);
    ButtonTools->setMenu(ToolsMenu);
    ResetMenu = new QMenu(this);
    ResetMenu->addActions({ActionResetGeneral, ActionResetAll, ActionResetApplication});
    ListGroups->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LineGroups->hide();
    // Actions are dragged from these trees onto toolbars and menus.
    for (QTreeWidget *tree : {TreeToolbarActions, TreeMenuActions}) {
        tree->setTextElideMode(Qt::ElideNone);
        tree->setIndentation(20);
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        tree->header()->setMinimumSectionSize(150);
        tree->setDragEnabled(true);
        tree->setDragDropMode(QAbstractItemView::DragOnly);
    }
    TreeHotkeyActions->setIndentation(20);
    TreeHotkeyActions->setColumnWidth(0, 225);
    SetUpCustomizePages();
    GroupShortcut->setEnabled(false);
    UpdateInUseLabel();
    ComboStartupAction->setCurrentIndex(0);
    ThemeBackup = new RTheme;
    BuildColorTree();
    TreeColors->header()->setStretchLastSection(false);
    ButtonThemeOptions->setMaximumHeight(ButtonStyleNew->sizeHint().height());
    // Theme options menu.
    ThemeMenu = new QMenu(this);
    ThemeMenu->addActions({ActionThemeNativeDialogs, ActionThemeNativeMenuBar,
                           ActionThemeNativeMenus, ActionThemeNativeToolBar,
                           ActionThemeNativeToolButtons, ActionThemeNativeDock,
                           ActionThemeNativeDocTabs, ActionThemeNativeAppTabs,
                           ActionThemeNativeHeaders, ActionThemeNativeScrollBars,
                           ActionThemeNativeGroupBoxes});
    ThemeMenu->addSeparator();
    ThemeMenu->addActions({ActionThemeRoundedTabs, ActionThemeRoundedHeaders,
                           ActionThemeRoundedMenus, ActionThemeRoundedButtons,
                           ActionThemeRoundedScrollBars});
    ThemeMenu->addSeparator();
    ThemeMenu->addAction(ActionThemeTallerTabs);
    ThemeMenu->addSeparator();
    QMenu *resetMenu = ThemeMenu->addMenu(tr("Reset Colors when Switching Themes"));
    resetMenu->addActions({ActionThemeResetAlways, ActionThemeResetNever, ActionThemeResetAsk});
    ButtonThemeOptions->setMenu(ThemeMenu);
    // The page list and title stand out from the pages.
    QFont listFont = ListGroups->font();
    listFont.setPointSizeF(listFont.pointSizeF() + 1.0);
    ListGroups->setFont(listFont);
    EnlargeWidgetFont(LabelTitle);
    // Restore the stored size and page list width.
    const ROptionsDialogState &state = OptionsState();
    if (state.values[0] > 0 && state.values[1] > 0)
        resize(ClampedToScreen(QSize(state.values[0], state.values[1])).size());
    FitPageList(state.values[2]);
    ButtonBox->setStandardButtons(QDialogButtonBox::NoButton);
    ButtonOk = SetDialogButtons(this, ButtonBox, tr("&OK"), tr("&Cancel"), tr("&Help"),
                                &ButtonCancel, &ButtonHelp);
    // The pages take the width when the dialog grows.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    CenterOnParent(this);
    // No shell menu to register with here.
    CheckExplorerMenu->hide();
    for (QComboBox *combo : {ComboScaling1, ComboScaling2, ComboScaling3, ComboScaling4})
        for (int percent : {100, 125, 150, 200, 250, 300, 400})
            combo->addItem(QString::number(percent) + QLatin1Char('%'));
    ButtonOk->setDefault(true);
    SetUpEditorPages();
    SetUpProgramsPage();
    SetUpCharSetsPage();
    SetUpToolPages();
    SetUpCachePage();
    SetUpRulePages();
    SetUpScriptPages();
    OnOptionsDialogBuilt(this);
    FitPagesWidth();
    gOptionsDialog = this;
    InstallStateBlock();
}

TFormOptions::~TFormOptions()
{
    for (int kind = 0; kind < ListKinds; ++kind)
        ClearWorkList(kind);
    // The editors point at the working lists: let go of them first.
    ROptionsHost *host = GetOptionsHost();
    if (TreeToolbars)
        host->SetToolbarEditorList(TreeToolbars, nullptr);
    if (TreeMenus)
        host->SetMenuEditorList(TreeMenus, nullptr);
    RConfig::CopyToolbars(WorkToolbars, RList());
    RConfig::CopyCustomMenus(WorkMenus, RList());
    delete ThemeBackup;
    ThemeBackup = nullptr;
    if (gOptionsDialog == this) {
        SaveLayoutState();
        gOptionsDialog = nullptr;
    }
}

void TFormOptions::FitPageList(int storedWidth)
{
    // Every entry shows whole however the splitter is dragged; a stored
    // narrower list widens the dialog instead of taking room from the page.
    ListGroups->ensurePolished();
    const int need = ListGroups->sizeHintForColumn(0) + 2 * ListGroups->frameWidth() +
                     ListGroups->verticalScrollBar()->sizeHint().width() + 4;
    ListGroups->setMinimumWidth(need);
    if (storedWidth > 0 && storedWidth < need)
        resize(ClampedToScreen(QSize(width() + need - storedWidth, height())).size());
}

void TFormOptions::FitPagesWidth()
{
    // The pages scroll down, never across: the page area is as wide as the
    // widest page needs in the fonts in use, beside a scroll bar.
    int need = 0;
    for (QScrollArea *area : StackOptions->findChildren<QScrollArea *>()) {
        QWidget *content = area->widget();
        if (!content || area->parentWidget() == nullptr ||
            StackOptions->indexOf(area->parentWidget()) < 0)
            continue;
        content->ensurePolished();
        // Layouts of hidden pages are never activated, so they keep the
        // sizes their boxes had when first measured; loading has changed
        // texts and shown rows since.
        for (QLayout *layout : content->findChildren<QLayout *>())
            layout->invalidate();
        for (QWidget *child : content->findChildren<QWidget *>())
            child->updateGeometry();
        need = qMax(need, content->minimumSizeHint().width() + 2 * area->frameWidth() +
                              area->verticalScrollBar()->sizeHint().width());
    }
    StackOptions->setMinimumWidth(qMax(StackOptions->minimumWidth(), need));
}

QRect TFormOptions::ClampedToScreen(QSize size) const
{
    // A size stored on a larger screen must not push the buttons off this one.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QSize avail = s->availableGeometry().size();
        size = size.boundedTo(avail);
    }
    return QRect(QPoint(), size);
}

void TFormOptions::SetPage(int page)
{
    if (page < 0 || page >= PageCount)
        return;
    CurrentPage = page;
    LabelTitle->setText(ListGroups->item(page)->text().trimmed());
    // Selecting the row calls back here; the second call finds both current.
    if (ListGroups->currentRow() != page)
        ListGroups->setCurrentRow(page);
    if (StackOptions->currentIndex() != page)
        StackOptions->setCurrentIndex(page);
    CurrentListKind = kOptionsPages[page].kind;
    // The action trees are built the first time their page shows.
    gOptionsHelpTopic = kOptionsPages[page].topic;
    if (page == 12 && TreeHotkeyActions->topLevelItemCount() == 0) {
        const bool wasValid = HotkeyTreeState.valid == 1;
        BuildActionTree(TreeHotkeyActions, HotkeyTreeState, 1, 0, 1);
        if (!wasValid && TreeHotkeyActions->topLevelItemCount() > 0)
            TreeHotkeyActions->topLevelItem(0)->setExpanded(true);
        ShowShortcutItem(TreeHotkeyActions->currentItem());
    } else if (page == 24 && TreeToolbarActions->topLevelItemCount() == 0) {
        BuildActionTree(TreeToolbarActions, ToolbarTreeState, 0, 0, 0);
    } else if (page == 25 && TreeMenuActions->topLevelItemCount() == 0) {
        BuildActionTree(TreeMenuActions, MenuTreeState, 0, 1, 0);
    }
    ButtonTools->hide();
    // Pages whose lists can be imported and exported.
    const bool transfer = page == 0 || page == 6 || page == 8 || page == 17 || page == 18;
    ButtonImport->setVisible(transfer);
    ButtonExport->setVisible(transfer);
    const bool plain = page == 0 || page == 6 || page == 8;
    ButtonImport->setText(plain ? tr("Import...") : tr("Import List..."));
    ButtonExport->setText(plain ? tr("Export...") : tr("Export List..."));
    ButtonMisc->setVisible(kOptionsPages[page].misc != nullptr);
    if (kOptionsPages[page].misc)
        ButtonMisc->setText(tr(kOptionsPages[page].misc));
    // Only the General page resets from a menu.
    ButtonReset->setMenu(page == 0 ? ResetMenu : nullptr);
    if (page == 6)
        ColorsPageShown = 1;
    // Sets added or renamed on their page show up here at once.
    if (page == 5) {
        RefreshInterfaceCharSetCombo();
        UpdateInterfaceBOM();
        ShowInterfaceLinefeeds();
    }
    // Last, once the page has filled its boxes.
    FitPagesWidth();
}

RList *TFormOptions::GetWorkList(int kind)
{
    RList *lists[ListKinds] = {&WorkPrograms, &WorkHighlights, &WorkInterfaces, &WorkScripts,
                               &WorkTemplates, &WorkHotkeys, &WorkSyntaxes, &WorkPermissions,
                               &WorkCharSets, &WorkNewFileTypes};
    return kind >= 0 && kind < ListKinds ? lists[kind] : nullptr;
}

int TFormOptions::Ask(int icon, const QString &text, const QStringList &buttons)
{
    if (MessageHook)
        return MessageHook(icon, text, buttons);
    // The answer is the button's index; the last button is the one that
    // changes nothing (Cancel, Restart Later, OK), and Escape takes it.
    RMessageButton b[4];
    const int count = int(std::min<qsizetype>(buttons.size(), 4));
    for (int i = 0; i < count; ++i)
        b[i] = RMessageButton(buttons[i], i, i == count - 1);
    return ShowMessageBox(icon, text, b[0], b[1], b[2], b[3]);
}

void TFormOptions::ShowOptionsError(const QString &text)
{
    if (MessageHook) {
        MessageHook(3, QStringLiteral("Error: ") + text, {tr("&OK")});
        return;
    }
    ShowError(text);
}

// ---- bottom buttons

void TFormOptions::on_ListGroups_currentRowChanged(int row)
{
    if (row != -1)
        SetPage(row);
}

void TFormOptions::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonOk)
        ApplyOptions(1);
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormOptions::on_ActionHelp_triggered()
{
    if (gOptionsHelpTopic)
        ShowWidgetHelpTopic(gOptionsHelpTopic);
}

void TFormOptions::on_ButtonMisc_clicked()
{
    switch (CurrentPage) {
    case 7:
        if (Ask(2,
                tr("This will reset all editor fonts to the fonts used in older versions of Orvo "
                   "Editor. Are you sure you want to reset?"),
                {tr("&Reset"), tr("&Cancel")}) == 0)
            ResetFonts(1);
        break;
    case 12:
        GetOptionsHost()->ShowHotkeyList(WorkHotkeys);
        break;
    case 15:
        SetPage(6);
        if (const int rows = TreeColors->topLevelItemCount())
            TreeColors->scrollToItem(TreeColors->topLevelItem(rows - 1),
                                     QAbstractItemView::PositionAtTop);
        break;
    case 17:
        if (CurrentScript)
            LocateShortcutItem(QStringLiteral("Scripts"), GetListItemText(3, GetCurrentRow(3), false, false));
        break;
    case 18:
        if (CurrentTemplate)
            LocateShortcutItem(QStringLiteral("Templates"),
                               GetListItemText(4, GetCurrentRow(4), false, false));
        break;
    default:
        break;
    }
}

int TFormOptions::LocateShortcutItem(const QString &group, const QString &name)
{
    const QString stripped = StripAmpersands(name);
    SetPage(12);
    for (int i = 0; i < TreeHotkeyActions->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = TreeHotkeyActions->topLevelItem(i);
        if (top->text(0) != group)
            continue;
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->text(0) == stripped) {
                TreeHotkeyActions->setCurrentItem(top->child(j));
                EditShortcut->setFocus();
                return 0;
            }
        }
    }
    ShowOptionsError(QStringLiteral("Could not locate shortcut for item '") + name +
                     QStringLiteral("'."));
    return -1;
}

// ---- restart questions

int TFormOptions::ParseScaleCombo(const QComboBox *combo)
{
    const QString text = combo->currentText();
    bool ok = false;
    const int value = text.left(text.size() - 1).toInt(&ok, 10);
    return ok && value >= 1 ? value : 100;
}

void TFormOptions::AskRestartForScaling()
{
    if (!gConfig)
        return;
    const bool custom = CheckScaling->isChecked();
    bool needed = custom != (gConfig->CustomScaling != 0);
    if (!needed && custom) {
        const QComboBox *combos[4] = {ComboScaling1, ComboScaling2, ComboScaling3, ComboScaling4};
        for (int i = 0; i < ScreenCount && i < 4; ++i)
            if (ParseScaleCombo(combos[i]) != gConfig->ScaleFactors[i])
                needed = true;
    }
    if (!needed)
        return;
    const int answer = Ask(2,
                           tr("Changing the application scale factor requires a restart of Orvo "
                              "Editor. Would you like to restart now?"),
                           {tr("&Restart Now"), tr("&Restart Later")});
    if (answer != 0)
        return;
    RestartCode = 102;
    if (!custom)
        GetOptionsHost()->ClearScreenScaleFactors();
}

// ---- layout

void TFormOptions::SaveLayoutState()
{
    ROptionsDialogState &state = OptionsState();
    state.values[0] = width();
    state.values[1] = height();
    if (ShownOnce)
        GetSplitterSizes(Splitter, state.values + 2, 2);
    if (ColorsPageShown)
        GetHeaderSectionSizes(TreeColors->header(), state.values + 4, 6);
}

QString TFormOptions::GetDefaultSettingsFile()
{
    return GetDocumentsDir(true, true) + QStringLiteral("OrvoEditor.cfg");
}

bool TFormOptions::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)
        return true;
    return QDialog::event(e);
}

void TFormOptions::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
}

void TFormOptions::setVisible(bool visible)
{
    // Loading and the caller's page and item choices have filled the boxes
    // by now: the window takes its final width before it is mapped, so it
    // does not widen at the first page switch.
    if (visible) {
        FitPagesWidth();
        // The first showing centres the dialog at the width it takes now;
        // the frame's layouts are settled by hand, since a hidden window's
        // layouts pass no size change up on their own.
        if (FirstShow && layout()) {
            for (QLayout *l : findChildren<QLayout *>())
                l->invalidate();
            layout()->activate();
            CenterOnParent(this);
        }
    }
    QDialog::setVisible(visible);
}

void TFormOptions::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    ButtonOk->setFocus();
    if (!FirstShow)
        return;
    const ROptionsDialogState &state = OptionsState();
    SetSplitterSizes(Splitter, state.values + 2, Splitter->width(), 2);
    SetHeaderSectionSizes(TreeColors->header(), state.values + 4, TreeColors->width(), 6);
    FirstShow = 0;
    ShownOnce = 1;
}
