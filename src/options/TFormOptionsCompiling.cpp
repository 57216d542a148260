// The Compiling, Import/Export, Workspace and Inspector/Tables pages: their
// controls, load, write-back and reset, the include and inspector handlers
// and the Warnings dialog.
#include "options/TFormOptions.h"

#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RDefaultLists.h"
#include "options/ROptionsHost.h"
#include "options/TFormOptionsWarnings.h"
#include "repository/RRepository.h"
#include "widgets/TFormAsk.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The default custom inspector path, holding a path variable. ResetToolPage writes it, and
// on_RadioInspectorCustom_clicked installs the template only while the field still holds exactly
// this text.
const char *const kDefaultInspector = "($TEMPLATE_REPOS_DIR)/Inspector.bt";

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template<class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Creates a titled group with a vertical layout and a top margin of 4, and inserts it before the
// last item of the contents layout. Groups therefore keep their creation order ahead of that item.
// Without a box layout the group is made but placed nowhere.
QGroupBox *AddGroup(QWidget *contents, const QString &title, const char *name)
{
    auto *group = Named(new QGroupBox(title, contents), name);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(layout->contentsMargins().left(), 4,
                               layout->contentsMargins().right(),
                               layout->contentsMargins().bottom());
    if (auto *box = qobject_cast<QBoxLayout *>(contents->layout()))
        box->insertWidget(box->count() - 1, group);
    return group;
}

// Appends to the group's layout, so checks appear in call order beneath anything already added.
QCheckBox *AddCheck(QGroupBox *group, const QString &text, const char *name)
{
    auto *check = Named(new QCheckBox(text, group), name);
    group->layout()->addWidget(check);
    return check;
}

// A row of widgets ending in a stretch, in a group's column.
QHBoxLayout *AddRow(QGroupBox *group, std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    // The cast relies on the group's layout being a QBoxLayout, as AddGroup and the workspace
    // boxes make it.
    static_cast<QBoxLayout *>(group->layout())->addLayout(row);
    return row;
}

// A line edit capped at width pixels, 100 unless another width is given.
QLineEdit *NumberEdit(QWidget *parent, const char *name, int width = 100)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setMaximumWidth(width);
    return edit;
}

// A "..." tool button whose tooltip names its action.
QToolButton *BrowseButton(QWidget *parent, const char *name, const QString &tip)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setText(QStringLiteral("..."));
    button->setToolTip(tip);
    return button;
}

// The last entry of an include list: a quoted folder at the end, else what
// follows the last blank.
QString LastIncludeEntry(const QString &field)
{
    // With text a "C:/My Dir/" the backward search starts at the second-last character, finds the
    // opening quote and gives C:/My Dir/. With a C:/b/ it gives C:/b/, and with abc" it gives abc.
    // Empty text, or an entry of one character, gives an empty string.
    const QString text = field.trimmed();
    QString entry;
    if (text.endsWith(QLatin1Char('"'))) {
        const int open = text.lastIndexOf(QLatin1Char('"'), text.size() - 2);
        entry = open < 0 ? text.left(text.size() - 1) : text.mid(open + 1, text.size() - open - 2);
    } else {
        const int blank = text.lastIndexOf(QLatin1Char(' '));
        entry = text.mid(blank + 1);
    }
    return entry.size() <= 1 ? QString() : entry;
}

} // namespace

