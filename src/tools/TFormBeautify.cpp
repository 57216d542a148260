/*
 * Runs the Beautify dialog, which rewrites the selection or whole file of an editor page using
 * per-mode option text. The option text, one `name=value` line per setting, is the exchange
 * format. SetOptionText parses it into the brace and indent controls and the option trees, and
 * GetOptionText builds it back from them. Each control change goes through RefreshPreview: it
 * undoes the previous preview, validates, stores the text as the mode's working text and may
 * beautify the page again as a preview. Saved settings live in state block 49 and are written back
 * only for the current mode when Beautify is pressed. The dialog is created once through Instance
 * and reached through a guarded pointer.
 */
#include "tools/TFormBeautify.h"

#include "base/RResult.h"
#include "base/files/RAtomicFile.h"
#include "base/files/RFolders.h"
#include "base/threads/RMessages.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetState.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "base/streams/RStreamIO.h"
#include "config/RStateBlocks.h"
#include "document/RDataPage.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "texttools/RBeautifier.h"
#include "widgets/RGroupBox.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/TFormAsk.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A QPointer, so it becomes null if the dialog is deleted; Instance then builds a new one, and
// BeautifyStateBlock skips the window-state pull.
QPointer<TFormBeautify> gBeautifyDialog;
// Re-entrance guard: setColumnWidth emits sectionResized, whose slot calls ResizeOptionColumns
// again.
bool gBeautifyResizing = false;

// Ranges from this size on get no preview and a question first.
constexpr Rint64 kBeautifyLargeText = 50000000;
// Option files are small; a larger one is not read.
constexpr qint64 kBeautifyOptionFileLimit = 1 << 20;

// Returns the data of registered block 49, or a static fallback when BuiltIn returns null, so
// callers never get a null pointer.
RBeautifyState *BeautifySettings()
{
    static RBeautifyState fallback;
    RBeautifyState *s = RStateBlocks::BuiltIn<RBeautifyState>(49);
    return s ? s : &fallback;
}

// A caption shown in ComboBrace and a '|'-separated list of style words. GetOptionText writes the
// first word, and SetOptionText accepts any of them.
struct BeautifyBraceStyle
{
    const char *caption;
    const char *value;
};

// Order is the ComboBrace row order and the braceValues index. The last entry has an empty value:
// SetOptionText selects it when no style line appears, and GetOptionText then writes no style
// line.
const BeautifyBraceStyle kBeautifyBraces[] = {
    {"Allman", "allman|bsd|break"},
    {"Java", "java|attach"},
    {"Kernighan & Ritchie", "kr|k&r|k/r"},
    {"Stroustrup", "stroustrup"},
    {"Whitesmith", "whitesmith"},
    {"VTK ", "vtk"},
    {"Ratliff", "ratliff|banner"},
    {"GNU", "gnu"},
    {"Linux", "linux|knf"},
    {"Horstmann", "horstmann|run-in"},
    {"One True Brace Style", "1tbs|otbs"},
    {"Google", "google"},
    {"Mozilla", "mozilla"},
    {"WebKit", "webkit"},
    {"Pico", "pico"},
    {"Lisp", "lisp|python"},
    {"No Change", ""},
};

// The indent words of a mode by ComboIndent index.
QStringList BeautifyIndentWords(int mode)
{
    // A word's position is its ComboIndent row. SetOptionText maps both families to the same rows,
    // so "tab" and "auto" are both row 1. JSON and XML have no row 2, so "force-tab" leaves their
    // box empty.
    if (mode == BEAUTIFY_MODE_HTML)
        return {QStringLiteral("yes"), QStringLiteral("auto"), QStringLiteral("no")};
    if (mode == BEAUTIFY_MODE_JSON || mode == BEAUTIFY_MODE_XML)
        return {QStringLiteral("spaces"), QStringLiteral("tab")};
    return {QStringLiteral("spaces"), QStringLiteral("tab"), QStringLiteral("force-tab")};
}

// Must match BeautifyIndentWords row for row, in count and order, because one combo index selects
// from both lists.
QStringList BeautifyIndentCaptions(int mode)
{
    if (mode == BEAUTIFY_MODE_HTML)
        return {QStringLiteral("Spaces"), QStringLiteral("Auto"), QStringLiteral("None")};
    if (mode == BEAUTIFY_MODE_JSON || mode == BEAUTIFY_MODE_XML)
        return {QStringLiteral("Spaces"), QStringLiteral("Tabs")};
    return {QStringLiteral("Spaces"), QStringLiteral("Tabs"), QStringLiteral("Force-Tabs")};
}

