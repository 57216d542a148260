// The range dialog of Insert Bytes, Overwrite Bytes, Set File Size,
// Starting Address and the modes no command opens yet.
#include "find/TFormSelect.h"

#include "base/containers/RStringList.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "find/RBarWidgets.h"
#include "page/TFormEdit.h"
#include "widgets/RGroupBox.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {
// One row per dialog mode, indexed by m_mode: window title, range group title, visibility of the
// value group, options group, method group, unit list, start row and size row, then the OK button
// text and help topic.
struct RSelectModeRow
{
    const char *title, *group;
    bool value, options, method, units, start, size;
    const char *ok, *help;
};

// Row order must follow the mode numbers SetType clamps to 0 to 6; for example row 3, Set File
// Size, hides the options group, unit list and start row and keeps only the size row, while row 4,
// Goto, shows the units and start but no size or method.
const RSelectModeRow kSelectModes[7] = {
    {"Select Range", "Range", false, true, true, false, true, true, "&Select", "SelectRange"},
    {"Insert Bytes", "Range", true, true, true, false, true, true, "&Insert", "InsertBytes"},
    {"Overwrite Bytes", "Range", true, true, true, false, true, true, "&Overwrite", "InsertBytes"},
    {"Set File Size", "File Size", true, false, true, false, false, true, "&OK", "SetFileSize"},
    {"Goto", "Position", false, true, false, true, true, false, "&Goto", "Goto"},
    {"Limit File", "Range", false, true, true, false, true, true, "&Limit File", "LimitFile"},
    {"Set Starting Address", "", false, false, false, false, true, false, "&OK",
     "UsingHexEditor"},
};

// Negative readings (16 hex digits with the top bit set) are refused like
// any other bad number.
bool SelectRead(const QString &text, int format, Rint64 *value)
{
    int error = 0;
    *value = ParseInteger(text.trimmed(), format, &error, false, false, nullptr);
    // *value is written even when false is returned, so callers that ignore the result read
    // whatever the parse produced.
    return error == 0 && *value >= 0;
}

QString SelectCharText(int value)
{
    // Non-printable codes leave the character field empty instead of inserting a control
    // character.
    return IsPrintableAscii(value) ? QString(QChar(value)) : QString();
}

void FillSelectCombo(QComboBox *combo, const RHistoryList *history)
{
    // Cleared first so reopening the dialog does not repeat entries; a null history, when there is
    // no config, leaves the combo empty.
    combo->clear();
    if (!history)
        return;
    // Items keep the history's order; SetType takes item 0 as the latest entry.
    for (int i = 0; i < history->GetCount(); ++i)
        combo->addItem(history->Get(i));
}
} // namespace

