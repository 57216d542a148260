// The repository browser window: construction, layout, tabs, Refresh, the
// Status and History tabs, closing, installing and the theme colours.
#include "repository/ui/TFormRepository.h"

#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "page/RRepositoryAccess.h"
#include "repository/RRepository.h"
#include "repository/ui/RRepositoryBrowserHost.h"
#include "repository/ui/RRepositoryTreeModel.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetState.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"

#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <algorithm>
#include <initializer_list>

namespace {

// The single browser window, set by the constructor and cleared by the destructor; the state block
// reads it to save the live layout.
TFormRepository *gRepositoryDialog = nullptr;

constexpr int kStateRow = 28;

// Row 28 of the configuration file. Writing takes the live layout first, so
// the file holds what the user last saw.
class RRepositoryStateBlock : public RStateBlockOf<RRepositoryDialogState>
{
public:
    using RStateBlockOf<RRepositoryDialogState>::RStateBlockOf;
    // Only writing touches the dialog. Reading fills Data and leaves the widgets alone until the
    // next first show.
    void Serialize(RStreamIO &io) override
    {
        if (!io.IsReading() && gRepositoryDialog)
            gRepositoryDialog->SaveLayout();
        RStateBlockOf<RRepositoryDialogState>::Serialize(io);
    }
    // The clone is of this class too, so a copied block still saves the layout before it writes.
    RStateBlock *Clone() const override { return new RRepositoryStateBlock(Data); }
};

// Both icons are loaded once, on the first call, and shared by every row.
const QIcon &HistoryIcon(bool script)
{
    static const QIcon s(QStringLiteral(":/Icons/resources/script_16.png"));
    static const QIcon t(QStringLiteral(":/Icons/resources/template_16.png"));
    return script ? s : t;
}

// A History row answers its texts from the record at its position in the
// index, so a fill of 100,000 records makes two small allocations per row and
// reads no record; seven stored strings and their role lists cost several
// times that. After a reload of the index the row shows nothing until the
// list is rebuilt.
class RHistoryItem : public QTreeWidgetItem
{
public:
    // A distinct item type lets FindHistoryItem tell these rows apart before its static_cast.
    static constexpr int Type = QTreeWidgetItem::UserType + 28;

    RHistoryItem(int index, uint32_t generation)
        : QTreeWidgetItem(Type), m_index(index), m_generation(generation)
    {}

    // Null when the index was reloaded under the row.
    const RRepositoryEntry *Entry() const
    {
        // A changed generation means the index was reloaded after the row was made; the bounds
        // test catches a shorter index.
        if (!gRepository || gRepository->GetEntriesGeneration() != m_generation || m_index < 0 ||
            m_index >= gRepository->GetNumEntries())
            return nullptr;
        return gRepository->GetEntry(m_index);
    }

    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            const RRepositoryEntry *e = Entry();
            if (!e)
                return QString();
            switch (column) {
            case 0:
                return e->date;
            case 1:
                return e->filename;
            case 2:
                return RRepository::GetHistoryType(e);
            case 3:
                return e->version;
            case 4:
                // Updates and deletions show their comment, for example a record with a non-empty
                // updatesversion. New files show their description.
                return !e->updatesversion.isEmpty() || e->kind == REPOS_DELETE ? e->comment
                                                                               : e->description;
            case 5:
                return e->requiresversion;
            case 6:
                return QString::number(e->id);
            default:
                return QString();
            }
        }
        if (role == Qt::DecorationRole && column == 1) {
            // Names are plain base names: the ending is the extension.
            const RRepositoryEntry *e = Entry();
            if (e && e->filename.endsWith(QLatin1String(".1sc"), Qt::CaseInsensitive))
                return HistoryIcon(true);
            if (e && e->filename.endsWith(QLatin1String(".bt"), Qt::CaseInsensitive))
                return HistoryIcon(false);
            return QVariant();
        }
        // Every other role, including the bold font FillHistory sets, comes from the item's own
        // stored data.
        return QTreeWidgetItem::data(column, role);
    }

private:
    int m_index;
    uint32_t m_generation;
};

} // namespace

// Date and id of the newest record, or "(never)" while the index is empty.
QString TFormRepository::NewestRecordText()
{
    // An empty id text counts as an empty index, as does a missing repository.
    if (!gRepository || gRepository->GetNewestRecordIdText().isEmpty())
        return tr("(never)");
    return gRepository->GetNewestRecordDate() + QStringLiteral(" (ID ") +
           gRepository->GetNewestRecordIdText() + QStringLiteral(")");
}

