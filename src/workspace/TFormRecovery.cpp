/*
 * Lists the recovery entries held by an RRecoveryManager, either to choose which documents'
 * unsaved changes are recovered (Recover mode, rows with check boxes) or to open and delete
 * recovery files (the manage modes, filtered by a view combo). Load sets the mode, manager and
 * optional document list, then calls FillList, which rebuilds the rows and records whether any are
 * auto-recovery, keep-for-later or changed on disk; the texts Load sets afterwards depend on those
 * flags. Each row stores its entry pointer and its source index, which UpdateFileInfo,
 * GetCheckedItems and GetSelectedNames read back. done stores the dialog size and column widths in
 * a state block, and the first show restores the widths.
 */
#include "workspace/TFormRecovery.h"
#include "workspace/RTreeWorkspace.h"

#include "base/containers/RList.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetState.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"
#include "workspace/RRecoveryManager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The static's initializer runs the lambda only on the first call, and C++ makes that one-time run
// thread-safe, so the resource is registered once however many dialogs are built.
void InitWorkspaceResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(workspace_icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {
const char *const kWarnIcon = ":/Icons/resources/RecoveryWarn.png";
// One role above Qt::UserRole holds the entry pointer; Qt::UserRole itself holds the row's source
// index.
const int kEntryRole = Qt::UserRole + 1;

// The icon column has a fixed 20-pixel width and is top-aligned so it stays beside the first line
// of a wrapped warning.
QLabel *WarnIcon(QWidget *parent, const char *name)
{
    auto *icon = new QLabel(parent);
    icon->setObjectName(QLatin1String(name));
    // Through the icon: the high-density form where the screen wants it.
    SetLabelPixmap(icon, QLatin1String(kWarnIcon));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setFixedWidth(20);
    return icon;
}

// The label comes back through the reference parameter; it uses rich text because Load sets a
// coloured font tag in it. The icon is found later by its object name.
QFrame *WarningFrame(QWidget *parent, const char *frameName, const char *iconName,
                     QLabel *&label, const char *labelName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(frameName));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(WarnIcon(frame, iconName));
    label = new QLabel(QStringLiteral("Warning"), frame);
    label->setObjectName(QLatin1String(labelName));
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    row->addWidget(label, 1);
    return frame;
}

// Plain text shows file names containing markup characters literally, and mouse selection lets the
// user copy a value. The template makes plain labels and RLabelElide in the same way.
template<class L> L *ValueLabel(QWidget *parent, const char *name)
{
    auto *label = new L(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// RLabelElide takes its text through its own SetText, found with qobject_cast; other labels use
// setText.
void SetValue(QLabel *label, const QString &text)
{
    if (auto *elide = qobject_cast<RLabelElide *>(label))
        elide->SetText(text);
    else
        label->setText(text);
}

const QString kUndoAvailable = QStringLiteral("Available (Use undo/redo to step through changes)");
} // namespace

TFormRecovery::TFormRecovery(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    InitWorkspaceResources();
    BuildWidgets();
    ClearWindowIcon(this);
    const RRecoveryDialogState &state = State();
    if (state.width > 0 && state.height > 0)
        resize(state.width, state.height);
    CenterOnParent(this);
    // Must come after BuildWidgets, since it connects the on_<objectName>_<signal> slots by the
    // object names set there.
    QMetaObject::connectSlotsByName(this);
}

// Without built-in block 51, size and widths go to a static that lasts only for the run.
RRecoveryDialogState &TFormRecovery::State()
{
    if (RRecoveryDialogState *state = RStateBlocks::BuiltIn<RRecoveryDialogState>(51))
        return *state;
    static RRecoveryDialogState fallback;
    return fallback;
}

void TFormRecovery::BuildWidgets()
{
    setObjectName(QStringLiteral("FormRecovery"));
    setWindowTitle(QStringLiteral("Recover Changes"));
    resize(551, 490);
    AddHelpAction(this, QStringLiteral("Help"));

    auto *top = new QVBoxLayout(this);
    auto *messageRow = new QHBoxLayout;
    CheckAll = new QCheckBox(this);
    CheckAll->setObjectName(QStringLiteral("CheckAll"));
    messageRow->addWidget(CheckAll);
    LabelMessage = new QLabel(QStringLiteral("Message"), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setWordWrap(true);
    messageRow->addWidget(LabelMessage, 1);
    top->addLayout(messageRow);

    FrameWarningTop = WarningFrame(this, "FrameWarningTop", "LabelWarningTopIcon", LabelWarningTop,
                                   "LabelWarningTop");
    LabelWarningTopIcon = FrameWarningTop->findChild<QLabel *>(QStringLiteral("LabelWarningTopIcon"));
    top->addWidget(FrameWarningTop);

    FrameView = new QFrame(this);
    FrameView->setObjectName(QStringLiteral("FrameView"));
    auto *viewRow = new QHBoxLayout(FrameView);
    viewRow->setContentsMargins(0, 0, 0, 0);
    auto *labelView = new QLabel(QStringLiteral("View:"), FrameView);
    labelView->setObjectName(QStringLiteral("LabelView"));
    viewRow->addWidget(labelView);
    ComboView = new QComboBox(FrameView);
    ComboView->setObjectName(QStringLiteral("ComboView"));
    ComboView->addItems({QStringLiteral("All Files"), QStringLiteral("Auto-Recovery"),
                         QStringLiteral("Keep Changes For Later")});
    viewRow->addWidget(ComboView);
    viewRow->addStretch(1);
    top->addWidget(FrameView);

    TreeFiles = new QTreeWidget(this);
    TreeFiles->setObjectName(QStringLiteral("TreeFiles"));
    TreeFiles->setIndentation(0);
    TreeFiles->setRootIsDecorated(false);
    TreeFiles->header()->setStretchLastSection(false);
    TreeFiles->setItemDelegate(new RRecoveryItemDelegate(TreeFiles));
    // Columns 0 to 4 are name, type, creation time, edit count and size; FillList fills them by
    // index, and the header sizing in showEvent and done covers these five.
    TreeFiles->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Recovery Type"),
                                QStringLiteral("Recovery Created"), QStringLiteral("Edits"),
                                QStringLiteral("Recovery Size")});
    top->addWidget(TreeFiles, 1);

    GroupInfo = new QGroupBox(QStringLiteral("File Info"), this);
    GroupInfo->setObjectName(QStringLiteral("GroupInfo"));
    auto *info = new QFormLayout(GroupInfo);
    info->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto row = [&](const char *name, const QString &text, QWidget *value) {
        auto *label = new QLabel(text, GroupInfo);
        label->setObjectName(QLatin1String(name));
        info->addRow(label, value);
    };
    LabelFileValue = ValueLabel<RLabelElide>(GroupInfo, "LabelFileValue");
    row("LabelFile", QStringLiteral("Original File:"), LabelFileValue);
    LabelSizeValue = ValueLabel<QLabel>(GroupInfo, "LabelSizeValue");
    row("LabelSize", QStringLiteral("Original Size:"), LabelSizeValue);
    LabelModifiedValue = ValueLabel<RLabelElide>(GroupInfo, "LabelModifiedValue");
    row("LabelModified", QStringLiteral("Original Modified:"), LabelModifiedValue);
    FrameWarning = WarningFrame(GroupInfo, "FrameWarning", "LabelWarningTopIcon_2", LabelWarning,
                                "LabelWarning");
    info->addRow(FrameWarning);
    LabelRecoveryFileValue = ValueLabel<RLabelElide>(GroupInfo, "LabelRecoveryFileValue");
    row("LavelRecoveryFile", QStringLiteral("Recovery File:"), LabelRecoveryFileValue);
    LabelRecoverySizeValue = ValueLabel<QLabel>(GroupInfo, "LabelRecoverySizeValue");
    row("LabelRecoverySize", QStringLiteral("Recovery Size:"), LabelRecoverySizeValue);
    LabelRecoveryCreatedValue = ValueLabel<QLabel>(GroupInfo, "LabelRecoveryCreatedValue");
    row("LabelRecoveryCreated", QStringLiteral("Recovery Created:"), LabelRecoveryCreatedValue);
    LabelUndoHistoryValue = ValueLabel<RLabelElide>(GroupInfo, "LabelUndoHistoryValue");
    row("LabelUndoHistory", QStringLiteral("Undo History:"), LabelUndoHistoryValue);
    top->addWidget(GroupInfo);

    GroupCache = new QGroupBox(QStringLiteral("Cache Info"), this);
    GroupCache->setObjectName(QStringLiteral("GroupCache"));
    auto *cache = new QFormLayout(GroupCache);
    cache->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    LabelCacheKeepValue = ValueLabel<RLabelElide>(GroupCache, "LabelCacheKeepValue");
    cache->addRow(QStringLiteral("Keep Changes for Later Cache:"), LabelCacheKeepValue);
    LabelCacheAutoValue = ValueLabel<RLabelElide>(GroupCache, "LabelCacheAutoValue");
    cache->addRow(QStringLiteral("Auto-Recovery Cache:"), LabelCacheAutoValue);
    top->addWidget(GroupCache);

    CheckOption = new QCheckBox(QStringLiteral("Option"), this);
    CheckOption->setObjectName(QStringLiteral("CheckOption"));
    top->addWidget(CheckOption);

    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    // Recover is the default button so Enter triggers it; Load renames all three buttons for each
    // mode.
    ButtonRecover = ButtonBox->addButton(QStringLiteral("&Recover Selected"),
                                         QDialogButtonBox::AcceptRole);
    ButtonRecover->setDefault(true);
    ButtonDiscard =
        ButtonBox->addButton(QStringLiteral("&Discard All"), QDialogButtonBox::DestructiveRole);
    ButtonOpen = ButtonBox->addButton(QStringLiteral("&Open Selected"), QDialogButtonBox::ActionRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    top->addWidget(ButtonBox);
}

// A brighter amber on dark themes and a darker one on light themes keeps both warnings readable.
QString TFormRecovery::WarningColor()
{
    return RTheme::Current().IsDark() ? QStringLiteral("#ffab00") : QStringLiteral("#c38300");
}

QString TFormRecovery::FormatRecoveryDate(Rint64 ms)
{
    return RFile::FormatFileTime(ms);
}

// Counts up to 1024 show only the exact byte count; larger ones add FormatSize's short form in
// parentheses. Example: 500 gives the count followed by " bytes" and nothing more.
QString TFormRecovery::FormatByteCount(Rint64 n)
{
    QString text = FormatWithThousands(n) + QStringLiteral(" bytes");
    if (n > 1024)
        text += QStringLiteral(" (") + FormatSize(n, true) + QLatin1Char(')');
    return text;
}

void TFormRecovery::Load(int mode, RRecoveryManager *manager, RList *documents)
{
    m_mode = mode;
    m_manager = manager;
    m_documents = documents;
    // The select-all and option boxes are hidden each time.
    CheckAll->setChecked(false);
    CheckAll->hide();
    CheckOption->hide();
    const QString color = WarningColor();
    // The placeholder "#color" is replaced with the theme colour before the text is set.
    LabelWarningTop->setText(
        QStringLiteral("<font color='#color'>Warning: Some files have been modified since their "
                       "recovery files have been created. Changes for these files can still be "
                       "applied but may produce unexpected results.</font>")
            .replace(QStringLiteral("#color"), color));
    LabelWarning->setText(QStringLiteral("<font color='#color'>Warning: File has been modified "
                                         "since the recovery file was created.</font>")
                              .replace(QStringLiteral("#color"), color));
    // Only the manage modes can switch what the list shows.
    FrameView->setVisible(mode != Recover);
    {
        // The blocker keeps the index change from reaching on_ComboView_currentIndexChanged, which
        // would refill the list before Load does.
        const QSignalBlocker block(ComboView);
        ComboView->setCurrentIndex(mode == ManageKeep ? 2 : mode == ManageAuto ? 1 : 0);
    }
    // FillList must run before the texts are built, because the message and the top warning depend
    // on the flags it sets.
    FillList(true);
    // Title, message and button texts depend on the mode.
    QString title, message, first, second, third;
    if (mode == Recover) {
        title = QStringLiteral("Recover Changes");
        // The auto-recovery sentence and the keep-for-later sentence are joined when both kinds
        // are present; with neither, the message is empty and its label is hidden.
        if (m_anyAuto)
            message = QStringLiteral("Orvo Editor appears to have closed unexpectedly. The "
                                     "following unsaved changes can be recovered: ");
        if (m_anyKeep)
            message += QStringLiteral("Changes marked as 'Keep for Later' are being recovered.");
        first = QStringLiteral("&Recover Selected");
        second = QStringLiteral("&Discard All");
    } else if (mode >= ManageAll && mode <= ManageKeep) {
        title = QStringLiteral("Manage Recovery Files");
        first = QStringLiteral("&Close");
        second = QStringLiteral("&Delete Selected");
        third = QStringLiteral("&Open Selected");
    }
    setWindowTitle(title);
    LabelMessage->setText(message);
    LabelMessage->setVisible(!message.isEmpty());
    ButtonRecover->setText(first);
    ButtonDiscard->setText(second);
    ButtonOpen->setText(third);
    // Recover mode leaves the third text empty, so the open button is hidden there.
    ButtonOpen->setVisible(!third.isEmpty());
    FrameWarningTop->setVisible(mode == Recover && m_anyChanged);
    GroupCache->setVisible(mode != Recover);
    UpdateCacheInfo();
}

void TFormRecovery::FillList(bool selectCurrent)
{
    // Blocking signals stops itemChanged and currentItemChanged from firing while rows are added
    // and checked; the info group is updated once at the end.
    const QSignalBlocker block(TreeFiles);
    TreeFiles->clear();
    m_anyAuto = m_anyKeep = m_anyChanged = false;
    QTreeWidgetItem *chosen = nullptr;
    // Without a manager the list stays empty and the info group is hidden.
    if (!m_manager) {
        UpdateFileInfo(nullptr);
        return;
    }
    RFile *current = nullptr;
    // Only the manage modes preselect the row of the document CurrentDocument returns, and only
    // when that hook is installed.
    if (selectCurrent && m_mode != Recover)
        if (CurrentDocument)
            current = CurrentDocument();
    const int count = m_documents ? m_documents->GetCount() : m_manager->GetEntryCount();
    for (int i = 0; i < count; ++i) {
        RRecoveryEntry *entry;
        QString name;
        bool changed = false;
        // With a document list there is one candidate per document, and only this path checks
        // whether the file changed since its recovery. Without one, the manager's entries are
        // filtered by view: ManageAuto keeps auto-recovery entries, ManageKeep keeps the others.
        if (m_documents) {
            RFile *doc = m_documents->At<RFile>(i);
            entry = m_manager->GetEntryForFile(doc, false);
            name = doc->Name();
            changed = m_manager->IsModifiedSinceRecovery(entry);
        } else {
            entry = m_manager->GetEntry(i);
            if (!entry)
                continue;
            if (m_mode == ManageAuto && !RRecoveryManager::IsAutoRecovery(entry))
                continue;
            if (m_mode == ManageKeep && RRecoveryManager::IsAutoRecovery(entry))
                continue;
            name = entry->document ? entry->document->Name() : entry->name;
        }
        // Entries without a recovery path get no row, but i still counts them, so the stored index
        // is the position in the documents or the manager, not the row number. Example: documents
        // 0, 1 and 2 where 1 has no entry give two rows holding 0 and 2.
        if (!entry || entry->recoveryPath.isEmpty())
            continue;
        auto *item = new QTreeWidgetItem(TreeFiles);
        item->setText(0, ExtractFileName(name));
        item->setData(0, Qt::UserRole, i);
        item->setData(0, kEntryRole, QVariant::fromValue<quintptr>(quintptr(entry)));
        if (changed) {
            item->setIcon(0, QIcon(QLatin1String(kWarnIcon)));
            m_anyChanged = true;
        }
        if (RRecoveryManager::IsAutoRecovery(entry)) {
            item->setText(1, QStringLiteral("Auto-Recovery"));
            m_anyAuto = true;
        } else {
            item->setText(1, QStringLiteral("Keep Changes for Later"));
            m_anyKeep = true;
        }
        if (entry->writeTime > 0)
            item->setText(2, FormatRecoveryDate(entry->writeTime));
        if (entry->editCount > 0)
            item->setText(3, QString::number(entry->editCount));
        item->setText(4, FormatSize(entry->size, false));
        // Only Recover mode rows are checkable, and all of them start checked.
        if (m_mode == Recover) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        }
        if (!chosen && current && entry->document == current)
            chosen = item;
    }
    // Recover mode allows one selected row; the manage modes allow several so many files can be
    // deleted or opened at once.
    TreeFiles->setSelectionMode(m_mode == Recover ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    TreeFiles->scrollToTop();
    // Falls back to the first row; with no rows chosen stays null and UpdateFileInfo hides the
    // group.
    if (!chosen)
        chosen = TreeFiles->topLevelItem(0);
    if (chosen)
        TreeFiles->setCurrentItem(chosen);
    UpdateFileInfo(chosen);
}

// A null item gives a null entry.
RRecoveryEntry *TFormRecovery::EntryOf(QTreeWidgetItem *item) const
{
    // Rows hold their entry itself, so deleting others never shifts them.
    return item ? reinterpret_cast<RRecoveryEntry *>(item->data(0, kEntryRole).value<quintptr>())
                : nullptr;
}

// Sizes and times show the values recorded with the recovery file; when the open document now
// differs, " -> " and the current value follow. Example: recorded 1000 bytes, now 1200, shows both
// byte counts joined by the arrow.
void TFormRecovery::UpdateFileInfo(QTreeWidgetItem *item)
{
    RRecoveryEntry *entry = EntryOf(item);
    GroupInfo->setVisible(entry != nullptr);
    if (!entry)
        return;
    RFile *doc = entry->document;
    GroupInfo->setTitle(ExtractFileName(entry->name) + QStringLiteral(" Info:"));
    SetValue(LabelFileValue, entry->name);
    QString size = FormatByteCount(Rint64(entry->diskSize));
    QString modified = FormatRecoveryDate(Rint64(entry->modifiedTime));
    if (doc) {
        if (uint64_t(doc->OnDiskSize()) != entry->diskSize)
            size += QStringLiteral(" -> ") + FormatByteCount(doc->OnDiskSize());
        const Rint64 now = doc->GetModifiedTimeMs();
        if (uint64_t(now) != entry->modifiedTime)
            modified += QStringLiteral(" -> ") + FormatRecoveryDate(now);
    }
    SetValue(LabelSizeValue, size);
    SetValue(LabelModifiedValue, modified);
    // Dates are read whole, never cut in the middle: the label (and with it
    // the dialog) is at least as wide as both of them.
    const QMargins margins = LabelModifiedValue->contentsMargins();
    LabelModifiedValue->setMinimumWidth(LabelModifiedValue->fontMetrics().horizontalAdvance(modified) +
                                        margins.left() + margins.right() +
                                        2 * LabelModifiedValue->margin());
    FrameWarning->setVisible(m_manager && m_manager->IsModifiedSinceRecovery(entry));
    SetValue(LabelRecoveryFileValue, ExtractFileName(entry->recoveryPath));
    SetValue(LabelRecoverySizeValue, FormatByteCount(entry->size) + QStringLiteral(" - ") +
                                         QString::number(entry->editCount) +
                                         QStringLiteral(" Edits"));
    SetValue(LabelRecoveryCreatedValue, FormatRecoveryDate(entry->writeTime));
    // In Recover mode an unchecked row is not recovered, so its undo history reads "Discard".
    const bool discard = m_mode == Recover && item->checkState(0) != Qt::Checked;
    SetValue(LabelUndoHistoryValue, discard ? QStringLiteral("Discard") : kUndoAvailable);
}

// Produces "Used <total> of <limit> (<count> Files)", with sizes in FormatSize's short form.
QString TFormRecovery::FormatCacheUsage(Rint64 total, Rint64 limit, int count) const
{
    return QStringLiteral("Used %1 of %2").arg(FormatSize(total, false), FormatSize(limit, false)) +
           QStringLiteral(" (%1 Files)").arg(count);
}

void TFormRecovery::UpdateCacheInfo()
{
    // The cache group is hidden in Recover mode, so it is only filled in the manage modes with a
    // manager.
    if (m_mode == Recover || !m_manager)
        return;
    Rint64 total = 0, limit = 0;
    int count = 0;
    m_manager->GetCacheUsage(RRecoveryEntry::TypeKeep, &total, &limit, &count);
    SetValue(LabelCacheKeepValue, FormatCacheUsage(total, limit, count));
    m_manager->GetCacheUsage(RRecoveryEntry::TypeAuto, &total, &limit, &count);
    SetValue(LabelCacheAutoValue, FormatCacheUsage(total, limit, count));
}

// Returns how many rows are checked. Flags are optional; in Recover mode with a document list
// there is one per document, otherwise one per row. Example: three documents where document 1 has
// no row give three flags, with 0 and 2 taken from the rows and flag 1 left false. Manage-mode
// rows carry no check state, so they count as unchecked.
int TFormRecovery::GetCheckedItems(std::vector<bool> *flags) const
{
    const int rows = TreeFiles->topLevelItemCount();
    // In recover mode a flag per listed document, found through the row's
    // index, so a document without a row can never shift the others.
    const int count = m_mode == Recover && m_documents ? m_documents->GetCount() : rows;
    if (flags)
        flags->assign(size_t(count), false);
    int checked = 0;
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem *item = TreeFiles->topLevelItem(i);
        const bool on = item->checkState(0) == Qt::Checked;
        // Rows are used by position only when they map one to one; otherwise the stored source
        // index is used, and out-of-range indices are skipped.
        const int index = count == rows && !(m_mode == Recover && m_documents)
                              ? i
                              : item->data(0, Qt::UserRole).toInt();
        if (flags && index >= 0 && index < count)
            (*flags)[size_t(index)] = on;
        checked += on;
    }
    return checked;
}

QStringList TFormRecovery::GetSelectedNames() const
{
    QStringList names;
    const QList<QTreeWidgetItem *> selected = TreeFiles->selectedItems();
    // Walks the selection backwards, so names come out in the reverse of selectedItems' order; an
    // open document's name is preferred over the entry's stored name.
    for (int i = int(selected.size()) - 1; i >= 0; --i)
        if (RRecoveryEntry *entry = EntryOf(selected[i]))
            names << (entry->document ? entry->document->Name() : entry->name);
    return names;
}

void TFormRecovery::on_ButtonBox_clicked(QAbstractButton *button)
{
    const bool manage = m_mode >= ManageAll && m_mode <= ManageKeep;
    // In the manage modes this button reads "Close" and always accepts; in Recover mode at least
    // one row must be checked.
    if (button == ButtonRecover) {
        if (manage || GetCheckedItems(nullptr) > 0)
            accept();
        else
            ShowError(QStringLiteral("No files were chosen to recover."));
    } else if (button == ButtonDiscard) {
        if (!manage) {
            // Recover mode closes with the DiscardAll result; the manage modes delete the selected
            // recovery files instead.
            done(DiscardAll);
            return;
        }
        QList<QTreeWidgetItem *> selected = TreeFiles->selectedItems();
        if (selected.isEmpty()) {
            ShowError(QStringLiteral("No recovery files were selected for deletion."));
            return;
        }
        // Each selected row's file is deleted and its entry removed from the manager, then the row
        // is deleted; rows find their entries through stored pointers, so removing one never
        // shifts the others.
        for (int i = int(selected.size()) - 1; i >= 0; --i) {
            if (RRecoveryEntry *entry = EntryOf(selected[i])) {
                // A file that cannot be deleted still leaves the list.
                m_manager->DeleteRecoveryFile(entry);
                m_manager->RemoveEntry(entry);
            }
            delete selected[i];
        }
        // Cache totals and the info group are refreshed for whatever row is now current; with
        // none, the group is hidden.
        UpdateCacheInfo();
        UpdateFileInfo(TreeFiles->currentItem());
    } else if (button == ButtonOpen) {
        if (!TreeFiles->selectedItems().isEmpty())
            done(OpenSelected);
        else
            ShowError(QStringLiteral("No recovery files were selected for open."));
    } else if (button == ButtonHelp) {
        on_ActionHelp_triggered();
    }
}

void TFormRecovery::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("Recovery");
}

