/*
 * Runs the hex-operations dialog: a list of operations beside the type, operand, base, range,
 * endianness and the advanced step and skip fields. Its settings live in a shared state block. The
 * order of calls is Prepare, which loads the controls from that block, then Validate on OK, which
 * checks the text fields and writes them back, then PerformOperation. PerformOperation reads the
 * stored settings and the endian radio, and runs the byte operation on a worker of the page.
 * Separator rows in the list shift the row numbers, so rows and operations are mapped both ways
 * through m_rowOfOperation and m_operationOfRow.
 */
#include "tools/TFormOperation.h"
#include "ui/RWidgetText.h"

#include "base/RResult.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "datatools/RByteOperation.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "page/TFormEdit.h"
#include "tools/RDataToolsSupport.h"
#include "tools/RChoiceGroup.h"
#include "value/RValue.h"
#include "widgets/RGroupBox.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// These operations take no operand. Validate skips parsing the operand for them, SelectOperation
// greys the operand and step fields, and PerformOperation leaves the operand at zero.
bool OperationTakesNoOperand(int operation)
{
    return operation == HEXOP_NEGATE || operation == HEXOP_SWAP_BYTES ||
           operation == HEXOP_BINARY_INVERT;
}

// Parses text as a value of the type; false when it does not parse.
bool OperationParseValue(const QString &text, int type, int base, RValue *out)
{
    // The value is first set to a zero scalar of the chosen type, so the type governs how the text
    // is read; a negative result from Parse counts as failure.
    out->InitScalar(type, 0);
    return out->Parse(text, base) >= 0;
}

// Gives the status-bar text for a finished run from the byte count it returned.
QString OperationSizeText(Rint64 bytes)
{
    const QString label = QStringLiteral("Performed operation");
    return RFile::FormatSizeText(&label, bytes, 0);
}

} // namespace

// Block 12 of the built-in state blocks; when that block is missing, a function-static fallback is
// used instead, so callers never get null.
ROperationDialogState *TFormOperation::State()
{
    static ROperationDialogState fallback;
    ROperationDialogState *s = RStateBlocks::BuiltIn<ROperationDialogState>(12);
    return s ? s : &fallback;
}

