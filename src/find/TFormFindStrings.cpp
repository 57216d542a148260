/*
 * Builds the Find Strings dialog and ties it to a stored RFindStringsState. The constructor lays
 * out the length, string type, range, terminator and character class controls, then restores the
 * size and the advanced group's expansion. SetupFromState copies the state into the controls
 * before a run. FindPressed checks the custom characters and writes the controls back before
 * accepting, and hideEvent saves the size and expansion. The nine class boxes map to mask bits by
 * index, ClassBoxes order against kFindStringsBits order, so those two lists must stay aligned.
 */
#include "find/TFormFindStrings.h"

#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "config/RStateBlocks.h"
#include "find/RBarWidgets.h"
#include "search/RFindStrings.h"
#include "widgets/RGroupBox.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Mask bits in the order of the class boxes (nine, the custom one last).
const uint32_t kFindStringsBits[9] = {FS_LETTERS,  FS_LETTERS_ALL, FS_NUMBERS,
                                      FS_NUMBERS_ALL, FS_SYMBOLS,  FS_UNDERSCORE,
                                      FS_SPACES,   FS_LINEFEEDS,   FS_CUSTOM};
} // namespace

TFormFindStrings::TFormFindStrings(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormFindStrings"));
    setWindowTitle(QStringLiteral("Find Strings"));
    auto *outer = new QVBoxLayout(this);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    outer->addWidget(Frame);
    auto *frame = new QVBoxLayout(Frame);

    GroupTarget = new QGroupBox(QStringLiteral("Target String"), Frame);
    GroupTarget->setObjectName(QStringLiteral("GroupTarget"));
    auto *target = new QFormLayout(GroupTarget);
    EditMatchLength = new QSpinBox(GroupTarget);
    EditMatchLength->setObjectName(QStringLiteral("EditMatchLength"));
    // QSpinBox clamps setValue into this range, so a stored length of 1 is shown as 3, and
    // FindPressed then stores 3.
    EditMatchLength->setRange(3, 256);
    EditMatchLength->setMinimumWidth(50);
    auto *lengthLabel = new QLabel(QStringLiteral("&Minimum String Length:"), GroupTarget);
    lengthLabel->setObjectName(QStringLiteral("LabelMatchLength"));
    lengthLabel->setBuddy(EditMatchLength);
    target->addRow(lengthLabel, EditMatchLength);
    ComboType = new QComboBox(GroupTarget);
    ComboType->setObjectName(QStringLiteral("ComboType"));
    // The item index is the stored string type: 0 is ASCII, 1 is Unicode, 2 is both.
    ComboType->addItems(
        {QStringLiteral("ASCII"), QStringLiteral("Unicode"), QStringLiteral("ASCII and Unicode")});
    auto *typeLabel = new QLabel(QStringLiteral("Strin&g Type:"), GroupTarget);
    typeLabel->setObjectName(QStringLiteral("LabelType"));
    typeLabel->setBuddy(ComboType);
    target->addRow(typeLabel, ComboType);
    frame->addWidget(GroupTarget);

    GroupRange = new QGroupBox(QStringLiteral("Range"), Frame);
    GroupRange->setObjectName(QStringLiteral("GroupRange"));
    auto *range = new QHBoxLayout(GroupRange);
    RadioFile = new QRadioButton(QStringLiteral("&Entire File"), GroupRange);
    RadioFile->setObjectName(QStringLiteral("RadioFile"));
    RadioSelection = new QRadioButton(QStringLiteral("&Selection"), GroupRange);
    RadioSelection->setObjectName(QStringLiteral("RadioSelection"));
    range->addWidget(RadioFile);
    range->addWidget(RadioSelection);
    range->addStretch();
    frame->addWidget(GroupRange);

    GroupAdvancedOptions = new RGroupBox(Frame);
    GroupAdvancedOptions->setObjectName(QStringLiteral("GroupAdvancedOptions"));
    GroupAdvancedOptions->SetTitle(QStringLiteral("Advanced &Options"));
    auto *advanced = new QVBoxLayout(GroupAdvancedOptions);
    CheckNull = new QCheckBox(QStringLiteral("&Require Null After String"), GroupAdvancedOptions);
    CheckNull->setObjectName(QStringLiteral("CheckNull"));
    advanced->addWidget(CheckNull);
    GroupMatchCharacters = new QGroupBox(QStringLiteral("Matching Characters"), GroupAdvancedOptions);
    GroupMatchCharacters->setObjectName(QStringLiteral("GroupMatchCharacters"));
    auto *grid = new QGridLayout(GroupMatchCharacters);
    const auto check = [this](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, GroupMatchCharacters);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    CheckLetters = check("CheckLetters", QStringLiteral("&Letters A..Z"));
    CheckLettersAll = check("CheckLettersAll", QStringLiteral("All &International Letters"));
    CheckNumbers = check("CheckNumbers", QStringLiteral("Numbers &0..9"));
    CheckNumbersAll = check("CheckNumbersAll", QStringLiteral("All International &Numbers"));
    CheckUnderscore = check("CheckUnderscore", QStringLiteral("&Underscores"));
    CheckSpaces = check("CheckSpaces", QStringLiteral("S&paces"));
    CheckSymbols = check("CheckSymbols", QStringLiteral("S&ymbols"));
    CheckLinefeeds = check("CheckLinefeeds", QStringLiteral("Linefee&ds"));
    CheckCustom = check("CheckCustom", QStringLiteral("Cus&tom:"));
    EditCustom = new QLineEdit(GroupMatchCharacters);
    EditCustom->setObjectName(QStringLiteral("EditCustom"));
    grid->addWidget(CheckLetters, 0, 0);
    grid->addWidget(CheckLettersAll, 0, 1);
    grid->addWidget(CheckNumbers, 1, 0);
    grid->addWidget(CheckNumbersAll, 1, 1);
    grid->addWidget(CheckUnderscore, 2, 0);
    grid->addWidget(CheckSpaces, 2, 1);
    grid->addWidget(CheckSymbols, 3, 0);
    grid->addWidget(CheckLinefeeds, 3, 1);
    grid->addWidget(CheckCustom, 5, 0);
    grid->addWidget(EditCustom, 5, 1);
    advanced->addWidget(GroupMatchCharacters);
    frame->addWidget(GroupAdvancedOptions);
    frame->addStretch();

    // Only the Find handler accepts, after its check.
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonFind = ButtonBox->addButton(QStringLiteral("&Find"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    ButtonFind->setDefault(true);
    outer->addWidget(ButtonBox);
    connect(ButtonBox, &QDialogButtonBox::clicked, this, &TFormFindStrings::on_ButtonBox_clicked);
    // Only user clicks reach this slot, because setChecked does not emit clicked.
    connect(CheckCustom, &QCheckBox::clicked, this, &TFormFindStrings::on_CheckCustom_clicked);
    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));
    connect(ActionHelp, &QAction::triggered, this, &TFormFindStrings::on_ActionHelp_triggered);
    ClearWindowIcon(this);

    const RFindStringsState &s = State();
    GroupAdvancedOptions->SetCollapsible(1);
    GroupAdvancedOptions->SetExpanded(s.advancedExpanded ? 1 : 0, 1);
    // A stored size with a zero or negative side is ignored, so a fresh state keeps the layout's
    // own size.
    if (s.dialogWidth > 0 && s.dialogHeight > 0)
        resize(s.dialogWidth, s.dialogHeight);
    CenterOnParent(this);
}

