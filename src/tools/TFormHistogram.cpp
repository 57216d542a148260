/*
 * Runs the Histogram/Entropy dialog and starts the calculation it configures. Every choice lives
 * in a built-in state block reached through Settings, including one bucket count, minimum and
 * maximum text per data type, where an empty text stands for the type's default. LoadControls
 * fills the controls from that block for a page before showing. Validate, reached from the OK
 * button, stores the checkboxes, range and endian, checks the numeric fields and accepts.
 * StartCalculation then reads the stored settings, runs RHistogram as a tool job and hands the
 * finished record to the page. StoreLayout saves the window size and Options expansion on accept
 * and on close.
 */
#include "tools/TFormHistogram.h"

#include "analysis/RFileByteSource.h"
#include "analysis/RHistogram.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "config/RStateBlocks.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "tools/RToolJob.h"
#include "tools/RChoiceGroup.h"
#include "tools/RToolsHost.h"
#include "widgets/RGroupBox.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

// Indexed by data type, which is also the combo index: types 0 to 7 are integers (even ones
// signed, by name), and 8 and 9 are floating point.
const char *const HistogramTypeNames[10] = {
    "Signed Byte", "Unsigned Byte", "Signed Short",   "Unsigned Short", "Signed Int",
    "Unsigned Int", "Signed Int64", "Unsigned Int64", "Float",          "Double"};
// The integer bounds cover types 0 to 7 only; the Default text functions return early for types 8
// and above, so these arrays are never indexed past 7.
const int64_t HistogramTypeMin[8] = {-128, 0, -32768, 0, INT32_MIN, 0, INT64_MIN, 0};
const int64_t HistogramTypeMax[8] = {127,        255,       32767,     65535,
                                     2147483647, 4294967295, INT64_MAX, INT64_MAX};

// Accepts only text that parses as a double and gives a finite value.
bool HistogramParseDouble(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d);
}

} // namespace

// Every getter and slot below reads and writes the dialog's choices through this reference into
// the built-in state block.
RHistogramDialogState &TFormHistogram::Settings()
{
    return *RStateBlocks::BuiltIn<RHistogramDialogState>(13);
}

// A negative type gives an empty text, and types 8 and above share a fixed floating-point default.
// The rest format the type's integer bound in decimal.
QString TFormHistogram::DefaultMinText(int type)
{
    if (type >= 8)
        return QStringLiteral("0.0");
    if (type < 0)
        return QString();
    return FormatInteger(HistogramTypeMin[type], DISPLAY_FORMAT_DECIMAL, false, -1);
}

QString TFormHistogram::DefaultMaxText(int type)
{
    if (type >= 8)
        return QStringLiteral("1000000.0");
    if (type < 0)
        return QString();
    return FormatInteger(HistogramTypeMax[type], DISPLAY_FORMAT_DECIMAL, false, -1);
}

// Reads the stored text for the current data type, with the index clamped to 0..9, and falls back
// to the default when it is empty. The minimum and maximum getters below work the same way.
QString TFormHistogram::GetBucketsText() const
{
    const RHistogramDialogState &s = Settings();
    const QString &t = s.buckets[qBound(0, s.dataType, 9)];
    return t.isEmpty() ? DefaultBucketsText() : t;
}

QString TFormHistogram::GetMinText() const
{
    const RHistogramDialogState &s = Settings();
    const QString &t = s.minimums[qBound(0, s.dataType, 9)];
    return t.isEmpty() ? DefaultMinText(s.dataType) : t;
}

QString TFormHistogram::GetMaxText() const
{
    const RHistogramDialogState &s = Settings();
    const QString &t = s.maximums[qBound(0, s.dataType, 9)];
    return t.isEmpty() ? DefaultMaxText(s.dataType) : t;
}