// The settings' block: before it is written, a dialog that has been shown
// puts its window state in.
class BeautifyStateBlock : public RStateBlockOf<RBeautifyState>
{
public:
    // Only writing pulls the window state in, so a saved file carries the current size, splitter
    // and preview flag of a dialog that was shown; reading just fills Data.
    explicit BeautifyStateBlock(const RBeautifyState &data) : RStateBlockOf<RBeautifyState>(data) {}
    void Serialize(RStreamIO &io) override
    {
        if (io.IsWriting() && gBeautifyDialog && gBeautifyDialog->WasShown())
            gBeautifyDialog->SaveWindowState();
        Data.Serialize(io);
    }
    // Clones as the same subclass, so a copy also pulls window state when written.
    RStateBlock *Clone() const override { return new BeautifyStateBlock(Data); }
};

// Accepts only a non-empty run of digits, so signs, spaces and "-3" fail. A digit string too large
// for qint64 makes toLongLong report failure, so it is rejected as well.
bool BeautifyIsDecimal(const QString &text, qint64 *value)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    bool ok = false;
    *value = text.toLongLong(&ok, 10);
    return ok;
}

} // namespace

// Casting to unsigned makes negative modes out of range too, so -1 and 8 both give an empty
// string. Reads the saved settings, not the dialog's working texts.
QString GetBeautifyOptions(int mode)
{
    if (unsigned(mode) > 7u)
        return QString();
    return BeautifySettings()->optionTexts[mode];
}

// Only R_LIBRARY_LOAD_FAILED, 200 (nothing changed) and 0 produce a message; any other result is
// reported by nothing here.
void ReportBeautifyResult(int result)
{
    if (result == R_LIBRARY_LOAD_FAILED)
        ShowError(QStringLiteral("Could not beautify code. A required DLL was missing."));
    else if (result == 200)
        ShowStatusMessage(QStringLiteral("No changes were made. Code already beautified."));
    else if (result == 0)
        ShowStatusMessage(QStringLiteral("Beautified code."));
}

// Controls must exist before the brace list, the option trees and the saved size are applied.
// connectSlotsByName runs last and binds the on_* slots through the object names set in
// BuildControls.
TFormBeautify::TFormBeautify(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormBeautify"));
    setWindowTitle(QStringLiteral("Beautify"));
    resize(473, 313);
    BuildControls();
    ClearWindowIcon(this);
    GetAStyleOptionList();
    GroupOptions->SetCollapsible(1);
    connect(this, &QDialog::rejected, this, &TFormBeautify::On_Form_rejected);
    // braceValues is filled in step with the combo rows, so one index addresses both.
    for (const BeautifyBraceStyle &b : kBeautifyBraces) {
        ComboBrace->addItem(QLatin1String(b.caption));
        braceValues << QLatin1String(b.value);
    }
    connect(ComboBrace, QOverload<int>::of(&QComboBox::activated), this,
            &TFormBeautify::On_Combo_activated);
    connect(ComboIndent, QOverload<int>::of(&QComboBox::activated), this,
            &TFormBeautify::On_Combo_activated);
    connect(EditIndent, &QLineEdit::textEdited, this, &TFormBeautify::On_Edit_textEdited);
    BuildOptionTrees();
    // Every tree gets itemChanged. Only the two-column trees (pages 0 and 3) also track header
    // resizes to keep their 3:1 split.
    for (QTreeWidget *tree : Trees) {
        tree->setRootIsDecorated(false);
        tree->expandAll();
        tree->header()->hide();
        connect(tree, &QTreeWidget::itemChanged, this, &TFormBeautify::On_TreeOptions_itemChanged);
        if (tree->columnCount() > 1)
            connect(tree->header(), &QHeaderView::sectionResized, this,
                    &TFormBeautify::On_TreeOptions_sectionResized);
    }
    const RBeautifyState *s = BeautifySettings();
    // The saved size is used only when both sides are positive; otherwise the 473×313 default
    // stays.
    if (s->width > 0 && s->height > 0)
        resize(s->width, s->height);
    CenterOnParent(this);
    buttonBeautify->setDefault(true);
    QMetaObject::connectSlotsByName(this);
}

TFormBeautify::~TFormBeautify() = default;

// Builds the dialog on first use. If block 49 is not a BeautifyStateBlock, it registers one seeded
// from the current settings so later saves include the window state.
TFormBeautify *TFormBeautify::Instance(QWidget *parent)
{
    if (!gBeautifyDialog) {
        gBeautifyDialog = new TFormBeautify(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                        Qt::WindowSystemMenuHint |
                                                        Qt::WindowCloseButtonHint);
        if (!dynamic_cast<BeautifyStateBlock *>(RStateBlocks::Get(49)))
            RStateBlocks::Register(49, new BeautifyStateBlock(*BeautifySettings()));
    }
    return gBeautifyDialog;
}