RFindStringsState &TFormFindStrings::State()
{
    // Used when the state block cannot be found, so callers always get a reference; edits then
    // last only for this process.
    static RFindStringsState fallback;
    RFindStringsState *s = RStateBlocks::BuiltIn<RFindStringsState>(27);
    return s ? *s : fallback;
}

std::array<QCheckBox *, 9> TFormFindStrings::ClassBoxes() const
{
    // The order here differs from the grid (Symbols before Underscore) and must match
    // kFindStringsBits, not the layout. For example, index 4 is CheckSymbols and FS_SYMBOLS.
    return {CheckLetters,    CheckLettersAll, CheckNumbers,   CheckNumbersAll, CheckSymbols,
            CheckUnderscore, CheckSpaces,     CheckLinefeeds, CheckCustom};
}

void TFormFindStrings::SetupFromState(bool hasSelection)
{
    const RFindStringsState &s = State();
    // Without a selection the stored choice is shown as the whole file
    // but kept.
    RadioFile->setEnabled(hasSelection);
    RadioSelection->setEnabled(hasSelection);
    if (hasSelection) {
        // The stored range is applied only when a selection exists; otherwise it stays untouched
        // in the state.
        RadioFile->setChecked(s.rangeSelection == 0);
        RadioSelection->setChecked(s.rangeSelection == 1);
    } else {
        RadioFile->setChecked(true);
        RadioSelection->setChecked(false);
    }
    // Minimum length, string type and terminator.
    EditMatchLength->setValue(s.minimumLength);
    // A stored type outside 0..2 is clamped, so 5 shows as "ASCII and Unicode" and -1 as "ASCII".
    ComboType->setCurrentIndex(qBound(0, int(s.stringType), 2));
    CheckNull->setChecked(s.requireNull != 0);
    // Character classes and the custom set.
    const std::array<QCheckBox *, 9> boxes = ClassBoxes();
    for (int i = 0; i < 9; ++i)
        boxes[i]->setChecked((uint32_t(s.charClasses) & kFindStringsBits[i]) != 0);
    // Set here because setChecked above does not emit clicked, so on_CheckCustom_clicked does not
    // run.
    EditCustom->setEnabled(CheckCustom->isChecked());
    EditCustom->setText(s.customChars);
    FixInputPalettes(this);
}

