/*
 * Builds and runs two dialogs: one sets a project's store-workspace, relative-paths and auto-save
 * flags, the other sets a project folder item's directory, file filter and subdirectory flag. Each
 * dialog exists once per run in a QPointer and is created on first request. Callers set it up with
 * SetMode or Setup before showing it, and the accept button's Apply writes the controls back to
 * the project or item and into stored state. Stored state lives in built-in state blocks looked up
 * by number, with static fallbacks when a block is absent. RegisterProjectDialogStates wraps those
 * blocks so that, when the configuration is written, a dialog that has been shown first records
 * its current size.
 */
#include "workspace/TFormProject.h"

#include "config/RStateBlocks.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "workspace/RProject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// QPointer goes back to null when its dialog is destroyed, so the getters make a new one and the
// state blocks skip saving instead of reaching a deleted widget.
QPointer<TFormProject> gProjectDialog;
QPointer<TFormProjectFolder> gProjectFolderDialog;

// Holds five integers: width, height, then the three checkbox defaults for new projects. Without a
// built-in block a static copy is used, starting with zero size and all three boxes on. Padding a
// short list with 1 lets callers index 0 to 4 without checks. For example, a stored list of two
// sizes gains three checked defaults.
std::vector<int32_t> &ProjectDialogValues()
{
    static RIntValuesState fallback{{}, 0, {0, 0, 1, 1, 1}};
    RIntValuesState *s = RStateBlocks::BuiltIn<RIntValuesState>(47);
    RIntValuesState &state = s ? *s : fallback;
    if (state.values.size() < 5)
        state.values.resize(5, 1);
    return state.values;
}

// Uses the folder dialog's built-in block when present, else a default-constructed static that
// lives for the run.
RProjectFolderState &ProjectFolderSettings()
{
    static RProjectFolderState fallback;
    RProjectFolderState *s = RStateBlocks::BuiltIn<RProjectFolderState>(48);
    return s ? *s : fallback;
}

// Strips trailing slashes but keeps a lone root: "/home/a//" becomes "/home/a", while "/" stays
// "/".
QString ProjectDialogTrimSlashes(QString dir)
{
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// Moves text to the front of a stored history, trimmed to its maximum.
void ProjectDialogAddHistory(QStringList &list, int maximum, const QString &text)
{
    // Empty text never enters the history. Removing before prepending keeps one copy of each
    // entry, and a maximum of zero or less means no limit. Example: [b, a, c] with maximum 2 and
    // text a gives [a, b].
    if (text.isEmpty())
        return;
    list.removeAll(text);
    list.prepend(text);
    while (maximum > 0 && list.size() > maximum)
        list.removeLast();
}

void ProjectDialogFill(QComboBox *box, const QStringList &entries)
{
    box->clear();
    box->addItems(entries);
}

// When the block is written, it first copies the live dialog's size into its data, so a resize
// made during the run reaches the configuration; reading passes straight through. WasShown stops a
// never-shown dialog from overwriting the stored size with its construction size.
class ProjectDialogStateBlock : public RStateBlockOf<RIntValuesState>
{
public:
    explicit ProjectDialogStateBlock(const RIntValuesState &data)
        : RStateBlockOf<RIntValuesState>(data)
    {
    }
    void Serialize(RStreamIO &io) override
    {
        if (io.IsWriting() && gProjectDialog && gProjectDialog->WasShown())
            gProjectDialog->SaveWindowState();
        Data.Serialize(io);
    }
    // Clone returns the subclass so that copies keep the save-before-write step.
    RStateBlock *Clone() const override { return new ProjectDialogStateBlock(Data); }
};

class ProjectFolderStateBlock : public RStateBlockOf<RProjectFolderState>
{
public:
    explicit ProjectFolderStateBlock(const RProjectFolderState &data)
        : RStateBlockOf<RProjectFolderState>(data)
    {
    }
    void Serialize(RStreamIO &io) override
    {
        if (io.IsWriting() && gProjectFolderDialog && gProjectFolderDialog->WasShown())
            gProjectFolderDialog->SaveWindowState();
        Data.Serialize(io);
    }
    RStateBlock *Clone() const override { return new ProjectFolderStateBlock(Data); }
};

} // namespace