// Object names matter: connectSlotsByName binds slots such as on_ButtonBox_clicked by them, and
// SetOptionText finds "LabelBrace" by name.
void TFormBeautify::BuildControls()
{
    auto named = [](QObject *o, const char *name) { o->setObjectName(QLatin1String(name)); };
    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *outer = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Horizontal, this);
    named(Splitter, "Splitter");
    outer->addWidget(Splitter, 1);
    ListMode = new QListWidget(Splitter);
    named(ListMode, "ListMode");
    ListMode->setFrameShape(QFrame::NoFrame);
    // Row index equals mode number; SetMode, StoreModeOptions and the row-change slot rely on
    // this.
    for (int mode = 0; mode < 8; ++mode)
        ListMode->addItem(GetBeautifyModeCaption(mode));
    Frame = new RFrame(Splitter);
    named(Frame, "Frame");
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    auto *frameLayout = new QVBoxLayout(Frame);

    auto *group = new QGroupBox(QStringLiteral("Options"), Frame);
    named(group, "GroupBeautify");
    auto *grid = new QGridLayout(group);
    auto *labelBrace = new QLabel(QStringLiteral("Brace Style:"), group);
    named(labelBrace, "LabelBrace");
    ComboBrace = new QComboBox(group);
    named(ComboBrace, "ComboBrace");
    grid->addWidget(labelBrace, 0, 0);
    grid->addWidget(ComboBrace, 0, 1, 1, 2);
    auto *labelIndent = new QLabel(QStringLiteral("Indent:"), group);
    named(labelIndent, "label_2");
    ComboIndent = new QComboBox(group);
    named(ComboIndent, "ComboIndent");
    EditIndent = new QLineEdit(group);
    named(EditIndent, "EditIndent");
    EditIndent->setMaximumWidth(40);
    grid->addWidget(labelIndent, 1, 0);
    grid->addWidget(ComboIndent, 1, 1);
    grid->addWidget(EditIndent, 1, 2);
    grid->setColumnStretch(1, 1);
    CheckPreview = new QCheckBox(QStringLiteral("Show Preview"), group);
    named(CheckPreview, "CheckPreview");
    grid->addWidget(CheckPreview, 2, 0, 1, 3);
    frameLayout->addWidget(group);

    GroupOptions = new RGroupBox(Frame);
    named(GroupOptions, "GroupOptions");
    GroupOptions->SetTitle(QStringLiteral("Advanced &Options (Artistic Style)"));
    auto *optionsLayout = new QVBoxLayout(GroupOptions);
    StackOptions = new QStackedWidget(GroupOptions);
    named(StackOptions, "StackOptions");
    // Tree index equals the page index from GetBeautifyPage. Pages 0 and 3 get a value column for
    // line edits and combos.
    const char *treeNames[4] = {"TreeAStyleOptions", "TreeXMLOptions", "TreeJSONOptions",
                                "TreeHTMLOptions"};
    for (int i = 0; i < 4; ++i) {
        auto *holder = new QWidget(StackOptions);
        auto *l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        Trees[i] = new QTreeWidget(holder);
        named(Trees[i], treeNames[i]);
        const bool values = i == 0 || i == 3;
        Trees[i]->setColumnCount(values ? 2 : 1);
        Trees[i]->setHeaderLabels(values
                                      ? QStringList{QStringLiteral("Option"), QStringLiteral("Value")}
                                      : QStringList{QStringLiteral("Option")});
        l->addWidget(Trees[i]);
        StackOptions->addWidget(holder);
    }
    optionsLayout->addWidget(StackOptions, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonImport = new QPushButton(QStringLiteral("&Import..."), GroupOptions);
    named(ButtonImport, "ButtonImport");
    ButtonExport = new QPushButton(QStringLiteral("&Export..."), GroupOptions);
    named(ButtonExport, "ButtonExport");
    ButtonReset = new QPushButton(QStringLiteral("Reset..."), GroupOptions);
    named(ButtonReset, "ButtonReset");
    buttons->addWidget(ButtonImport);
    buttons->addWidget(ButtonExport);
    buttons->addWidget(ButtonReset);
    optionsLayout->addLayout(buttons);
    frameLayout->addWidget(GroupOptions, 1);
    Splitter->setStretchFactor(1, 1);

    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    named(ButtonBox, "ButtonBox");
    // The returned buttons are kept so on_ButtonBox_clicked can tell which was pressed; the box's
    // accepted/rejected signals are not used.
    buttonBeautify = ButtonBox->addButton(QStringLiteral("&Beautify"), QDialogButtonBox::AcceptRole);
    buttonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    buttonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    outer->addWidget(ButtonBox);
}