// Builds the Compiling, Import/Export, Workspace and Inspector/Tables pages at run time and wires
// their handlers. The load, apply and reset methods below use the members assigned only here, so
// this must run first.
void TFormOptions::SetUpToolPages()
{
    // ---- Compiling
    QWidget *c = ScrollAreaCompilingContents;
    QGroupBox *g = AddGroup(c, tr("Compile Options"), "GroupCompileOptions");
    CheckShowWarnings = Named(new QCheckBox(tr("Show Warnings"), g), "CheckShowWarnings");
    ButtonShowWarnings = Named(new QPushButton(tr("Configure..."), g), "ButtonShowWarnings");
    // The warnings check and its Configure button share a row. The button's enabled state follows
    // the check through on_CheckShowWarnings_clicked.
    AddRow(g, {CheckShowWarnings, ButtonShowWarnings});
    CheckShowOutputScript =
        AddCheck(g, tr("Auto Show Output Panel for Scripts"), "CheckShowOutputScript");
    CheckShowOutputTemplate =
        AddCheck(g, tr("Auto Show Output Panel for Templates"), "CheckShowOutputTemplate");
    CheckShowEditAfterRun =
        AddCheck(g, tr("Show Target File after Running Script/Template"), "CheckShowEditAfterRun");
    CheckUnoptimizedArraysCollapsible =
        AddCheck(g, tr("Unoptimized Arrays are Collapsible"), "CheckUnoptimizedArraysCollapsible");
    g = AddGroup(c, tr("Debugging"), "GroupDebugging");
    CheckBreakpointsPersistent =
        AddCheck(g, tr("Breakpoints are Persistent"), "CheckBreakpointsPersistent");
    CheckDebugShowHint =
        AddCheck(g, tr("Show Variable Hints when Debugging"), "CheckDebugShowHint");
    ComboCompileErrorAction = Named(new QComboBox(g), "ComboCompileErrorAction");
    // Item order gives the stored values 0, 1 and 2, and LoadToolPages clamps a stored value into
    // that range.
    ComboCompileErrorAction->addItems(
        {tr("Ask to start the debugger"), tr("Start the debugger"), tr("Do not start debugging")});
    AddRow(g, {Named(new QLabel(tr("When errors occur:"), g), "LabelCompileErrorAction"),
               ComboCompileErrorAction});
    g = AddGroup(c, tr("Include Directories"), "GroupIncludes");
    EditIncludes = Named(new QLineEdit(g), "EditIncludes");
    ButtonAddInclude = BrowseButton(g, "ButtonAddInclude", tr("Add Include Directory"));
    {
        auto *row = new QHBoxLayout;
        row->addWidget(Named(new QLabel(tr("Includes:"), g), "LabelIncludes"));
        // The include field takes the row's spare width between its label and the add button.
        row->addWidget(EditIncludes, 1);
        row->addWidget(ButtonAddInclude);
        static_cast<QBoxLayout *>(g->layout())->addLayout(row);
    }
    // Each lambda drops the bool that clicked carries, so the handlers take no arguments.
    connect(CheckShowWarnings, &QCheckBox::clicked, this,
            [this] { on_CheckShowWarnings_clicked(); });
    connect(ButtonShowWarnings, &QPushButton::clicked, this,
            [this] { on_ButtonShowWarnings_clicked(); });
    connect(ButtonAddInclude, &QToolButton::clicked, this,
            [this] { on_ButtonAddInclude_clicked(); });

    // ---- Import/Export
    c = ScrollAreaImportingContents;
    g = AddGroup(c, tr("Import"), "GroupImport");
    // Holds text; ValidateImportByte requires it to read as 0 to 255, and ApplyToolPages stores
    // the text itself.
    EditImportByte = NumberEdit(g, "EditImportByte");
    AddRow(g,
           {Named(new QLabel(tr("Default Import Byte:"), g), "LabelImportName"), EditImportByte});
    g = AddGroup(c, tr("Hex Addresses"), "GroupHexAddresses");
    RadioIntelHexAddressBytes =
        Named(new QRadioButton(tr("Bytes"), g), "RadioIntelHexAddressBytes");
    RadioIntelHexAddressShorts =
        Named(new QRadioButton(tr("Words"), g), "RadioIntelHexAddressShorts");
    RadioMotorolaHexAddressBytes =
        Named(new QRadioButton(tr("Bytes"), g), "RadioMotorolaHexAddressBytes");
    RadioMotorolaHexAddressShorts =
        Named(new QRadioButton(tr("Words"), g), "RadioMotorolaHexAddressShorts");
    // One group box, two independent pairs.
    ButtonGroupIntel = Named(new QButtonGroup(this), "ButtonGroupIntel");
    ButtonGroupIntel->addButton(RadioIntelHexAddressBytes);
    ButtonGroupIntel->addButton(RadioIntelHexAddressShorts);
    ButtonGroupMotorola = Named(new QButtonGroup(this), "ButtonGroupMotorola");
    ButtonGroupMotorola->addButton(RadioMotorolaHexAddressBytes);
    ButtonGroupMotorola->addButton(RadioMotorolaHexAddressShorts);
    {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->addWidget(
            Named(new QLabel(tr("Intel Hex Address Format:"), g), "LabelIntelHexAddressFormat"), 0,
            0);
        grid->addWidget(RadioIntelHexAddressBytes, 0, 1);
        grid->addWidget(RadioIntelHexAddressShorts, 0, 2);
        grid->addWidget(Named(new QLabel(tr("Motorola Hex Address Format:"), g),
                              "LabelMotorolaHexAddressFormat"),
                        1, 0);
        grid->addWidget(RadioMotorolaHexAddressBytes, 1, 1);
        grid->addWidget(RadioMotorolaHexAddressShorts, 1, 2);
        grid->setColumnStretch(3, 1);
        static_cast<QBoxLayout *>(g->layout())->addLayout(grid);
    }
    CheckIntelStartingAddress =
        AddCheck(g, tr("Automatically set Starting Address for Intel Hex Files"),
                 "CheckIntelStartingAddress");
    CheckMotorolaStartingAddress =
        AddCheck(g, tr("Automatically set Starting Address for Motorola Files"),
                 "CheckMotorolaStartingAddress");
    g = AddGroup(c, tr("Drag and Drop"), "GroupImportDragDrop");
    CheckImportIntelHexDragDrop = AddCheck(g, tr("Auto-Import Intel Hex Files on Drag and Drop"),
                                           "CheckImportIntelHexDragDrop");
    CheckImportMotorolaDragDrop = AddCheck(g, tr("Auto-Import Motorola Files on Drag and Drop"),
                                           "CheckImportMotorolaDragDrop");
    g = AddGroup(c, tr("Export Hex Text"), "GroupExportHexText");
    CheckHexTextSpaces = AddCheck(g, tr("Include Spaces"), "CheckHexTextSpaces");
    CheckHexTextLinefeeds = AddCheck(g, tr("Include Linefeeds"), "CheckHexTextLinefeeds");

    // ---- Workspace: sections and appearance side by side, sort below
    c = ScrollAreaWorkspaceContents;
    {
        // A plain widget holds the two groups in a row so they sit side by side within the
        // vertical contents layout. Each has equal stretch and is aligned to the top.
        auto *pair = new QWidget(c);
        auto *row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        if (auto *box = qobject_cast<QBoxLayout *>(c->layout()))
            box->insertWidget(box->count() - 1, pair);
        auto *sections =
            Named(new QGroupBox(tr("Workspace Sections"), pair), "GroupWorkspaceSections");
        auto *appearance = Named(new QGroupBox(tr("Appearance"), pair), "groupBox_3");
        for (QGroupBox *box : {sections, appearance}) {
            auto *l = new QVBoxLayout(box);
            l->setContentsMargins(l->contentsMargins().left(), 4, l->contentsMargins().right(),
                                  l->contentsMargins().bottom());
            row->addWidget(box, 1, Qt::AlignTop);
        }
        CheckWorkspaceShowOpen =
            AddCheck(sections, tr("Show Open Files"), "CheckWorkspaceShowOpen");
        CheckWorkspaceShowProject =
            AddCheck(sections, tr("Show Project"), "CheckWorkspaceShowProject");
        CheckWorkspaceShowFavorite =
            AddCheck(sections, tr("Show Favorite Files"), "CheckWorkspaceShowFavorite");
        CheckWorkspaceShowRecent =
            AddCheck(sections, tr("Show Recent Files"), "CheckWorkspaceShowRecent");
        CheckWorkspaceShowRecentProjects =
            AddCheck(sections, tr("Show Recent Projects"), "CheckWorkspaceShowRecentProjects");
        CheckWorkspaceShowBookmarked =
            AddCheck(sections, tr("Show Bookmarked Files"), "CheckWorkspaceShowBookmarked");
        CheckWorkspaceHeadersBold =
            AddCheck(appearance, tr("Show Headers as Bold"), "CheckWorkspaceHeadersBold");
        CheckWorkspaceModifiedBold =
            AddCheck(appearance, tr("Show Modified as Bold"), "CheckWorkspaceModifiedBold");
        CheckWorkspaceFavoriteIcons =
            AddCheck(appearance, tr("Show Favorite Icons"), "CheckWorkspaceFavoriteIcons");
        // The appearance box holds three checks against six in sections; the stretch keeps its
        // three at the top.
        static_cast<QBoxLayout *>(appearance->layout())->addStretch(1);
    }
    g = AddGroup(c, tr("Sort"), "groupBox_4");
    ComboWorkspaceSortFiles = Named(new QComboBox(g), "ComboWorkspaceSortFiles");
    ComboWorkspaceSortProjects = Named(new QComboBox(g), "ComboWorkspaceSortProjects");
    {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->addWidget(
            Named(new QLabel(tr("Sort Recent Files By:"), g), "LabelWorkspaceSortFiles"), 0, 0);
        grid->addWidget(ComboWorkspaceSortFiles, 0, 1);
        grid->addWidget(
            Named(new QLabel(tr("Sort Recent Projects By:"), g), "LabelWorkspaceSortProjects"), 1,
            0);
        grid->addWidget(ComboWorkspaceSortProjects, 1, 1);
        grid->setColumnStretch(2, 1);
        static_cast<QBoxLayout *>(g->layout())->addLayout(grid);
    }
    // Both combos get the same two items, and their indices 0 and 1 are what ApplyToolPages
    // stores.
    for (QComboBox *combo : {ComboWorkspaceSortFiles, ComboWorkspaceSortProjects})
        combo->addItems({tr("Time"), tr("Name")});

    // ---- Inspector/Tables
    c = ScrollAreaInspectorContents;
    g = AddGroup(c, tr("Auto Inspector"), "GroupAutoInspector");
    RadioInspectorAuto =
        Named(new QRadioButton(tr("Use &Built-in Auto Inspector"), g), "RadioInspectorAuto");
    g->layout()->addWidget(RadioInspectorAuto);
    RadioInspectorCustom =
        Named(new QRadioButton(tr("Use &Custom Template:"), g), "RadioInspectorCustom");
    EditInspectorCustom = Named(new QLineEdit(g), "EditInspectorCustom");
    ButtonInspectorCustomBrowse =
        BrowseButton(g, "ButtonInspectorCustomBrowse", tr("Select Custom Template"));
    ButtonInspectorCustomEdit = Named(new QPushButton(tr("&Edit"), g), "ButtonInspectorCustomEdit");
    {
        auto *row = new QHBoxLayout;
        row->addWidget(RadioInspectorCustom);
        row->addWidget(EditInspectorCustom, 1);
        row->addWidget(ButtonInspectorCustomBrowse);
        row->addWidget(ButtonInspectorCustomEdit);
        static_cast<QBoxLayout *>(g->layout())->addLayout(row);
    }
    g = AddGroup(c, tr("Display Formats"), "GroupDateTime");
    ComboTimeFormat = Named(new QComboBox(g), "ComboTimeFormat");
    ComboDateFormat = Named(new QComboBox(g), "ComboDateFormat");
    ComboHexDisplayFormat = Named(new QComboBox(g), "ComboHexDisplayFormat");
    // The two combos are editable, so any format typed in is kept through currentText. The hex
    // combo stays a fixed choice of three, stored by index.
    ComboTimeFormat->setEditable(true);
    ComboDateFormat->setEditable(true);
    ComboTimeFormat->addItems({QStringLiteral("hh:mm:ss"), QStringLiteral("hh:mm:ss ap")});
    ComboDateFormat->addItems(
        {QStringLiteral("MM/dd/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy")});
    ComboHexDisplayFormat->addItems(
        {QStringLiteral("FFh"), QStringLiteral("0xFF"), QStringLiteral("FF")});
    {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->addWidget(Named(new QLabel(tr("Defaullt Time Format:"), g), "LabelTimeFormat"), 0, 0);
        grid->addWidget(ComboTimeFormat, 0, 1);
        grid->addWidget(Named(new QLabel(tr("Default Date Format:"), g), "LabelDateFormat"), 1, 0);
        grid->addWidget(ComboDateFormat, 1, 1);
        grid->addWidget(Named(new QLabel(tr("Hex Display Format:"), g), "label_2"), 2, 0);
        grid->addWidget(ComboHexDisplayFormat, 2, 1);
        grid->setColumnMinimumWidth(1, 160);
        grid->setColumnStretch(2, 1);
        static_cast<QBoxLayout *>(g->layout())->addLayout(grid);
    }
    connect(RadioInspectorAuto, &QRadioButton::clicked, this,
            [this] { on_RadioInspectorAuto_clicked(); });
    connect(RadioInspectorCustom, &QRadioButton::clicked, this,
            [this] { on_RadioInspectorCustom_clicked(); });
    connect(ButtonInspectorCustomBrowse, &QToolButton::clicked, this,
            [this] { on_ButtonInspectorCustomBrowse_clicked(); });
    connect(ButtonInspectorCustomEdit, &QPushButton::clicked, this,
            [this] { on_ButtonInspectorCustomEdit_clicked(); });
}