// Swaps each built-in block for the saving subclass, built from the block's current data. The
// dynamic_cast test makes repeated calls do nothing, and a number with no built-in block is left
// unregistered.
void RegisterProjectDialogStates()
{
    if (!dynamic_cast<ProjectDialogStateBlock *>(RStateBlocks::Get(47)))
        if (RIntValuesState *s = RStateBlocks::BuiltIn<RIntValuesState>(47))
            RStateBlocks::Register(47, new ProjectDialogStateBlock(*s));
    if (!dynamic_cast<ProjectFolderStateBlock *>(RStateBlocks::Get(48)))
        if (RProjectFolderState *s = RStateBlocks::BuiltIn<RProjectFolderState>(48))
            RStateBlocks::Register(48, new ProjectFolderStateBlock(*s));
}

// The parent only matters on the first call; later calls return the same dialog whatever parent
// they pass.
TFormProject *GetProjectDialog(QWidget *parent)
{
    if (!gProjectDialog)
        gProjectDialog = new TFormProject(parent);
    return gProjectDialog;
}

TFormProjectFolder *GetProjectFolderDialog(QWidget *parent)
{
    if (!gProjectFolderDialog)
        gProjectFolderDialog = new TFormProjectFolder(parent);
    return gProjectFolderDialog;
}

// ---- Project Options

TFormProject::TFormProject(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormProject"));
    setWindowTitle(QStringLiteral("Project Options"));
    resize(343, 134);
    auto *layout = new QVBoxLayout(this);
    CheckStoreWorkspace = new QCheckBox(QStringLiteral("Store Workspace with Project (Open Files)"), this);
    CheckStoreWorkspace->setObjectName(QStringLiteral("CheckStoreWorkspace"));
    CheckRelative = new QCheckBox(QStringLiteral("Store Paths Relative to Project File"), this);
    CheckRelative->setObjectName(QStringLiteral("CheckRelative"));
    CheckAutoSave = new QCheckBox(QStringLiteral("Auto-Save Project"), this);
    CheckAutoSave->setObjectName(QStringLiteral("CheckAutoSave"));
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    layout->addWidget(CheckStoreWorkspace);
    layout->addWidget(CheckRelative);
    layout->addWidget(CheckAutoSave);
    layout->addStretch(1);
    layout->addWidget(ButtonBox);
    // SetDialogButtons returns the accept button and fills m_cancel and m_help, which the click
    // handler compares against.
    AcceptButton = SetDialogButtons(this, ButtonBox, QStringLiteral("&Activate"),
                                    QStringLiteral("&Cancel"), QStringLiteral("&Help"), &m_cancel,
                                    &m_help);
    connect(ButtonBox, &QDialogButtonBox::clicked, this, &TFormProject::on_ButtonBox_clicked);
    connect(AddHelpAction(this, QStringLiteral("Help")), &QAction::triggered, this,
            &TFormProject::on_ActionHelp_triggered);
    ClearWindowIcon(this);
    const std::vector<int32_t> &v = ProjectDialogValues();
    // The stored size is applied only when both sides are positive, so the fallback's zeros keep
    // the 343 by 134 default.
    if (v[0] > 0 && v[1] > 0)
        resize(v[0], v[1]);
    CenterOnParent(this);
}

// Any mode other than ModeOptions is treated as a new project. The project's includeWorkspace is
// recorded before the user can change it, so the caller can compare it with the value after Apply.
void TFormProject::SetMode(int mode, RProject *project)
{
    m_mode = mode;
    m_project = project;
    QString accept;
    if (mode == ModeOptions) {
        setWindowTitle(QStringLiteral("Project Options - ") +
                       (project ? QFileInfo(project->fileName).fileName() : QString()));
        accept = QStringLiteral("&OK");
    } else {
        setWindowTitle(QStringLiteral("Project Options - New Project"));
        accept = QStringLiteral("&Create");
    }
    m_oldIncludeWorkspace = project ? project->includeWorkspace : 0;
    // A null project also takes the stored defaults, even in options mode. The relative-paths box
    // shows the inverse of absolutePaths.
    if (mode == ModeNew || !project) {
        const std::vector<int32_t> &v = ProjectDialogValues();
        CheckStoreWorkspace->setChecked(v[2] != 0);
        CheckRelative->setChecked(v[3] != 0);
        CheckAutoSave->setChecked(v[4] != 0);
    } else {
        CheckStoreWorkspace->setChecked(project->includeWorkspace != 0);
        CheckRelative->setChecked(!project->absolutePaths);
        CheckAutoSave->setChecked(project->autoSave != 0);
    }
    AcceptButton->setText(accept);
    m_cancel->setVisible(true);
    m_help->setVisible(true);
    FixInputPalettes(this);
}