// Walks the full option list once per page, keeping the options of that page. `filling` marks the
// widget changes made here as programmatic.
void TFormBeautify::BuildOptionTrees()
{
    filling = true;
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    for (int pageIndex = 0; pageIndex < 4; ++pageIndex) {
        QTreeWidget *tree = Trees[pageIndex];
        QTreeWidgetItem *heading = nullptr;
        const RBeautifyOptionGroup *lastGroup = nullptr;
        for (const RBeautifyOption *o : GetAStyleOptionList()) {
            if (o->page != pageIndex)
                continue;
            // A heading is made whenever the group changes. Options of one group must be adjacent
            // in the list, or a second heading with the same name appears.
            if (o->group && o->group != lastGroup) {
                heading = new QTreeWidgetItem(tree, QStringList{o->group->name.trimmed()});
                heading->setFont(0, bold);
                lastGroup = o->group;
            }
            // An option without a group, or met before any heading, is placed at the top level.
            QTreeWidgetItem *item = o->group && heading ? new QTreeWidgetItem(heading)
                                                        : new QTreeWidgetItem(tree);
            item->setText(0, o->name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            OptionControls c;
            c.item = item;
            c.defaultValue = o->value;
            // A plain non-empty value gets a line edit holding it. A value with '|' gets a combo
            // of its parts, defaulting to the first: "a|b|c" gives items a, b, c and default a. An
            // empty value gets only the check box.
            if (!o->value.isEmpty() && !o->value.contains(QLatin1Char('|'))) {
                c.text = new QLineEdit(o->value);
                tree->setItemWidget(item, 1, c.text);
                connect(c.text, &QLineEdit::textEdited, this, &TFormBeautify::On_Edit_textEdited);
            } else if (o->value.contains(QLatin1Char('|'))) {
                c.choice = new QComboBox;
                c.choice->addItems(o->value.split(QLatin1Char('|')));
                tree->setItemWidget(item, 1, c.choice);
                connect(c.choice, QOverload<int>::of(&QComboBox::activated), this,
                        &TFormBeautify::On_Combo_activated);
                c.defaultValue = o->value.section(QLatin1Char('|'), 0, 0);
            }
            // Pairs each option with its widgets in list order; Controls, ValidateOptions and
            // GetOptionText scan this vector.
            controls.push_back({o, c});
        }
    }
    filling = false;
}

// Linear lookup by page and name. Returns null for an unknown name or an option with no controls.
TFormBeautify::OptionControls *TFormBeautify::Controls(int pageIndex, const QString &name)
{
    const RBeautifyOption *option = FindBeautifyOption(pageIndex, name);
    for (auto &entry : controls)
        if (option && entry.first == option)
            return &entry.second;
    return nullptr;
}

// Splits the viewport 3:1; for a width of 400 the columns become 300 and 100. Single-column trees
// are left alone.
void TFormBeautify::ResizeOptionColumns(QTreeWidget *tree)
{
    if (gBeautifyResizing || !tree || tree->columnCount() < 2)
        return;
    gBeautifyResizing = true;
    const int w = tree->viewport()->width();
    tree->setColumnWidth(0, w * 3 / 4);
    tree->setColumnWidth(1, w / 4);
    gBeautifyResizing = false;
}

// Copies the saved texts into workingTexts, so edits reach the settings only through Beautify.
// Remembers scroll, top line and caret for RevertPreview.
void TFormBeautify::Prepare(int mode, TFormEdit *target)
{
    GetAStyleOptionList();
    for (int i = 0; i < 8; ++i)
        workingTexts[i] = BeautifySettings()->optionTexts[i];
    previewRunMade = 0;
    previewResult = 0;
    page = target;
    // Measures the selection if there is one, else the whole file; with no target the size is 0
    // and preview is allowed.
    const Rint64 selected = target ? target->GetSelectionSize() : 0;
    const Rint64 size = selected > 0 ? selected : (target ? target->GetFileSize() : 0);
    previewAllowed = size < kBeautifyLargeText ? 1 : 0;
    hasSelection = selected > 0 ? 1 : 0;
    if (target) {
        savedScroll = target->GetHorizontalScroll();
        savedTopLine = target->GetTopLine();
        savedCaret = target->GetCursorPosition();
    }
    CheckPreview->setChecked(BeautifySettings()->showPreview != 0);
    CheckPreview->setEnabled(previewAllowed != 0);
    CheckPreview->setText(previewAllowed ? QStringLiteral("Show Preview")
                                         : QStringLiteral("Show Preview (not available)"));
    currentMode = -1;
    // An out-of-range mode falls back to 0.
    SetMode(unsigned(mode) <= 7u ? mode : 0);
    // previewRunMade was just cleared, so the RevertPreview inside does not undo anything the
    // dialog did not make.
    RefreshPreview();
}

// Ignores out-of-range modes. The blocker keeps setCurrentRow from re-entering through
// on_ListMode_currentRowChanged. The indent combo is refilled because modes offer two or three
// entries, and then the mode's working text is loaded.
void TFormBeautify::SetMode(int mode)
{
    if (unsigned(mode) > 7u)
        return;
    currentMode = mode;
    if (ListMode->currentRow() != mode) {
        const QSignalBlocker block(ListMode);
        ListMode->setCurrentRow(mode);
    }
    ComboIndent->clear();
    ComboIndent->addItems(BeautifyIndentCaptions(mode));
    ComboIndent->setCurrentIndex(0);
    SetOptionText(workingTexts[mode]);
}

// Resets every option control on all pages to its default before applying the text, so anything
// not named in it ends unchecked. ComboIndent is not reset here, so a text without an indent line
// keeps the current row. The parsed text becomes the current mode's working text.
void TFormBeautify::SetOptionText(const QString &text)
{
    filling = true;
    const int pageIndex = GetBeautifyPage(currentMode);
    StackOptions->setCurrentIndex(pageIndex);
    ComboBrace->setVisible(pageIndex == 0);
    if (QWidget *label = findChild<QWidget *>(QStringLiteral("LabelBrace")))
        label->setVisible(pageIndex == 0);
    GroupOptions->SetTitle(
        QStringLiteral("Advanced &Options (%1)").arg(GetBeautifyPageName(pageIndex)));
    ResizeOptionColumns(Trees[pageIndex]);
    for (auto &entry : controls) {
        OptionControls &c = entry.second;
        c.item->setCheckState(0, Qt::Unchecked);
        if (c.choice)
            c.choice->setCurrentIndex(std::max(0, c.choice->findText(c.defaultValue)));
        if (c.text)
            c.text->setText(c.defaultValue);
    }
    ComboBrace->setCurrentIndex(int(braceValues.size()) - 1);
    EditIndent->clear();
    // Lines rejected by ParseBeautifyOptionLine are skipped. `number` is the count written after
    // the indent word, which goes to EditIndent.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString name, value, number;
        if (!ParseBeautifyOptionLine(line, &name, &value, &number))
            continue;
        // Stripping "--" makes "--style=allman" and "style=allman" read alike.
        if (name.startsWith(QStringLiteral("--")))
            name = name.mid(2);
        // An option of the current page is looked up before the built-in style, indent and mode
        // names.
        if (OptionControls *c = Controls(pageIndex, name)) {
            c->item->setCheckState(0, Qt::Checked);
            // A value that matches no combo entry leaves the combo at its default.
            if (!value.isEmpty()) {
                if (c->choice) {
                    const int at = c->choice->findText(value);
                    if (at >= 0)
                        c->choice->setCurrentIndex(at);
                } else if (c->text) {
                    c->text->setText(value);
                }
            }
        } else if (name == QLatin1String("style")) {
            // Matches the whole value or any alternative: "bsd" splits "allman|bsd|break" and
            // finds row 0. "style=" with an empty value matches only the last row. An unknown
            // style falls back to row 0 with a warning.
            int found = -1;
            for (int i = 0; i < braceValues.size() && found < 0; ++i)
                if (braceValues[i] == value ||
                    braceValues[i].split(QLatin1Char('|')).contains(value))
                    found = i;
            if (found < 0) {
                found = 0;
                ShowStatusWarning(QStringLiteral("Unsupported brace style '%1' found.").arg(value));
            }
            ComboBrace->setCurrentIndex(found);
        } else if (name == QLatin1String("indent")) {
            int index = 0;
            if (value == QLatin1String("spaces") || value == QLatin1String("yes"))
                index = 0;
            else if (value == QLatin1String("tab") || value == QLatin1String("auto"))
                index = 1;
            else if (value == QLatin1String("force-tab") || value == QLatin1String("no"))
                index = 2;
            else
                ShowStatusWarning(QStringLiteral("Unsupported indent '%1' found.").arg(value));
            // A kind the mode does not offer leaves the box without an entry.
            ComboIndent->setCurrentIndex(index < ComboIndent->count() ? index : -1);
            EditIndent->setText(number);
        } else if (name == QLatin1String("indent-spaces") && currentMode == BEAUTIFY_MODE_HTML) {
            EditIndent->setText(value);
        } else if (name == QLatin1String("mode")) {
            // Files load into the current mode.
        } else {
            ShowStatusWarning(QStringLiteral("Unsupported beautify option '%1' found.").arg(name));
        }
    }
    if (unsigned(currentMode) <= 7u)
        workingTexts[currentMode] = text;
    filling = false;
}

