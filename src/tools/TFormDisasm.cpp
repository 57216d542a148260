/*
 * Runs the Disassembler dialog and builds the listing it asks for. The list of processor kinds
 * drives up to five option boxes taken from a fixed table, along with the endian radios and the
 * stored option bits. Every choice lives in an integer state row reached through StateValue, so it
 * persists across showings. Prepare restores the kind, syntax and range for a page before each
 * showing. ProcessorFlags and BigEndian turn the choices into disassembler settings. Disassemble
 * clears the page's disassembly compile and adds one variable over the range with those settings.
 */
#include "tools/TFormDisasm.h"
#include "ui/RWidgetText.h"

#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "datatools/RDisassembler.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "page/TFormEdit.h"
#include "tools/RDataToolsSupport.h"
#include "tools/RChoiceGroup.h"
#include "value/RValue.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One option box: the processor kind it appears for, its caption and the option bit it sets.
struct RDisasmOptionBox
{
    int kind;
    const char *caption;
    int32_t bit;
};

// Rows for one kind appear in table order; MakeKindCurrent shows at most five per kind.
const RDisasmOptionBox kDisasmOptionBoxes[] = {
    {DISASM_ARM_32, "ARM v8", DISASM_OPTION_ARM_V8},
    {DISASM_ARM_32, "ARM MClass", DISASM_OPTION_ARM_MCLASS},
    {DISASM_ARM_32, "ARM Thumb Mode", DISASM_OPTION_ARM_THUMB},
    {DISASM_MIPS_32, "MIPS Micro", DISASM_OPTION_MIPS_MICRO},
    {DISASM_MIPS_32, "MIPS 32r6", DISASM_OPTION_MIPS_32R6},
    {DISASM_MIPS_32, "MIPS ii", DISASM_OPTION_MIPS_2},
    {DISASM_MIPS_32, "MIPS iii", DISASM_OPTION_MIPS_3},
    {DISASM_MIPS_64, "MIPS Micro", DISASM_OPTION_MIPS_MICRO},
    {DISASM_MIPS_64, "MIPS ii", DISASM_OPTION_MIPS_2},
    {DISASM_MIPS_64, "MIPS iii", DISASM_OPTION_MIPS_3},
    {DISASM_POWERPC_32, "PowerPC QPX", DISASM_OPTION_POWERPC_QPX},
    {DISASM_POWERPC_64, "PowerPC QPX", DISASM_OPTION_POWERPC_QPX},
    {DISASM_SPARC, "SPARC v9", DISASM_OPTION_SPARC_V9},
    {DISASM_M68K, "68010", DISASM_OPTION_M68K_010},
    {DISASM_M68K, "68020", DISASM_OPTION_M68K_020},
    {DISASM_M68K, "68030", DISASM_OPTION_M68K_030},
    {DISASM_M68K, "68040", DISASM_OPTION_M68K_040},
    {DISASM_M68K, "68060", DISASM_OPTION_M68K_060},
};

int DisasmValidKind(int kind)
{
    // A damaged block's kind falls back to the default.
    return kind >= DISASM_X86_16 && kind <= DISASM_M68K ? kind : DISASM_X86_32;
}

} // namespace

int BuildDisasmVariable(RCompile *compile, Rint64 start, Rint64 length, int32_t flags,
                        int bigEndian)
{
    if (!compile || length <= 0)
        return -1;
    auto *v = new RVariable;
    // Three bytes hold the two letters and the terminator.
    v->Name = new char[3];
    std::memcpy(v->Name, "op", 3);
    const int type = compile->FindTypeForValueType(RV_OPCODE);
    // An opcode type that is not found falls back to type index 0.
    v->TypeIndex = uint16_t(type < 0 ? 0 : type);
    v->Start = start;
    v->Size = length;
    // Size and element count both equal the byte length of the range.
    v->ArrayCount = length;
    if (bigEndian)
        v->Flags |= VF_BIG_ENDIAN;
    v->EditRare().Disasm = uint32_t(flags);
    AddToList(compile->Variables, v, true);
    // The panel's view shows row set 0.
    RList *rows = RVariableRows::BuildRowList(compile, 0, 0, 0, 0);
    // When building returns nothing, the existing row list for set 0 is used instead.
    if (!rows)
        rows = RVariableRows::GetRowList(compile, 0);
    // Only a non-empty row list has its first row expanded.
    if (rows && rows->Count > 0)
        RVariableRows::ExpandRow(compile, rows, 0, 1, 0, 0);
    return 0;
}

