// The Programs page: the external tools of the Tools menu, their command,
// argument line with placeholders, working folder and flags.
#include "options/TFormOptions.h"

#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "config/RConfig.h"
#include "config/records/RExternalProgram.h"
#include "options/ROptionsHost.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QMenu>
#include <QToolButton>

void TFormOptions::SetUpProgramsPage()
{
    // Titles the group, then fixes the list at 90 pixels and sizes the page around it before the
    // detail widgets are built.
    GroupProgramOptions->setTitle(tr("Program Options"));
    ListExternals->setFixedHeight(90);
    // Each box layout in the list's parent row that holds the list pins it to the top, so the
    // fixed-height list does not float in the middle of a taller row.
    if (auto *row = qobject_cast<QBoxLayout *>(ListExternals->parentWidget()->layout()))
        for (int i = 0; i < row->count(); ++i)
            if (auto *box = qobject_cast<QBoxLayout *>(row->itemAt(i)->layout()))
                box->setAlignment(ListExternals, Qt::AlignTop);
    // As on the Edit As page: the list group keeps to the list's height.
    GroupExternalList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // Every detail widget is parented to this frame, so enabling or disabling the frame reaches
    // all of them together.
    QWidget *frame = FrameExternalDetails;
    CheckExternalVisible = new QCheckBox(tr("Visible"), frame);
    CheckExternalVisible->setObjectName(QStringLiteral("CheckExternalVisible"));
    LabelExternalProgram = new QLabel(tr("Program:"), frame);
    EditExternalProgram = new QLineEdit(frame);
    EditExternalProgram->setObjectName(QStringLiteral("EditExternalProgram"));
    ButtonBrowseExternalProgram = new QToolButton(frame);
    ButtonBrowseExternalProgram->setObjectName(QStringLiteral("ButtonBrowseExternalProgram"));
    ButtonBrowseExternalProgram->setText(QStringLiteral("..."));
    ButtonBrowseExternalProgram->setToolTip(tr("Select Program"));
    LabelArguments = new QLabel(tr("Arguments:"), frame);
    EditExternalArguments = new QLineEdit(frame);
    EditExternalArguments->setObjectName(QStringLiteral("EditExternalArguments"));
    ButtonExternalInsert = new QPushButton(tr("Insert"), frame);
    ButtonExternalInsert->setObjectName(QStringLiteral("ButtonExternalInsert"));
    // The Insert button opens ArgumentsMenu, and a chosen entry reaches On_MenuArguments_triggered
    // through the connection made below.
    ButtonExternalInsert->setMenu(ArgumentsMenu);
    LabelExternalWorkingDir = new QLabel(tr("Working Dir:"), frame);
    EditExternalWorkingDir = new QLineEdit(frame);
    EditExternalWorkingDir->setObjectName(QStringLiteral("EditExternalWorkingDir"));
    ButtonBrowseExternalWorkingDir = new QToolButton(frame);
    ButtonBrowseExternalWorkingDir->setObjectName(QStringLiteral("ButtonBrowseExternalWorkingDir"));
    ButtonBrowseExternalWorkingDir->setText(QStringLiteral("..."));
    ButtonBrowseExternalWorkingDir->setToolTip(tr("Select Working Dir"));
    CheckExternalHexAddresses = new QCheckBox(tr("Hex Addresses"), frame);
    CheckExternalHexAddresses->setObjectName(QStringLiteral("CheckExternalHexAddresses"));

    // The form's name row becomes the first row of one grid, so the edits
    // line up under each other.
    rowLayout_76->removeWidget(LabelExternalName);
    // The name label and edit leave the old row before that row is removed from the details layout
    // and deleted, so they survive to be placed in the grid.
    rowLayout_76->removeWidget(EditExternalName);
    LayoutExternalDetails->removeItem(rowLayout_76);
    delete rowLayout_76;
    // Nulling the member keeps later code from reaching the deleted row layout.
    rowLayout_76 = nullptr;
    // Column 0 holds the labels, columns 1 and 2 the edits, and column 3 the buttons. Only column
    // 1 stretches, so the edits take any extra width.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(LabelExternalName, 0, 0);
    grid->addWidget(EditExternalName, 0, 1);
    // On the first row, Visible takes columns 2 and 3, leaving the name edit narrower than the
    // edits below it.
    grid->addWidget(CheckExternalVisible, 0, 2, 1, 2);
    grid->addWidget(LabelExternalProgram, 1, 0);
    grid->addWidget(EditExternalProgram, 1, 1, 1, 2);
    grid->addWidget(ButtonBrowseExternalProgram, 1, 3);
    grid->addWidget(LabelArguments, 2, 0);
    grid->addWidget(EditExternalArguments, 2, 1, 1, 2);
    grid->addWidget(ButtonExternalInsert, 2, 3);
    grid->addWidget(LabelExternalWorkingDir, 3, 0);
    grid->addWidget(EditExternalWorkingDir, 3, 1, 1, 2);
    grid->addWidget(ButtonBrowseExternalWorkingDir, 3, 3);
    grid->addWidget(CheckExternalHexAddresses, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    // Inserting at index 0 puts the grid above anything else already in the details layout.
    LayoutExternalDetails->insertLayout(0, grid);

    connect(ArgumentsMenu, &QMenu::triggered, this, &TFormOptions::On_MenuArguments_triggered);
    connect(ButtonBrowseExternalProgram, &QToolButton::clicked, this,
            &TFormOptions::on_ButtonBrowseExternalProgram_clicked);
    connect(ButtonBrowseExternalWorkingDir, &QToolButton::clicked, this,
            &TFormOptions::on_ButtonBrowseExternalWorkingDir_clicked);

    // Slot 0 of the hooks receives the record as void*, so whatever calls these hooks must pass an
    // RExternalProgram there.
    ShowItemHooks[0] = [](TFormOptions *d, void *record) {
        d->ShowProgramDetails(static_cast<RExternalProgram *>(record));
    };
    StoreItemHooks[0] = [](TFormOptions *d, void *record) {
        d->StoreProgramDetails(static_cast<RExternalProgram *>(record));
    };
    // The page starts with no program selected: its fields are empty and disabled.
    ShowProgramDetails(nullptr);
}

void TFormOptions::ShowProgramDetails(RExternalProgram *program)
{
    // The browse and insert buttons stay live without a program; they do
    // nothing then.
    FrameExternalDetails->setEnabled(true);
    // Only the listed labels, edits and check boxes follow the selection. The browse and Insert
    // buttons stay enabled, and their handlers check CurrentProgram instead.
    for (QWidget *w : std::initializer_list<QWidget *>{
             LabelExternalName, EditExternalName, CheckExternalVisible, LabelExternalProgram,
             EditExternalProgram, LabelArguments, EditExternalArguments, LabelExternalWorkingDir,
             EditExternalWorkingDir, CheckExternalHexAddresses})
        w->setEnabled(program != nullptr);
    // A null program clears every field, and a nonzero flag shows as checked.
    CheckExternalVisible->setChecked(program && program->visible != 0);
    EditExternalProgram->setText(program ? program->command : QString());
    EditExternalArguments->setText(program ? program->arguments : QString());
    EditExternalWorkingDir->setText(program ? program->workingDir : QString());
    CheckExternalHexAddresses->setChecked(program && program->hexAddresses != 0);
}

// Writes the widgets back into the record as the exact reverse of ShowProgramDetails, storing
// checked boxes as 1 and unchecked ones as 0.
void TFormOptions::StoreProgramDetails(RExternalProgram *program)
{
    // With no record selected there is nothing to write to, so the widgets are left as they are.
    if (!program)
        return;
    // Kept exactly as typed: running the tool decides what the text means.
    program->visible = CheckExternalVisible->isChecked() ? 1 : 0;
    program->command = EditExternalProgram->text();
    program->arguments = EditExternalArguments->text();
    program->workingDir = EditExternalWorkingDir->text();
    program->hexAddresses = CheckExternalHexAddresses->isChecked() ? 1 : 0;
}

// Returns false when the host's file dialog gives back an empty path. In that case both the edit
// and startFolder stay unchanged.
bool TFormOptions::BrowseFileIntoEdit(QWidget *parent, QLineEdit *edit, const QString &caption,
                                      const QString &filter, QString &startFolder)
{
    const QString path = GetOptionsHost()->GetOpenFileName(parent, caption, startFolder, filter);
    if (path.isEmpty())
        return false;
    edit->setText(path);
    // startFolder moves to the chosen file's folder only when that folder exists, so the caller's
    // next dialog opens where the last file was found.
    const QString folder = ExtractFilePath(path, true);
    if (!folder.isEmpty() && DirectoryExists(folder))
        startFolder = folder;
    return true;
}

void TFormOptions::On_MenuArguments_triggered(QAction *action)
{
    // A null action, or no selected program, inserts nothing.
    if (!action || !CurrentProgram)
        return;
    // The status tip of each menu entry holds the text to insert, and it goes in at the cursor of
    // the arguments edit.
    EditExternalArguments->insert(action->statusTip());
    EditExternalArguments->setFocus(Qt::OtherFocusReason);
}

// Starts the dialog in the folder of the current command after its path variables are expanded,
// and falls back to the shared last directory.
void TFormOptions::on_ButtonBrowseExternalProgram_clicked()
{
    if (!CurrentProgram)
        return;
    QString start;
    if (!EditExternalProgram->text().isEmpty()) {
        QString expanded;
        ExpandPathVariables(EditExternalProgram->text(), expanded);
        start = ExtractFilePath(expanded, true);
    }
    // A bare command name has no folder to start in.
    if (start.isEmpty())
        start = gConfig->LastDirectory;
    // After a successful pick, gConfig->LastDirectory takes start, which BrowseFileIntoEdit has
    // set to the chosen file's folder when that folder exists.
    if (BrowseFileIntoEdit(this, EditExternalProgram, tr("Select Program"),
                           tr("Executable Files (*)"), start))
        gConfig->LastDirectory = start;
}

void TFormOptions::on_ButtonBrowseExternalWorkingDir_clicked()
{
    // As with the other browse button, nothing happens without a selected program.
    if (!CurrentProgram)
        return;
    BrowseDirectory(EditExternalWorkingDir);
}