// For a C-family mode with Allman, Spaces and 4, this gives
// "mode=<word>\nstyle=allman\nindent=spaces=4\n". For HTML with Auto and 2, it gives
// "indent=auto\nindent-spaces=2\n" and no mode line. Option lines use the bare name, without "--".
QString TFormBeautify::GetOptionText()
{
    QString out;
    const int mode = currentMode;
    if (mode != BEAUTIFY_MODE_HTML)
        out += QStringLiteral("mode=") + GetBeautifyModeWord(mode) + QLatin1Char('\n');
    const bool cFamily =
        mode != BEAUTIFY_MODE_HTML && mode != BEAUTIFY_MODE_JSON && mode != BEAUTIFY_MODE_XML;
    const int brace = ComboBrace->currentIndex();
    // Skipped for non-C modes, for no selection, and for the empty value of the last row.
    if (cFamily && brace >= 0 && brace < braceValues.size()) {
        const QString style = braceValues[brace].section(QLatin1Char('|'), 0, 0);
        if (!style.isEmpty())
            out += QStringLiteral("style=") + style + QLatin1Char('\n');
    }
    const QStringList words = BeautifyIndentWords(mode);
    const int indent = ComboIndent->currentIndex();
    if (indent >= 0 && indent < words.size()) {
        out += QStringLiteral("indent=") + words[indent];
        if (!EditIndent->text().isEmpty())
            out += (mode == BEAUTIFY_MODE_HTML ? QStringLiteral("\nindent-spaces=")
                                               : QStringLiteral("=")) +
                   EditIndent->text();
        out += QLatin1Char('\n');
    }
    const int pageIndex = GetBeautifyPage(mode);
    for (auto &entry : controls) {
        // Only checked options of the current page are written, each followed by its combo or edit
        // value if one is non-empty.
        if (entry.first->page != pageIndex || entry.second.item->checkState(0) != Qt::Checked)
            continue;
        out += entry.first->name;
        if (entry.second.choice && !entry.second.choice->currentText().isEmpty())
            out += QLatin1Char('=') + entry.second.choice->currentText();
        if (entry.second.text && !entry.second.text->text().isEmpty())
            out += QLatin1Char('=') + entry.second.text->text();
        out += QLatin1Char('\n');
    }
    return out;
}