// ---- load, write back, reset

void TFormOptions::LoadToolPages()
{
    // Fills the four pages from the settings. Stored indices are clamped into each combo's range:
    // a CompileErrorAction of 5 shows item 2, and -1 shows item 0.
    const RConfig &c = *gConfig;
    CheckShowWarnings->setChecked(c.ShowWarnings != 0);
    // setChecked does not emit clicked, so the Configure button's state is set here rather than by
    // on_CheckShowWarnings_clicked.
    ButtonShowWarnings->setEnabled(c.ShowWarnings != 0);
    CheckShowOutputScript->setChecked(c.ShowOutputScript != 0);
    CheckShowOutputTemplate->setChecked(c.ShowOutputTemplate != 0);
    CheckShowEditAfterRun->setChecked(c.ShowEditAfterRun != 0);
    CheckUnoptimizedArraysCollapsible->setChecked(c.UnoptimizedArraysCollapsible != 0);
    CheckBreakpointsPersistent->setChecked(c.BreakpointsPersistent != 0);
    CheckDebugShowHint->setChecked(c.DebugShowHint != 0);
    ComboCompileErrorAction->setCurrentIndex(qBound(0, int(c.CompileErrorAction), 2));
    EditIncludes->setText(c.IncludeDirectories);
    // The Warnings dialog edits this working copy of the mask; it reaches the settings only in
    // ApplyToolPages.
    WorkWarningMask = int32_t(c.WarningMask);

    EditImportByte->setText(c.ImportByte);
    // Mode 0 is shown as Bytes and 1 as Words. Any other stored mode leaves both radios of the
    // pair unchecked, and ApplyToolPages then writes it as 1.
    RadioIntelHexAddressBytes->setChecked(c.IntelHexAddressMode == 0);
    RadioIntelHexAddressShorts->setChecked(c.IntelHexAddressMode == 1);
    RadioMotorolaHexAddressBytes->setChecked(c.MotorolaHexAddressMode == 0);
    RadioMotorolaHexAddressShorts->setChecked(c.MotorolaHexAddressMode == 1);
    CheckIntelStartingAddress->setChecked(c.IntelStartingAddress != 0);
    CheckMotorolaStartingAddress->setChecked(c.MotorolaStartingAddress != 0);
    CheckImportIntelHexDragDrop->setChecked(c.ImportIntelHexDragDrop != 0);
    CheckImportMotorolaDragDrop->setChecked(c.ImportMotorolaDragDrop != 0);
    CheckHexTextSpaces->setChecked(c.HexTextSpaces != 0);
    CheckHexTextLinefeeds->setChecked(c.HexTextLinefeeds != 0);

    CheckWorkspaceShowOpen->setChecked(c.WorkspaceShowOpen != 0);
    CheckWorkspaceShowProject->setChecked(c.WorkspaceShowProject != 0);
    CheckWorkspaceShowFavorite->setChecked(c.WorkspaceShowFavorite != 0);
    CheckWorkspaceShowRecent->setChecked(c.WorkspaceShowRecent != 0);
    CheckWorkspaceShowRecentProjects->setChecked(c.WorkspaceShowRecentProjects != 0);
    CheckWorkspaceShowBookmarked->setChecked(c.WorkspaceShowBookmarked != 0);
    CheckWorkspaceHeadersBold->setChecked(c.WorkspaceHeadersBold != 0);
    CheckWorkspaceModifiedBold->setChecked(c.WorkspaceModifiedBold != 0);
    CheckWorkspaceFavoriteIcons->setChecked(c.WorkspaceFavoriteIcons != 0);
    ComboWorkspaceSortFiles->setCurrentIndex(qBound(0, int(c.WorkspaceSortFiles), 1));
    ComboWorkspaceSortProjects->setCurrentIndex(qBound(0, int(c.WorkspaceSortProjects), 1));

    RadioInspectorAuto->setChecked(c.InspectorCustom == 0);
    RadioInspectorCustom->setChecked(c.InspectorCustom != 0);
    EditInspectorCustom->setText(c.InspectorTemplate);
    ComboTimeFormat->setCurrentText(c.GetTimeFormat());
    ComboDateFormat->setCurrentText(c.GetDateFormat());
    ComboHexDisplayFormat->setCurrentIndex(qBound(0, int(c.HexDisplayFormat), 2));
    // Called directly because the setChecked calls above fire no clicked handler.
    UpdateInspectorControls();
}