void TFormRecovery::on_TreeFiles_itemDoubleClicked(QTreeWidgetItem *item, int)
{
    // Double-clicking toggles a row's check in Recover mode; the resulting itemChanged refreshes
    // the info for the current row.
    if (m_mode == Recover && item)
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TFormRecovery::on_TreeFiles_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // A null current item, as while the list is cleared, is ignored; FillList updates the info
    // itself.
    if (current)
        UpdateFileInfo(current);
}

void TFormRecovery::on_TreeFiles_itemChanged(QTreeWidgetItem *item, int)
{
    // Check toggles arrive as itemChanged; only the current row's info is shown, so other rows
    // need no refresh.
    if (item && item == TreeFiles->currentItem())
        UpdateFileInfo(item);
}

void TFormRecovery::on_ComboView_currentIndexChanged(int index)
{
    // Ignored outside the manage range. Index 1 maps to ManageAuto, 2 to ManageKeep and anything
    // else to ManageAll; the refill keeps the first row instead of the current document.
    if (m_mode < ManageAll || m_mode > ManageKeep)
        return;
    m_mode = index == 1 ? ManageAuto : index == 2 ? ManageKeep : ManageAll;
    FillList(false);
}

void TFormRecovery::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Widths are restored only on the first show, after the base event, so the dialog's final
    // width is available for sizing the five columns.
    if (m_firstShow) {
        SetHeaderSectionSizes(TreeFiles->header(), State().columnWidths, width(), 5);
        m_firstShow = false;
    }
    TreeFiles->setFocus();
}

void TFormRecovery::done(int result)
{
    // The size and column widths are kept for the next run.
    RRecoveryDialogState &state = State();
    // Stored on every close, accepted or rejected, before the base class hides the dialog.
    state.width = width();
    state.height = height();
    GetHeaderSectionSizes(TreeFiles->header(), state.columnWidths, 5);
    QDialog::done(result);
}