TFormHistogram::TFormHistogram(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormHistogram"));
    setWindowTitle(QStringLiteral("Histogram/Entropy"));
    // F1 triggers help through this action, which connectSlotsByName wires below.
    ActionHelp = new QAction(QStringLiteral("Help"), this);
    ActionHelp->setObjectName(QStringLiteral("ActionHelp"));
    ActionHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    addAction(ActionHelp);
    ClearWindowIcon(this);

    auto *outer = new QVBoxLayout(this);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    outer->addWidget(Frame);
    auto *frameLayout = new QVBoxLayout(Frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *checks = new QHBoxLayout;
    CheckHistogram = new QCheckBox(QStringLiteral("Calculate Histogram"), Frame);
    CheckHistogram->setObjectName(QStringLiteral("CheckHistogram"));
    CheckEntropy = new QCheckBox(QStringLiteral("Calculate Entropy"), Frame);
    CheckEntropy->setObjectName(QStringLiteral("CheckEntropy"));
    checks->addWidget(CheckHistogram);
    checks->addWidget(CheckEntropy);
    checks->addStretch(1);
    frameLayout->addLayout(checks);
    auto *typeRow = new QHBoxLayout;
    LabelType = new QLabel(QStringLiteral("&Treat Data As:"), Frame);
    LabelType->setObjectName(QStringLiteral("LabelType"));
    ComboType = new QComboBox(Frame);
    ComboType->setObjectName(QStringLiteral("ComboType"));
    LabelType->setBuddy(ComboType);
    typeRow->addWidget(LabelType);
    typeRow->addWidget(ComboType, 1);
    frameLayout->addLayout(typeRow);
    FrameEndian = new QFrame(Frame);
    FrameEndian->setObjectName(QStringLiteral("FrameEndian"));
    auto *endianRow = new QHBoxLayout(FrameEndian);
    endianRow->setContentsMargins(0, 0, 0, 0);
    RadioEndianLittle = new QRadioButton(QStringLiteral("&Little Endian"), FrameEndian);
    RadioEndianLittle->setObjectName(QStringLiteral("RadioEndianLittle"));
    RadioEndianBig = new QRadioButton(QStringLiteral("&Big Endian"), FrameEndian);
    RadioEndianBig->setObjectName(QStringLiteral("RadioEndianBig"));
    endianRow->addWidget(RadioEndianLittle);
    endianRow->addWidget(RadioEndianBig);
    endianRow->addStretch(1);
    frameLayout->addWidget(FrameEndian);

    GroupOptions = new RGroupBox(Frame);
    GroupOptions->setObjectName(QStringLiteral("GroupOptions"));
    GroupOptions->SetTitle(QStringLiteral("Opt&ions"));
    frameLayout->addWidget(GroupOptions);
    auto *optionsRow = new QHBoxLayout(GroupOptions);
    GroupRange = RChoiceGroup::Range(GroupOptions, &RadioFile, &RadioSelection);
    optionsRow->addWidget(GroupRange, 0, Qt::AlignTop);
    auto *rightColumn = new QVBoxLayout;
    optionsRow->addLayout(rightColumn, 1);
    auto edit = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto label = [](QWidget *parent, const char *name, const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromLatin1(text), parent);
        l->setObjectName(QString::fromLatin1(name));
        if (buddy)
            l->setBuddy(buddy);
        return l;
    };
    GroupAdvanced = new QGroupBox(QStringLiteral("Advanced"), GroupOptions);
    GroupAdvanced->setObjectName(QStringLiteral("GroupAdvanced"));
    auto *advanced = new QFormLayout(GroupAdvanced);
    EditNumBuckets = edit(GroupAdvanced, "EditNumBuckets");
    EditMaxValue = edit(GroupAdvanced, "EditMaxValue");
    EditMinValue = edit(GroupAdvanced, "EditMinValue");
    advanced->addRow(label(GroupAdvanced, "LabelNumBuckets", "N&umber of Buckets:", EditNumBuckets),
                     EditNumBuckets);
    advanced->addRow(label(GroupAdvanced, "LabelMaxValue", "Ma&ximum Value:", EditMaxValue),
                     EditMaxValue);
    advanced->addRow(label(GroupAdvanced, "LabelMinValue", "&Minimum Value:", EditMinValue),
                     EditMinValue);
    rightColumn->addWidget(GroupAdvanced);
    GroupEntropy = new QGroupBox(QStringLiteral("Entropy"), GroupOptions);
    GroupEntropy->setObjectName(QStringLiteral("GroupEntropy"));
    auto *entropy = new QFormLayout(GroupEntropy);
    EditBlockSize = edit(GroupEntropy, "EditBlockSize");
    EditMaxBlocks = edit(GroupEntropy, "EditMaxBlocks");
    entropy->addRow(label(GroupEntropy, "LabelBlockSize", "Block Size:", nullptr), EditBlockSize);
    entropy->addRow(label(GroupEntropy, "LabelMaxBlocks", "Maximum Blocks:", nullptr),
                    EditMaxBlocks);
    rightColumn->addWidget(GroupEntropy);
    // The fields show the widest value of any data type whole.
    for (QLineEdit *e : {EditMaxValue, EditMinValue})
        FitLineEditToText(e, DefaultMinText(6));
    // Ten digits give room for any value up to INT32_MAX, the largest bucket count or block size
    // Validate accepts.
    for (QLineEdit *e : {EditNumBuckets, EditBlockSize, EditMaxBlocks})
        FitLineEditToText(e, QStringLiteral("1000000000"));

    ButtonBox = new QDialogButtonBox(this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonOK = SetDialogButtons(this, ButtonBox, QStringLiteral("&OK"), QStringLiteral("&Cancel"),
                                QStringLiteral("&Help"), &ButtonCancel, &ButtonHelp);
    outer->addWidget(ButtonBox);

    setTabOrder(ComboType, RadioEndianLittle);
    setTabOrder(RadioEndianLittle, RadioEndianBig);
    setTabOrder(RadioEndianBig, RadioFile);
    setTabOrder(RadioFile, RadioSelection);
    setTabOrder(RadioSelection, EditNumBuckets);
    setTabOrder(EditNumBuckets, EditMaxValue);
    setTabOrder(EditMaxValue, EditMinValue);
    setTabOrder(EditMinValue, ButtonBox);

    // Wires every on_<object>_<signal> slot by object name, including the button box's clicked,
    // the combo's index change, the three textEdited slots and ActionHelp.
    QMetaObject::connectSlotsByName(this);
    // Cuts any connection from the box's accepted signal to this dialog, so OK is handled only by
    // on_ButtonBox_clicked, and Validate decides whether the dialog closes. This must follow
    // SetDialogButtons and connectSlotsByName.
    disconnect(ButtonBox, &QDialogButtonBox::accepted, this, nullptr);

    const RHistogramDialogState &s = Settings();
    GroupOptions->SetCollapsible(1);
    GroupOptions->SetExpanded(s.optionsExpanded, 1);
    if (s.width > 0 && s.height > 0)
        resize(s.width, s.height);
    CenterOnParent(this);
    ButtonOK->setDefault(true);
}

// Must run before each showing: it binds the page that Validate and the range choice depend on,
// and fills every control from the state block.
void TFormHistogram::LoadControls(TFormEdit *page)
{
    m_page = page;
    RHistogramDialogState &s = Settings();
    CheckHistogram->setChecked(s.calculateHistogram != 0);
    CheckEntropy->setChecked(s.calculateEntropy != 0);
    // The selection is offered only when the page has a non-empty selection; a stored range of 1
    // means selection.
    GroupRange->OfferSelection(page && page->GetSelectionSize() > 0, s.range == 1, true);
    // The combo is filled once. m_loading keeps the index change caused by the first addItem away
    // from SetDataType, which would otherwise overwrite the stored data type with 0.
    if (ComboType->count() == 0) {
        m_loading = true;
        for (const char *name : HistogramTypeNames)
            ComboType->addItem(QString::fromLatin1(name));
        m_loading = false;
    }
    ((page && page->GetToolEndian() == 1) ? RadioEndianBig : RadioEndianLittle)->setChecked(true);
    SetDataType(s.dataType);
    EditBlockSize->setText(QString::number(s.blockSize));
    EditMaxBlocks->setText(QString::number(s.maximumBlocks));
}

// Clamps the type to 0..9, stores it, then fills the three fields from that type's saved texts.
// The combo is changed under m_loading so the change does not re-enter through
// on_ComboType_currentIndexChanged.
void TFormHistogram::SetDataType(int type)
{
    type = qBound(0, type, 9);
    RHistogramDialogState &s = Settings();
    s.dataType = type;
    m_loading = true;
    ComboType->setCurrentIndex(type);
    m_loading = false;
    EditNumBuckets->setText(GetBucketsText());
    EditMinValue->setText(GetMinText());
    EditMaxValue->setText(GetMaxText());
    // The byte order choice is hidden for the two single-byte types.
    FrameEndian->setVisible(type > 1);
}

void TFormHistogram::on_ComboType_currentIndexChanged(int index)
{
    if (index >= 0 && !m_loading)
        SetDataType(index);
}

// textEdited fires for typing only, not for the setText calls in SetDataType. Typing exactly the
// default stores an empty text, so the field keeps following the default; the two slots below work
// the same way.
void TFormHistogram::on_EditNumBuckets_textEdited(const QString &text)
{
    RHistogramDialogState &s = Settings();
    s.buckets[s.dataType] = text == DefaultBucketsText() ? QString() : text;
}

void TFormHistogram::on_EditMinValue_textEdited(const QString &text)
{
    RHistogramDialogState &s = Settings();
    s.minimums[s.dataType] = text == DefaultMinText(s.dataType) ? QString() : text;
}

void TFormHistogram::on_EditMaxValue_textEdited(const QString &text)
{
    RHistogramDialogState &s = Settings();
    s.maximums[s.dataType] = text == DefaultMaxText(s.dataType) ? QString() : text;
}

// Reports the error through the tools host. When a field is given, it first expands the Options
// group, which holds every checked field, and then focuses that field.
void TFormHistogram::Fail(const QString &text, QLineEdit *field)
{
    RToolsHost::Get()->ReportError(text);
    if (!field)
        return;
    if (!GroupOptions->expanded)
        GroupOptions->SetExpanded(1, 0);
    field->setFocus();
}

// Returns -1 and keeps the dialog open on the first failure, or 0 after accepting. The checkboxes,
// range and endian are stored before the numeric checks, so they persist even when a later field
// is rejected.
int TFormHistogram::Validate()
{
    RHistogramDialogState &s = Settings();
    if (!CheckHistogram->isChecked() && !CheckEntropy->isChecked()) {
        Fail(QStringLiteral("Please select either histogram or entropy to calculate."), nullptr);
        return -1;
    }
    s.calculateHistogram = CheckHistogram->isChecked() ? 1 : 0;
    s.calculateEntropy = CheckEntropy->isChecked() ? 1 : 0;
    // The range is stored only when a selection existed to choose.
    if (m_page && m_page->GetSelectionSize() > 0)
        s.range = RadioSelection->isChecked() ? 1 : 0;
    if (m_page)
        m_page->SetToolEndian(RadioEndianBig->isChecked() ? 1 : 0);
    int error = 0;
    // The bucket count is read from the stored text for the type, which textEdited keeps in step
    // with the field, and must lie in 1..INT32_MAX.
    const int64_t buckets =
        ParseInteger(GetBucketsText(), DISPLAY_FORMAT_DECIMAL, &error, false, false, nullptr);
    if (error != 0 || buckets <= 0 || buckets > INT32_MAX) {
        Fail(QStringLiteral("Number of buckets contains an invalid value."), EditNumBuckets);
        return -1;
    }
    // The bounds must read as the chosen data type.
    const bool isFloat = s.dataType >= 8;
    // Even-numbered types are signed, matching the names table.
    const bool isSigned = (s.dataType & 1) == 0;
    auto valid = [&](const QString &text) {
        if (isFloat)
            return HistogramParseDouble(text);
        int e = 0;
        ParseInteger(text, DISPLAY_FORMAT_DECIMAL, &e, isSigned, false, nullptr);
        return e == 0;
    };
    if (!valid(GetMaxText())) {
        Fail(QStringLiteral("Maximum value contains an invalid value."), EditMaxValue);
        return -1;
    }
    if (!valid(GetMinText())) {
        Fail(QStringLiteral("Minimum value contains an invalid value."), EditMinValue);
        return -1;
    }
    // The engine counts blocks and their elements in 32 bits.
    const int64_t blockSize =
        ParseInteger(EditBlockSize->text(), DISPLAY_FORMAT_DECIMAL, &error, false, false, nullptr);
    if (error != 0 || blockSize <= 0 || blockSize > INT32_MAX) {
        Fail(QStringLiteral("Enter a valid block size."), EditBlockSize);
        return -1;
    }
    const int64_t maxBlocks =
        ParseInteger(EditMaxBlocks->text(), DISPLAY_FORMAT_DECIMAL, &error, false, false, nullptr);
    // The maximum block count is bounded by RHistogram::MaxBlockCount instead of INT32_MAX.
    if (error != 0 || maxBlocks <= 0 || maxBlocks > RHistogram::MaxBlockCount) {
        Fail(QStringLiteral("Enter a valid maximum number of blocks."), EditMaxBlocks);
        return -1;
    }
    // Only after every check passes are the block values saved, then the layout, and then the
    // dialog accepted.
    s.blockSize = blockSize;
    s.maximumBlocks = maxBlocks;
    StoreLayout();
    accept();
    return 0;
}

// Returns without calling done when page is null. It takes its settings from the state block, not
// the controls, so Validate must have stored them first.
void TFormHistogram::StartCalculation(TFormEdit *page, std::function<void(int)> done)
{
    if (!page)
        return;
    const RHistogramDialogState &s = Settings();
    Rint64 start = 0, size = page->GetFileSize();
    // The selection is used only if it was chosen and is still non-empty; otherwise the whole file
    // is the range.
    if (s.range == 1 && page->GetSelectionSize() > 0) {
        start = page->GetSelectionStart();
        size = page->GetSelectionSize();
    }
    // The run fills a record of its own; the page takes it at the end, so
    // the panel never paints a half-made one.
    auto record = std::make_shared<std::unique_ptr<RHistogram>>(std::make_unique<RHistogram>());
    auto source = std::make_shared<RFileByteSource>(page->GetFile());
    // Every setting is copied into locals captured by value, so the running job never reads the
    // dialog or the state block. Validate keeps blockSize within int range for the cast below.
    const int type = s.dataType;
    const QString buckets = GetBucketsText(), minText = GetMinText(), maxText = GetMaxText();
    const int bigEndian = page->GetToolEndian() == 1 ? 1 : 0;
    const int charSet = page->GetCharSetIndex();
    const int histogram = s.calculateHistogram, entropy = s.calculateEntropy;
    const int blockSize = int(s.blockSize), maxBlocks = int(s.maximumBlocks);
    // The QPointer becomes null if the page is destroyed during the run; the record is then not
    // handed over.
    QPointer<TFormEdit> guard(page);
    StartToolJob(
        page, nullptr, ToolJobHistogram,
        QStringLiteral("Calculating histogram... (press Esc to cancel)"),
        [=] {
            return (*record)->Calculate(source.get(), start, size, type, buckets, minText,
                                        maxText, bigEndian, charSet, 1, histogram, entropy,
                                        blockSize, maxBlocks);
        },
        [guard, record, done](int result) {
            // A failed or cancelled run leaves the page an empty record.
            if (guard)
                guard->SetHistogram(std::move(*record));
            // A cancelled run clears the status message before done receives the result code.
            if (result == RHistogram::Cancelled)
                ClearStatusMessage();
            if (done)
                done(result);
        });
}

void TFormHistogram::StoreLayout()
{
    RHistogramDialogState &s = Settings();
    s.width = width();
    s.height = height();
    s.optionsExpanded = GroupOptions->expanded;
}

void TFormHistogram::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonOK)
        Validate();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormHistogram::on_ActionHelp_triggered()
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("Histograms"));
}

void TFormHistogram::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ComboType->setFocus();
}

void TFormHistogram::closeEvent(QCloseEvent *event)
{
    // Closing is refused while a progress task runs. Otherwise the layout is saved here, because
    // closing the window does not pass through Validate.
    if (RProgress::GetGui()->IsRunning()) {
        event->ignore();
        return;
    }
    StoreLayout();
    QDialog::closeEvent(event);
}