TFormOperation::TFormOperation(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormOperation"));
    setWindowTitle(QStringLiteral("Hex Operations"));
    // Object names are what connectSlotsByName matches, for example ListOps to
    // on_ListOps_currentRowChanged.
    auto named = [](QObject *o, const char *name) { o->setObjectName(QLatin1String(name)); };

    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *top = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);
    ListOps = new QListWidget(this);
    named(ListOps, "ListOps");
    ListOps->setMinimumWidth(110);
    ListOps->setMaximumWidth(120);
    ListOps->setFrameShape(QFrame::NoFrame);
    ListOps->setUniformItemSizes(true);
    ListOps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->addWidget(ListOps);
    Line = new QFrame(this);
    named(Line, "Line");
    Line->setFrameShape(QFrame::VLine);
    Line->hide();
    body->addWidget(Line);

    auto *right = new QVBoxLayout;
    body->addLayout(right, 1);
    LabelCurrent = new QLabel(QStringLiteral("Add:"), this);
    named(LabelCurrent, "LabelCurrent");
    QFont bold = LabelCurrent->font();
    bold.setWeight(QFont::Bold);
    LabelCurrent->setFont(bold);
    right->addWidget(LabelCurrent);

    GroupOperation = new QGroupBox(this);
    named(GroupOperation, "GroupOperation");
    auto *opGrid = new QGridLayout(GroupOperation);
    LabelType = new QLabel(QStringLiteral("&Treat Data As:"), GroupOperation);
    named(LabelType, "LabelType");
    ComboType = new QComboBox(GroupOperation);
    named(ComboType, "ComboType");
    LabelType->setBuddy(ComboType);
    LabelOperand = new QLabel(QStringLiteral("&Operand:"), GroupOperation);
    named(LabelOperand, "LabelOperand");
    EditOperand = new QLineEdit(GroupOperation);
    named(EditOperand, "EditOperand");
    LabelOperand->setBuddy(EditOperand);
    RadioDecimal = new QRadioButton(QStringLiteral("&Decimal"), GroupOperation);
    named(RadioDecimal, "RadioDecimal");
    RadioHex = new QRadioButton(QStringLiteral("He&x"), GroupOperation);
    named(RadioHex, "RadioHex");
    opGrid->addWidget(LabelType, 0, 0);
    opGrid->addWidget(ComboType, 0, 1, 1, 2);
    opGrid->addWidget(LabelOperand, 1, 0);
    opGrid->addWidget(EditOperand, 1, 1, 1, 2);
    opGrid->addWidget(RadioDecimal, 2, 1);
    opGrid->addWidget(RadioHex, 2, 2);
    right->addWidget(GroupOperation);

    GroupDescription = new QGroupBox(QStringLiteral("Description"), this);
    named(GroupDescription, "GroupDescription");
    auto *descBox = new QVBoxLayout(GroupDescription);
    LabelDescription = new QLabel(QStringLiteral("Description:"), GroupDescription);
    named(LabelDescription, "LabelDescription");
    LabelDescription->setFixedWidth(250);
    LabelDescription->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    LabelDescription->setWordWrap(true);
    descBox->addWidget(LabelDescription);
    right->addWidget(GroupDescription, 1);

    GroupOptions = new RGroupBox(this);
    named(GroupOptions, "GroupOptions");
    GroupOptions->SetTitle(QStringLiteral("Opt&ions"));
    auto *optGrid = new QGridLayout(GroupOptions);
    // These factories build the groups and hand back their radio buttons through the pointer
    // arguments.
    GroupRange = RChoiceGroup::Range(GroupOptions, &RadioFile, &RadioSelection);
    GroupEndian = RChoiceGroup::Endian(GroupOptions, &RadioEndianLittle, &RadioEndianBig);
    GroupAdvanced = new QGroupBox(QStringLiteral("Advanced"), GroupOptions);
    named(GroupAdvanced, "GroupAdvanced");
    auto *advGrid = new QGridLayout(GroupAdvanced);
    LabelStep = new QLabel(QStringLiteral("O&perand Step:"), GroupAdvanced);
    named(LabelStep, "LabelStep");
    EditStep = new QLineEdit(GroupAdvanced);
    named(EditStep, "EditStep");
    LabelStep->setBuddy(EditStep);
    LabelSkip = new QLabel(QStringLiteral("Skip &Bytes:"), GroupAdvanced);
    named(LabelSkip, "LabelSkip");
    EditSkip = new QLineEdit(GroupAdvanced);
    named(EditSkip, "EditSkip");
    LabelSkip->setBuddy(EditSkip);
    advGrid->addWidget(LabelStep, 0, 0);
    advGrid->addWidget(EditStep, 0, 1);
    advGrid->addWidget(LabelSkip, 1, 0);
    advGrid->addWidget(EditSkip, 1, 1);
    optGrid->addWidget(GroupRange, 0, 0);
    optGrid->addWidget(GroupEndian, 0, 1);
    optGrid->addWidget(GroupAdvanced, 1, 0, 1, 2);
    right->addWidget(GroupOptions);

    ButtonBox = new QDialogButtonBox(this);
    named(ButtonBox, "ButtonBox");
    ButtonOK = ButtonBox->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonOK->setDefault(true);
    top->addWidget(ButtonBox);

    // Must follow the creation of every named child; objects created later are not connected.
    QMetaObject::connectSlotsByName(this);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A stored size of zero or less keeps the layout's own size. Centring comes after the resize,
    // so it uses the final size.
    const ROperationDialogState *s = State();
    GroupOptions->SetCollapsible(1);
    GroupOptions->SetExpanded(s->optionsExpanded, 1);
    if (s->width > 0 && s->height > 0)
        resize(s->width, s->height);
    DataToolsCentre(this);
}

