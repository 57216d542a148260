/*
 * Runs a checksum over a page's whole file or its selection, with the dialog's choices kept in a
 * built-in settings block. LoadControls fills the widgets from those settings and the page. OK
 * goes to Calculate, which validates the custom CRC fields, writes the choices back and starts a
 * tool job on a private RChecksum while the dialog is disabled. The job's end handler swaps the
 * results into the page's own checksum context, then RunEnded re-enables the dialog, reports the
 * size and accepts it. While m_running is set, a second Calculate is refused, closing is ignored
 * and Escape stays with the job.
 */
#include "tools/TFormCheckSum.h"

#include "analysis/RChecksum.h"
#include "analysis/RFileByteSource.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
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
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// These four tables share one index, the CRC kind 0 to 2, in the same order: name for object
// names, caption, and the default initial value and polynomial that LoadControls and ResetCRC
// write into the fields.
const char *const ChecksumCrcNames[3] = {"CRC16", "CRC16CCITT", "CRC32"};
const char *const ChecksumCrcCaptions[3] = {"CRC-16:", "CRC-16/CCITT:", "CRC-32:"};
const uint32_t ChecksumCrcInitial[3] = {0, 0xFFFF, 0xFFFFFFFFu};
const uint32_t ChecksumCrcPolynomial[3] = {0xA001, 0x1021, 0xEDB88320u};
// Two messages per CRC kind, initial value first, read by ValidateCRCOptions at index i*2+f; for
// example the CRC-32 polynomial (i 2, f 1) is entry 5.
const char *const ChecksumCrcErrors[6] = {
    "Invalid CRC-16 initial value.",       "Invalid CRC-16 polynomial.",
    "Invalid CRC-16/CCITT initial value.", "Invalid CRC-16/CCITT polynomial.",
    "Invalid CRC-32 initial value.",       "Invalid CRC-32 polynomial."};

// Field text for a default value: the number in hex behind a 0x prefix, so the field shows the
// same form a user would type.
QString ChecksumHexDefault(uint32_t value)
{
    return QStringLiteral("0x") + FormatInteger(value, DISPLAY_FORMAT_HEX, false, -1);
}

// Parses a CRC field as an integer, setting error to non-zero when the text is not accepted;
// Calculate casts the result to uint16_t for both 16-bit kinds, so only the low 16 bits reach
// them.
int64_t ChecksumParseField(const QString &text, int *error)
{
    return ParseInteger(text, DISPLAY_FORMAT_DECIMAL, error, false, false, nullptr);
}

} // namespace

// Returns built-in state block 10 by reference, so every read and every write in this file acts on
// the stored settings themselves, not on a copy.
RChecksumDialogState &TFormCheckSum::Settings()
{
    return *RStateBlocks::BuiltIn<RChecksumDialogState>(10);
}

