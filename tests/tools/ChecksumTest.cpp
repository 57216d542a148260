// The Check Sum dialog and the Checksum panel in the real window: the
// dialog's checks, the run on a worker of the page, and what the panel
// shows for each page.
#include "ToolsTestSupport.h"

#include "analysis/RChecksum.h"
#include "base/text/RFormat.h"
#include "config/RStateBlocks.h"
#include "editor/REditOrvo.h"
#include "tools/TFormCheckSum.h"
#include "tools/TFormOutputChecksum.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDockWidget>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Drives Tools > Check Sum in the real window and reads the results back from the Checksum panel's
// grid.
class ChecksumTest : public toolstest::ToolsWindowTest
{
protected:
    void SetUp() override
    {
        ToolsWindowTest::SetUp();
        // Every test starts from the stored defaults.
        TFormCheckSum::Settings() = RChecksumDialogState();
        // The grid's stored state is rebuilt from its Checksum defaults, so a precision or format
        // chosen in one test does not carry into the next.
        ROutputGridState &grid = TFormOutputChecksum::Settings();
        grid = ROutputGridState::Make(ROutputGridState::Checksum);
        frame->show();
        // The frame is shown and events are processed so that the dock of the panel can become
        // visible when a run ends.
        QApplication::processEvents();
    }

    TFormOutputChecksum *Panel() { return TFormOutputChecksum::Get(); }

    static void CheckOnly(TFormCheckSum *d, const QStringList &names)
    {
        for (int r = 0; r < d->ListAlgorithms->count(); ++r) {
            QListWidgetItem *item = d->ListAlgorithms->item(r);
            // Rows are matched by their exact text; names that match no row are ignored, and every
            // row not named is unchecked, so a run computes only the named algorithms.
            item->setCheckState(names.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
        }
    }

    // The panel's text for an algorithm row, or "<none>".
    QString Cell(const QString &algorithm, int column = 1)
    {
        QAbstractItemModel *m = Panel()->GridChecksum->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == algorithm)
                return m->index(r, column).data().toString();
        // The marker keeps a missing row apart from a row whose cell is empty.
        return QStringLiteral("<none>");
    }

    // Runs Tools > Check Sum with the given algorithms and settings.
    int RunChecksum(const QStringList &names, std::function<void(TFormCheckSum *)> more = {})
    {
        // The steps are stored and run later, so names and more are captured by value; the
        // dialog's result is read afterwards from the same dialog through EnsureCheckSumDialog.
        dialogSteps = [names, more](QDialog *dialog) {
            auto *d = static_cast<TFormCheckSum *>(dialog);
            CheckOnly(d, names);
            if (more)
                more(d);
            d->ButtonOK->click();
            return WaitForDialog(d);
        };
        w->ActionToolsCheckSum->trigger();
        return w->EnsureCheckSumDialog()->result();
    }
};

TEST_F(ChecksumTest, CheckValuesOfStandardAlgorithms)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("check.bin"), "123456789"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(w->ActionToolsCheckSum->isEnabled());

    // Clearing every row keeps the dialog open with the error.
    dialogSteps = [this](QDialog *dialog) {
        auto *d = static_cast<TFormCheckSum *>(dialog);
        EXPECT_EQ(d->CheckAlgorithms->checkState(), Qt::Checked);
        // The tri-state box starts checked, so one click unchecks every row, and OK must then
        // refuse with the error while the dialog stays visible.
        d->CheckAlgorithms->click();
        for (int r = 0; r < d->ListAlgorithms->count(); ++r)
            EXPECT_EQ(d->ListAlgorithms->item(r)->checkState(), Qt::Unchecked);
        d->ButtonOK->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(errors, QStringList{QStringLiteral("No algorithms were selected.")});
        // One row makes the box partly checked; a click then checks all.
        d->ListAlgorithms->item(3)->setCheckState(Qt::Checked);
        // setCheckState does not emit itemClicked, so the handler is called directly to bring the
        // box to its partly checked state.
        d->on_ListAlgorithms_itemClicked(d->ListAlgorithms->item(3));
        EXPECT_EQ(d->CheckAlgorithms->checkState(), Qt::PartiallyChecked);
        d->CheckAlgorithms->click();
        EXPECT_EQ(d->CheckAlgorithms->checkState(), Qt::Checked);
        d->ButtonCancel->click();
        return d->result();
    };
    w->ActionToolsCheckSum->trigger();
    EXPECT_FALSE(page->FindChecksum()) << "nothing was computed";

    errors.clear();
    // "123456789" is the usual CRC check string, so the expected values are the published check
    // values of these algorithms.
    ASSERT_EQ(RunChecksum({"CRC-16", "CRC-16/CCITT", "CRC-32", "SHA-256"}), QDialog::Accepted);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w->DockOutputChecksum->isVisible());
    EXPECT_EQ(Panel()->GridChecksum->model()->rowCount(), 4);
    EXPECT_EQ(Cell("CRC-16").toUpper(), QStringLiteral("BB3D"));
    EXPECT_EQ(Cell("CRC-16/CCITT").toUpper(), QStringLiteral("29B1"));
    EXPECT_EQ(Cell("CRC-32").toUpper(), QStringLiteral("CBF43926"));
    const QString sum = Sha256Sum("123456789");
    // The skip comes only after the CRC values have been checked; Sha256Sum returns an empty
    // string when the tool is missing.
    if (sum.isEmpty())
        GTEST_SKIP() << "sha256sum is not installed";
    EXPECT_EQ(Cell("SHA-256").toLower(), sum);
}