// Builds the widgets once, then SetType applies the mode's visibility, labels and values; it
// passes a document size of 0, so until SetType is called again with the real size, any start
// above 0 fails the end-of-file check in CheckValues.
TFormSelect::TFormSelect(int mode, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormSelect"));
    auto *outer = new QVBoxLayout(this);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    outer->addWidget(Frame);
    auto *frameBox = new QVBoxLayout(Frame);

    // Range.
    GroupRange = new RGroupBox(Frame);
    GroupRange->setObjectName(QStringLiteral("GroupRange"));
    GroupRange->standardPaint = 1;
    auto *range = new QHBoxLayout(GroupRange);
    ListType = new QListWidget(GroupRange);
    ListType->setObjectName(QStringLiteral("ListType"));
    ListType->addItems({QStringLiteral("Address"), QStringLiteral("Line"), QStringLiteral("Sector")});
    ListType->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListType->setMinimumHeight(60);
    // The list is capped at three text lines plus 4 pixels and never above 84, the room its three
    // unit entries need.
    ListType->setMaximumSize(80, qMin(84, 3 * fontMetrics().height() + 4));
    range->addWidget(ListType);
    auto *fields = new QVBoxLayout;
    // Each call builds one labelled editable combo row; NoInsert keeps typed text out of the item
    // list, so history grows only through the config lists in CheckValues, and the buddy lets the
    // label's mnemonic focus the combo.
    const auto row = [this, fields](QFrame **frame, QLabel **label, QComboBox **combo,
                                    const char *frameName, const char *labelName,
                                    const char *comboName) {
        *frame = new QFrame(GroupRange);
        (*frame)->setObjectName(QLatin1String(frameName));
        auto *h = new QHBoxLayout(*frame);
        h->setContentsMargins(0, 0, 0, 0);
        *label = new QLabel(*frame);
        (*label)->setObjectName(QLatin1String(labelName));
        (*label)->setMinimumWidth(95);
        *combo = new QComboBox(*frame);
        (*combo)->setObjectName(QLatin1String(comboName));
        (*combo)->setEditable(true);
        (*combo)->setInsertPolicy(QComboBox::NoInsert);
        (*combo)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        (*label)->setBuddy(*combo);
        h->addWidget(*label);
        h->addWidget(*combo);
        fields->addWidget(*frame);
    };
    // SetType later relabels the size row as Size or End Address according to the method.
    row(&FrameStart, &LabelStart, &ComboStart, "FrameStart", "LabelStart", "ComboStart");
    row(&FrameSize, &LabelSize, &ComboSize, "FrameSize", "LabelSize", "ComboSize");
    auto *formats = new QHBoxLayout;
    RadioDecimal = new QRadioButton(QStringLiteral("&Decimal"), GroupRange);
    RadioDecimal->setObjectName(QStringLiteral("RadioDecimal"));
    RadioHex = new QRadioButton(QStringLiteral("He&x"), GroupRange);
    RadioHex->setObjectName(QStringLiteral("RadioHex"));
    formats->addStretch();
    formats->addWidget(RadioDecimal);
    formats->addWidget(RadioHex);
    fields->addLayout(formats);
    range->addLayout(fields, 1);
    frameBox->addWidget(GroupRange);

    // Byte value.
    GroupValue = new QGroupBox(QStringLiteral("Byte Value"), Frame);
    GroupValue->setObjectName(QStringLiteral("GroupValue"));
    auto *value = new QHBoxLayout(GroupValue);
    // The three value fields share one row; the textEdited handlers keep them in step.
    const auto valueField = [this, value](QLabel **label, QLineEdit **edit, const char *labelName,
                                          const char *editName, const QString &text) {
        *label = new QLabel(text, GroupValue);
        (*label)->setObjectName(QLatin1String(labelName));
        *edit = new QLineEdit(GroupValue);
        (*edit)->setObjectName(QLatin1String(editName));
        (*label)->setBuddy(*edit);
        value->addWidget(*label);
        value->addWidget(*edit);
    };
    valueField(&LabelChar, &EditValueChar, "LabelChar", "EditValueChar", QStringLiteral("Cha&r:"));
    EditValueChar->setMinimumWidth(30);
    EditValueChar->setMaximumWidth(40);
    valueField(&LabelHex, &EditValueHex, "LabelHex", "EditValueHex", QStringLiteral("H&ex:"));
    valueField(&LabelDecimal, &EditValueDecimal, "LabelDecimal", "EditValueDecimal",
               QStringLiteral("Deci&mal:"));
    frameBox->addWidget(GroupValue);

    // Options with the method inside.
    GroupOptions = new RGroupBox(Frame);
    GroupOptions->setObjectName(QStringLiteral("GroupOptions"));
    GroupOptions->SetTitle(QStringLiteral("Opt&ions"));
    auto *options = new QVBoxLayout(GroupOptions);
    FrameOptions = new QFrame(GroupOptions);
    FrameOptions->setObjectName(QStringLiteral("FrameOptions"));
    auto *frameOptions = new QVBoxLayout(FrameOptions);
    frameOptions->setContentsMargins(0, 0, 0, 0);
    GroupMethod = new QGroupBox(QStringLiteral("Method"), FrameOptions);
    GroupMethod->setObjectName(QStringLiteral("GroupMethod"));
    auto *method = new QVBoxLayout(GroupMethod);
    RadioMethodSize =
        new QRadioButton(QStringLiteral("Specify Range using Start Address + Si&ze"), GroupMethod);
    RadioMethodSize->setObjectName(QStringLiteral("RadioMethodSize"));
    RadioMethodEnd = new QRadioButton(
        QStringLiteral("S&pecify Range using Start Address + End Address"), GroupMethod);
    RadioMethodEnd->setObjectName(QStringLiteral("RadioMethodEnd"));
    method->addWidget(RadioMethodSize);
    method->addWidget(RadioMethodEnd);
    frameOptions->addWidget(GroupMethod);
    options->addWidget(FrameOptions);
    // Whether the group is expanded is saved per mode by StoreGeometry and restored by SetType.
    GroupOptions->SetCollapsible(1);
    frameBox->addWidget(GroupOptions);
    frameBox->addStretch();

    // Own buttons: OK accepts only through the checks.
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonOk = ButtonBox->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonOk->setDefault(true);
    ButtonOk->setAutoDefault(true);
    outer->addWidget(ButtonBox);

    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));
    connect(ActionHelp, &QAction::triggered, this, &TFormSelect::on_ActionHelp_triggered);
    connect(ButtonBox, &QDialogButtonBox::clicked, this, &TFormSelect::on_ButtonBox_clicked);
    connect(EditValueChar, &QLineEdit::textEdited, this, &TFormSelect::on_EditValueChar_textEdited);
    connect(EditValueHex, &QLineEdit::textEdited, this, &TFormSelect::on_EditValueHex_textEdited);
    connect(EditValueDecimal, &QLineEdit::textEdited, this,
            &TFormSelect::on_EditValueDecimal_textEdited);
    connect(RadioMethodSize, &QRadioButton::clicked, this, &TFormSelect::on_RadioMethodSize_clicked);
    connect(RadioMethodEnd, &QRadioButton::clicked, this, &TFormSelect::on_RadioMethodEnd_clicked);
    connect(RadioDecimal, &QRadioButton::clicked, this, &TFormSelect::on_RadioDecimal_clicked);
    connect(RadioHex, &QRadioButton::clicked, this, &TFormSelect::on_RadioHex_clicked);
    // rejected also fires for Escape and the close button, so the size and expanded state are
    // stored on every way out, not only through OK.
    connect(this, &QDialog::rejected, this, &TFormSelect::On_Form_rejected);

    setTabOrder(ListType, ComboStart);
    setTabOrder(ComboStart, ComboSize);
    setTabOrder(ComboSize, RadioDecimal);
    setTabOrder(RadioDecimal, RadioHex);
    setTabOrder(RadioHex, EditValueChar);
    setTabOrder(EditValueChar, EditValueHex);
    setTabOrder(EditValueHex, EditValueDecimal);
    setTabOrder(EditValueDecimal, RadioMethodSize);
    setTabOrder(RadioMethodSize, RadioMethodEnd);
    setTabOrder(RadioMethodEnd, ButtonBox);

    ClearWindowIcon(this);
    resize(459, 273);
    // SetType runs before centering because it may resize the dialog to a saved size; centering
    // uses the final size.
    SetType(mode, 0, 0, 0);
    CenterOnParent(this);
}

