/*
 * Builds the modified-files dialog in two modes. ReloadMode lists files changed on disk with a
 * reload tick in column 0; ManageMode lists files with only an Always tick in column 2. SetMode
 * fills the rows and keeps the caller's choices list, which ManageMode reads for the column 2
 * texts; after the dialog ends, GetChoices writes one choice per row into a list, depending on
 * whether it was rejected. UpdateAlwaysTexts rewrites column 2 whenever ticks change, and
 * m_updatingTexts holds it off while rows are filled or rewritten. Size and the first two column
 * widths live in state row 45.
 */
#include "workspace/TFormModified.h"

#include "base/containers/RListUInt64.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "ui/RWidgetState.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RTreeView.h"
#include "workspace/TFormFileList.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Width, height and the three column widths (row 45).
std::vector<int32_t> &ModifiedSizes()
{
    // Pads the stored values to five with zeros; a zero width or height means none is stored.
    // Without the row a static fallback is used.
    if (RIntValuesState *state = RStateBlocks::BuiltIn<RIntValuesState>(45)) {
        if (state->values.size() < 5)
            state->values.resize(5, 0);
        return state->values;
    }
    static std::vector<int32_t> fallback{0, 0, 175, 210, -1};
    return fallback;
}

bool IsChecked(const QTreeWidgetItem *item, int column)
{
    return item->checkState(column) == Qt::Checked;
}

// A row with no check state reads as unchecked, so it becomes checked.
void Toggle(QTreeWidgetItem *item, int column)
{
    item->setCheckState(column, IsChecked(item, column) ? Qt::Unchecked : Qt::Checked);
}
} // namespace

TFormModified::TFormModified(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormModified"));
    setWindowTitle(QStringLiteral("File List"));
    resize(553, 258);
    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));
    setWindowModality(Qt::WindowModal);

    auto *top = new QVBoxLayout(this);
    auto *messageRow = new QHBoxLayout;
    CheckAll = new QCheckBox(this);
    CheckAll->setObjectName(QStringLiteral("CheckAll"));
    CheckAll->setChecked(true);
    messageRow->addWidget(CheckAll, 0, Qt::AlignTop);
    LabelMessage = new QLabel(QStringLiteral("Message"), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setWordWrap(true);
    messageRow->addWidget(LabelMessage, 1);
    CheckAlways = new QCheckBox(QStringLiteral("Always"), this);
    CheckAlways->setObjectName(QStringLiteral("CheckAlways"));
    messageRow->addWidget(CheckAlways, 0, Qt::AlignBottom);
    top->addLayout(messageRow);
    TreeFiles = new QTreeWidget(this);
    TreeFiles->setObjectName(QStringLiteral("TreeFiles"));
    TreeFiles->setIndentation(0);
    TreeFiles->setRootIsDecorated(false);
    TreeFiles->setHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Path"), QStringLiteral("Always")});
    top->addWidget(TreeFiles, 1);
    LabelWarning = new QLabel(QStringLiteral("Message"), this);
    LabelWarning->setObjectName(QStringLiteral("LabelWarning"));
    LabelWarning->setWordWrap(true);
    LabelWarning->hide();
    top->addWidget(LabelWarning);
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonFirst = ButtonBox->addButton(QStringLiteral("&Activate"), QDialogButtonBox::AcceptRole);
    ButtonFirst->setDefault(true);
    ButtonDiscard =
        ButtonBox->addButton(QStringLiteral("&Discard"), QDialogButtonBox::DestructiveRole);
    ButtonDiscard->hide();
    ButtonLast = ButtonBox->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    top->addWidget(ButtonBox);
    ClearWindowIcon(this);
    const std::vector<int32_t> &sizes = ModifiedSizes();
    if (sizes[0] > 0 && sizes[1] > 0)
        resize(sizes[0], sizes[1]);
    CenterOnParent(this);
    // The buttons end the dialog only through on_ButtonBox_clicked, so a
    // refused Reload keeps it open.
    QMetaObject::connectSlotsByName(this);
}