// Returns -1 at the first bad field and, with `messages`, reports it and focuses it; returns 0
// when all pass. The indent count may be empty, or else a positive decimal. A checked text option
// must be non-empty, and if it has a range it must be a decimal within it: with bounds 2 and 20,
// "25" fails.
int TFormBeautify::ValidateOptions(bool messages)
{
    qint64 value = 0;
    const QString indent = EditIndent->text();
    if (!indent.isEmpty() && (!BeautifyIsDecimal(indent, &value) || value <= 0)) {
        if (messages) {
            ShowError(QStringLiteral("Enter a valid number of characters per indent."));
            EditIndent->setFocus();
        }
        return -1;
    }
    const int pageIndex = GetBeautifyPage(currentMode);
    for (auto &entry : controls) {
        const RBeautifyOption *o = entry.first;
        OptionControls &c = entry.second;
        if (o->page != pageIndex || !c.text || c.item->checkState(0) != Qt::Checked)
            continue;
        const QString text = c.text->text();
        const bool ranged = o->minimum >= 0 || o->maximum >= 0;
        bool bad = text.isEmpty();
        if (!bad && ranged)
            bad = !BeautifyIsDecimal(text, &value) || value < o->minimum || value > o->maximum;
        if (!bad)
            continue;
        if (messages) {
            ShowError(ranged ? QStringLiteral("Enter a valid number for '%1' between %2 and %3.")
                                   .arg(o->name)
                                   .arg(o->minimum)
                                   .arg(o->maximum)
                             : QStringLiteral("Enter a valid string for '%1'.").arg(o->name));
            c.text->setFocus();
        }
        return -1;
    }
    return 0;
}

// Uses the list row, which SetMode keeps equal to currentMode. Returns -1 when no row is current.
int TFormBeautify::StoreModeOptions()
{
    const int row = ListMode->currentRow();
    if (row < 0 || row > 7)
        return -1;
    workingTexts[row] = GetOptionText();
    return 0;
}

// Undoes the earlier preview first so previews never stack. Invalid options stop here silently, so
// the working text keeps its last valid form. A new preview runs only when allowed, checked and a
// page is set.
void TFormBeautify::RefreshPreview()
{
    RevertPreview();
    if (ValidateOptions(false) != 0)
        return;
    const int r = StoreModeOptions();
    if (previewAllowed && CheckPreview->isChecked() && r >= 0 && page) {
        previewResult = RunBeautify(page, true);
        previewRunMade = 1;
    }
}

// Undoes only a preview that returned 0, the case in which RunBeautify changed the page. Without
// an original selection, the selection made by the preview is collapsed to its start. The caret,
// scroll and top line come from Prepare, and the focused widget is restored after activateWindow.
void TFormBeautify::RevertPreview()
{
    if (previewRunMade && previewResult == 0 && page) {
        QWidget *focused = QApplication::focusWidget();
        page->Undo();
        if (!hasSelection)
            page->SetSelection(page->GetSelectionStart(), 0, 0);
        // The caret first: placing it may scroll.
        page->SetCursorPosition(savedCaret, RNavReason::None);
        page->SetHorizontalScroll(savedScroll);
        page->SetTopLine(savedTopLine);
        activateWindow();
        if (focused)
            focused->setFocus();
    }
    // Cleared in every case, so a second revert, as after Cancel and then rejected, never undoes
    // twice.
    previewRunMade = 0;
}