// Saves the size and the expanded state, which the constructor reads back the next time.
void TFormOperation::StoreGeometry()
{
    ROperationDialogState *s = State();
    s->width = width();
    s->height = height();
    s->optionsExpanded = GroupOptions->expanded ? 1 : 0;
}

int TFormOperation::CurrentOperation() const
{
    return State()->operation;
}

// Builds the rows only once. A non-selectable separator row, mapped to -1, goes before
// HEXOP_BINARY_AND and before HEXOP_SHIFT_LEFT. Operations before the first separator have a row
// equal to their number, and each separator passed adds one, so HEXOP_BINARY_AND sits at row
// HEXOP_BINARY_AND+1.
void TFormOperation::FillList()
{
    if (ListOps->count() > 0)
        return;
    int row = 0;
    auto separator = [&]() {
        auto *item = new QListWidgetItem(ListOps);
        item->setFlags(Qt::NoItemFlags);
        item->setSizeHint(QSize(0, 15));
        m_operationOfRow[row++] = -1;
    };
    for (int op = 0; op < HEXOP_COUNT; ++op) {
        if (op == HEXOP_BINARY_AND || op == HEXOP_SHIFT_LEFT)
            separator();
        auto *item = new QListWidgetItem(GetHexOperationName(op), ListOps);
        item->setSizeHint(QSize(0, 15));
        m_rowOfOperation[op] = row;
        m_operationOfRow[row++] = op;
    }
}

void TFormOperation::Prepare(TFormEdit *page, int operation)
{
    m_page = page;
    ROperationDialogState *s = State();
    FillList();
    // An out-of-range operation, such as -1, falls back to the stored one. SelectOperation has to
    // run first, because it sizes the type combo to 10 or 8 entries before the stored type is
    // checked against that count.
    SelectOperation(operation >= 0 && operation < HEXOP_COUNT ? operation : s->operation);
    if (s->type >= 0 && s->type < ComboType->count())
        ComboType->setCurrentIndex(s->type);
    EditOperand->setText(s->operand);
    EditStep->setText(s->operandStep);
    EditSkip->setText(s->skipBytes);
    (s->base == 2 ? RadioHex : RadioDecimal)->setChecked(true);
    // The selection choice is offered only while the page has a non-empty selection; the stored
    // range decides which radio is checked.
    GroupRange->OfferSelection(page && page->GetSelectionSize() > 0, s->range != 0, false);
    // The endian radios follow the page's tool endianness, which PerformOperation writes back.
    GroupEndian->CheckSecond(page && page->GetToolEndian());
}

void TFormOperation::SelectOperation(int operation)
{
    if (operation < 0 || operation >= HEXOP_COUNT)
        return;
    FillList();
    // Stored at once, so CurrentOperation and Validate see the choice even before OK.
    State()->operation = operation;
    LabelCurrent->setText(GetHexOperationName(operation) + QLatin1Char(':'));
    // Operations without an operand grey its fields.
    const bool operand = !OperationTakesNoOperand(operation);
    for (QWidget *w : {static_cast<QWidget *>(LabelOperand), static_cast<QWidget *>(EditOperand),
                       static_cast<QWidget *>(LabelStep), static_cast<QWidget *>(EditStep)})
        w->setEnabled(operand);
    // Bitwise operations offer fewer types.
    const int count = operation < HEXOP_BINARY_AND ? 10 : 8;
    if (ComboType->count() != count) {
        const int previous = ComboType->currentIndex();
        ComboType->clear();
        for (int t = 0; t < count; ++t)
            ComboType->addItem(GetHexOperationTypeName(t));
        ComboType->setCurrentIndex(previous >= 0 && previous < count ? previous : 0);
    }
    LabelDescription->setText(GetHexOperationDescription(operation));
    // Setting a new row emits currentRowChanged, which re-enters here with the same operation;
    // this check then finds the row already matching and stops the loop.
    if (ListOps->currentRow() != m_rowOfOperation[operation])
        ListOps->setCurrentRow(m_rowOfOperation[operation]);
}