// Builds the whole widget tree at once; the object names are needed because connectSlotsByName
// below binds the on_<name>_<signal> slots by them.
TFormCheckSum::TFormCheckSum(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormCheckSum"));
    setWindowTitle(QStringLiteral("Check Sum"));
    resize(405, 474);
    ActionHelp = new QAction(QStringLiteral("Help"), this);
    ActionHelp->setObjectName(QStringLiteral("ActionHelp"));
    ActionHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    addAction(ActionHelp);
    ClearWindowIcon(this);

    auto *outer = new QVBoxLayout(this);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    outer->addWidget(Frame, 1);
    auto *frameLayout = new QVBoxLayout(Frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    CheckAlgorithms = new QCheckBox(QStringLiteral("&Algorithms:"), Frame);
    CheckAlgorithms->setObjectName(QStringLiteral("CheckAlgorithms"));
    // Tristate so the box can show a partly checked list; on_ListAlgorithms_itemClicked derives
    // its state from the rows.
    CheckAlgorithms->setTristate(true);
    frameLayout->addWidget(CheckAlgorithms);
    ListAlgorithms = new QListWidget(Frame);
    ListAlgorithms->setObjectName(QStringLiteral("ListAlgorithms"));
    frameLayout->addWidget(ListAlgorithms, 1);

    GroupOptions = new RGroupBox(Frame);
    GroupOptions->setObjectName(QStringLiteral("GroupOptions"));
    GroupOptions->SetTitle(QStringLiteral("Opt&ions"));
    frameLayout->addWidget(GroupOptions);
    auto *optionsLayout = new QVBoxLayout(GroupOptions);
    auto *row = new QHBoxLayout;
    optionsLayout->addLayout(row);

    // RChoiceGroup::Range creates the file/selection radio pair and hands the two buttons back
    // through the pointers, which the tab order and Calculate then use.
    GroupRange = RChoiceGroup::Range(GroupOptions, &RadioFile, &RadioSelection);
    row->addWidget(GroupRange);

    GroupIgnore = new QGroupBox(QStringLiteral("Ignore Byte Ranges"), GroupOptions);
    GroupIgnore->setObjectName(QStringLiteral("GroupIgnore"));
    GroupIgnore->setCheckable(true);
    auto *ignoreLayout = new QVBoxLayout(GroupIgnore);
    EditIgnore = new QLineEdit(GroupIgnore);
    EditIgnore->setObjectName(QStringLiteral("EditIgnore"));
    LabelIgnore = new QLabel(QStringLiteral("(Example: 53Fh..542h,1024)"), GroupIgnore);
    LabelIgnore->setObjectName(QStringLiteral("LabelIgnore"));
    ignoreLayout->addWidget(EditIgnore);
    ignoreLayout->addWidget(LabelIgnore);
    row->addWidget(GroupIgnore, 1);

    GroupPolynomial = new QGroupBox(QStringLiteral("Custom Polynomials"), GroupOptions);
    GroupPolynomial->setObjectName(QStringLiteral("GroupPolynomial"));
    auto *grid = new QGridLayout(GroupPolynomial);
    auto *labelInit = new QLabel(QStringLiteral("Initial Value"), GroupPolynomial);
    labelInit->setObjectName(QStringLiteral("LabelInitialValue"));
    auto *labelPoly = new QLabel(QStringLiteral("Polynomial"), GroupPolynomial);
    labelPoly->setObjectName(QStringLiteral("LabelPolynomial"));
    grid->addWidget(labelInit, 0, 1);
    grid->addWidget(labelPoly, 0, 2);
    // One grid row per CRC kind: custom check box, initial and polynomial fields, Reset. The check
    // box re-enables its row's fields, and Reset captures i by value so each button resets only
    // its own kind.
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(ChecksumCrcNames[i]);
        CheckCRC[i] = new QCheckBox(QString::fromLatin1(ChecksumCrcCaptions[i]), GroupPolynomial);
        CheckCRC[i]->setObjectName(QStringLiteral("Check") + name);
        EditCRCInit[i] = new QLineEdit(GroupPolynomial);
        EditCRCInit[i]->setObjectName(QStringLiteral("Edit") + name + QStringLiteral("Init"));
        EditCRCPoly[i] = new QLineEdit(GroupPolynomial);
        EditCRCPoly[i]->setObjectName(QStringLiteral("Edit") + name + QStringLiteral("Poly"));
        ButtonCRCReset[i] = new QPushButton(QStringLiteral("Reset"), GroupPolynomial);
        ButtonCRCReset[i]->setObjectName(QStringLiteral("Button") + name + QStringLiteral("Reset"));
        ButtonCRCReset[i]->setAutoDefault(false);
        // Both fields are sized to a ten-character hex sample, the width of a prefixed 32-bit
        // value.
        for (QLineEdit *e : {EditCRCInit[i], EditCRCPoly[i]})
            FitLineEditToText(e, QStringLiteral("0xDDDDDDDD"));
        grid->addWidget(CheckCRC[i], i + 1, 0);
        grid->addWidget(EditCRCInit[i], i + 1, 1);
        grid->addWidget(EditCRCPoly[i], i + 1, 2);
        grid->addWidget(ButtonCRCReset[i], i + 1, 3);
        connect(CheckCRC[i], &QCheckBox::clicked, this, [this] { UpdateCRCControls(); });
        connect(ButtonCRCReset[i], &QPushButton::clicked, this, [this, i] { ResetCRC(i); });
    }
    optionsLayout->addWidget(GroupPolynomial);

    ButtonBox = new QDialogButtonBox(this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonOK = SetDialogButtons(this, ButtonBox, QStringLiteral("&OK"), QStringLiteral("&Cancel"),
                                QStringLiteral("&Help"), &ButtonCancel, &ButtonHelp);
    outer->addWidget(ButtonBox);

    setTabOrder(ButtonBox, CheckAlgorithms);
    setTabOrder(CheckAlgorithms, ListAlgorithms);
    setTabOrder(ListAlgorithms, RadioFile);
    setTabOrder(RadioFile, RadioSelection);
    setTabOrder(RadioSelection, GroupIgnore);
    setTabOrder(GroupIgnore, EditIgnore);

    QMetaObject::connectSlotsByName(this);
    // OK goes through the click slot alone, so validation decides.
    disconnect(ButtonBox, &QDialogButtonBox::accepted, this, nullptr);

    const RChecksumDialogState &s = Settings();
    // Collapsing the options keeps the dialog's size.
    GroupOptions->resizeWindow = 0;
    GroupOptions->SetCollapsible(1);
    // The stored expanded state is restored first; the stored size is used only when both
    // dimensions were saved as positive.
    GroupOptions->SetExpanded(s.optionsExpanded, 1);
    if (s.width > 0 && s.height > 0)
        resize(s.width, s.height);
    CenterOnParent(this);
    ButtonOK->setDefault(true);
}

// Must run before the dialog is used, because Calculate refuses to run while m_page is null. It
// also resets lastResult to 1 and re-enables the dialog, which a previous run may have left
// disabled.
void TFormCheckSum::LoadControls(TFormEdit *page)
{
    m_page = page;
    RChecksumDialogState &s = Settings();
    ListAlgorithms->clear();
    // Twenty rows, each mapped to an algorithm number by ChecksumAlgorithmForRow; a row starts
    // checked when that algorithm's bit is set in the stored mask, e.g. algorithm 3 when
    // s.algorithms has bit value 8.
    for (int r = 0; r < 20; ++r) {
        const int alg = ChecksumAlgorithmForRow(r);
        auto *item = new QListWidgetItem(QString::fromLatin1(RChecksum::AlgorithmName(alg)),
                                         ListAlgorithms);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState((uint32_t(s.algorithms) >> alg) & 1 ? Qt::Checked : Qt::Unchecked);
    }
    // Syncs the tristate master box with the rows just filled; the slot ignores its item argument,
    // so null is enough.
    on_ListAlgorithms_itemClicked(nullptr);
    // Passes whether the page has a non-empty selection and whether the stored range mode is 1.
    GroupRange->OfferSelection(page && page->GetSelectionSize() > 0, s.rangeMode == 1, false);
    // Empty CRC fields show the standard values.
    for (int i = 0; i < 3; ++i) {
        // This writes into the settings, so a blank stored text takes the default from now on;
        // slots 0 to 2 hold initial values and 3 to 5 polynomials.
        if (s.crcTexts[i].isEmpty())
            s.crcTexts[i] = ChecksumHexDefault(ChecksumCrcInitial[i]);
        if (s.crcTexts[3 + i].isEmpty())
            s.crcTexts[3 + i] = ChecksumHexDefault(ChecksumCrcPolynomial[i]);
    }
    for (int i = 0; i < 3; ++i) {
        CheckCRC[i]->setChecked(s.customCrc[i] != 0);
        EditCRCInit[i]->setText(s.crcTexts[i]);
        EditCRCPoly[i]->setText(s.crcTexts[3 + i]);
    }
    UpdateCRCControls();
    GroupIgnore->setChecked(s.ignoreRanges != 0);
    EditIgnore->setText(s.ignoreText);
    lastResult = 1;
    setEnabled(true);
}

// Each row's two fields and its Reset button are enabled only while that row's custom box is
// checked.
void TFormCheckSum::UpdateCRCControls()
{
    for (int i = 0; i < 3; ++i) {
        const bool on = CheckCRC[i]->isChecked();
        EditCRCInit[i]->setEnabled(on);
        EditCRCPoly[i]->setEnabled(on);
        ButtonCRCReset[i]->setEnabled(on);
    }
}

// Restores kind which's default texts and turns its custom box off, so Calculate stores a custom
// flag of 0 for it.
void TFormCheckSum::ResetCRC(int which)
{
    EditCRCInit[which]->setText(ChecksumHexDefault(ChecksumCrcInitial[which]));
    EditCRCPoly[which]->setText(ChecksumHexDefault(ChecksumCrcPolynomial[which]));
    CheckCRC[which]->setChecked(false);
    UpdateCRCControls();
}

// Only rows with the custom box on are parsed. The first field that fails gets its message and
// focus, and -1 stops Calculate before anything is stored; otherwise 0.
int TFormCheckSum::ValidateCRCOptions()
{
    for (int i = 0; i < 3; ++i) {
        if (!CheckCRC[i]->isChecked())
            continue;
        QLineEdit *fields[2] = {EditCRCInit[i], EditCRCPoly[i]};
        for (int f = 0; f < 2; ++f) {
            int error = 0;
            ChecksumParseField(fields[f]->text(), &error);
            if (error != 0) {
                RToolsHost::Get()->ReportError(QString::fromLatin1(ChecksumCrcErrors[i * 2 + f]));
                fields[f]->setFocus();
                return -1;
            }
        }
    }
    return 0;
}

// Returns -1 when there is no page, a run is already going, a CRC field fails or no algorithm is
// checked. In the last case the CRC choices and range mode have already been written to the
// settings.
int TFormCheckSum::Calculate()
{
    TFormEdit *page = m_page;
    if (!page || m_running)
        return -1;
    if (ValidateCRCOptions() < 0)
        return -1;
    RChecksumDialogState &s = Settings();
    for (int i = 0; i < 3; ++i) {
        s.customCrc[i] = CheckCRC[i]->isChecked() ? 1 : 0;
        s.crcTexts[i] = EditCRCInit[i]->text();
        s.crcTexts[3 + i] = EditCRCPoly[i]->text();
    }
    // The range choice is kept only where it could be made.
    const bool hasSelection = page->GetSelectionSize() > 0;
    if (hasSelection)
        s.rangeMode = RadioSelection->isChecked() ? 1 : 0;
    // One bit per checked row at its algorithm number; rows for algorithms 0 and 2 give 1 | 4 = 5.
    // A mask of 0 stops the run.
    uint32_t set = 0;
    for (int r = 0; r < ListAlgorithms->count(); ++r)
        if (ListAlgorithms->item(r)->checkState() == Qt::Checked)
            set |= 1u << ChecksumAlgorithmForRow(r);
    if (set == 0) {
        RToolsHost::Get()->ReportError(QStringLiteral("No algorithms were selected."));
        return -1;
    }
    s.algorithms = int32_t(set);
    // The selection, or the whole file.
    Rint64 start = 0, size = page->GetFileSize();
    // Stored mode 1 with no current selection falls back to the whole file without changing the
    // stored mode.
    if (s.rangeMode == 1 && hasSelection) {
        start = page->GetSelectionStart();
        size = page->GetSelectionSize();
    }
    s.ignoreRanges = GroupIgnore->isChecked() ? 1 : 0;
    s.ignoreText = EditIgnore->text();
    // The run fills a context of its own; the page's takes its results
    // when the run ends, so the panel never reads a half-made list.
    auto run = std::make_shared<RChecksum>();
    // Unchecked rows were not validated, so their parse error is discarded here; the custom flag
    // passed next to each value comes from the same check box.
    auto crc = [&s](int i, int shift) {
        int error = 0;
        return uint32_t(ChecksumParseField(s.crcTexts[i + shift], &error));
    };
    run->SetCRC16Parameters(s.customCrc[0], uint16_t(crc(0, 0)), uint16_t(crc(0, 3)));
    run->SetCRCCCITTParameters(s.customCrc[1], uint16_t(crc(1, 0)), uint16_t(crc(1, 3)));
    run->SetCRC32Parameters(s.customCrc[2], crc(2, 0), crc(2, 3));
    // The job lambdas capture run and source as shared pointers, so both outlive this call until
    // the job lets them go.
    auto source = std::make_shared<RFileByteSource>(page->GetFile());
    const QString ignore = s.ignoreRanges ? s.ignoreText : QString();
    // m_running and the disabled dialog last until RunEnded; closeEvent and keyPressEvent both
    // check m_running.
    m_running = true;
    setEnabled(false);
    // A page that goes during the run takes the run's end with it.
    m_pageGone = connect(page, &QObject::destroyed, this, [this] {
        // A destroyed page ends the run as Cancelled with a null page, which makes RunEnded drop
        // m_page; after a normal end, RunEnded has already cleared m_running and dropped this
        // connection.
        if (m_running)
            RunEnded(nullptr, RChecksum::Cancelled, 0);
    });
    // Guards let the end handler see whether the dialog or the page was deleted while the job ran.
    QPointer<TFormCheckSum> self(this);
    QPointer<TFormEdit> pageGuard(page);
    StartToolJob(
        page, nullptr, ToolJobChecksum,
        QStringLiteral("Calculating Checksum... (press Esc to cancel)"),
        [run, source, set, start, size, ignore] {
            // Runs on the job's worker over [start, start + size) for the algorithms in set;
            // ignore is empty unless Ignore Byte Ranges was checked.
            return run->Calculate(set, source.get(), start, size, ignore, 1);
        },
        [self, pageGuard, run, size](int result) {
            // On success the page's context takes the results and ignore ranges by swap, leaving
            // its old ones in run, and copies the run's CRC parameters, so the panel sees the
            // settings that produced those results.
            if (result >= 0 && pageGuard) {
                RChecksum *ctx = pageGuard->GetChecksum();
                std::swap(ctx->results, run->results);
                std::swap(ctx->ignoreRanges, run->ignoreRanges);
                ctx->SetCRC16Parameters(run->crc16Custom, run->crc16Initial,
                                        run->crc16Polynomial);
                ctx->SetCRCCCITTParameters(run->crcCcittCustom, run->crcCcittInitial,
                                           run->crcCcittPolynomial);
                ctx->SetCRC32Parameters(run->crc32Custom, run->crc32Initial,
                                        run->crc32Polynomial);
            } else if (result < 0 && pageGuard && pageGuard->GetChecksum()) {
                // A failed run leaves the context without results.
                pageGuard->GetChecksum()->ClearResults();
            }
            // The guard is passed even when null, which RunEnded reads as a page that has gone.
            if (self)
                self->RunEnded(pageGuard, result, size);
        });
    return 0;
}

// Reached from the job's end or from the page's destroyed signal; the connection is dropped first
// and the m_running check makes any later call do nothing.
void TFormCheckSum::RunEnded(TFormEdit *page, int result, qint64 size)
{
    disconnect(m_pageGone);
    if (!m_running)
        return;
    m_running = false;
    lastResult = result;
    setEnabled(true);
    // A failed or cancelled run, or a page gone, shows nothing.
    if (result < 0 || !page) {
        if (!page)
            m_page = nullptr;
        ClearStatusMessage();
        return;
    }
    // Success emits ShowOutput(5), shows a status line built from the byte count, stores the
    // layout and closes the dialog with accept.
    emit ShowOutput(5);
    const QString name = QStringLiteral("Checksum");
    ShowStatusMessage(RFile::FormatSizeText(&name, size, 0));
    StoreLayout();
    accept();
}

// Called when a run ends successfully and when the dialog closes.
void TFormCheckSum::StoreLayout()
{
    RChecksumDialogState &s = Settings();
    s.width = width();
    s.height = height();
    s.optionsExpanded = GroupOptions->expanded;
}

// The accepted signal was disconnected, so OK only starts Calculate; the dialog closes when the
// run ends successfully.
void TFormCheckSum::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonOK)
        Calculate();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered();
}