// Without state block 14, a function-static fallback holds the values, and those last only for the
// life of the process.
RSelectDialogState &TFormSelect::State()
{
    static RSelectDialogState fallback;
    RSelectDialogState *s = RStateBlocks::BuiltIn<RSelectDialogState>(14);
    return s ? *s : fallback;
}

int32_t *TFormSelect::ModeState() const
{
    // m_mode is clamped into the table's rows; each row holds slots [0] format (2 hex, anything
    // else decimal), [1] and [2] width and height, [3] options expanded, [4] method (1 end
    // address).
    return State().modes[qBound(0, m_mode, RSelectDialogState::Modes - 1)];
}

int TFormSelect::Format() const
{
    // Any stored value but 2, including 0 in a fresh block, reads as decimal.
    return ModeState()[0] == 2 ? 2 : 1;
}

int TFormSelect::Method() const
{
    // Only 1 selects end-address entry; every other stored value means size.
    return ModeState()[4] == 1 ? 1 : 0;
}

void TFormSelect::SetType(int mode, Rint64 start, Rint64 size, Rint64 documentSize)
{
    m_mode = qBound(0, mode, 6);
    m_start = start;
    m_documentSize = documentSize;
    // Reset on each call so only Starting Address sets an anchor.
    m_helpAnchor.clear();
    LabelStart->setText(QStringLiteral("Start &Address:"));
    FrameStart->show();
    FrameSize->show();
    // Restored to 1 each time because only Starting Address turns it off below.
    GroupRange->paintEnabled = 1;
    // Title, groups and labels by mode.
    const RSelectModeRow &row = kSelectModes[m_mode];
    setWindowTitle(QLatin1String(row.title));
    GroupRange->setTitle(QLatin1String(row.group));
    GroupValue->setVisible(row.value);
    GroupOptions->setVisible(row.options);
    GroupMethod->setVisible(row.method);
    ListType->setVisible(row.units);
    FrameStart->setVisible(row.start);
    FrameSize->setVisible(row.size);
    ButtonOk->setText(QLatin1String(row.ok));
    m_helpTopic = QLatin1String(row.help);
    if (m_mode == ModeStartingAddress) {
        LabelStart->setText(QStringLiteral("Starting &Address:"));
        m_helpAnchor = QStringLiteral("startingaddress");
        GroupRange->paintEnabled = 0;
    }
    GroupRange->update();
    // Start: the given one, else the latest history entry.
    const int format = Format();
    FillSelectCombo(ComboStart, gConfig ? &gConfig->SelectStartHistory : nullptr);
    // Starting Address with start 0 shows the latest history entry, or 0 when there is none; a
    // start of -1 leaves the field empty; otherwise the given start is shown in the stored format.
    if (m_mode == ModeStartingAddress && start == 0)
        ComboStart->setEditText(ComboStart->count() > 0 ? ComboStart->itemText(0)
                                                        : FormatInteger(0, format, false, 0));
    else if (start == -1)
        ComboStart->setEditText(QString());
    else
        ComboStart->setEditText(FormatInteger(start, format, false, 0));
    // Size, or end in end mode.
    m_size = size;
    FillSelectCombo(ComboSize, gConfig ? &gConfig->SelectSizeHistory : nullptr);
    // Only modes 0, 2 and 3 show a given size; in end mode, except for Set File Size, the end is
    // shown instead: start 0x100 with size 0x20 shows 0x120. Other modes take the latest history
    // entry, or blank.
    if ((m_mode == 0 || m_mode == 2 || m_mode == 3) && size != -1)
        ComboSize->setEditText(
            FormatInteger(Method() == 1 && m_mode != 3 ? start + size : size, format, false, 0));
    else
        ComboSize->setEditText(ComboSize->count() > 0 ? ComboSize->itemText(0) : QString());
    RadioMethodSize->setChecked(Method() == 0);
    RadioMethodEnd->setChecked(Method() == 1);
    // SetMethod rewrites the same stored method and sets the size label to match it.
    SetMethod(Method());
    // The byte value in its three forms.
    const int byte = State().byteValue;
    EditValueChar->setText(SelectCharText(byte));
    EditValueHex->setText(FormatInteger(byte, DISPLAY_FORMAT_HEX, false, 0));
    EditValueDecimal->setText(QString::number(byte));
    RadioDecimal->setChecked(format == 1);
    RadioHex->setChecked(format == 2);
    FixInputPalettes(this);
    const int32_t *s = ModeState();
    GroupOptions->SetExpanded(s[3] ? 1 : 0, 1);
    // Zeros in a fresh block keep the constructor's size; both stored dimensions must be positive.
    if (s[1] > 0 && s[2] > 0)
        resize(s[1], s[2]);
}