// Returns a writable reference into state row 43, or into a static default row when the block is
// missing. The defaults in enum order are: no stored size, range 1, kind 2, no options, syntax 0,
// left pane 150, and right -1, which showEvent turns into the remaining width. A shorter stored
// row is padded with zeros, so any index below StateCount is valid.
int32_t &TFormDisasm::StateValue(int index)
{
    static std::vector<int32_t> fallback = {0, 0, 1, 2, 0, 0, 150, -1};
    RIntValuesState *s = RStateBlocks::BuiltIn<RIntValuesState>(43);
    std::vector<int32_t> &values = s ? s->values : fallback;
    if (values.size() < size_t(StateCount))
        values.resize(StateCount, 0);
    return values[size_t(index)];
}

TFormDisasm::TFormDisasm(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormDisasm"));
    setWindowTitle(QStringLiteral("Disassembler"));
    auto named = [](QObject *o, const char *name) { o->setObjectName(QLatin1String(name)); };

    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *top = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Horizontal, this);
    named(Splitter, "Splitter");
    top->addWidget(Splitter, 1);
    ListArch = new QListWidget(Splitter);
    named(ListArch, "ListArch");
    ListArch->setFrameShape(QFrame::NoFrame);
    ListArch->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows follow the kinds in order, and the code maps row r to kind r + 1 throughout.
    for (int kind = DISASM_X86_16; kind <= DISASM_M68K; ++kind)
        ListArch->addItem(GetDisasmKindName(kind));
    // The separator line is created hidden and is not added to any layout.
    Line = new QFrame(this);
    named(Line, "Line");
    Line->setFrameShape(QFrame::VLine);
    Line->hide();
    Frame = new QFrame(Splitter);
    named(Frame, "Frame");
    Frame->setFrameShape(QFrame::StyledPanel);
    auto *frameBox = new QVBoxLayout(Frame);

    auto *row = new QHBoxLayout;
    GroupRange = RChoiceGroup::Range(Frame, &RadioFile, &RadioSelection);
    GroupEndian = RChoiceGroup::Endian(Frame, &RadioEndianLittle, &RadioEndianBig);
    row->addWidget(GroupRange);
    row->addWidget(GroupEndian);
    frameBox->addLayout(row);

    GroupOptions = new QGroupBox(QStringLiteral("Options"), Frame);
    named(GroupOptions, "GroupOptions");
    auto *optionsBox = new QVBoxLayout(GroupOptions);
    auto *syntaxRow = new QHBoxLayout;
    LabelSyntax = new QLabel(QStringLiteral("Syntax:"), GroupOptions);
    named(LabelSyntax, "LabelSyntax");
    ComboSyntax = new QComboBox(GroupOptions);
    named(ComboSyntax, "ComboSyntax");
    ComboSyntax->addItem(QStringLiteral("Intel"));
    ComboSyntax->addItem(QStringLiteral("AT&T"));
    syntaxRow->addWidget(LabelSyntax);
    syntaxRow->addWidget(ComboSyntax, 1);
    optionsBox->addLayout(syntaxRow);
    // All five boxes are made up front and hidden. They are named Check1 to Check5 before
    // connectSlotsByName so the on_CheckN_clicked slots connect, and m_boxes indexes them for
    // OptionClicked.
    QCheckBox **checks[5] = {&Check1, &Check2, &Check3, &Check4, &Check5};
    for (int i = 0; i < 5; ++i) {
        *checks[i] = new QCheckBox(GroupOptions);
        (*checks[i])->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        (*checks[i])->hide();
        optionsBox->addWidget(*checks[i]);
        m_boxes[i] = *checks[i];
    }
    optionsBox->addStretch(1);
    frameBox->addWidget(GroupOptions, 1);

    ButtonBox = new QDialogButtonBox(this);
    named(ButtonBox, "ButtonBox");
    ButtonDisassemble =
        ButtonBox->addButton(QStringLiteral("&Disassemble"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonDisassemble->setDefault(true);
    top->addWidget(ButtonBox);

    QMetaObject::connectSlotsByName(this);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A zero or negative stored size gives 480 by 340.
    const int w = StateValue(StateWidth), h = StateValue(StateHeight);
    if (w > 0 && h > 0)
        resize(w, h);
    else
        resize(480, 340);
    DataToolsCentre(this);
}

void TFormDisasm::StoreGeometry()
{
    // Nothing is saved until the dialog has been shown, since size and panes are not laid out
    // before then. Splitter sizes are kept only when exactly two panes report.
    if (!m_shown)
        return;
    StateValue(StateWidth) = width();
    StateValue(StateHeight) = height();
    const QList<int> sizes = Splitter->sizes();
    if (sizes.size() == 2) {
        StateValue(StateSplitLeft) = sizes[0];
        StateValue(StateSplitRight) = sizes[1];
    }
}

void TFormDisasm::Prepare(TFormEdit *page)
{
    // A kind outside the list range is replaced and written back.
    const int kind = DisasmValidKind(StateValue(StateKind));
    StateValue(StateKind) = kind;
    m_endian = page ? page->GetEndian() : 0;
    // Setting the row signals only on a change, so when it is already current the boxes are
    // rebuilt directly.
    if (ListArch->currentRow() == kind - 1)
        MakeKindCurrent(kind);
    else
        ListArch->setCurrentRow(kind - 1);
    UpdateEndianButtons();
    const int syntax = StateValue(StateSyntax);
    // Any stored syntax other than 1 selects Intel.
    ComboSyntax->setCurrentIndex(syntax == 1 ? 1 : 0);
    // Selection is offered only when the page has one; the stored range picks the initial radio.
    GroupRange->OfferSelection(page && page->GetSelectionSize() > 0, StateValue(StateRange) != 0,
                               false);
}

void TFormDisasm::on_ListArch_currentRowChanged(int row)
{
    // A row of -1, as when nothing is current, is ignored.
    if (row >= 0)
        MakeKindCurrent(row + 1);
}

// Rebuilds the boxes for a kind: it hides all five, clears the bit map, then shows one box per
// matching table row, checked from the stored bits. Those bits are shared by every kind, and
// ProcessorFlags masks them. Only the M68K boxes are exclusive.
void TFormDisasm::MakeKindCurrent(int kind)
{
    StateValue(StateKind) = kind;
    for (QCheckBox *box : m_boxes)
        box->hide();
    m_boxCount = 0;
    std::fill(std::begin(m_bits), std::end(m_bits), 0);
    UpdateEndianButtons();
    m_exclusive = kind == DISASM_M68K;
    const int32_t stored = StateValue(StateOptions);
    for (const RDisasmOptionBox &o : kDisasmOptionBoxes) {
        if (o.kind != kind || m_boxCount >= 5)
            continue;
        QCheckBox *box = m_boxes[m_boxCount];
        box->setText(QLatin1String(o.caption));
        box->setChecked((stored & o.bit) != 0);
        box->show();
        m_bits[m_boxCount++] = o.bit;
    }
}

void TFormDisasm::UpdateEndianButtons()
{
    const int kind = StateValue(StateKind);
    const bool both = IsDisasmBiEndian(kind);
    RadioEndianLittle->setEnabled(both);
    RadioEndianBig->setEnabled(both);
    // Bi-endian kinds enable both radios and show m_endian; other kinds disable them and show
    // their fixed order.
    const int endian = both ? m_endian : (IsDisasmBigEndianOnly(kind) ? 1 : 0);
    (endian ? RadioEndianBig : RadioEndianLittle)->setChecked(true);
}

void TFormDisasm::OptionClicked(int index, bool checked)
{
    // Indexes beyond the visible boxes are ignored.
    if (index >= m_boxCount)
        return;
    int32_t &stored = StateValue(StateOptions);
    if (!checked) {
        stored &= ~m_bits[index];
        return;
    }
    stored |= m_bits[index];
    // For an exclusive kind, checking one box clears every other box and bit; for example,
    // checking 68020 while 68010 is set unchecks 68010. setChecked does not emit clicked, so this
    // does not re-enter.
    if (m_exclusive)
        for (int i = 0; i < m_boxCount; ++i)
            if (i != index && (stored & m_bits[i])) {
                m_boxes[i]->setChecked(false);
                stored &= ~m_bits[i];
            }
}

void TFormDisasm::on_Check1_clicked(bool checked) { OptionClicked(0, checked); }
void TFormDisasm::on_Check2_clicked(bool checked) { OptionClicked(1, checked); }
void TFormDisasm::on_Check3_clicked(bool checked) { OptionClicked(2, checked); }
void TFormDisasm::on_Check4_clicked(bool checked) { OptionClicked(3, checked); }
void TFormDisasm::on_Check5_clicked(bool checked) { OptionClicked(4, checked); }

void TFormDisasm::on_RadioEndianLittle_clicked(bool)
{
    // Only a bi-endian kind records the choice, since the radios are disabled otherwise.
    if (IsDisasmBiEndian(StateValue(StateKind)))
        m_endian = 0;
}

void TFormDisasm::on_RadioEndianBig_clicked(bool)
{
    if (IsDisasmBiEndian(StateValue(StateKind)))
        m_endian = 1;
}

void TFormDisasm::on_ComboSyntax_currentIndexChanged(int index)
{
    // The -1 of an emptied combo is not stored.
    if (index >= 0)
        StateValue(StateSyntax) = index;
}

void TFormDisasm::on_ButtonBox_clicked(QAbstractButton *button)
{
    // Disassemble accepts directly; Help opens its topic and leaves the dialog open.
    if (button == ButtonDisassemble)
        accept();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormDisasm::on_ActionHelp_triggered()
{
    DataToolsHelp(QStringLiteral("Disassembler"));
}

void TFormDisasm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The stored splitter sizes are applied once, when the first show has a real width. A right
    // size of -1 becomes the rest, at least 1; for example, width 480 and left 150 give 330.
    if (m_firstShow) {
        m_firstShow = false;
        const int left = StateValue(StateSplitLeft), right = StateValue(StateSplitRight);
        Splitter->setSizes({left, right < 0 ? qMax(1, width() - left) : right});
    }
    // Lets StoreGeometry save from now on.
    m_shown = true;
    ButtonDisassemble->setFocus();
}

int32_t TFormDisasm::ProcessorFlags() const
{
    const int kind = StateValue(StateKind);
    // The kind is ORed with the stored option bits masked to those valid for it, so bits left over
    // from another kind drop out; AT&T syntax adds its own flag.
    int32_t flags = kind | (StateValue(StateOptions) & GetDisasmOptionMask(kind));
    if (StateValue(StateSyntax) == 1)
        flags |= DISASM_OPTION_ATT;
    return flags;
}

int TFormDisasm::BigEndian() const
{
    const int kind = StateValue(StateKind);
    // Bi-endian kinds use the radio choice; others use their fixed order.
    if (IsDisasmBiEndian(kind))
        return m_endian;
    return IsDisasmBigEndianOnly(kind) ? 1 : 0;
}

int TFormDisasm::Disassemble(TFormEdit *page)
{
    ClearStatusMessage();
    RFile *doc = page ? page->GetFile() : nullptr;
    // Returns 0 on every path, including when there is no document.
    if (!doc)
        return 0;
    // The selection, or the whole file.
    Rint64 start = 0, length = doc->Size();
    // A selection is used only when one exists and its radio is checked; the range choice is
    // stored only when a selection existed.
    if (page->GetSelectionSize() > 0) {
        if (RadioSelection->isChecked()) {
            StateValue(StateRange) = 1;
            start = page->GetSelectionStart();
            length = page->GetSelectionSize();
        } else {
            StateValue(StateRange) = 0;
        }
    }
    // The earlier listing goes first.
    RCompile *compile = page->GetDisasmCompile();
    // Row lists are freed before Clear. After that, an empty range leaves the compile empty with
    // no status message.
    RVariableRows::FreeRowLists(compile);
    compile->Clear(true);
    if (length <= 0)
        return 0;
    // The return value is ignored; the compile is valid and length is positive here.
    BuildDisasmVariable(compile, start, length, ProcessorFlags(), BigEndian());
    ShowStatusMessage(QStringLiteral("Disassembled ") + QString::number(length) +
                      QStringLiteral(" bytes."));
    return 0;
}