// Registers the icon resource file; the constructor calls this before any History row can ask for
// an icon.
static void InitRepositoryIcons()
{
    Q_INIT_RESOURCE(repository_icons);
}

// ---- the one instance

TFormRepository *TFormRepository::Instance()
{
    return gRepositoryDialog;
}

// The parent and flags apply only when the window is first created.
TFormRepository *TFormRepository::Ensure(QWidget *parent)
{
    if (!gRepositoryDialog)
        gRepositoryDialog = new TFormRepository(
            parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    return gRepositoryDialog;
}

void TFormRepository::Destroy()
{
    // The destructor saves the layout and clears the global; deleting a null pointer does nothing.
    delete gRepositoryDialog;
}

RRepositoryDialogState &TFormRepository::State()
{
    // Returns the data of the built-in block at kStateRow; the assert fires in debug builds if the
    // block has none.
    RRepositoryDialogState *s = RStateBlocks::BuiltIn<RRepositoryDialogState>(kStateRow);
    Q_ASSERT(s);
    return *s;
}

void TFormRepository::InstallStateBlock()
{
    // Registers only when the row does not already hold this block type, so building the window
    // again adds no second block.
    if (!dynamic_cast<RRepositoryStateBlock *>(RStateBlocks::Get(kStateRow)))
        RStateBlocks::Register(kStateRow, new RRepositoryStateBlock(State()));
}

void TFormRepository::ReadState(FILE *file, int version)
{
    // Relies on InstallStateBlock having registered the block at this row.
    RStateBlocks::Get(kStateRow)->Read(file, version);
}

void TFormRepository::WriteState(FILE *file, int version)
{
    RStateBlocks::Get(kStateRow)->Write(file, version);
}

// ---- construction

TFormRepository::TFormRepository(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    // A second instance leaves the global pointing at the first.
    if (!gRepositoryDialog)
        gRepositoryDialog = this;
    InitRepositoryIcons();
    InstallStateBlock();
    setupUi(this);
    {
        // One notice label goes at the top of each of the four pages, in tab order. UpdateNotices
        // relies on this order, treating index 2 as Status.
        QVBoxLayout *const pages[4] = {verticalLayout_2, verticalLayout_5, verticalLayout_17,
                                       verticalLayout_18};
        const char *const names[4] = {"LabelTemplatesNotice", "LabelScriptsNotice",
                                      "LabelStatusNotice", "LabelHistoryNotice"};
        for (int i = 0; i < 4; ++i) {
            auto *label = new QLabel(this);
            label->setObjectName(QString::fromLatin1(names[i]));
            label->setContentsMargins(6, 4, 6, 4);
            // Wrapped only where the window is too narrow for the line: a
            // long message never widens the window.
            label->setWordWrap(true);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->hide();
            pages[i]->insertWidget(0, label);
            noticeLabels[i] = label;
        }
    }
    addAction(ActionHelp);
    ClearWindowIcon(this);
    // Handlers stay quiet until the window is built.
    updating = 1;
    // layoutPending stops SaveLayout from storing designer sizes until showEvent has applied the
    // stored ones.
    layoutPending = 1;
    for (const char *text : {"Templates", "Scripts", "Status", "History"})
        TabsRepository->addTab(QString::fromLatin1(text));
    TabsRepository->setExpanding(false);
    TabsRepository->setShape(QTabBar::RoundedSouth);
    buttonClose = new QPushButton(tr("&Close"), this);
    buttonHelp = new QPushButton(tr("&Help"), this);
    actionMenu = new QMenu(this);
    actionMenu->addAction(ActionInstall);
    actionMenu->addAction(ActionUninstall);
    actionMenu->addAction(ActionUpdate);
    // The details show the dialog's background.
    LabelScript->viewport()->setAutoFillBackground(false);
    LabelTemplate->viewport()->setAutoFillBackground(false);
    // The Uninstall buttons drop down the other actions on an installed file.
    for (QToolButton *b : {ButtonTemplateUninstall, ButtonScriptUninstall}) {
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->addAction(ActionEdit);
        auto *sep1 = new QAction(b);
        sep1->setSeparator(true);
        b->addAction(sep1);
        b->addAction(ActionCheckModifications);
        b->addAction(ActionDiff);
        b->addAction(ActionRevert);
        b->addAction(ActionDelete);
        auto *sep2 = new QAction(b);
        sep2->setSeparator(true);
        b->addAction(sep2);
        b->addAction(ActionViewInstalled);
    }
    ButtonRepositoryUpdateNow->setPopupMode(QToolButton::MenuButtonPopup);
    ButtonRepositoryUpdateNow->addAction(ActionResetRepository);
    // Close goes only through on_ButtonBox_clicked.
    ButtonBox->clear();
    ButtonBox->addButton(buttonClose, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(buttonHelp, QDialogButtonBox::HelpRole);
    // With accepted disconnected, SaveAndClose can keep the window open when the days field is
    // invalid.
    disconnect(ButtonBox, &QDialogButtonBox::accepted, nullptr, nullptr);
    buttonClose->setDefault(true);
    // The labels beside the update button line up with it.
    const int rowHeight = ButtonRepositoryUpdateNow->minimumSizeHint().height();
    LabelRecent->setMinimumHeight(rowHeight);
    LabelRepositoryLocal->setMinimumHeight(rowHeight);
    // Restore the stored size.
    const RRepositoryDialogState &state = State();
    // Both values must be positive, so an empty state keeps the size from the form.
    if (state.values[0] > 0 && state.values[1] > 0)
        resize(state.values[0], state.values[1]);
    CenterOnParent(this);
    // The show filters always start at "All".
    auto setIndex = [](QComboBox *combo, int index) {
        if (index >= 0 && index < combo->count())
            combo->setCurrentIndex(index);
    };
    setIndex(ComboTemplateSort, state.values[3]);
    setIndex(ComboScriptSort, state.values[5]);
    // Wide enough for the longest item whatever the style reserves.
    for (QComboBox *combo :
         {ComboTemplateShow, ComboTemplateSort, ComboScriptShow, ComboScriptSort}) {
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        // For example, a widest item of 80 pixels and a font height of 15 give a minimum width of
        // 80 + 45 = 125.
        combo->setMinimumWidth(widest + 3 * combo->fontMetrics().height());
    }
    for (QTreeView *t : std::initializer_list<QTreeView *>{
             TreeTemplates, TreeScripts, TreeTemplateVersions, TreeScriptVersions, TreeHistory})
        t->setIndentation(0);
    // The entry lists show a model over the index entries.
    templateModel = new RRepositoryTreeModel(QStringLiteral("Template"), this);
    scriptModel = new RRepositoryTreeModel(QStringLiteral("Script"), this);
    TreeTemplates->setModel(templateModel);
    TreeScripts->setModel(scriptModel);
    connect(TreeTemplates->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFormRepository::On_TreeTemplates_currentChanged);
    connect(TreeScripts->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFormRepository::On_TreeScripts_currentChanged);
    for (QTreeView *t : {TreeTemplates, TreeScripts}) {
        t->setRootIsDecorated(false);
        t->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // The trees and the version lists keep their stored sizes when the
    // window is resized; the details take the change.
    for (QSplitter *s : {SplitterTemplate, SplitterScript}) {
        s->setStretchFactor(0, 0);
        s->setStretchFactor(1, 1);
    }
    for (QSplitter *s : {SplitterTemplateVersions, SplitterScriptVersions}) {
        s->setStretchFactor(0, 1);
        s->setStretchFactor(1, 0);
    }
    connect(TreeTemplates, &QTreeView::activated, this,
            &TFormRepository::On_ActivateTreeTemplatesItem);
    // UniqueConnection lets Refresh repeat this connect without adding a second one.
    if (gRepository)
        connect(gRepository, &RRepository::indexLoaded, this, &TFormRepository::On_IndexLoaded,
                Qt::UniqueConnection);
    updating = 0;
}

TFormRepository::~TFormRepository()
{
    // Only the registered window saves, so its layout reaches the configuration writer.
    if (gRepositoryDialog == this) {
        // The live layout is kept for the configuration writer.
        SaveLayout();
        gRepositoryDialog = nullptr;
    }
}

void TFormRepository::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Done once, at the first show, when the widgets have real sizes. Slots 6–7, 8–9, 11–12 and
    // 13–14 hold splitter pairs, and 16–23, 24–31 and 32–39 hold eight header sections each.
    if (layoutPending) {
        layoutPending = 0;
        const int32_t *v = State().values;
        const int width = SplitterTemplate->sizeHint().width();
        const int height = SplitterTemplateVersions->sizeHint().height();
        SetSplitterSizes(SplitterTemplate, v + 6, width, 2);
        SetSplitterSizes(SplitterTemplateVersions, v + 8, height, 2);
        SetSplitterSizes(SplitterScript, v + 11, width, 2);
        SetSplitterSizes(SplitterScriptVersions, v + 13, height, 2);
        SetHeaderSectionSizes(TreeHistory->header(), v + 16, TreeHistory->width(), 8);
        SetHeaderSectionSizes(TreeTemplateVersions->header(), v + 24, TreeTemplateVersions->width(),
                              8);
        SetHeaderSectionSizes(TreeScriptVersions->header(), v + 32, TreeScriptVersions->width(), 8);
    }
    TreeTemplates->setFocus();
}

void TFormRepository::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Only a hide made by the program emits closed; a hide from the window system, such as
    // minimizing, does not.
    if (!event->spontaneous())
        emit closed();
}

void TFormRepository::SaveLayout()
{
    // Before the first show the widgets hold form sizes, and saving them would overwrite the
    // stored layout.
    if (layoutPending)
        return;
    int32_t *v = State().values;
    v[0] = width();
    v[1] = height();
    v[2] = ComboTemplateShow->currentIndex();
    v[3] = ComboTemplateSort->currentIndex();
    v[4] = ComboScriptShow->currentIndex();
    v[5] = ComboScriptSort->currentIndex();
    // A tab that was never shown keeps its stored sizes, since its widgets were never laid out.
    if (templatesShown) {
        GetSplitterSizes(SplitterTemplate, v + 6, 2);
        GetSplitterSizes(SplitterTemplateVersions, v + 8, 2);
        GetHeaderSectionSizes(TreeTemplateVersions->header(), v + 24, 8);
    }
    if (scriptsShown) {
        GetSplitterSizes(SplitterScript, v + 11, 2);
        GetSplitterSizes(SplitterScriptVersions, v + 13, 2);
        GetHeaderSectionSizes(TreeScriptVersions->header(), v + 32, 8);
    }
    if (historyShown)
        GetHeaderSectionSizes(TreeHistory->header(), v + 16, 8);
}

// ---- tabs and refresh

void TFormRepository::on_TabsRepository_currentChanged(int index)
{
    if (index >= 0 && index < StackRepository->count())
        StackRepository->setCurrentIndex(index);
    // Status, index 2, sets no flag because SaveLayout stores no sizes from it.
    if (index == 3)
        historyShown = 1;
    else if (index == 1)
        scriptsShown = 1;
    else if (index == 0)
        templatesShown = 1;
    // The index is -1 only when the tab bar has no tab; the title is left as it is then.
    if (index < 0)
        return;
    setWindowTitle(QStringLiteral("Repository - ") + TabsRepository->tabText(index));
}

int32_t TFormRepository::GetCurrentEntryId() const
{
    // Any tab other than Templates, Status and History included, reports the script id.
    return TabsRepository->currentIndex() == 0 ? currentTemplateId : currentScriptId;
}

QTreeView *TFormRepository::GetCurrentEntryTree() const
{
    return TabsRepository->currentIndex() == 0 ? TreeTemplates : TreeScripts;
}

RRepositoryTreeModel *TFormRepository::GetTreeModel(const QTreeView *tree) const
{
    return tree == TreeScripts ? scriptModel : templateModel;
}

QTreeWidget *TFormRepository::GetCurrentVersionTree() const
{
    return TabsRepository->currentIndex() == 0 ? TreeTemplateVersions : TreeScriptVersions;
}

void TFormRepository::FillStatus()
{
    if (!gConfig)
        return;
    CheckRepositoryAskToInstall->setChecked(gConfig->RepositoryAskToInstall != 0);
    CheckRepositoryTermsUse->setChecked(gConfig->RepositoryTermsUseAgreed != 0);
    CheckRepositoryTermsUpload->setChecked(gConfig->RepositoryTermsUploadAgreed != 0);
    CheckRepositoryUpdates->setChecked(gConfig->RepositoryCheckUpdates != 0);
    EditRepositoryDays->setText(QString::number(gConfig->RepositoryCheckDays));
    EditRepositoryDays->setEnabled(gConfig->RepositoryCheckUpdates != 0);
    if (gRepository) {
        LabelRepositoryUpdatesDate->setText(gRepository->GetLastUpdateText());
        LabelRepositoryLocalDate->setText(gRepository->GetBaseDate() + QStringLiteral(" (ID ") +
                                          QString::number(gRepository->GetBaseId()) +
                                          QStringLiteral(")"));
        LabelRecentDate->setText(NewestRecordText());
    }
    CheckHistoryShowDialog->setChecked(gConfig->RepositoryShowNewItems != 0);
}

void TFormRepository::UpdateRecentNotice()
{
    const int seen = gConfig ? gConfig->RepositoryPreviousRevision : -1;
    LabelHistoryRecent->setVisible(seen > 0 && gRepository &&
                                   gRepository->GetNewestRecordId() > seen);
}

bool TFormRepository::SelectEntryInTree(const RRepositoryEntry *entry)
{
    const bool script = entry->kind == REPOS_SCRIPT;
    QTreeView *tree = script ? TreeScripts : TreeTemplates;
    const RRepositoryTreeModel *model = GetTreeModel(tree);
    QLineEdit *find = script ? EditScriptFind : EditTemplateFind;
    QComboBox *show = script ? ComboScriptShow : ComboTemplateShow;
    auto fill = [&]() { script ? FillScriptTree() : FillTemplateTree(); };
    const QString name = entry->filename;
    QModelIndex row = model->IndexOfName(name);
    // The search widens one step at a time: first the find text is cleared, then the show filter
    // is set to All, each only while the name is still missing.
    if (!row.isValid() && !find->text().isEmpty()) {
        find->clear();
        fill();
        row = model->IndexOfName(name);
    }
    if (!row.isValid() && show->currentIndex() != REPOS_SHOW_ALL) {
        // Its handler refills the tree.
        show->setCurrentIndex(REPOS_SHOW_ALL);
        fill();
        row = model->IndexOfName(name);
    }
    if (!row.isValid())
        return false;
    tree->setCurrentIndex(row);
    TabsRepository->setCurrentIndex(script ? 1 : 0);
    (script ? scriptsShown : templatesShown) = 1;
    return true;
}

void TFormRepository::Refresh(int tab, int32_t entryId, bool refreshStatus)
{
    // Connected here as well, in case the repository was not yet there when the window was built.
    if (gRepository)
        connect(gRepository, &RRepository::indexLoaded, this, &TFormRepository::On_IndexLoaded,
                Qt::UniqueConnection);
    TreeTemplates->header()->setStretchLastSection(true);
    if (refreshStatus) {
        FillStatus();
        UpdateRecentNotice();
    }
    FillTemplateTree();
    FillScriptTree();
    FillHistory();
    // The entry is looked up again after every refill.
    const RRepositoryEntry *entry =
        gRepository && entryId > 0 ? gRepository->FindEntry(entryId, false) : nullptr;
    if (entry) {
        bool shown = false;
        if (entry->kind == REPOS_TEMPLATE || entry->kind == REPOS_SCRIPT) {
            // SelectEntryInTree reads only this copy, so the name and kind stay readable across
            // the refills it triggers.
            const RRepositoryEntry copy = *entry;
            shown = SelectEntryInTree(&copy);
        }
        // Other kinds, or a file the trees cannot show, are selected in History instead.
        if (!shown) {
            if (QTreeWidgetItem *row = FindHistoryItem(entryId))
                TreeHistory->setCurrentItem(row);
            TabsRepository->setCurrentIndex(3);
            historyShown = 1;
        }
    } else {
        // No entry to show: open the tab asked for, History by default.
        const int index = tab == -2 ? 2 : tab == 1 ? 1 : tab == 0 ? 0 : 3;
        TabsRepository->setCurrentIndex(index);
    }
    // Called directly because the tab bar emits no change signal when the index does not change,
    // and the title and shown flags must still be set.
    on_TabsRepository_currentChanged(TabsRepository->currentIndex());
    ApplyThemeColors();
    UpdateNotices();
}

void TFormRepository::UpdateNotices()
{
    const bool empty = !gRepository || gRepository->GetNumEntries() == 0;
    // A failure message wins over the not-downloaded message; with neither, the notices hide.
    const QString lists =
        !updateFailure.isEmpty() ? updateFailure
        : empty ? QStringLiteral("The repository has not been downloaded yet. Click Update Now "
                                 "on the Status tab to download it.")
                : QString();
    for (int i = 0; i < 4; ++i) {
        // The Status tab shows the dates itself; it only adds a failure.
        const QString text = i == 2 ? updateFailure : lists;
        noticeLabels[i]->setText(text);
        noticeLabels[i]->setToolTip(text);
        noticeLabels[i]->setVisible(!text.isEmpty());
    }
}

void TFormRepository::RefreshCurrentTab()
{
    // Maps the tab to Refresh's code: Status becomes -2, and History becomes -3, which Refresh
    // opens as its default.
    static const int tabs[] = {0, 1, -2, -3};
    const int current = TabsRepository->currentIndex();
    Refresh(current >= 0 && current < 4 ? tabs[current] : -3, 0, true);
}

void TFormRepository::On_IndexLoaded()
{
    // Every entry pointer is gone; rows keep ids and are rebuilt.
    menuVersionItem = nullptr;
    // Refills the lists and notices but not the Status fields.
    FillTemplateTree();
    FillScriptTree();
    FillHistory();
    UpdateRecentNotice();
    UpdateNotices();
}

// ---- History

void TFormRepository::FillHistory()
{
    // Repaints stay off while the tree is cleared and filled, and are switched back on along both
    // exits.
    TreeHistory->setUpdatesEnabled(false);
    TreeHistory->clear();
    if (!gRepository) {
        TreeHistory->setUpdatesEnabled(true);
        return;
    }
    const int n = gRepository->GetNumEntries();
    // Rows go in while they are still in the cache: inserting 100,000 at
    // once reads every new row back from memory.
    constexpr int kBatch = 1024;
    QList<QTreeWidgetItem *> rows;
    rows.reserve(std::min(n, kBatch));
    // Ids ascend, so the records newer than the last seen one are the end of
    // the index.
    const int seen = gConfig ? gConfig->RepositoryPreviousRevision : -1;
    // Rows at index firstBold or later are bold. For example, with n = 10 and firstBold = 7, rows
    // 7 to 9 are bold and sit at the top of the list. With no revision seen, firstBold is n and no
    // row is bold.
    const int firstBold = seen > 0 ? gRepository->FindFirstEntryAbove(seen) : n;
    QFont bold = TreeHistory->font();
    bold.setWeight(QFont::Bold);
    const uint32_t generation = gRepository->GetEntriesGeneration();
    // Walked from the end so the newest record comes first.
    for (int i = n - 1; i >= 0; --i) {
        auto *row = new RHistoryItem(i, generation);
        if (i >= firstBold)
            for (int c = 0; c < 7; ++c)
                row->setFont(c, bold);
        rows.append(row);
        // A batch is flushed when it is full or at the last row, i == 0. An empty index never
        // enters the loop and adds nothing.
        if (rows.size() == kBatch || i == 0) {
            TreeHistory->addTopLevelItems(rows);
            rows.clear();
        }
    }
    TreeHistory->setUpdatesEnabled(true);
}

QTreeWidgetItem *TFormRepository::FindHistoryItem(int32_t id) const
{
    // A linear scan. Rows left over from an earlier index give a null entry and are skipped.
    for (int i = 0, n = TreeHistory->topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem *row = TreeHistory->topLevelItem(i);
        if (row->type() != RHistoryItem::Type)
            continue;
        const RRepositoryEntry *e = static_cast<RHistoryItem *>(row)->Entry();
        if (e && e->id == id)
            return row;
    }
    return nullptr;
}

void TFormRepository::on_TreeHistory_itemActivated(QTreeWidgetItem *row, int)
{
    if (!row || !gRepository)
        return;
    bool ok = false;
    // The id is read back from the decimal text of column 6, and the range test keeps it a
    // positive int32_t.
    const qlonglong id = row->text(6).toLongLong(&ok, 10);
    if (!ok || id < 1 || id > 0x7fffffff)
        return;
    // Refresh selects the record in the Templates or Scripts tab or in History, without refilling
    // the Status tab.
    if (gRepository->FindEntry(int32_t(id), false))
        Refresh(-1, int32_t(id), false);
}

// ---- closing

int TFormRepository::SaveAndClose(bool fromAction)
{
    // A file or comparison is about to show; the welcome page must not
    // come back over it.
    if (fromAction)
        returnToWelcomePage = false;
    int error = 0;
    const int64_t days =
        ParseInteger(EditRepositoryDays->text().trimmed(), 1, &error, true, false, nullptr);
    // Any value outside 1 to 365, or text that does not parse, keeps the window open on the Status
    // tab with the field focused and returns -1.
    if (error != 0 || days < 1 || days > 365) {
        ShowError(
            QStringLiteral("Number of days between updates must be an integer between 1 and 365."));
        TabsRepository->setCurrentIndex(2);
        EditRepositoryDays->setFocus();
        return -1;
    }
    // The settings file is written by whoever closes the run.
    if (gConfig) {
        gConfig->RepositoryAskToInstall = CheckRepositoryAskToInstall->isChecked() ? 1 : 0;
        gConfig->RepositoryTermsUseAgreed = CheckRepositoryTermsUse->isChecked() ? 1 : 0;
        gConfig->RepositoryTermsUploadAgreed = CheckRepositoryTermsUpload->isChecked() ? 1 : 0;
        gConfig->RepositoryCheckUpdates = CheckRepositoryUpdates->isChecked() ? 1 : 0;
        gConfig->RepositoryCheckDays = int32_t(days);
        gConfig->RepositoryShowNewItems = CheckHistoryShowDialog->isChecked() ? 1 : 0;
    }
    hide();
    return 0;
}

void TFormRepository::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == buttonClose)
        SaveAndClose(false);
    else if (button == buttonHelp)
        on_ActionHelp_triggered();
}