void TFormSelect::SetMethod(int method)
{
    // Stored per mode, so the next opening in this mode starts with the same method.
    ModeState()[4] = method == 1 ? 1 : 0;
    LabelSize->setText(method == 1 ? QStringLiteral("E&nd Address:") : QStringLiteral("&Size:"));
}

// In Starting Address mode the typed number is returned as is; in other modes it is mapped from
// address to position by the current page, or returned unmapped when there is none.
Rint64 TFormSelect::GetStart() const
{
    Rint64 start = 0;
    SelectRead(ComboStart->currentText(), Format(), &start);
    TFormEdit *page = BarCurrentPage();
    if (page && m_mode != ModeStartingAddress)
        start = page->AddressToPosition(start);
    return start;
}

// In end mode the typed end minus the typed start gives the size, both unmapped: start 0x100 and
// end 0x180 give 0x80; Set File Size and Goto read the field as a plain number.
Rint64 TFormSelect::GetSize() const
{
    Rint64 size = 0;
    SelectRead(ComboSize->currentText(), Format(), &size);
    if (Method() == 1 && m_mode != ModeSetFileSize && m_mode != ModeGoto) {
        Rint64 start = 0;
        SelectRead(ComboStart->currentText(), Format(), &start);
        size -= start;
    }
    return size;
}