TEST_F(ChecksumTest, SelectionRangeAndStoredModeWithoutSelection)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("sel.bin"), "123456789"));
    ASSERT_TRUE(page);
    // Mode 1 is the stored choice of the selection; with no selection the Selection radio is
    // disabled and File is checked, while the stored 1 stays for later runs.
    TFormCheckSum::Settings().rangeMode = 1;
    bool selectionEnabled = true;
    RunChecksum({"CRC-32"}, [&](TFormCheckSum *d) {
        selectionEnabled = d->RadioSelection->isEnabled();
        EXPECT_TRUE(d->RadioFile->isChecked());
    });
    EXPECT_FALSE(selectionEnabled);
    EXPECT_EQ(TFormCheckSum::Settings().rangeMode, 1) << "the stored mode survives";
    EXPECT_EQ(Cell("CRC-32").toUpper(), QStringLiteral("CBF43926"));

    // With a selection the stored mode picks it: CRC-32 of "1234".
    page->SetSelection(0, 4, 1);
    RunChecksum({"CRC-32"}, [&](TFormCheckSum *d) {
        EXPECT_TRUE(d->RadioSelection->isEnabled());
        EXPECT_TRUE(d->RadioSelection->isChecked());
    });
    EXPECT_EQ(Cell("CRC-32").toUpper(), QStringLiteral("9BE3E0A3"));
}

TEST_F(ChecksumTest, CustomPolynomialsResetAndBadFields)
{
    // Lowercase hex is set so that the values Reset writes appear as 0xffffffff and 0xedb88320.
    config.LowercaseHex = 1;
    RFormatOptions::SetSource(&config.LowercaseHex, &config.HexDisplayFormat);
    TFormEdit *page = Open(MakeFile(QStringLiteral("crc.bin"), "123456789"));
    ASSERT_TRUE(page);
    RunChecksum({"CRC-16"}, [](TFormCheckSum *d) {
        d->CheckCRC[0]->click();
        // The "h" suffix marks hex; 18005h is 0x18005, and cut to 16 bits it becomes 0x8005, so
        // the second run's 0x8005 must give the same custom value.
        d->EditCRCPoly[0]->setText(QStringLiteral("18005h"));
    });
    const QString custom = Cell("CRC-16 (custom)");
    ASSERT_NE(custom, QStringLiteral("<none>"));
    RunChecksum({"CRC-16"}, [](TFormCheckSum *d) {
        EXPECT_EQ(d->EditCRCPoly[0]->text(), QStringLiteral("18005h"));
        d->EditCRCPoly[0]->setText(QStringLiteral("0x8005"));
    });
    EXPECT_EQ(Cell("CRC-16 (custom)"), custom) << "the value is cut to 16 bits";
    EXPECT_NE(custom.toUpper(), QStringLiteral("BB3D"));

    // Reset on CRC-32: the defaults in the configured case, fields off.
    dialogSteps = [this](QDialog *dialog) {
        auto *d = static_cast<TFormCheckSum *>(dialog);
        d->CheckCRC[2]->click();
        d->EditCRCInit[2]->setText(QStringLiteral("5"));
        // Reset restores CRC-32's defaults, init 0xffffffff and the reflected polynomial
        // 0xedb88320, and turns the custom check and its fields off.
        d->ButtonCRCReset[2]->click();
        EXPECT_EQ(d->EditCRCInit[2]->text(), QStringLiteral("0xffffffff"));
        EXPECT_EQ(d->EditCRCPoly[2]->text(), QStringLiteral("0xedb88320"));
        EXPECT_FALSE(d->CheckCRC[2]->isChecked());
        EXPECT_FALSE(d->EditCRCInit[2]->isEnabled());
        EXPECT_FALSE(d->EditCRCPoly[2]->isEnabled());
        EXPECT_FALSE(d->ButtonCRCReset[2]->isEnabled());
        // A bad field is reported and focused; the dialog stays.
        d->CheckCRC[2]->click();
        d->EditCRCPoly[2]->setText(QStringLiteral("12zz"));
        // 12zz is not a number, so OK reports the polynomial, focuses its field and leaves the
        // dialog open.
        d->ButtonOK->click();
        EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid CRC-32 polynomial.")});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), d->EditCRCPoly[2]);
        d->ButtonCancel->click();
        return d->result();
    };
    errors.clear();
    w->ActionToolsCheckSum->trigger();
    EXPECT_EQ(TFormCheckSum::Settings().customCrc[2], 0) << "Cancel stores nothing";
}