void TFormCheckSum::on_ActionHelp_triggered()
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("CheckSum"));
}

// Recounts the checked rows: none gives unchecked, all gives checked, anything else gives partial.
// The item argument is not used.
void TFormCheckSum::on_ListAlgorithms_itemClicked(QListWidgetItem *)
{
    int checked = 0;
    for (int r = 0; r < ListAlgorithms->count(); ++r)
        if (ListAlgorithms->item(r)->checkState() == Qt::Checked)
            ++checked;
    CheckAlgorithms->setCheckState(checked == 0                         ? Qt::Unchecked
                                   : checked == ListAlgorithms->count() ? Qt::Checked
                                                                        : Qt::PartiallyChecked);
}

void TFormCheckSum::on_CheckAlgorithms_clicked(bool checked)
{
    // A click on a partly checked box checks everything.
    if (CheckAlgorithms->checkState() == Qt::PartiallyChecked) {
        CheckAlgorithms->setCheckState(Qt::Checked);
        checked = true;
    }
    // Every row then takes the master box's new state.
    for (int r = 0; r < ListAlgorithms->count(); ++r)
        ListAlgorithms->item(r)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFormCheckSum::on_GroupIgnore_clicked(bool checked)
{
    if (checked)
        EditIgnore->setFocus();
}

// Focus goes to OK each time the dialog appears.
void TFormCheckSum::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ButtonOK->setFocus();
}

// Closing is refused while this dialog's run or any GUI progress job is running; otherwise the
// layout is stored first.
void TFormCheckSum::closeEvent(QCloseEvent *event)
{
    if (m_running || RProgress::GetGui()->IsRunning()) {
        event->ignore();
        return;
    }
    StoreLayout();
    QDialog::closeEvent(event);
}

void TFormCheckSum::keyPressEvent(QKeyEvent *event)
{
    // Escape during a run cancels the run (the job's filter), not the dialog.
    if (m_running && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