// Keeps the choices pointer, not a copy, for later text updates. ReloadMode ticks column 0 and
// clears Always; ManageMode sets only column 2, ticked, so column 0 shows no box. Any other mode
// leaves the title, message and first label empty.
void TFormModified::SetMode(int mode, const QStringList &paths, RListUInt64 *choices,
                            const QString &warning)
{
    m_mode = mode;
    m_choices = choices;
    const bool reload = mode == ReloadMode;
    const bool manage = mode == ManageMode;
    setWindowTitle(reload   ? QStringLiteral("Reload Modified Files")
                   : manage ? QStringLiteral("Manage Reloading Modified Files")
                            : QString());
    LabelMessage->setText(
        reload ? QStringLiteral(
                     "The following files have been modified on disk. Choose which files to reload:")
        : manage ? QStringLiteral(
                       "Choose which files to automatically reload or ignore when modified on disk:")
                 : QString());
    ButtonFirst->setText(reload ? QStringLiteral("&Reload")
                         : manage ? QStringLiteral("&OK")
                                  : QString());
    ButtonDiscard->hide();
    ButtonLast->setText(reload ? QStringLiteral("&Ignore All") : QStringLiteral("&Cancel"));
    ButtonLast->show();
    ButtonHelp->show();
    LabelWarning->setVisible(!warning.isEmpty());
    LabelWarning->setText(warning);
    CheckAll->setChecked(true);
    CheckAll->setVisible(reload);
    CheckAlways->setChecked(manage);
    m_paths = paths;

    // itemChanged fires while rows are being added; the flag holds off the text pass until every
    // row exists, and it runs once at the end.
    m_updatingTexts = true;
    TreeFiles->clear();
    for (const QString &path : paths) {
        auto *item = new RTooltipTreeWidgetItem(TreeFiles);
        item->setText(0, ExtractFileName(path));
        item->setText(1, ExtractFilePath(path, true));
        item->setData(0, Qt::UserRole, path);
        item->setIcon(0, TFormFileList::GetFileIcon(path));
        item->setText(2, QStringLiteral("Always"));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        if (reload)
            item->setCheckState(0, Qt::Checked);
        item->setCheckState(2, manage ? Qt::Checked : Qt::Unchecked);
    }
    m_updatingTexts = false;
    TreeFiles->scrollToTop();
    UpdateAlwaysTexts();
}

// Column 2 follows the reload decision, not its own tick. In ReloadMode a row ticked in column 0
// reads "Always Reload". In ManageMode a row reads so only when the caller's choice at the same
// index is ReloadAlways, so rows past the end of that list read "Always Ignore". The flag stops
// the itemChanged signal raised by setText from calling back in.
void TFormModified::UpdateAlwaysTexts()
{
    if (m_updatingTexts)
        return;
    m_updatingTexts = true;
    for (int i = 0; i < TreeFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = TreeFiles->topLevelItem(i);
        bool reload = false;
        if (m_mode == ReloadMode)
            reload = IsChecked(item, 0);
        else if (m_mode == ManageMode)
            reload = m_choices && i < m_choices->GetCount() && m_choices->Items[i] == ReloadAlways;
        item->setText(2, reload ? QStringLiteral("Always Reload") : QStringLiteral("Always Ignore"));
    }
    m_updatingTexts = false;
}