int TFormSelect::GetByteValue() const
{
    Rint64 value = 0;
    SelectRead(EditValueHex->text(), DISPLAY_FORMAT_HEX, &value);
    // Only the low eight bits are kept, so a hex text of 1FF yields 0xFF.
    return int(value & 0xFF);
}

// ---------------------------------------------------------------- byte value fields

void TFormSelect::on_EditValueChar_textEdited(const QString &text)
{
    // Anything but exactly one character clears the other two fields, so an empty or pasted
    // multi-character text leaves no stale value behind.
    if (text.size() != 1) {
        EditValueHex->clear();
        EditValueDecimal->clear();
        return;
    }
    const int code = text.at(0).unicode();
    // Characters above 255 become byte 0.
    const int byte = code <= 255 ? code : 0;
    EditValueHex->setText(FormatInteger(byte, DISPLAY_FORMAT_HEX, false, 0));
    EditValueDecimal->setText(QString::number(byte));
}

void TFormSelect::on_EditValueHex_textEdited(const QString &text)
{
    int error = 0;
    const Rint64 v = ParseInteger(text, DISPLAY_FORMAT_HEX, &error, false, false, nullptr);
    // The int32_t test also refuses values such as 0x80000000 whose 32-bit form is negative, which
    // keeps the int passed to SelectCharText non-negative; values from 256 upward still pass here
    // and are refused only by CheckValues.
    if (error != 0 || int32_t(v) < 0 || v < 0) {
        EditValueDecimal->clear();
        EditValueChar->clear();
        return;
    }
    EditValueDecimal->setText(QString::number(v));
    EditValueChar->setText(SelectCharText(int(v)));
}

void TFormSelect::on_EditValueDecimal_textEdited(const QString &text)
{
    int error = 0;
    const Rint64 v = ParseInteger(text, DISPLAY_FORMAT_DECIMAL, &error, false, false, nullptr);
    // The same range test as the hex field, for decimal input.
    if (error != 0 || int32_t(v) < 0 || v < 0) {
        EditValueHex->clear();
        EditValueChar->clear();
        return;
    }
    EditValueHex->setText(FormatInteger(v, DISPLAY_FORMAT_HEX, false, 0));
    EditValueChar->setText(SelectCharText(int(v)));
}

// ---------------------------------------------------------------- radios and buttons

void TFormSelect::on_RadioMethodSize_clicked()
{
    SetMethod(0);
}

void TFormSelect::on_RadioMethodEnd_clicked()
{
    SetMethod(1);
}

void TFormSelect::on_RadioDecimal_clicked()
{
    // Only the stored format changes; the texts already in the combos are not rewritten and are
    // read in the new format when OK is checked.
    ModeState()[0] = 1;
}

void TFormSelect::on_RadioHex_clicked()
{
    ModeState()[0] = 2;
}

// Called both at the start of CheckValues and on rejection, so the size is saved even when OK
// stops at a failed check.
void TFormSelect::StoreGeometry()
{
    int32_t *s = ModeState();
    s[1] = width();
    s[2] = height();
    s[3] = GroupOptions->expanded ? 1 : 0;
}

void TFormSelect::On_Form_rejected()
{
    StoreGeometry();
}

void TFormSelect::ShowHelp()
{
    // The anchor is joined with '#' only when set, which happens only in Starting Address mode.
    ShowBarHelp(m_helpAnchor.isEmpty() ? m_helpTopic
                                       : m_helpTopic + QLatin1Char('#') + m_helpAnchor);
}

void TFormSelect::on_ActionHelp_triggered()
{
    ShowHelp();
}

// CheckValues' result is not used here; on failure the dialog stays open with focus on the bad
// field.
void TFormSelect::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonOk)
        CheckValues();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        ShowHelp();
}

void TFormSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set File Size hides the start row, so focus goes to the size combo; selecting all lets
    // typing replace the prefilled value.
    QComboBox *field = m_mode == ModeSetFileSize ? ComboSize : ComboStart;
    field->setFocus(Qt::OtherFocusReason);
    if (field->lineEdit())
        field->lineEdit()->selectAll();
}