void TFormOptions::ApplyToolPages()
{
    // Writes the four pages back: checks become 1 or 0 and combos their current index.
    RConfig &c = *gConfig;
    c.ShowWarnings = CheckShowWarnings->isChecked() ? 1 : 0;
    c.WarningMask = uint32_t(WorkWarningMask);
    c.ShowOutputScript = CheckShowOutputScript->isChecked() ? 1 : 0;
    c.ShowOutputTemplate = CheckShowOutputTemplate->isChecked() ? 1 : 0;
    c.ShowEditAfterRun = CheckShowEditAfterRun->isChecked() ? 1 : 0;
    c.UnoptimizedArraysCollapsible = CheckUnoptimizedArraysCollapsible->isChecked() ? 1 : 0;
    c.BreakpointsPersistent = CheckBreakpointsPersistent->isChecked() ? 1 : 0;
    c.DebugShowHint = CheckDebugShowHint->isChecked() ? 1 : 0;
    c.CompileErrorAction = ComboCompileErrorAction->currentIndex();
    c.IncludeDirectories = EditIncludes->text();

    // Stored as the field's text, not as a number.
    c.ImportByte = EditImportByte->text();
    // Only the Bytes radio decides, so anything other than Bytes being checked stores 1.
    c.IntelHexAddressMode = RadioIntelHexAddressBytes->isChecked() ? 0 : 1;
    c.MotorolaHexAddressMode = RadioMotorolaHexAddressBytes->isChecked() ? 0 : 1;
    c.IntelStartingAddress = CheckIntelStartingAddress->isChecked() ? 1 : 0;
    c.MotorolaStartingAddress = CheckMotorolaStartingAddress->isChecked() ? 1 : 0;
    c.ImportIntelHexDragDrop = CheckImportIntelHexDragDrop->isChecked() ? 1 : 0;
    c.ImportMotorolaDragDrop = CheckImportMotorolaDragDrop->isChecked() ? 1 : 0;
    c.HexTextSpaces = CheckHexTextSpaces->isChecked() ? 1 : 0;
    c.HexTextLinefeeds = CheckHexTextLinefeeds->isChecked() ? 1 : 0;

    c.WorkspaceShowOpen = CheckWorkspaceShowOpen->isChecked() ? 1 : 0;
    c.WorkspaceShowProject = CheckWorkspaceShowProject->isChecked() ? 1 : 0;
    c.WorkspaceShowFavorite = CheckWorkspaceShowFavorite->isChecked() ? 1 : 0;
    c.WorkspaceShowRecent = CheckWorkspaceShowRecent->isChecked() ? 1 : 0;
    c.WorkspaceShowRecentProjects = CheckWorkspaceShowRecentProjects->isChecked() ? 1 : 0;
    c.WorkspaceShowBookmarked = CheckWorkspaceShowBookmarked->isChecked() ? 1 : 0;
    c.WorkspaceHeadersBold = CheckWorkspaceHeadersBold->isChecked() ? 1 : 0;
    c.WorkspaceModifiedBold = CheckWorkspaceModifiedBold->isChecked() ? 1 : 0;
    c.WorkspaceFavoriteIcons = CheckWorkspaceFavoriteIcons->isChecked() ? 1 : 0;
    c.WorkspaceSortFiles = ComboWorkspaceSortFiles->currentIndex();
    c.WorkspaceSortProjects = ComboWorkspaceSortProjects->currentIndex();

    c.InspectorCustom = RadioInspectorCustom->isChecked() ? 1 : 0;
    c.InspectorTemplate = EditInspectorCustom->text();
    // The typed text of the editable combos is handed to the setters as it is.
    c.SetTimeFormat(ComboTimeFormat->currentText());
    c.SetDateFormat(ComboDateFormat->currentText());
    c.HexDisplayFormat = ComboHexDisplayFormat->currentIndex();
}