// Only a new project saves its choices as the defaults for the next new project; options mode
// leaves them unchanged. Cancelling never calls Apply, so neither the project nor the defaults
// change.
void TFormProject::Apply()
{
    if (m_mode == ModeNew) {
        std::vector<int32_t> &v = ProjectDialogValues();
        v[2] = CheckStoreWorkspace->isChecked();
        v[3] = CheckRelative->isChecked();
        v[4] = CheckAutoSave->isChecked();
    }
    if (m_project) {
        m_project->includeWorkspace = CheckStoreWorkspace->isChecked();
        m_project->absolutePaths = !CheckRelative->isChecked();
        m_project->autoSave = CheckAutoSave->isChecked();
    }
    accept();
}

// Called by the state block just before the configuration is written.
void TFormProject::SaveWindowState()
{
    std::vector<int32_t> &v = ProjectDialogValues();
    v[0] = width();
    v[1] = height();
}

// The accept button applies and closes; help opens its topic and leaves the dialog open.
void TFormProject::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == AcceptButton)
        Apply();
    else if (button == m_help)
        on_ActionHelp_triggered();
}

void TFormProject::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("OptionsEditor");
}

void TFormProject::showEvent(QShowEvent *event)
{
    // Cleared before the base event so WasShown is true from the first show on; focus then starts
    // on the accept button.
    m_firstShow = false;
    QDialog::showEvent(event);
    AcceptButton->setFocus();
}

// ---- Folder Options

