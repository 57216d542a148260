// The Syntax page: the row details, adding syntax files with what their
// headers say, browsing for the grammar library and the syntax file, and
// switching all tree-sitter syntaxes off.
#include "options/TFormOptions.h"

#include "base/files/RFileFilters.h"
#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "config/RConfig.h"
#include "config/records/RSyntax.h"
#include "options/ROptionsHost.h"
#include "syntax/RSyntaxLoad.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>

namespace {

// Slots of the comment-header list the page reads.
constexpr int kHeaderFileMask = 6;
constexpr int kHeaderIdRegex = 10;
constexpr int kHeaderEditAs = 11;

QToolButton *SyntaxToolButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    return b;
}

// The folder a file lies in, when it exists.
QString ExistingFolderOf(const QString &path)
{
    const QString dir = QFileInfo(path).absolutePath();
    return !dir.isEmpty() && DirectoryExists(dir) ? dir : QString();
}

// The Edit As box lists the working Edit As records, so one added on its
// page shows here as soon as this page is shown again.
void FillSyntaxEditAsBox(TFormOptions *d, const QString &text)
{
    d->ComboSyntaxEditAs->clear();
    for (int i = 0; i < d->WorkInterfaces.Count; ++i)
        d->ComboSyntaxEditAs->addItem(d->GetListItemText(2, i, true, false));
    d->ComboSyntaxEditAs->setCurrentText(text);
}

class RSyntaxPageShown : public QObject
{
public:
    explicit RSyntaxPageShown(TFormOptions *dialog) : QObject(dialog), m_dialog(dialog) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            FillSyntaxEditAsBox(m_dialog, m_dialog->ComboSyntaxEditAs->currentText());
        return false;
    }

private:
    TFormOptions *m_dialog;
};

} // namespace

void TFormOptions::SetUpSyntaxPage()
{
    // GroupSyntaxOptions and ButtonSyntaxNew are second names for widgets the form already has,
    // not new widgets. Enabling or disabling either one acts on GroupSyntaxDetails or
    // ButtonSyntaxAdd itself.
    GroupSyntaxOptions = GroupSyntaxDetails;
    GroupSyntaxOptions->setTitle(tr("Syntax Options"));
    ButtonSyntaxNew = ButtonSyntaxAdd;
    QWidget *frame = FrameSyntaxDetails;
    CheckSyntaxVisible = new QCheckBox(tr("Visible"), frame);
    CheckSyntaxKeepOnTop = new QCheckBox(tr("Show at Top Level"), frame);
    // The two check boxes join a horizontal layout found among the details layout's children. If
    // there is none, they are still created and parented to the frame, but no layout places them.
    if (auto *nameRow = LayoutSyntaxDetails->findChild<QHBoxLayout *>()) {
        nameRow->addWidget(CheckSyntaxVisible);
        nameRow->addWidget(CheckSyntaxKeepOnTop);
    }
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    LayoutSyntaxDetails->addLayout(grid);
    int row = 0;
    // Each call puts a label in column 0 and then, in column 1, the field with stretch 1 plus up
    // to two extra widgets at their own size. It then advances row, so the DLL row lands on row 0,
    // the Syntax File row on row 1 and Default Edit As on row 5.
    auto addRow = [&](const QString &label, QWidget *field, QWidget *extra1 = nullptr,
                      QWidget *extra2 = nullptr) {
        auto *l = new QLabel(label, frame);
        grid->addWidget(l, row, 0);
        auto *line = new QHBoxLayout;
        line->addWidget(field, 1);
        if (extra1)
            line->addWidget(extra1);
        if (extra2)
            line->addWidget(extra2);
        grid->addLayout(line, row++, 1);
    };
    EditSyntaxDLL = new QLineEdit(frame);
    ButtonBrowseSyntaxDLL = SyntaxToolButton(QStringLiteral("..."), tr("Select File Name"), frame);
    addRow(tr("DLL File:"), EditSyntaxDLL, ButtonBrowseSyntaxDLL);
    EditSyntaxHighlight = new QLineEdit(frame);
    ButtonBrowseSyntaxHighlight =
        SyntaxToolButton(QStringLiteral("..."), tr("Select File Name"), frame);
    ButtonSyntaxHighlightEdit = SyntaxToolButton(tr("Edit..."), QString(), frame);
    addRow(tr("Syntax File:"), EditSyntaxHighlight, ButtonBrowseSyntaxHighlight,
           ButtonSyntaxHighlightEdit);
    EditSyntaxMask = new QLineEdit(frame);
    addRow(tr("File Mask:"), EditSyntaxMask);
    EditSyntaxInjection = new QLineEdit(frame);
    addRow(tr("Injection Name:"), EditSyntaxInjection);
    EditSyntaxRegex = new QLineEdit(frame);
    addRow(tr("ID Regex:"), EditSyntaxRegex);
    // Editable with NoInsert keeps a typed name that is not in the list as the box's text without
    // adding it as an item. StoreSyntaxDetails reads currentText, so that typed name is what gets
    // stored.
    ComboSyntaxEditAs = new QComboBox(frame);
    ComboSyntaxEditAs->setEditable(true);
    ComboSyntaxEditAs->setInsertPolicy(QComboBox::NoInsert);
    addRow(tr("Default Edit As:"), ComboSyntaxEditAs);
    // Column 1 takes all extra width, so fields widen while labels keep their size.
    grid->setColumnStretch(1, 1);
    // Below the group, outside it, so it can switch the group back on.
    CheckSyntaxDisable = new QCheckBox(tr("Disable All Tree-sitter Syntaxes"), PageSyntax);
    CheckSyntaxDisable->setObjectName(QStringLiteral("CheckSyntaxDisable"));
    // If the page's layout is not a box layout, the check box stays parented to the page but is
    // placed by no layout. The stretch factor gives the syntax list the page's spare height.
    if (auto *page = qobject_cast<QBoxLayout *>(PageSyntax->layout())) {
        page->addWidget(CheckSyntaxDisable);
        page->setStretchFactor(GroupSyntaxList, 1);
    }

    connect(ButtonSyntaxNew, &QPushButton::clicked, this,
            &TFormOptions::on_ButtonSyntaxNew_clicked);
    connect(ButtonBrowseSyntaxDLL, &QToolButton::clicked, this,
            &TFormOptions::on_ButtonBrowseSyntaxDLL_clicked);
    connect(ButtonBrowseSyntaxHighlight, &QToolButton::clicked, this,
            &TFormOptions::on_ButtonBrowseSyntaxHighlight_clicked);
    connect(ButtonSyntaxHighlightEdit, &QToolButton::clicked, this,
            &TFormOptions::on_ButtonSyntaxHighlightEdit_clicked);
    connect(CheckSyntaxDisable, &QCheckBox::clicked, this,
            &TFormOptions::on_CheckSyntaxDisable_clicked);
    // The filter's parent is the dialog, so it is destroyed with the dialog.
    PageSyntax->installEventFilter(new RSyntaxPageShown(this));
    // Index 6 is the same list index passed to MarkListChanged, FillList and ShowListItem below.
    // The generic list code hands the record over as void*, and it is cast back here, so only
    // RSyntax records may be stored under this index.
    ShowItemHooks[6] = [](TFormOptions *d, void *record) {
        d->ShowSyntaxDetails(static_cast<RSyntax *>(record));
    };
    StoreItemHooks[6] = [](TFormOptions *d, void *record) {
        d->StoreSyntaxDetails(static_cast<RSyntax *>(record));
    };
}