// Each case resets the controls of one page to their defaults; any other page number does nothing.
void TFormOptions::ResetToolPage(int page)
{
    switch (page) {
    case 16:
        for (QCheckBox *box :
             {CheckShowWarnings, CheckShowOutputScript, CheckShowEditAfterRun,
              CheckUnoptimizedArraysCollapsible, CheckBreakpointsPersistent, CheckDebugShowHint})
            box->setChecked(true);
        // The template output panel is the one check in this case that defaults to off.
        CheckShowOutputTemplate->setChecked(false);
        ButtonShowWarnings->setEnabled(true);
        ComboCompileErrorAction->setCurrentIndex(0);
        EditIncludes->clear();
        // -1 sets all 32 bits of the working mask, which ApplyToolPages stores as 0xFFFFFFFF.
        WorkWarningMask = -1;
        break;
    case 21:
        // 0 lies within the 0 to 255 that ValidateImportByte accepts.
        EditImportByte->setText(QStringLiteral("0"));
        RadioIntelHexAddressBytes->setChecked(true);
        RadioMotorolaHexAddressBytes->setChecked(true);
        for (QCheckBox *box :
             {CheckIntelStartingAddress, CheckMotorolaStartingAddress, CheckImportIntelHexDragDrop,
              CheckImportMotorolaDragDrop, CheckHexTextSpaces, CheckHexTextLinefeeds})
            box->setChecked(true);
        break;
    case 22:
        for (QCheckBox *box :
             {CheckWorkspaceShowOpen, CheckWorkspaceShowProject, CheckWorkspaceShowFavorite,
              CheckWorkspaceShowRecent, CheckWorkspaceShowRecentProjects,
              CheckWorkspaceShowBookmarked, CheckWorkspaceHeadersBold, CheckWorkspaceModifiedBold,
              CheckWorkspaceFavoriteIcons})
            box->setChecked(true);
        ComboWorkspaceSortFiles->setCurrentIndex(0);
        ComboWorkspaceSortProjects->setCurrentIndex(0);
        break;
    case 23:
        RadioInspectorAuto->setChecked(true);
        EditInspectorCustom->setText(QString::fromLatin1(kDefaultInspector));
        ComboTimeFormat->setCurrentText(QStringLiteral("hh:mm:ss"));
        ComboDateFormat->setCurrentText(QStringLiteral("MM/dd/yyyy"));
        ComboHexDisplayFormat->setCurrentIndex(0);
        // Called explicitly because setChecked fires no clicked handler. ResetInspectorTemplate,
        // after it, may copy a file straight away rather than on OK.
        UpdateInspectorControls();
        ResetInspectorTemplate();
        break;
    default:
        break;
    }
}

