// The range dialog in each mode: its checks against a 1024-byte document,
// the byte value fields, number formats, histories, stored geometry, and
// the commands that open it.
#include "GotoSelectTestSupport.h"

#include "base/containers/RStringList.h"
#include "widgets/RGroupBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using gototest::GotoSelectTest;

namespace {

// Fixture for the range dialog tests: the hex page is current and both range histories start
// empty, so each test sees only the entries its own accepted dialogs add.
class RangeDialogTest : public GotoSelectTest
{
protected:
    void SetUp() override
    {
        GotoSelectTest::SetUp();
        // Cleared because later tests read the newest entry with Get(0) and count entries with
        // GetCount().
        config.SelectStartHistory.Clear();
        config.SelectSizeHistory.Clear();
        OpenPages();
        MakeCurrent(hex);
    }
    // The mode's dialog, shown without its own loop, set for the document.
    TFormSelect *Dialog(int mode, Rint64 start = -1, Rint64 size = -1)
    {
        TFormSelect *d = w->RangeDialog(mode);
        // The last argument, 0x400, is the 1024-byte length that every check measures against; it
        // is not the hex page's 0x1000 bytes.
        d->SetType(mode, start, size, 0x400);
        // Shown so that isVisible() on the child groups and frames reflects the mode's layout;
        // children of a hidden dialog all report not visible.
        d->show();
        return d;
    }
    // Fills the fields and presses OK: the error, or empty when accepted.
    QString Ok(TFormSelect *d, const QString &start, const QString &size)
    {
        errors.clear();
        // Reset so that an acceptance left over from an earlier press cannot make this press read
        // as accepted.
        d->setResult(0);
        d->ComboStart->setEditText(start);
        d->ComboSize->setEditText(size);
        QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
        if (d->result() == QDialog::Accepted)
            return errors.isEmpty() ? QString() : QStringLiteral("accepted with ") + errors.join('|');
        // Shown again so that the next call can refill and press the same dialog.
        d->show();
        return errors.value(0, QStringLiteral("(no message)"));
    }
};

TEST_F(RangeDialogTest, EachModeChecksItsRangeAgainstTheDocument)
{
    const QString past = QStringLiteral("Start address is past the end of the file.");
    const QString beyond = QStringLiteral("Selection is past the end of the file.");
    // Worked cases against 1024 bytes. Insert (mode 1) accepts start 1024, which is the end
    // itself, but refuses 1025. Overwrite (mode 2) refuses 1020+5=1025 and accepts 1020+4=1024.
    // Set File Size (mode 3) ignores the start and accepts 5000, which is larger than the
    // document. Starting address (mode 6) accepts 99999. INT64_MAX added to 10 is reported as past
    // the end in Overwrite but as an invalid size in Insert.
    const struct
    {
        int mode, method;
        const char *start, *size;
        QString error;
    } cases[] = {
        {1, 0, "1024", "4", QString()},
        {1, 0, "1025", "4", past},
        {1, 0, "0", "0", QStringLiteral("Size is zero.")},
        {2, 0, "1020", "5", beyond},
        {2, 0, "1020", "4", QString()},
        {3, 0, "", "0", QString()},
        {3, 0, "", "5000", QString()},
        {0, 1, "16", "16", QStringLiteral("Invalid end value. End address should be greater "
                                          "than the start address.")},
        {0, 1, "16", "32", QString()},
        {0, 0, "", "1", QStringLiteral("Enter a start value.")},
        {0, 0, "x", "1", QStringLiteral("Invalid start value.")},
        {0, 0, "1", "", QStringLiteral("Enter a size value.")},
        {0, 1, "1", "", QStringLiteral("Enter an end value.")},
        {0, 0, "1", "y", QStringLiteral("Invalid size value.")},
        {6, 0, "", "", QStringLiteral("Enter a start value.")},
        {6, 0, "99999", "", QString()},
        // Values that read as negative, and sums past the 64-bit limit.
        {3, 0, "", "FFFFFFFFFFFFFFFFh", QStringLiteral("Invalid size value.")},
        {2, 0, "0FFFFFFFFFFFFFFFFh", "1", QStringLiteral("Invalid start value.")},
        {2, 0, "10", "9223372036854775807", beyond},
        {1, 0, "10", "9223372036854775807", QStringLiteral("Invalid size value.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.start + " " + c.size);
        // Index 4 of a mode's state row holds the method, and 1 makes the second field an end.
        // This is why 16 to 16 fails and 16 to 32 passes.
        TFormSelect::State().modes[c.mode][4] = c.method;
        TFormSelect *d = Dialog(c.mode);
        EXPECT_EQ(Ok(d, QString::fromLatin1(c.start), QString::fromLatin1(c.size)), c.error);
        d->hide();
    }
    // Start 16, end 32 is 16 bytes from 16.
    TFormSelect::State().modes[0][4] = 1;
    TFormSelect *d = Dialog(0);
    ASSERT_EQ(Ok(d, QStringLiteral("16"), QStringLiteral("32")), QString());
    EXPECT_EQ(d->GetStart(), 16);
    EXPECT_EQ(d->GetSize(), 16);
}

TEST_F(RangeDialogTest, EachModeHasItsTitleGroupsAndButton)
{
    const struct
    {
        const char *title, *ok;
        bool value, options, start, size;
    } modes[7] = {
        {"Select Range", "&Select", false, true, true, true},
        {"Insert Bytes", "&Insert", true, true, true, true},
        {"Overwrite Bytes", "&Overwrite", true, true, true, true},
        {"Set File Size", "&OK", true, false, false, true},
        {"Goto", "&Goto", false, true, true, false},
        {"Limit File", "&Limit File", false, true, true, true},
        {"Set Starting Address", "&OK", false, false, true, false},
    };
    for (int mode = 0; mode < 7; ++mode) {
        SCOPED_TRACE(mode);
        TFormSelect *d = Dialog(mode);
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(modes[mode].title));
        EXPECT_EQ(d->ButtonOk->text(), QString::fromLatin1(modes[mode].ok));
        // Only Insert, Overwrite and Set File Size show the byte value group. Set File Size is
        // also the only mode without a start.
        EXPECT_EQ(d->GroupValue->isVisible(), modes[mode].value);
        EXPECT_EQ(d->GroupOptions->isVisible(), modes[mode].options);
        EXPECT_EQ(d->FrameStart->isVisible(), modes[mode].start);
        EXPECT_EQ(d->FrameSize->isVisible(), modes[mode].size);
        // Mode 6 is the only mode that labels its start field differently.
        EXPECT_EQ(d->LabelStart->text(), mode == 6 ? QStringLiteral("Starting &Address:")
                                                   : QStringLiteral("Start &Address:"));
        d->hide();
    }
}

TEST_F(RangeDialogTest, ByteValueFieldsFollowEachOtherAndOnlyBytesPass)
{
    TFormSelect *d = Dialog(1, 0);
    d->EditValueChar->clear();
    // Typing é (0xE9) into the char field fills the hex field with E9 and the decimal field with
    // 233, since 0xE9 = 14*16+9 = 233.
    QTest::sendKeyEvent(QTest::Click, d->EditValueChar, Qt::Key_Eacute, QString(QChar(0xE9)),
                        Qt::NoModifier);
    EXPECT_EQ(d->EditValueHex->text(), QStringLiteral("E9"));
    EXPECT_EQ(d->EditValueDecimal->text(), QStringLiteral("233"));
    ASSERT_EQ(Ok(d, QStringLiteral("0"), QStringLiteral("1")), QString());
    EXPECT_EQ(d->GetByteValue(), 233);
    // An accepted value is written to the shared state as well as to the dialog.
    EXPECT_EQ(TFormSelect::State().byteValue, 233);

    // Acceptance hides the dialog, so it is shown again before the next round.
    d->show();
    d->EditValueHex->clear();
    // 0x1FF is 511, which does not fit a byte, so the char field is left empty.
    QTest::keyClicks(d->EditValueHex, QStringLiteral("1FF"));
    EXPECT_EQ(d->EditValueDecimal->text(), QStringLiteral("511"));
    EXPECT_EQ(d->EditValueChar->text(), QString());
    EXPECT_EQ(Ok(d, QStringLiteral("0"), QStringLiteral("1")), QStringLiteral("Invalid byte value."));
    // The refused value 511 does not replace the 233 already stored.
    EXPECT_EQ(TFormSelect::State().byteValue, 233);

    d->EditValueDecimal->clear();
    // 65 is 0x41, which is 'A', so all three fields agree again.
    QTest::keyClicks(d->EditValueDecimal, QStringLiteral("65"));
    EXPECT_EQ(d->EditValueHex->text(), QStringLiteral("41"));
    EXPECT_EQ(d->EditValueChar->text(), QStringLiteral("A"));
    d->EditValueChar->setText(QStringLiteral("AB"));
    EXPECT_EQ(Ok(d, QStringLiteral("0"), QStringLiteral("1")), QStringLiteral("Invalid char value."));
    d->EditValueChar->clear();
    d->EditValueHex->clear();
    EXPECT_EQ(Ok(d, QStringLiteral("0"), QStringLiteral("1")), QStringLiteral("Enter a byte value."));
}

TEST_F(RangeDialogTest, FormatsReadTheTextAsItStandsAndGeometryIsKept)
{
    TFormSelect *d = Dialog(0);
    d->ComboStart->setEditText(QStringLiteral("100"));
    // Switching to hex leaves the text "100" as it stands and rereads it, giving 0x100 = 256.
    // Index 0 of the mode's state row records the format as 2.
    QTest::mouseClick(d->RadioHex, Qt::LeftButton);
    EXPECT_EQ(d->ComboStart->currentText(), QStringLiteral("100"));
    EXPECT_EQ(d->GetStart(), 256);
    EXPECT_EQ(TFormSelect::State().modes[0][0], 2);
    // A failed check still keeps the dialog's size for the mode.
    d->resize(620, 410);
    EXPECT_EQ(Ok(d, QStringLiteral("zz"), QStringLiteral("1")), QStringLiteral("Invalid start value."));
    // Indexes 1 and 2 of the mode's state row hold the dialog's width and height.
    EXPECT_EQ(TFormSelect::State().modes[0][1], 620);
    EXPECT_EQ(TFormSelect::State().modes[0][2], 410);
    // Only what passed is in the histories, as typed.
    ASSERT_EQ(Ok(d, QStringLiteral("10"), QStringLiteral("20")), QString());
    EXPECT_EQ(config.SelectStartHistory.Get(0), QStringLiteral("10"));
    EXPECT_EQ(config.SelectSizeHistory.Get(0), QStringLiteral("20"));
    // A count of 1 shows that the refused "zz" never entered the start history.
    EXPECT_EQ(config.SelectStartHistory.GetCount(), 1);
}

TEST_F(RangeDialogTest, StartingAddressAtZeroShowsTheNewestStart)
{
    config.SelectStartHistory.Add(QStringLiteral("300"));
    config.SelectStartHistory.Add(QStringLiteral("4000"));
    // A start of 0 with a non-empty history shows the most recently added entry, 4000, rather than
    // 0.
    TFormSelect *d = Dialog(6, 0);
    EXPECT_EQ(d->ComboStart->currentText(), QStringLiteral("4000"));
    d = Dialog(6, 77);
    EXPECT_EQ(d->ComboStart->currentText(), QStringLiteral("77"));
    // Insert Bytes tests the position the page's starting address maps to.
    hex->SetStartingAddress(4096, true);
    d = Dialog(1, -1);
    // A start of -1 leaves the field empty.
    EXPECT_EQ(d->ComboStart->currentText(), QString());
    ASSERT_EQ(Ok(d, QStringLiteral("4096"), QStringLiteral("1")), QString());
    // With the page starting at 4096, the typed 4096 maps to position 0 of the document.
    EXPECT_EQ(d->GetStart(), 0);
}

TEST_F(RangeDialogTest, CommandsUseTheDialogsValues)
{
    RFile *doc = hex->GetFile();
    // Insert Bytes at the caret.
    hex->SetCursorPosition(4, RNavReason::None);
    // Set up before the trigger, because the command shows the dialog modally and only returns
    // after the lambda has closed it.
    WhenModal([](QWidget *modal) {
        auto *d = qobject_cast<TFormSelect *>(modal);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->ComboStart->currentText(), QStringLiteral("4"));
        d->ComboSize->setEditText(QStringLiteral("3"));
        d->EditValueHex->setText(QStringLiteral("AB"));
        QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    });
    w->ActionEditInsertBytes->trigger();
    // Three bytes inserted into 0x1000 give 0x1003.
    ASSERT_EQ(doc->Size(), 0x1003);
    uint8_t bytes[4] = {};
    // Offset 3 still holds 'h', and offsets 4 to 6 hold the three inserted 0xAB bytes.
    doc->ReadBytes(3, 4, bytes);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(bytes), 4), QByteArray("h\xAB\xAB\xAB"));

    // Set File Size, with its own fill byte.
    WhenModal([](QWidget *modal) {
        auto *d = qobject_cast<TFormSelect *>(modal);
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->FrameStart->isVisible());
        // The size field starts at the current 0x1003, which is 4099.
        EXPECT_EQ(d->ComboSize->currentText(), QStringLiteral("4099"));
        // Growing to 4102 adds three bytes, filled with the hex value 1 from this dialog's own
        // value field.
        d->ComboSize->setEditText(QStringLiteral("4102"));
        d->EditValueHex->setText(QStringLiteral("1"));
        QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    });
    w->ActionEditSetFileSize->trigger();
    EXPECT_EQ(doc->Size(), 4102);

    // Starting Address.
    WhenModal([](QWidget *modal) {
        auto *d = qobject_cast<TFormSelect *>(modal);
        ASSERT_TRUE(d);
        d->ComboStart->setEditText(QStringLiteral("2048"));
        QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    });
    w->ActionViewStartingAddress->trigger();
    EXPECT_EQ(hex->GetStartingAddress(), 2048);

    // Cancel changes nothing.
    WhenModal([](QWidget *modal) {
        auto *d = qobject_cast<TFormSelect *>(modal);
        ASSERT_TRUE(d);
        QTest::mouseClick(d->ButtonCancel, Qt::LeftButton);
    });
    w->ActionEditOverwriteBytes->trigger();
    EXPECT_EQ(doc->Size(), 4102);
    // Two size entries exist, "3" from Insert and "4102" from Set File Size; the starting address
    // dialog has no size, and the cancel added nothing.
    EXPECT_EQ(config.SelectSizeHistory.GetCount(), 2);
}

} // namespace