// A null row disables the listed widgets, empties the texts set below and unchecks both boxes. The
// Edit As box is still refilled, with empty text.
void TFormOptions::ShowSyntaxDetails(RSyntax *row)
{
    const bool on = row != nullptr;
    for (QWidget *w : std::initializer_list<QWidget *>{
             EditSyntaxName, EditSyntaxMask, EditSyntaxRegex, EditSyntaxInjection,
             ComboSyntaxEditAs, EditSyntaxDLL, EditSyntaxHighlight, CheckSyntaxVisible,
             CheckSyntaxKeepOnTop})
        w->setEnabled(on);
    EditSyntaxMask->setText(on ? row->Masks : QString());
    EditSyntaxRegex->setText(on ? row->IdRegex : QString());
    EditSyntaxInjection->setText(on ? row->InjectionName : QString());
    EditSyntaxDLL->setText(on ? row->LibraryFile : QString());
    EditSyntaxHighlight->setText(on ? row->SyntaxFile : QString());
    FillSyntaxEditAsBox(this, on ? row->EditAs : QString());
    // Testing on first keeps a null row from ever being dereferenced.
    CheckSyntaxVisible->setChecked(on && row->Visible);
    CheckSyntaxKeepOnTop->setChecked(on && row->KeepOnTop);
}

// Copies the widgets back into row and ignores a null row. The two checks are stored as 1 or 0.
void TFormOptions::StoreSyntaxDetails(RSyntax *row)
{
    if (!row)
        return;
    row->MenuText = EditSyntaxName->text();
    row->Masks = EditSyntaxMask->text();
    row->IdRegex = EditSyntaxRegex->text();
    row->InjectionName = EditSyntaxInjection->text();
    row->EditAs = ComboSyntaxEditAs->currentText();
    row->LibraryFile = EditSyntaxDLL->text();
    row->SyntaxFile = EditSyntaxHighlight->text();
    row->Visible = CheckSyntaxVisible->isChecked() ? 1 : 0;
    row->KeepOnTop = CheckSyntaxKeepOnTop->isChecked() ? 1 : 0;
}