// ---- Compiling page handlers

void TFormOptions::on_CheckShowWarnings_clicked()
{
    // Keeps Configure enabled only while Show Warnings is checked.
    ButtonShowWarnings->setEnabled(CheckShowWarnings->isChecked());
}

void TFormOptions::on_ButtonShowWarnings_clicked()
{
    // The dialog is created on first use and kept in WarningsDialog for later clicks.
    if (!WarningsDialog) {
        QWidget *parent = parentWidget() ? parentWidget() : this;
        WarningsDialog = new TFormOptionsWarnings(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                              Qt::WindowSystemMenuHint |
                                                              Qt::WindowCloseButtonHint);
    }
    // The dialog is loaded with the working mask each time, so it shows edits accepted earlier
    // since the page was loaded. Only Accepted copies the dialog's mask back; any other result
    // leaves the mask untouched.
    WarningsDialog->SetMask(WorkWarningMask);
    const int result =
        ExecWarningsHook ? ExecWarningsHook(WarningsDialog) : ExecSubDialog(WarningsDialog);
    if (result == QDialog::Accepted)
        WorkWarningMask = WarningsDialog->GetMask();
}

void TFormOptions::on_ButtonAddInclude_clicked()
{
    // The folder picker starts at the field's last entry when that entry expands without error,
    // and otherwise with an empty start.
    QString start;
    const QString entry = LastIncludeEntry(EditIncludes->text());
    if (!entry.isEmpty() && ExpandPathVariables(entry, start) != 0)
        start.clear();
    QString folder =
        GetOptionsHost()->GetExistingDirectory(this, tr("Select Include Directory"), start);
    // Cancelling the picker gives an empty folder and leaves the field as it was.
    if (folder.isEmpty())
        return;
    // With the field a/ and the chosen folder /x y, the result is a/ "/x y/" once the trailing
    // separator is added (assuming / as separator). A folder without spaces is appended bare.
    // LastIncludeEntry reads this quoting back on the next click.
    SetTrailingSeparator(folder, true);
    QString text = EditIncludes->text();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char(' ')))
        text += QLatin1Char(' ');
    if (folder.contains(QLatin1Char(' ')))
        text += QLatin1Char('"') + folder + QLatin1Char('"');
    else
        text += folder;
    EditIncludes->setText(text);
}

