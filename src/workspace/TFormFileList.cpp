/*
 * Builds and runs the file list dialog. SetMode sets the title, message and buttons from a table
 * of modes and adds one row per path; in the choosing modes (SaveChanges, ReloadFiles,
 * DeletedFiles) each row gets a check box, ticked at first. The button box handler checks the
 * choice and ends the dialog with accept, reject, Discard or KeepForLater, after which
 * GetCheckedFiles reads the ticked rows through each row's stored full path. The window size and
 * the two column widths come from state row 39 at construction and first show, and are written
 * back in done, so the next dialog opens as this one closed.
 */
#include "workspace/TFormFileList.h"

#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "ui/RWidgetState.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RTreeView.h"
#include "workspace/RTreeWorkspace.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Width, height and the two column widths (row 39).
std::vector<int32_t> &FileListSizes()
{
    // Pads the stored values to four with zeros, so indexes 0 to 3 are always valid; a zero width
    // or height means no size is stored. Without the row a static fallback is used, and sizes then
    // last only for this run.
    if (RIntValuesState *state = RStateBlocks::BuiltIn<RIntValuesState>(39)) {
        if (state->values.size() < 4)
            state->values.resize(4, 0);
        return state->values;
    }
    static std::vector<int32_t> fallback{0, 0, 175, -1};
    return fallback;
}

// Texts for one mode: window title, message and the first button's label.
struct RFileListMode
{
    const char *title;
    const char *message;
    const char *first;
};

// Indexed by mode minus RestoreOpen, so the order must follow Mode from 100 to 105. Example:
// ReloadFiles (102) uses entry 2.
const RFileListMode kFileListModes[] = {
    {"Restore Open Files", "The following files could not be reopened:", "&Close"},
    {"Save Changes", "The following files have been modified. Choose which files to save:",
     "&Save"},
    {"Reload Files",
     "The following files have been modified on disk. Choose which files to reload:", "&Reload"},
    {"Repository - File Replacements",
     "This new version of Orvo Editor now stores templates and scripts in a repository. As a "
     "result the following files are now stored in a different location. The old files are "
     "still available in their previous locations and have not been deleted.",
     "&Close"},
    {"Old Syntax Highlighters",
     "Orvo Editor now uses a different format for syntax highlighters which is not compatible "
     "with older versions of Orvo Editor. The following old syntax highlighters have been "
     "exported to an XML file so the information can be extracted and converted to a Binary "
     "Template. For more information see 'Syntax Highlighting' in the help file.",
     "&Close"},
    {"Deleted Files", "The following files have been deleted on disk. Choose which files to close:",
     "&Close"},
};
} // namespace

// Gives the four buttons their roles and applies a stored size only when both width and height are
// positive. connectSlotsByName wires the on_<object>_<signal> slots through the object names set
// here, so renaming ButtonBox, CheckAll or TreeFiles cuts those slots off.
TFormFileList::TFormFileList(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormFileList"));
    setWindowTitle(QStringLiteral("File List"));
    resize(578, 295);
    setWindowModality(Qt::WindowModal);
    auto *top = new QVBoxLayout(this);
    auto *messageRow = new QHBoxLayout;
    CheckAll = new QCheckBox(this);
    CheckAll->setObjectName(QStringLiteral("CheckAll"));
    messageRow->addWidget(CheckAll, 0, Qt::AlignTop);
    LabelMessage = new QLabel(QStringLiteral("Message"), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setWordWrap(true);
    messageRow->addWidget(LabelMessage, 1);
    top->addLayout(messageRow);
    TreeFiles = new QTreeWidget(this);
    TreeFiles->setObjectName(QStringLiteral("TreeFiles"));
    TreeFiles->setIndentation(0);
    TreeFiles->setRootIsDecorated(false);
    TreeFiles->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Path")});
    top->addWidget(TreeFiles, 1);
    LabelWarning = new QLabel(QStringLiteral("Message"), this);
    LabelWarning->setObjectName(QStringLiteral("LabelWarning"));
    LabelWarning->setWordWrap(true);
    top->addWidget(LabelWarning);
    CheckOption = new QCheckBox(QStringLiteral("Option"), this);
    CheckOption->setObjectName(QStringLiteral("CheckOption"));
    top->addWidget(CheckOption);
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonFirst = ButtonBox->addButton(QStringLiteral("&Activate"), QDialogButtonBox::YesRole);
    ButtonFirst->setDefault(true);
    ButtonKeep =
        ButtonBox->addButton(QStringLiteral("&Keep All for Later"), QDialogButtonBox::AcceptRole);
    ButtonDiscard = ButtonBox->addButton(QStringLiteral("&Discard"), QDialogButtonBox::DestructiveRole);
    ButtonLast = ButtonBox->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    top->addWidget(ButtonBox);
    ClearWindowIcon(this);
    const std::vector<int32_t> &sizes = FileListSizes();
    if (sizes[0] > 0 && sizes[1] > 0)
        resize(sizes[0], sizes[1]);
    CenterOnParent(this);
    QMetaObject::connectSlotsByName(this);
}

QIcon TFormFileList::GetFileIcon(const QString &path)
{
    // The same icon an open-file row gets in the workspace tree.
    return RTreeWorkspace::GetFileIcon(path, WORKSPACE_ITEM_OPEN_FILE);
}

bool TFormFileList::IsChoosing() const
{
    // The modes that show check boxes, CheckAll and the last button.
    return m_mode == SaveChanges || m_mode == ReloadFiles || m_mode == DeletedFiles;
}

// An unknown mode leaves the title, message and first label empty. Discard, Keep and the option
// box show only in SaveChanges; the last button shows in the choosing modes, as Cancel, Ignore All
// or Ignore. Example: mode 105 uses entry 5 and the last button reads "&Ignore All". Each row
// keeps its full path in UserRole for GetCheckedFiles and fileSelected.
void TFormFileList::SetMode(int mode, const QStringList &paths, const QString &warning)
{
    m_mode = mode;
    const bool known = mode >= RestoreOpen && mode <= DeletedFiles;
    const RFileListMode *m = known ? &kFileListModes[mode - RestoreOpen] : nullptr;
    setWindowTitle(m ? QString::fromUtf8(m->title) : QString());
    LabelMessage->setText(m ? QString::fromUtf8(m->message) : QString());
    ButtonFirst->setText(m ? QString::fromUtf8(m->first) : QString());
    const bool choosing = IsChoosing();
    ButtonDiscard->setVisible(mode == SaveChanges);
    ButtonDiscard->setText(QStringLiteral("&Discard All"));
    ButtonLast->setVisible(choosing);
    ButtonLast->setText(mode == SaveChanges    ? QStringLiteral("&Cancel")
                        : mode == DeletedFiles ? QStringLiteral("&Ignore All")
                                               : QStringLiteral("&Ignore"));
    ButtonKeep->setVisible(mode == SaveChanges);
    CheckOption->setVisible(mode == SaveChanges);
    // Unticked on every call, so the option is not carried over from an earlier SaveChanges.
    if (mode == SaveChanges) {
        CheckOption->setChecked(false);
        CheckOption->setText(QStringLiteral("Always Keep for Later"));
    }
    LabelWarning->setVisible(!warning.isEmpty());
    LabelWarning->setText(warning);
    CheckAll->setChecked(true);
    CheckAll->setVisible(choosing);
    m_paths = paths;
    TreeFiles->clear();
    for (const QString &path : paths) {
        auto *item = new RTooltipTreeWidgetItem(TreeFiles);
        item->setText(0, ExtractFileName(path));
        item->setText(1, ExtractFilePath(path, true));
        item->setData(0, Qt::UserRole, path);
        item->setIcon(0, GetFileIcon(path));
        // Rows in the other modes get no check state, so GetCheckedFiles finds none of them
        // ticked.
        if (choosing) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        }
    }
    TreeFiles->scrollToTop();
}