TEST_F(ChecksumTest, IgnoredRangesLeaveTheirBytesOut)
{
    QByteArray bytes(2048, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + (i >> 8));
    TFormEdit *page = Open(MakeFile(QStringLiteral("ign.bin"), bytes));
    ASSERT_TRUE(page);
    RunChecksum({"SHA-256"}, [](TFormCheckSum *d) {
        d->GroupIgnore->setChecked(true);
        // "53Fh..542h" is an inclusive hex range of four bytes, 0x53F to 0x542, and "1024" a
        // single decimal offset.
        d->EditIgnore->setText(QStringLiteral("53Fh..542h,1024"));
    });
    QByteArray kept = bytes;
    // The later range, 0x53F (1343), is removed first, so offset 1024 still points at the same
    // byte for the second removal; 2048 - 4 - 1 leaves 2043 bytes.
    kept.remove(0x53F, 4);
    kept.remove(1024, 1);
    ASSERT_EQ(kept.size(), 2043);
    const QString sum = Sha256Sum(kept);
    if (sum.isEmpty())
        GTEST_SKIP() << "sha256sum is not installed";
    EXPECT_EQ(Cell("SHA-256").toLower(), sum);
}

TEST_F(ChecksumTest, PanelRowsPrecisionFormatsClearAndPages)
{
    w->DockOutputChecksum->show();
    QApplication::processEvents();
    QAbstractItemModel *m = Panel()->GridChecksum->model();
    Panel()->Refresh();
    // Before any run the grid holds twenty rows whose cells are all empty.
    EXPECT_EQ(m->rowCount(), 20);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Algorithm"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Checksum/Digest"));
    EXPECT_TRUE(m->index(0, 0).data().toString().isEmpty());

    const QByteArray bytes = QByteArray("The quick brown fox jumps over the lazy dog").repeated(9);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), bytes));
    ASSERT_TRUE(a);
    const QString sumRow = QStringLiteral("Checksum - UShort (16 bit) - Little Endian");
    RunChecksum({sumRow, "MD5", "CRC-32"});
    const QString wide = Cell(sumRow), md5 = Cell("MD5"), crc = Cell("CRC-32");
    // At 8 bits the sum row shrinks to two hex digits, while the digest and CRC rows keep their
    // values.
    Panel()->ActionChecksumPrecision[0]->trigger(); // 8 bits
    EXPECT_EQ(Cell(sumRow).size(), 2);
    EXPECT_NE(Cell(sumRow), wide);
    EXPECT_EQ(Cell("MD5"), md5);
    EXPECT_EQ(Cell("CRC-32"), crc);
    // At 64 bits the sum row shows the same text as before, so the value captured first was not
    // cut.
    Panel()->ActionChecksumPrecision[3]->trigger(); // 64 bits
    EXPECT_EQ(Cell(sumRow), wide);

    // Decimal MD5: the digest as one number.
    Panel()->ActionDisplayFormatDecimal->trigger();
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    // The 16-byte MD5 digest read as one big-endian number has up to 39 decimal digits, hence the
    // check for more than 30.
    const QByteArray decimal = RChecksum::BigEndianBytesToDecimal(
        reinterpret_cast<const uint8_t *>(digest.constData()), digest.size());
    EXPECT_EQ(Cell("MD5"), QString::fromLatin1(decimal));
    EXPECT_GT(decimal.size(), 30);
    Panel()->ActionDisplayFormatHex->trigger();
    EXPECT_EQ(Cell("MD5").toLower(), QString::fromLatin1(digest.toHex()));

    // A second page has its own (no) results; switching back shows a's.
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), "xyz"));
    ASSERT_TRUE(b);
    EXPECT_EQ(m->rowCount(), 20);
    EXPECT_TRUE(m->index(0, 1).data().toString().isEmpty());
    w->SetCurrentFile(a, false);
    // Switching back to a shows a's three stored rows again, unchanged by the format switches.
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(Cell("MD5").toLower(), QString::fromLatin1(digest.toHex()));

    // Clear drops a's stored results, so the panel returns to its empty rows and the page no
    // longer finds a checksum.
    Panel()->ActionClear->trigger();
    EXPECT_EQ(m->rowCount(), 20);
    EXPECT_TRUE(m->index(0, 0).data().toString().isEmpty());
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cleared checksum."));
    EXPECT_FALSE(a->FindChecksum());
}