// ---- Inspector/Tables page handlers

void TFormOptions::UpdateInspectorControls()
{
    // The path field and the browse and edit buttons are usable only while the custom template is
    // chosen.
    const bool custom = RadioInspectorCustom->isChecked();
    EditInspectorCustom->setEnabled(custom);
    ButtonInspectorCustomBrowse->setEnabled(custom);
    ButtonInspectorCustomEdit->setEnabled(custom);
}

void TFormOptions::on_RadioInspectorAuto_clicked()
{
    UpdateInspectorControls();
}

// After enabling the controls, installs the default template only when three things hold: the
// field still has the default path, the file is missing from the template repository folder, and
// an installer hook exists.
void TFormOptions::on_RadioInspectorCustom_clicked()
{
    UpdateInspectorControls();
    if (EditInspectorCustom->text() != QLatin1String(kDefaultInspector))
        return;
    QString folder = gConfig->GetTemplateRepositoryDirectory(true);
    SetTrailingSeparator(folder, true);
    if (FileExists(folder + QStringLiteral("Inspector.bt")) || !RDefaultListHooks::InstallByName)
        return;
    // Into the working list: it reaches the settings only with OK.
    if (RDefaultListHooks::InstallByName(0, QStringLiteral("Inspector.bt"), WorkTemplates, nullptr,
                                         0) >= 0) {
        // A non-negative result means it was installed, so list 4 is marked changed and refilled.
        MarkListChanged(4);
        FillList(4);
    }
}