void TFormRepository::on_ActionHelp_triggered()
{
    RRepositoryBrowserHost::Get()->ShowHelpTopic(QStringLiteral("RepositoryDialog"));
}

// Connected in the constructor to activation of a template row; it does nothing.
void TFormRepository::On_ActivateTreeTemplatesItem() {}

// ---- installing

void TFormRepository::InstallEntry(bool install, bool update, int32_t id)
{
    // An id below zero means the current row.
    const int32_t remembered = GetCurrentEntryId();
    // The current row's id is also kept separately, because the row check below uses it even when
    // an explicit id is given.
    if (id < 0)
        id = remembered;
    if (id == 0 || !gRepository)
        return;
    // The current row must still be in the list.
    if (!FindEntryItem(remembered).isValid())
        return;
    // Installing needs the terms of use accepted.
    if (install && !CheckRepositoryTermsUse->isChecked()) {
        // If the terms are declined, nothing is installed and the checkbox stays clear.
        if (!RRepositoryAccess::Get()->AskRepositoryTerms(0))
            return;
        CheckRepositoryTermsUse->setChecked(true);
        if (gConfig)
            gConfig->RepositoryTermsUseAgreed = 1;
    }
    // The core shows its own errors.
    if (install)
        gRepository->InstallEntryById(id, true, update, nullptr);
    else
        gRepository->UninstallEntryById(id, true);
    // The question and the install ran the event loop: look the row up
    // again.
    const int tab = TabsRepository->currentIndex();
    if (const QModelIndex row = FindEntryItem(GetCurrentEntryId()); row.isValid())
        UpdateItemState(row, nullptr);
    // Passes 0 for the Templates tab and 1 for any other.
    ShowEntry(tab == 0 ? 0 : 1, GetCurrentEntryId());
    RRepositoryBrowserHost *host = RRepositoryBrowserHost::Get();
    if (tab == 0)
        host->UpdateTemplateMenu(true);
    else
        host->UpdateScriptMenu(true);
    host->WriteSettings();
    // A filtered list may no longer hold the entry.
    if (tab == 0 && ComboTemplateShow->currentIndex() != REPOS_SHOW_ALL)
        FillTemplateTree();
    else if (tab != 0 && ComboScriptShow->currentIndex() != REPOS_SHOW_ALL)
        FillScriptTree();
    activateWindow();
}

// ---- theme

void TFormRepository::ApplyThemeColors()
{
    // Rows are coloured according to each tree's current sort choice. The separator lines then
    // take the theme's description text colour.
    ColorCategoryRows(TreeTemplates, ComboTemplateSort->currentIndex());
    ColorCategoryRows(TreeScripts, ComboScriptSort->currentIndex());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, RTheme::Current().GetDescriptionTextColor());
    LineTemplates->setPalette(pal);
    LineScripts->setPalette(pal);
    FixInputPalettes(this);
}