// Rows in list order; a row with no check state reads as unchecked.
QStringList TFormFileList::GetCheckedFiles() const
{
    QStringList files;
    for (int i = 0; i < TreeFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = TreeFiles->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            files << item->data(0, Qt::UserRole).toString();
    }
    return files;
}

bool TFormFileList::IsAlwaysKeepForLater() const
{
    // False outside SaveChanges, even if the hidden option box is still ticked.
    return m_mode == SaveChanges && CheckOption->isChecked();
}

// With the option ticked in SaveChanges, every button but Keep is refused and the dialog stays
// open. Example: ReloadFiles with nothing ticked is still accepted, and GetCheckedFiles then
// returns an empty list.
void TFormFileList::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (m_mode == SaveChanges && CheckOption->isChecked() && button != ButtonKeep) {
        ShowError(QStringLiteral("When option '%1' is enabled, the button '%2' must be clicked.")
                      .arg(CheckOption->text(), StripAmpersands(ButtonKeep->text())));
        return;
    }
    // The first button needs at least one file checked when saving or closing.
    if (button == ButtonFirst) {
        if (!GetCheckedFiles().isEmpty() || (m_mode != SaveChanges && m_mode != DeletedFiles)) {
            accept();
        } else if (m_mode == DeletedFiles) {
            ShowError(QStringLiteral("No files were chosen to close."));
        } else {
            ShowError(QStringLiteral("No files were chosen to save."));
        }
        return;
    }
    // Discard (50) and KeepForLater (51) differ from QDialog's Rejected (0) and Accepted (1), so
    // the caller can tell all four outcomes apart.
    if (button == ButtonDiscard)
        done(Discard);
    else if (button == ButtonKeep)
        done(KeepForLater);
    else if (button == ButtonLast)
        reject();
}

// Sets every row, whether or not it was made checkable.
void TFormFileList::on_CheckAll_clicked(bool checked)
{
    for (int i = 0; i < TreeFiles->topLevelItemCount(); ++i)
        TreeFiles->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Toggles the row's tick, except in OldHighlighters. A row with no check box gets one, ticked, on
// its first double-click, so in RestoreOpen or RepositoryMoves rows can become checked too.
void TFormFileList::on_TreeFiles_itemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (!item || m_mode == OldHighlighters)
        return;
    if (!(item->flags() & Qt::ItemIsUserCheckable)) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        return;
    }
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TFormFileList::on_TreeFiles_itemClicked(QTreeWidgetItem *item, int)
{
    // A single click emits the row's full path only in SaveChanges and ReloadFiles.
    if (item && (m_mode == SaveChanges || m_mode == ReloadFiles))
        emit fileSelected(item->data(0, Qt::UserRole).toString());
}

// Stored widths for the two columns, from index 2, are applied against the dialog's width at the
// first show only; later shows keep the widths the user set. Focus then goes to the list.
void TFormFileList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_firstShow) {
        const std::vector<int32_t> &sizes = FileListSizes();
        SetHeaderSectionSizes(TreeFiles->header(), sizes.data() + 2, width(), 2);
        m_firstShow = false;
    }
    TreeFiles->setFocus();
}

// Every ending (accept, reject, Discard or KeepForLater) stores the size and both column widths
// before the dialog closes.
void TFormFileList::done(int result)
{
    std::vector<int32_t> &sizes = FileListSizes();
    sizes[0] = width();
    sizes[1] = height();
    GetHeaderSectionSizes(TreeFiles->header(), sizes.data() + 2, 2);
    QDialog::done(result);
}