TEST_F(ChecksumTest, LongRunKeepsTheWindowAliveRefusesEditsAndCancelsOnEscape)
{
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Rint64(256) << 20 is 268435456 bytes of zeros, enough to keep a run with all twenty
        // algorithms going while the checks below are made.
        ASSERT_TRUE(f.resize(Rint64(256) << 20));
    }
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 5 ms timer counts turns of the event loop, which only go on if the window does not block
    // on the run.
    timer.start(5);
    int lastResult = 1;
    QString busy;
    // The status bar's progress bar is made when it first shows.
    auto barShown = [&] {
        auto *bar = w->findChild<QProgressBar *>(QStringLiteral("StatusProgressBar"));
        return bar && bar->isVisible();
    };
    dialogSteps = [&](QDialog *dialog) {
        auto *d = static_cast<TFormCheckSum *>(dialog);
        // The box may start checked or not; a first click can uncheck everything, so a second
        // click is made when it is not fully checked.
        d->CheckAlgorithms->click(); // all twenty
        if (d->CheckAlgorithms->checkState() != Qt::Checked)
            d->CheckAlgorithms->click();
        d->ButtonOK->click();
        EXPECT_TRUE(d->IsRunning());
        EXPECT_FALSE(d->isEnabled()) << "the dialog waits disabled";
        // The window keeps serving its events while the run goes on. A
        // sanitized or loaded machine turns the loop slowly at first (the
        // page just opened and the dialog still lay out), so turns are
        // counted until they come, not over a fixed time; a window that
        // waited on the run would see none before the run ended.
        const int before = ticks;
        (void)QTest::qWaitFor([&] { return ticks > before + 5 || !d->IsRunning(); }, 20000);
        EXPECT_GT(ticks, before + 5) << "the event loop kept turning";
        // The run's progress reaches the status bar, with its Cancel button.
        (void)QTest::qWaitFor([&] { return barShown() || !d->IsRunning(); }, 20000);
        EXPECT_TRUE(barShown()) << "the progress bar showed";
        auto *cancel = w->findChild<QToolButton *>(QStringLiteral("ButtonProgressCancel"));
        EXPECT_TRUE(cancel && cancel->isVisible());
        EXPECT_TRUE(d->IsRunning()) << "all while the run went on";
        // Typing into the busy document is refused.
        QTest::keyClicks(page->MainView(), QStringLiteral("41"));
        busy = w->GetStatusMessage();
        // Starts at 1, so reading 0 back shows that the file still holds its zero byte after the
        // keys typed into the busy view.
        char first = 1;
        doc->ReadBytes(0, 1, &first);
        EXPECT_EQ(first, 0);
        EXPECT_FALSE(doc->IsModified());
        // Escape cancels the run, and the loop then waits for the run to end before lastResult is
        // read.
        QTest::keyClick(d, Qt::Key_Escape);
        WaitForDialog(d, 100);
        (void)QTest::qWaitFor([d] { return !d->IsRunning(); }, 20000);
        lastResult = d->lastResult;
        EXPECT_TRUE(d->isVisible()) << "a cancelled run keeps the dialog open";
        d->ButtonCancel->click();
        return d->result();
    };
    w->ActionToolsCheckSum->trigger();
    // The message was captured while the run went on, after the refused keys.
    EXPECT_EQ(busy, QStringLiteral("Could not edit file while operation checksum is running."));
    EXPECT_EQ(lastResult, RChecksum::Cancelled);
    EXPECT_FALSE(doc->IsEditBlocked(-1)) << "the document is free again";
    EXPECT_FALSE(barShown()) << "the bar went with the run";
    EXPECT_EQ(Panel()->GridChecksum->model()->rowCount(), 0) << "no results";
}

TEST_F(ChecksumTest, ClosingThePageStopsItsRun)
{
    const QString path = dir.filePath(QStringLiteral("close.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A 64 MiB file keeps the run going long enough for the page to be closed under it.
        ASSERT_TRUE(f.resize(Rint64(64) << 20));
    }
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    TFormCheckSum *d = w->EnsureCheckSumDialog();
    // The dialog is driven directly here, without dialogSteps: the page is loaded into it, it is
    // shown, and OK starts the run.
    d->LoadControls(page);
    d->show();
    d->ButtonOK->click();
    ASSERT_TRUE(d->IsRunning());
    // The page is closed while its run is still going; the dialog must then see the run end as
    // cancelled and become enabled again.
    w->ActionFileClose->trigger();
    EXPECT_EQ(PageCount(), 0);
    // The dialog is free again once the page and its run are gone.
    EXPECT_TRUE(QTest::qWaitFor([d] { return !d->IsRunning(); }, 5000));
    EXPECT_EQ(d->lastResult, RChecksum::Cancelled);
    EXPECT_TRUE(d->isEnabled());
    d->hide();
}

} // namespace