// Returns false so each check can end with return Fail(...).
bool TFormSelect::Fail(const QString &text, QWidget *field)
{
    ReportBarError(text);
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TFormSelect::CheckValues()
{
    StoreGeometry();
    const int format = Format();
    const bool end = Method() == 1;
    const QString startText = ComboStart->currentText().trimmed();
    const QString sizeText = ComboSize->currentText().trimmed();
    // Start.
    Rint64 start = 0;
    Rint64 size = 0;
    // Set File Size has no start row; start stays 0.
    if (m_mode != ModeSetFileSize) {
        if (startText.isEmpty())
            return Fail(QStringLiteral("Enter a start value."), ComboStart);
        if (!SelectRead(startText, format, &start))
            return Fail(QStringLiteral("Invalid start value."), ComboStart);
    }
    // Goto and Starting Address have no size row, so no size is read or stored in history.
    const bool skipSize = m_mode == ModeGoto || m_mode == ModeStartingAddress;
    if (!skipSize) {
        // Size, or end in end mode.
        if (sizeText.isEmpty())
            return Fail(end && m_mode != ModeSetFileSize ? QStringLiteral("Enter an end value.")
                                                         : QStringLiteral("Enter a size value."),
                        ComboSize);
        if (!SelectRead(sizeText, format, &size))
            return Fail(end && m_mode != ModeSetFileSize ? QStringLiteral("Invalid end value.")
                                                         : QStringLiteral("Invalid size value."),
                        ComboSize);
        // An end becomes a size.
        if (end && m_mode != ModeSetFileSize) {
            // The end must lie strictly past the start: start 0x100 with end 0x100 fails, with end
            // 0x180 it gives size 0x80.
            if (size - start <= 0)
                return Fail(QStringLiteral("Invalid end value. End address should be greater "
                                           "than the start address."),
                            ComboSize);
            size -= start;
        }
    }
    if (m_mode != ModeStartingAddress) {
        // Only where the byte value is asked for.
        if (GroupValue->isVisibleTo(this)) {
            if (EditValueChar->text().size() > 1)
                return Fail(QStringLiteral("Invalid char value."), EditValueChar);
            if (EditValueHex->text().trimmed().isEmpty())
                return Fail(QStringLiteral("Enter a byte value."), EditValueHex);
            Rint64 byte = 0;
            // The hex field is the one read, since the other two are derived from it or emptied on
            // bad input.
            if (!SelectRead(EditValueHex->text(), DISPLAY_FORMAT_HEX, &byte) || byte > 255)
                return Fail(QStringLiteral("Invalid byte value."), EditValueHex);
            State().byteValue = int32_t(byte);
        }
        // The typed address is mapped to a file position before the range checks; Set File Size
        // has no start to map.
        if (m_mode != ModeSetFileSize)
            if (TFormEdit *page = BarCurrentPage())
                start = page->AddressToPosition(start);
        // A new file size needs no range check.
        if (m_mode == ModeSetFileSize) {
            // Set File Size records only the size history and accepts without comparing against
            // m_documentSize.
            if (gConfig)
                gConfig->SelectSizeHistory.Add(ComboSize->currentText());
            accept();
            return true;
        }
        // Compared without adding, so no sum can wrap.
        if (m_mode != ModeGoto) {
            // Start may equal the document size, the position just past the last byte.
            if (start < 0 || start > m_documentSize)
                return Fail(QStringLiteral("Start address is past the end of the file."),
                            ComboStart);
            // Outside Insert, the range must fit in the bytes left: with document size 1000 and
            // start 990, size 10 passes and 11 fails.
            if (m_mode != ModeInsertBytes && size > m_documentSize - start)
                return Fail(QStringLiteral("Selection is past the end of the file."), ComboSize);
            // Insert may reach past the end, but the new total must stay within the Rint64 range.
            if (m_mode == ModeInsertBytes &&
                size > std::numeric_limits<Rint64>::max() - m_documentSize)
                return Fail(QStringLiteral("Invalid size value."), ComboSize);
            // Zero size is refused only after it is known to fit; Goto skips this whole block.
            if (size == 0)
                return Fail(QStringLiteral("Size is zero."), ComboSize);
        }
    }
    if (gConfig) {
        // The texts are stored as typed, before any end-to-size or address-to-position conversion.
        gConfig->SelectStartHistory.Add(ComboStart->currentText());
        if (!skipSize)
            gConfig->SelectSizeHistory.Add(ComboSize->currentText());
    }
    accept();
    return true;
}