TFormProjectFolder::TFormProjectFolder(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormProjectFolder"));
    setWindowTitle(QStringLiteral("Edit Folder"));
    resize(334, 126);
    // The directory and browse button share the first grid row; the filter combo spans two columns
    // on the second.
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *label = new QLabel(QStringLiteral("Directory:"), this);
    label->setObjectName(QStringLiteral("label"));
    ComboDirectory = new QComboBox(this);
    ComboDirectory->setObjectName(QStringLiteral("ComboDirectory"));
    ComboDirectory->setEditable(true);
    ComboDirectory->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ButtonBrowse = new QToolButton(this);
    ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
    ButtonBrowse->setText(QStringLiteral("..."));
    auto *label2 = new QLabel(QStringLiteral("Filter:"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    ComboFilter = new QComboBox(this);
    ComboFilter->setObjectName(QStringLiteral("ComboFilter"));
    ComboFilter->setEditable(true);
    grid->addWidget(label, 0, 0);
    grid->addWidget(ComboDirectory, 0, 1);
    grid->addWidget(ButtonBrowse, 0, 2);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(ComboFilter, 1, 1, 1, 2);
    CheckIncludeSubdirs = new QCheckBox(QStringLiteral("&Include Subdirectories"), this);
    CheckIncludeSubdirs->setObjectName(QStringLiteral("CheckIncludeSubdirs"));
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    layout->addLayout(grid);
    layout->addWidget(CheckIncludeSubdirs);
    layout->addStretch(1);
    layout->addWidget(ButtonBox);
    AcceptButton = SetDialogButtons(this, ButtonBox, QStringLiteral("&Create"),
                                    QStringLiteral("&Cancel"), QStringLiteral("&Help"), &m_cancel,
                                    &m_help);
    connect(ButtonBox, &QDialogButtonBox::clicked, this,
            &TFormProjectFolder::on_ButtonBox_clicked);
    connect(ButtonBrowse, &QToolButton::clicked, this, &TFormProjectFolder::on_ButtonBrowse_clicked);
    connect(AddHelpAction(this, QStringLiteral("Help")), &QAction::triggered, this,
            &TFormProjectFolder::on_ActionHelp_triggered);
    ClearWindowIcon(this);
    const RProjectFolderState &s = ProjectFolderSettings();
    if (s.width > 0 && s.height > 0)
        resize(s.width, s.height);
    CenterOnParent(this);
}

// The histories are refilled on every Setup so entries added by the last Apply appear. Mode 1 with
// an item shows that item's filter and flag; otherwise the newest stored filter is used (empty
// when there is no history) along with the last subdirectory choice. The title and accept text are
// the same in both modes.
void TFormProjectFolder::Setup(int mode, RProjectItem *item)
{
    setWindowTitle(QStringLiteral("Folder Options"));
    m_changed = false;
    m_item = item;
    const RProjectFolderState &s = ProjectFolderSettings();
    ProjectDialogFill(ComboDirectory, s.directoryHistory);
    ProjectDialogFill(ComboFilter, s.filterHistory);
    ComboDirectory->setEditText(item ? item->dir : QString());
    if (mode == 1 && item) {
        ComboFilter->setEditText(item->filter);
        CheckIncludeSubdirs->setChecked(item->subdirs != 0);
    } else {
        ComboFilter->setEditText(s.filterHistory.value(0));
        CheckIncludeSubdirs->setChecked(s.includeSubdirectories != 0);
    }
    AcceptButton->setText(QStringLiteral("&OK"));
    m_cancel->setVisible(true);
    m_help->setVisible(true);
    FixInputPalettes(this);
}

void TFormProjectFolder::Apply()
{
    // Changed reports true only when at least one of the three values differs. With no item it
    // stays false, but the histories and the subdirectory default are still updated.
    m_changed = false;
    // Trimming first means "/a/" against a stored "/a" counts as unchanged.
    const QString dir = ProjectDialogTrimSlashes(ComboDirectory->currentText());
    const QString filter = ComboFilter->currentText();
    const int subdirs = CheckIncludeSubdirs->isChecked() ? 1 : 0;
    if (m_item) {
        if (dir != m_item->dir) {
            m_item->dir = dir;
            m_changed = true;
        }
        if (filter != m_item->filter) {
            m_item->filter = filter;
            m_changed = true;
        }
        if (subdirs != m_item->subdirs) {
            m_item->subdirs = uint8_t(subdirs);
            m_changed = true;
        }
    }
    RProjectFolderState &s = ProjectFolderSettings();
    // Values are pushed to the front of their histories even when unchanged; an empty filter is
    // not recorded.
    ProjectDialogAddHistory(s.directoryHistory, s.directoryMaximum, dir);
    ProjectDialogAddHistory(s.filterHistory, s.filterMaximum, filter);
    s.includeSubdirectories = subdirs;
    accept();
}

void TFormProjectFolder::SaveWindowState()
{
    RProjectFolderState &s = ProjectFolderSettings();
    s.width = width();
    s.height = height();
}

void TFormProjectFolder::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == AcceptButton)
        Apply();
    else if (button == m_help)
        on_ActionHelp_triggered();
}

void TFormProjectFolder::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("Project");
}

void TFormProjectFolder::on_ButtonBrowse_clicked()
{
    const QString caption = QStringLiteral("Select Directory");
    const QString start = ComboDirectory->currentText();
    // An installed BrowseHook replaces Qt's directory chooser, which starts at the combo's current
    // text and shows directories only.
    const QString dir = BrowseHook ? BrowseHook(this, caption, start)
                                   : QFileDialog::getExistingDirectory(
                                         this, caption, start,
                                         QFileDialog::ShowDirsOnly |
                                             QFileDialog::DontUseNativeDialog);
    // A cancelled chooser returns an empty string, which leaves the combo's text as it was.
    if (!dir.isEmpty())
        ComboDirectory->setEditText(ProjectDialogTrimSlashes(dir));
}

void TFormProjectFolder::showEvent(QShowEvent *event)
{
    // Only marks the dialog as shown so its size is saved on the next configuration write.
    m_firstShow = false;
    QDialog::showEvent(event);
}