void TFormOptions::UpdateSyntaxEnabled()
{
    // The Disable check box is not in this list, so it stays usable while everything else is off.
    const bool on = !CheckSyntaxDisable->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{GroupSyntaxOptions, ListSyntax,
                                                       ButtonSyntaxNew, ButtonSyntaxDelete,
                                                       ButtonSyntaxMoveUp, ButtonSyntaxMoveDown})
        w->setEnabled(on);
}

void TFormOptions::on_CheckSyntaxDisable_clicked()
{
    UpdateSyntaxEnabled();
}

// Picks one or more syntax files, creates one RSyntax per file and inserts each in sorted order
// into WorkSyntaxes. It then refills list 6 and shows the last inserted row. A cancelled dialog
// returns before anything is stored or changed.
void TFormOptions::on_ButtonSyntaxNew_clicked()
{
    RConfig &c = *gConfig;
    const QStringList paths = GetOptionsHost()->GetOpenFileNames(
        this, tr("Select Syntax"), c.GetSyntaxDialogDirectory(), GetSyntaxFileFilter());
    if (paths.isEmpty())
        return;
    StoreCurrentItems();
    // A syntax file's comment header gives its masks and type; its name gives the rest.
    int last = -1;
    for (const QString &path : paths) {
        // value() yields an empty string for a slot past the header's end. An empty header leaves
        // Masks, IdRegex and EditAs as RSyntax starts them.
        const QStringList header = ReadCommentHeader(path, 1);
        auto *row = new RSyntax;
        row->SyntaxFile = path;
        if (!header.isEmpty()) {
            row->Masks = header.value(kHeaderFileMask);
            row->IdRegex = header.value(kHeaderIdRegex);
            row->EditAs = header.value(kHeaderEditAs);
        }
        // completeBaseName drops only the last suffix, so "c.v1.syntaxorvo" gives "c.v1", used
        // both as menu text and as injection name.
        const QString base = QFileInfo(path).completeBaseName();
        row->MenuText = base;
        row->Id = c.MakeSyntaxId();
        row->InjectionName = base;
        // last keeps only the position returned for the final file. With several files, the row
        // shown afterward is the last one inserted.
        last = RConfig::InsertSyntaxSorted(WorkSyntaxes, row);
    }
    MarkListChanged(6);
    // The remembered folder comes from the first selected file only. If that folder does not
    // exist, LastSyntaxDirectory keeps its old value.
    const QString folder = ExistingFolderOf(paths.first());
    if (!folder.isEmpty())
        c.LastSyntaxDirectory = folder;
    // The list is refilled before ShowListItem, because last is a position in the new sorted
    // order.
    FillList(6);
    ShowListItem(6, last);
    RefreshActionTrees();
}

// Both browse buttons share this. It does nothing when no syntax row is current. Otherwise it
// writes the chosen path into edit and remembers that path's folder in LastDirectory.
void TFormOptions::BrowseSyntaxFile(QLineEdit *edit, const QString &caption, const QString &filter)
{
    if (!CurrentSyntax)
        return;
    RConfig &c = *gConfig;
    // Start browsing where the current file is.
    QString start = c.LastDirectory;
    if (!edit->text().isEmpty()) {
        QString expanded;
        // Only a zero return counts as a successful expansion. Any other result, like empty text,
        // leaves start at LastDirectory.
        if (ExpandPathVariables(edit->text(), expanded) == 0)
            start = QFileInfo(expanded).absolutePath();
    }
    const QString path = GetOptionsHost()->GetOpenFileName(this, caption, start, filter);
    if (path.isEmpty())
        return;
    edit->setText(path);
    const QString folder = ExistingFolderOf(path);
    // If the chosen file's folder does not exist, the start folder is remembered instead.
    c.LastDirectory = folder.isEmpty() ? start : folder;
}

void TFormOptions::on_ButtonBrowseSyntaxDLL_clicked()
{
    // Grammar libraries are shared objects here.
    BrowseSyntaxFile(EditSyntaxDLL, tr("Select DLL File"), tr("DLL Files (*.so);;All Files (*)"));
}

void TFormOptions::on_ButtonBrowseSyntaxHighlight_clicked()
{
    BrowseSyntaxFile(EditSyntaxHighlight, tr("Select Highlight File"),
                     tr("Highlight Files (*.syntaxorvo);;All Files (*)"));
}

// Opens the path in the edit box as currently typed, which may not yet be stored into
// CurrentSyntax.
void TFormOptions::on_ButtonSyntaxHighlightEdit_clicked()
{
    if (!CurrentSyntax)
        return;
    // A built-in row's file may not be on disk yet: the archive has it.
    ExtractFromTreeSitterZip(CurrentSyntax);
    EditFileAndClose(EditSyntaxHighlight->text());
}