// Sizes the list to the row count and maps each row's two ticks to a choice. When rejected, only
// Always without reload gives IgnoreAlways, and every other row gives IgnoreOnce. When accepted:
// reload with Always gives ReloadAlways, reload alone ReloadOnce, Always alone IgnoreAlways,
// neither IgnoreOnce. In ManageMode column 0 is never ticked, so accepted rows get IgnoreAlways or
// IgnoreOnce. A null list does nothing.
void TFormModified::GetChoices(RListUInt64 *choices, bool rejected) const
{
    if (!choices)
        return;
    const int rows = TreeFiles->topLevelItemCount();
    choices->SetCount(rows);
    for (int i = 0; i < rows; ++i) {
        const QTreeWidgetItem *item = TreeFiles->topLevelItem(i);
        const bool reload = IsChecked(item, 0);
        const bool always = IsChecked(item, 2);
        uint64_t value;
        if (rejected)
            value = always && !reload ? IgnoreAlways : IgnoreOnce;
        else if (reload)
            value = always ? ReloadAlways : ReloadOnce;
        else
            value = always ? IgnoreAlways : IgnoreOnce;
        choices->Items[i] = value;
    }
}

QStringList TFormModified::GetCheckedFiles() const
{
    QStringList files;
    for (int i = 0; i < TreeFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = TreeFiles->topLevelItem(i);
        if (IsChecked(item, 0))
            files << item->data(0, Qt::UserRole).toString();
    }
    return files;
}

// Reload needs at least one tick; ManageMode accepts with any ticks. Help shows its topic and
// leaves the dialog open.
void TFormModified::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonFirst) {
        if (m_mode != ReloadMode || !GetCheckedFiles().isEmpty())
            accept();
        else
            ShowError(QStringLiteral("No files were chosen to reload."));
    } else if (button == ButtonDiscard || button == ButtonLast) {
        reject();
    } else if (button == ButtonHelp) {
        on_ActionHelp_triggered();
    }
}

void TFormModified::on_ActionHelp_triggered()
{
    // The help hook takes a topic only; the anchor is the page's section.
    ShowWidgetHelpTopic(m_mode == ManageMode ? "StatusBar" : "UsingTextEditor");
}

// Ticks are set under the flag so that the text pass runs once at the end instead of once per row.
void TFormModified::on_CheckAll_clicked(bool checked)
{
    m_updatingTexts = true;
    for (int i = 0; i < TreeFiles->topLevelItemCount(); ++i)
        TreeFiles->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    m_updatingTexts = false;
    UpdateAlwaysTexts();
}

// Only column 2 changes; each change still raises itemChanged, which refreshes the texts.
void TFormModified::on_CheckAlways_clicked(bool checked)
{
    for (int i = 0; i < TreeFiles->topLevelItemCount(); ++i)
        TreeFiles->topLevelItem(i)->setCheckState(2, checked ? Qt::Checked : Qt::Unchecked);
}

// Double-click flips the reload tick in ReloadMode and the Always tick otherwise.
void TFormModified::on_TreeFiles_itemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    Toggle(item, m_mode == ReloadMode ? 0 : 2);
    UpdateAlwaysTexts();
}

void TFormModified::on_TreeFiles_itemClicked(QTreeWidgetItem *, int) {}

// Refreshes the texts after any tick change by the user; calls made during the fill in SetMode or
// during CheckAll return at once.
void TFormModified::on_TreeFiles_itemChanged(QTreeWidgetItem *, int)
{
    UpdateAlwaysTexts();
}

void TFormModified::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_firstShow) {
        const std::vector<int32_t> &sizes = ModifiedSizes();
        // Applies three widths from index 2 at the first show, while done stores only the first
        // two.
        SetHeaderSectionSizes(TreeFiles->header(), sizes.data() + 2, width(), 3);
        m_firstShow = false;
    }
    TreeFiles->setFocus();
}

void TFormModified::done(int result)
{
    // Only a dialog that was shown has sizes worth keeping; the third
    // column keeps its stored width.
    if (!m_firstShow) {
        std::vector<int32_t> &sizes = ModifiedSizes();
        sizes[0] = width();
        sizes[1] = height();
        GetHeaderSectionSizes(TreeFiles->header(), sizes.data() + 2, 2);
    }
    QDialog::done(result);
}