void TFormOperation::on_ListOps_currentRowChanged(int row)
{
    // Separator rows and a -1 row leave the current operation unchanged.
    if (row < 0 || row >= ListOps->count() || m_operationOfRow[row] < 0)
        return;
    SelectOperation(m_operationOfRow[row]);
}

// Opens the Options group so that the field about to take focus can be seen.
void TFormOperation::ExpandOptions()
{
    if (!GroupOptions->expanded)
        GroupOptions->SetExpanded(1, 0);
}

// Checks the type, then the operand, then the step, then the skip. It stops at the first failure
// with a message and focus on that field, returning -1. The state block is written only after
// every check passes.
int TFormOperation::Validate()
{
    ROperationDialogState *s = State();
    const int operation = s->operation;
    const int type = ComboType->currentIndex();
    if (type < 0) {
        DataToolsMessage(3, QStringLiteral("Choose a type to treat the data as."));
        ComboType->setFocus();
        return -1;
    }
    // 1 for decimal and 2 for hex; this is passed to the parsers as their base.
    const int base = RadioDecimal->isChecked() ? 1 : 2;
    RValue value;
    // The parsed value is thrown away; only whether the text parses matters here.
    if (!OperationTakesNoOperand(operation) &&
        !OperationParseValue(EditOperand->text(), type, base, &value)) {
        DataToolsMessage(3, QStringLiteral("Operand contains an invalid value."));
        if (EditOperand->isEnabled())
            EditOperand->setFocus();
        return -1;
    }
    if (!EditStep->text().isEmpty() && !OperationParseValue(EditStep->text(), type, base, &value)) {
        DataToolsMessage(3, QStringLiteral("Operand Step contains an invalid value."));
        ExpandOptions();
        EditStep->setFocus();
        return -1;
    }
    // A skip the engine would refuse is refused here, where it can be
    // mended.
    if (!EditSkip->text().isEmpty()) {
        int error = 0, negative = 0;
        // The negative flag rejects text written with a minus sign; accepted values range from 0
        // to HEXOP_MAX_SKIP.
        const int64_t skip = ParseInteger(EditSkip->text(), base, &error, true, true, &negative);
        if (error != 0 || negative || skip < 0 || skip > HEXOP_MAX_SKIP) {
            DataToolsMessage(3, QStringLiteral("Skip Bytes contains an invalid value."));
            ExpandOptions();
            EditSkip->setFocus();
            return -1;
        }
    }
    s->type = type;
    s->base = base;
    s->operand = EditOperand->text();
    s->operandStep = EditStep->text();
    s->skipBytes = EditSkip->text();
    // Stored only when a selection exists, so a run without one does not overwrite the saved
    // choice of range.
    if (m_page && m_page->GetSelectionSize() > 0)
        s->range = RadioSelection->isChecked() ? 1 : 0;
    return 0;
}