// A preview uses the dialog's mode and live option text; a real run uses the page's mode and the
// saved options. With no selection it covers the whole file.
int TFormBeautify::RunBeautify(TFormEdit *target, bool preview)
{
    if (!target)
        return -1;
    const Rint64 selected = target->GetSelectionSize();
    const bool whole = selected <= 0;
    const Rint64 start = whole ? 0 : target->GetSelectionStart();
    const Rint64 size = whole ? target->GetFileSize() : selected;
    const Rint64 topLine = target->GetTopLine();
    const int scroll = target->GetHorizontalScroll();
    const Rint64 caret = target->GetCursorPosition();
    const int mode = preview ? currentMode : target->GetBeautifyMode();
    RBeautifier beautifier;
    beautifier.SetOptions(preview ? GetOptionText() : GetBeautifyOptions(mode));
    RDocumentPage data(target->GetFile(), target->GetEndian(),
                       target->CurrentView() ? target->CurrentView()->charSet : nullptr);
    Rint64 newLength = 0;
    const int result = beautifier.BeautifyRange(mode, &data, start, size, &newLength, false);
    // For a whole file the caret is clamped to the new size: a caret at 900 in a file shrunk to
    // 800 ends at 800. For a selection, the new range is selected and the caret goes to its start
    // if it was there, else to its end.
    if (result == 0) {
        if (whole) {
            target->SetSelection(std::min(caret, target->GetFileSize()), 0, 0);
            target->SetCursorPosition(std::min(caret, target->GetFileSize()), RNavReason::None);
        } else {
            const bool atStart = target->GetCursorPosition() == start;
            target->SetSelection(start, newLength, 0);
            target->SetCursorPosition(atStart ? start : start + newLength, RNavReason::None);
        }
        // After the caret, which may scroll.
        target->SetTopLine(topLine);
        target->SetHorizontalScroll(scroll);
    }
    // Previews report nothing; RefreshPreview stores the result for RevertPreview.
    if (!preview)
        ReportBeautifyResult(result);
    return result;
}

// Returns 1 to cancel and 0 to go on. No question is asked below the size limit or once
// askBeforeLarge is cleared. AskHook, when set, replaces the message box.
int TFormBeautify::ConfirmLargeText(TFormEdit *target)
{
    if (!target)
        return 0;
    const Rint64 selected = target->GetSelectionSize();
    const Rint64 size = selected > 0 ? selected : target->GetFileSize();
    if (size < kBeautifyLargeText || !askBeforeLarge)
        return 0;
    const QString text = QStringLiteral("Beautifying this %1 may be slow and use a large amount "
                                        "of memory. Are you sure you want to continue?")
                             .arg(selected > 0 ? QStringLiteral("selection")
                                               : QStringLiteral("file"));
    int checked = 0;
    const int answer = AskHook ? AskHook(text, &checked)
                               : ShowAskMessage(1, text, QStringLiteral("Always beautify"),
                                                &checked, QStringLiteral("&Beautify"), 0,
                                                QStringLiteral("&Cancel"), 1);
    // Answer 0 is the Beautify button. Ticking "Always beautify" clears askBeforeLarge, so this
    // dialog asks no more.
    if (answer != 0)
        return 1;
    if (checked)
        askBeforeLarge = 0;
    return 0;
}

// The last file used, or options.astylerc in the documents folder.
QString TFormBeautify::OptionFileStart() const
{
    const QString last = BeautifySettings()->lastOptionFile;
    return last.isEmpty() ? GetDocumentsDir(true, true) + QStringLiteral("options.astylerc")
                          : last;
}

// ChooseFileHook, when set, replaces the file dialog. An empty path means cancelled, and both
// callers then do nothing.
QString TFormBeautify::ChooseFile(int save, const QString &title)
{
    const QString filter =
        QStringLiteral("Beautify Configuration File (*.astylerc *.ini);;All Files (*)");
    if (ChooseFileHook)
        return ChooseFileHook(save, title, OptionFileStart(), filter);
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    return save ? QFileDialog::getSaveFileName(this, title, OptionFileStart(), filter, nullptr,
                                               options)
                : QFileDialog::getOpenFileName(this, title, OptionFileStart(), filter, nullptr,
                                               options);
}

// The path is remembered even if reading fails. Files over 1 MiB get the same error as unreadable
// ones. The text loads into the current mode, whatever mode line it contains.
int TFormBeautify::ImportOptionFile(const QString &path)
{
    BeautifySettings()->lastOptionFile = path;
    QFile file(path);
    // Option files are a few lines; a large file is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kBeautifyOptionFileLimit) {
        ShowError(QStringLiteral("Could not read from file '%1'.").arg(path));
        return -1;
    }
    SetOptionText(QString::fromUtf8(file.readAll()));
    RefreshPreview();
    return 0;
}