void TFormOptions::on_ButtonInspectorCustomBrowse_clicked()
{
    // The dialog starts in the folder of the current path after variable expansion. A path that
    // fails to expand gives no start, and an empty field starts at LastDirectory.
    QString start;
    const QString text = EditInspectorCustom->text();
    if (!text.isEmpty()) {
        QString expanded;
        if (ExpandPathVariables(text, expanded) == 0)
            start = ExtractFilePath(expanded, true);
    } else {
        start = gConfig->LastDirectory;
    }
    const QString file = GetOptionsHost()->GetOpenFileName(
        this, tr("Select Custom Template"), start, tr("Binary Templates (*.bt);;All Files (*)"));
    if (file.isEmpty())
        return;
    EditInspectorCustom->setText(file);
    // LastDirectory, held in the settings themselves, becomes the chosen file's folder when that
    // folder exists, otherwise the start folder. It changes at once, not on OK.
    const QString folder = ExtractFilePath(file, true);
    if (DirectoryExists(folder))
        start = folder;
    gConfig->LastDirectory = start;
}

void TFormOptions::on_ButtonInspectorCustomEdit_clicked()
{
    // Asks first unless the question was turned off. Through MessageHook there is no don't-ask
    // box, so checked stays 0 and the question stays on.
    if (gConfig->AskCloseForInspectorEdit) {
        const QString text = tr("This operation will close the Options dialog and save any "
                                "changes.\nAre you sure you want to continue?");
        int checked = 0;
        int answer;
        if (MessageHook)
            answer = MessageHook(4, text, {tr("C&ontinue"), tr("&Cancel")});
        else
            answer = ShowAskMessage(4, text, tr("Do not show this message again"), &checked,
                                    tr("C&ontinue"), 0, tr("&Cancel"), 1);
        // Continue is answer 0; any other answer returns with nothing applied.
        if (answer != 0)
            return;
        gConfig->AskCloseForInspectorEdit = checked ? 0 : 1;
    }
    // PendingOpenFile receives the expanded template path before ApplyOptions(1) is called. When
    // expansion fails it is cleared and no apply happens.
    PendingOpenFile.clear();
    if (ExpandPathVariables(EditInspectorCustom->text(), PendingOpenFile) != 0) {
        PendingOpenFile.clear();
        return;
    }
    ApplyOptions(1);
}

// Offers to restore the installed inspector template from the repository's copy. Without a
// repository, an entry or a copy, it returns without asking.
void TFormOptions::ResetInspectorTemplate()
{
    if (!gRepository)
        return;
    const RRepositoryEntry *entry =
        gRepository->FindEntryByName(0, QStringLiteral("Inspector.bt"), QString(), 0, true, true);
    if (!entry)
        return;
    QString copy;
    // A nonzero result or an empty path leaves nothing to compare and nothing to delete.
    if (gRepository->GetEntryFile(entry, copy, true, false) != 0 || copy.isEmpty())
        return;
    QString folder = gConfig->GetTemplateRepositoryDirectory(true);
    SetTrailingSeparator(folder, true);
    const QString installed = folder + QStringLiteral("Inspector.bt");
    // Asks only when the copy exists and the installed file is missing or differs from it;
    // choosing Reset copies the copy over the installed file.
    if (FileExists(copy) && !(FileExists(installed) && FilesEqual(copy, installed))) {
        if (Ask(2,
                QStringLiteral("The template file '") + installed +
                    QStringLiteral("' has been modified. Would you like to reset this file to "
                                   "its original state?"),
                {tr("&Reset"), tr("&Cancel")}) == 0)
            CopyFile(copy, installed, false);
    }
    // Once obtained, the copy is deleted whether or not the user chose Reset.
    DeleteFile(copy);
}