// Returns false when there is no file, for a byte swap on one-byte types, or when the job does not
// start. true only means the job started; the result later reaches done.
bool TFormOperation::PerformOperation(TFormEdit *page, std::function<void(Rint64)> done)
{
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return false;
    const ROperationDialogState *s = State();
    // The selection, or the whole file.
    Rint64 start = 0, length = doc->Size();
    // The selection is used only when the stored range is 1 and the page still has a selection;
    // otherwise the whole file is used from offset 0.
    const bool selection = s->range == 1 && page->GetSelectionSize() > 0;
    if (selection) {
        start = page->GetSelectionStart();
        length = page->GetSelectionSize();
    }
    // Taken from the radio, not from the state block, and saved on the page so that Prepare
    // restores it next time.
    const int bigEndian = RadioEndianLittle->isChecked() ? 0 : 1;
    page->SetToolEndian(bigEndian);
    const int operation = s->operation;
    const int type = s->type;
    if (operation == HEXOP_SWAP_BYTES && (type == RV_CHAR || type == RV_UCHAR)) {
        DataToolsMessage(3, QStringLiteral("Swapping single bytes produces no changes to the data."));
        return false;
    }
    // Reparses the strings that Validate accepted. A skip that fails to parse, or is negative,
    // falls back to 0.
    RValue operand;
    operand.InitScalar(type, 0);
    if (!OperationTakesNoOperand(operation))
        operand.Parse(s->operand, s->base);
    RValue step;
    const bool hasStep = !s->operandStep.isEmpty();
    if (hasStep)
        OperationParseValue(s->operandStep, type, s->base, &step);
    Rint64 skip = 0;
    if (!s->skipBytes.isEmpty()) {
        int error = 0;
        skip = ParseInteger(s->skipBytes, s->base, &error, true, true, nullptr);
        if (error != 0 || skip < 0)
            skip = 0;
    }
    ShowStatusMessage(QStringLiteral("Performing operation.... (press Esc to cancel)"));
    // The lambda captures everything by value, so the worker uses copies and does not touch the
    // dialog or the state block.
    auto work = [start, length, operation, operand, step, hasStep, skip,
                 bigEndian](RDataPage *data) -> Rint64 {
        RFile *file = data->GetFile();
        RUndoLog *log = file->UndoLog();
        // The undo count taken before the run lets a cancelled run tell whether it added an undo
        // step.
        const int before = log ? log->UndoCount() : 0;
        const Rint64 r = ApplyByteOperation(file, start, length, operation, operand,
                                            hasStep ? &step : nullptr, skip, bigEndian);
        // A cancelled run may have written its first chunks in place: the
        // document goes back to what it was.
        if (r == R_TOOL_CANCELLED && log && log->UndoCount() > before)
            if (log->Undo() >= 0)
                log->DiscardRedo();
        return r;
    };
    // Clears the status message, then reports. A positive result is the byte count, shown in the
    // status bar. Zero means the range had too few bytes, and the message names the selection or
    // the file. A cancellation stays silent, and any other negative value is shown as an error.
    // done is called in every case, including cancellation.
    auto finish = [selection, done](TFormEdit *, Rint64 result) {
        ClearStatusMessage();
        if (result > 0)
            ShowStatusMessage(OperationSizeText(result));
        else if (result == 0)
            DataToolsMessage(3, QStringLiteral("Not enough bytes in the ") +
                                    (selection ? QStringLiteral("selection")
                                               : QStringLiteral("file")) +
                                    QStringLiteral(" to perform the operation."));
        else if (result != R_TOOL_CANCELLED)
            DataToolsMessage(3, QStringLiteral("An error occurred performing the operation. The "
                                               "operand might be out of range."));
        if (done)
            done(result);
    };
    // true only when StartDataToolJob returns a job.
    return StartDataToolJob(page, DATATOOL_OP_HEX, work, finish) != nullptr;
}

void TFormOperation::on_ButtonBox_clicked(QAbstractButton *button)
{
    // OK closes the dialog only after Validate passes; Cancel closes through the rejected
    // connection.
    if (button == ButtonOK) {
        if (Validate() == 0)
            accept();
    } else if (button == ButtonHelp) {
        on_ActionHelp_triggered();
    }
}

void TFormOperation::on_ActionHelp_triggered()
{
    DataToolsHelp(QStringLiteral("Operations"));
}

void TFormOperation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the operand when it is enabled and otherwise to OK.
    if (EditOperand->isEnabled())
        EditOperand->setFocus();
    else
        ButtonOK->setFocus();
}

void TFormOperation::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
}