// Writes the controls' current text, which may differ from the working text while options are
// invalid.
int TFormBeautify::ExportOptionFile(const QString &path)
{
    BeautifySettings()->lastOptionFile = path;
    // A write that fails leaves the old file whole.
    if (!WriteFileAtomically(path, GetOptionText().toUtf8())) {
        ShowError(QStringLiteral("Could not write to file '%1'.").arg(path));
        return -1;
    }
    return 0;
}

// Called from BeautifyStateBlock::Serialize when settings are written.
void TFormBeautify::SaveWindowState()
{
    RBeautifyState *s = BeautifySettings();
    s->width = width();
    s->height = height();
    GetSplitterSizes(Splitter, s->splitter, 2);
    s->optionsExpanded = GroupOptions->expanded;
    s->showPreview = CheckPreview->isChecked() ? 1 : 0;
}

// The preview flag is saved even if validation fails. Only the current mode's working text reaches
// the settings, so other modes' edits are dropped. accept() does not revert, so a previewed change
// stays in the editor.
void TFormBeautify::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == buttonBeautify) {
        BeautifySettings()->showPreview = CheckPreview->isChecked() ? 1 : 0;
        if (ValidateOptions(true) != 0 || StoreModeOptions() < 0 || ConfirmLargeText(page) == 1)
            return;
        BeautifySettings()->optionTexts[currentMode] = workingTexts[currentMode];
        accept();
    } else if (button == buttonCancel) {
        // Revert before reject; the rejected handler's second revert then finds previewRunMade
        // cleared.
        RevertPreview();
        reject();
    } else if (button == buttonHelp) {
        on_ActionHelp_triggered();
    }
}

void TFormBeautify::on_ActionHelp_triggered()
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("Beautify"));
}

// Signals from SetMode's own setCurrentRow are blocked, so this runs only for user or outside
// changes.
void TFormBeautify::on_ListMode_currentRowChanged(int row)
{
    SetMode(row);
    RefreshPreview();
}

void TFormBeautify::on_ButtonImport_clicked()
{
    const QString path = ChooseFile(0, QStringLiteral("Import Beautify Options"));
    if (!path.isEmpty())
        ImportOptionFile(path);
}

void TFormBeautify::on_ButtonExport_clicked()
{
    const QString path = ChooseFile(1, QStringLiteral("Export Beautify Options"));
    if (!path.isEmpty())
        ExportOptionFile(path);
}

// Answer 0 is Reset. The defaults replace only the working text; they are saved only by Beautify.
void TFormBeautify::on_ButtonReset_clicked()
{
    const int answer = ShowMessageBox(
        2, QStringLiteral("Reset options for mode %1?").arg(GetBeautifyModeCaption(currentMode)),
        RMessageButton(QStringLiteral("&Reset"), 0), RMessageButton(QStringLiteral("&Cancel"), 1));
    if (answer != 0)
        return;
    SetOptionText(RBeautifyState::DefaultOptionText(currentMode));
    RefreshPreview();
}

void TFormBeautify::on_CheckPreview_clicked(bool)
{
    RefreshPreview();
}

// setCheckState in SetOptionText and BuildOptionTrees also emits this; `filling` stops those from
// starting previews.
void TFormBeautify::On_TreeOptions_itemChanged(QTreeWidgetItem *, int)
{
    if (!filling)
        RefreshPreview();
}

// The header's parent widget is its tree, which gets the 3:1 split again.
void TFormBeautify::On_TreeOptions_sectionResized(int, int, int)
{
    if (auto *header = qobject_cast<QHeaderView *>(sender()))
        ResizeOptionColumns(qobject_cast<QTreeWidget *>(header->parentWidget()));
}

void TFormBeautify::On_Edit_textEdited(const QString &)
{
    RefreshPreview();
}

void TFormBeautify::On_Combo_activated(int)
{
    RefreshPreview();
}

void TFormBeautify::On_Form_rejected()
{
    RevertPreview();
}

// Covers the title-bar close button, which does not go through the button box.
void TFormBeautify::closeEvent(QCloseEvent *event)
{
    RevertPreview();
    QDialog::closeEvent(event);
}

// Restores the options group's expanded state and the splitter sizes only on the first show. Each
// show puts focus on Beautify.
void TFormBeautify::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (firstShowPending) {
        const RBeautifyState *s = BeautifySettings();
        GroupOptions->SetExpanded(s->optionsExpanded, 1);
        SetSplitterSizes(Splitter, s->splitter, Splitter->sizeHint().width(), 2);
        firstShowPending = false;
        ResizeOptionColumns(Trees[GetBeautifyPage(currentMode)]);
    }
    buttonBeautify->setFocus();
    FixInputPalettes(this);
}