uint8_t *TFormFindStrings::BuildCharTableFromState()
{
    const RFindStringsState &s = State();
    // Reads the stored state, not the controls, so the table reflects the last choices committed
    // by FindPressed.
    return BuildCharTable(uint32_t(s.charClasses), s.customChars);
}

void TFormFindStrings::FindPressed()
{
    // A faulty custom text matters only while it is used.
    if (CheckCustom->isChecked()) {
        QString error;
        // A nonzero result means the text was rejected and error holds the message. The dialog
        // stays open and no state is written.
        if (ParseCustomChars(EditCustom->text(), 0, nullptr, &error) != 0) {
            ReportBarError(error);
            EditCustom->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The choices become the stored state.
    RFindStringsState &s = State();
    // Writing starts only after the check passed, so a rejected custom text leaves the whole state
    // unchanged.
    s.minimumLength = EditMatchLength->value();
    s.stringType = ComboType->currentIndex();
    s.requireNull = CheckNull->isChecked() ? 1 : 0;
    uint32_t mask = 0;
    const std::array<QCheckBox *, 9> boxes = ClassBoxes();
    // For example, with Letters and Spaces checked the mask is FS_LETTERS | FS_SPACES.
    for (int i = 0; i < 9; ++i)
        if (boxes[i]->isChecked())
            mask |= kFindStringsBits[i];
    s.charClasses = int32_t(mask);
    // The custom text is stored even when the Custom box is off, so it is still there on the next
    // run.
    s.customChars = EditCustom->text();
    // The range choice is kept only where it could be made.
    if (RadioSelection->isEnabled())
        s.rangeSelection = RadioSelection->isChecked() ? 1 : 0;
    // Accepting comes last, after the state already holds the new choices that callers read.
    accept();
}

void TFormFindStrings::on_ButtonBox_clicked(QAbstractButton *button)
{
    // Find goes through FindPressed so the custom text is checked first. Help opens the topic and
    // leaves the dialog open.
    if (button == ButtonFind)
        FindPressed();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormFindStrings::on_ActionHelp_triggered()
{
    ShowBarHelp(QStringLiteral("FindStrings"));
}

void TFormFindStrings::on_CheckCustom_clicked(bool state)
{
    EditCustom->setEnabled(state);
}

void TFormFindStrings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus moves to the length field at every show.
    EditMatchLength->setFocus(Qt::OtherFocusReason);
}

void TFormFindStrings::hideEvent(QHideEvent *event)
{
    // The size and the advanced group are kept for the next run and the
    // configuration file.
    RFindStringsState &s = State();
    // This runs whether the dialog closes by Find or by Cancel, unlike the fields that FindPressed
    // writes only on Find.
    s.dialogWidth = width();
    s.dialogHeight = height();
    s.advancedExpanded = GroupAdvancedOptions->expanded ? 1 : 0;
    QDialog::hideEvent(event);
}
