// The Hex Operations dialog: what each operation offers, its refusals, and
// the operation that runs as a job of the page.
#include "DataToolsTestSupport.h"

#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "config/RStateBlocks.h"
#include "datatools/RByteOperation.h"
#include "tools/TFormOperation.h"
#include "value/RValue.h"
#include "widgets/RGroupBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace dttools;

namespace {

// Fixture for the operation dialog tests. The dialog's remembered choices live in one shared state
// object, so that object is reset before every test.
class OperationDialogTest : public DataToolsWindowTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, so the window and dialog exist. The shared state is then
        // overwritten with a default-constructed one, so a type or operation accepted in an
        // earlier test cannot carry into this one.
        DataToolsWindowTest::SetUp();
        *TFormOperation::State() = ROperationDialogState();
    }

    // Gets the window's operation dialog and prepares it for the given page and operation without
    // showing it. The returned pointer is the same object that a menu command later shows.
    TFormOperation *Prepared(TFormEdit *page, int operation)
    {
        TFormOperation *d = w->OperationForm();
        d->Prepare(page, operation);
        return d;
    }
};

// Accepting Add with the type at index 5 stores that type in the shared state. The Xor menu
// command must then select its own row, offer fewer types, keep the stored type and default to the
// whole file.
TEST_F(OperationDialogTest, MenuCommandSelectsItsRowAndLimitsTheTypes)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(8, '\0')));
    TFormOperation *d = Prepared(page, HEXOP_ADD);
    EXPECT_EQ(d->ComboType->count(), 10);
    d->ComboType->setCurrentIndex(5); // Unsigned Int, accepted once
    d->EditOperand->setText(QStringLiteral("1"));
    // A zero from Validate means the fields were accepted. The Xor check below depends on this
    // acceptance having stored Unsigned Int.
    ASSERT_EQ(d->Validate(), 0);

    // The first lambda inspects the dialog that the Xor action opens and rejects it, so the action
    // can return. The second lambda triggers the action.
    WhileModal(
        [&] {
            TFormOperation *dialog = w->OperationForm();
            EXPECT_EQ(dialog->ListOps->currentItem()->text(), QStringLiteral("Binary Xor"));
            EXPECT_EQ(dialog->ComboType->count(), 8);
            EXPECT_EQ(dialog->ComboType->currentText(), QStringLiteral("Unsigned Int"));
            EXPECT_FALSE(dialog->RadioSelection->isEnabled());
            EXPECT_TRUE(dialog->RadioFile->isChecked());
            dialog->reject();
        },
        [&] { w->ActionToolsOperationXor->trigger(); });

    // A float type is no longer offered: the first type is taken.
    d = Prepared(page, HEXOP_ADD);
    // Index 9 is the last of the ten types offered for Add. Rotate Left does not offer it, so
    // SelectOperation falls back to index 0 instead of keeping a stale index.
    d->ComboType->setCurrentIndex(9);
    d->SelectOperation(HEXOP_ROTATE_LEFT);
    EXPECT_EQ(d->ComboType->currentIndex(), 0);
    // Separator rows cannot be chosen.
    EXPECT_EQ(d->ListOps->count(), 22);
    // Row 10 is a separator with no flags at all, so it can be neither selected nor enabled.
    EXPECT_EQ(d->ListOps->item(10)->flags(), Qt::NoItemFlags);
}

TEST_F(OperationDialogTest, ValidationRefusesBadFields)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(8, '\0')));
    // A null message means Validate accepts the case. The two Skip rows bracket the accepted range
    // 0..16777215: 16777216 and -1 are refused, and 16777215 passes. optionsOpened tells whether
    // the refusal must expand the options group to show the bad field.
    struct Case
    {
        int operation;
        const char *operand, *step, *skip;
        const char *message; // null: accepted
        bool optionsOpened;
    } cases[] = {
        {HEXOP_NEGATE, "", "", "", nullptr, false},
        {HEXOP_ADD, "zz", "", "", "Operand contains an invalid value.", false},
        {HEXOP_ADD, "1", "q", "", "Operand Step contains an invalid value.", true},
        {HEXOP_ADD, "1", "", "-1", "Skip Bytes contains an invalid value.", true},
        {HEXOP_ADD, "1", "", "16777216", "Skip Bytes contains an invalid value.", true},
        {HEXOP_ADD, "1", "2", "16777215", nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operand + std::string(" ") + c.skip);
        // boxes collects the texts of message boxes. Clearing it per case keeps earlier refusals
        // out of the comparison.
        boxes.clear();
        TFormOperation *d = Prepared(page, c.operation);
        // The options group starts collapsed, so a nonzero expanded value afterwards can only come
        // from Validate opening it.
        d->GroupOptions->SetExpanded(0, 1);
        d->EditOperand->setText(QLatin1String(c.operand));
        d->EditStep->setText(QLatin1String(c.step));
        d->EditSkip->setText(QLatin1String(c.skip));
        // Negate takes no operand, so its operand and step edits are disabled and its empty fields
        // still pass.
        EXPECT_EQ(d->EditOperand->isEnabled(), c.operation != HEXOP_NEGATE);
        EXPECT_EQ(d->EditStep->isEnabled(), c.operation != HEXOP_NEGATE);
        EXPECT_EQ(d->Validate(), c.message ? -1 : 0);
        EXPECT_EQ(boxes, c.message ? QStringList{QLatin1String(c.message)} : QStringList());
        EXPECT_EQ(d->GroupOptions->expanded != 0, c.optionsOpened);
    }
}

// The cases share one document holding 12 34 56 and run in order. Only the first changes the
// bytes: shifting the whole block left by 4 bits turns 0x123456 into 0x234560 within the same
// three bytes. The two refusals must then leave 23 45 60 untouched.
TEST_F(OperationDialogTest, OutcomesOfTheJob)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray::fromHex("123456")));
    RFile *doc = page->GetFile();
    struct Case
    {
        int operation;
        int type;
        const char *operand;
        bool selection;
        QByteArray bytes;
        const char *box;
        const char *status;
    } cases[] = {
        {HEXOP_SHIFT_BLOCK_LEFT, RV_UCHAR, "4", false, QByteArray::fromHex("234560"), nullptr,
         "Performed operation: 3 bytes"},
        {HEXOP_SWAP_BYTES, RV_UCHAR, "", false, QByteArray::fromHex("234560"),
         "Swapping single bytes produces no changes to the data.", nullptr},
        {HEXOP_ADD, RV_INT, "1", true, QByteArray::fromHex("234560"),
         "Not enough bytes in the selection to perform the operation.", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        boxes.clear();
        // Cases that work on a selection select all three bytes. The others clear the selection so
        // the whole file is used.
        if (c.selection)
            page->SetSelection(0, 3);
        else
            page->SetSelection(0, 0);
        TFormOperation *d = Prepared(page, c.operation);
        if (c.selection)
            d->RadioSelection->setChecked(true);
        d->ComboType->setCurrentIndex(c.type);
        // The operand is read as hex; "4" has the same value either way.
        d->RadioHex->setChecked(true);
        d->EditOperand->setText(QLatin1String(c.operand));
        ASSERT_EQ(d->Validate(), 0);
        d->PerformOperation(page);
        // PerformOperation starts a job of the page. The bytes, boxes and status are checked only
        // after WaitForJobs reports that the jobs have finished.
        ASSERT_TRUE(WaitForJobs(page));
        EXPECT_EQ(Bytes(doc), c.bytes);
        EXPECT_EQ(boxes, c.box ? QStringList{QLatin1String(c.box)} : QStringList());
        if (c.status)
            EXPECT_EQ(w->GetStatusMessage(), QLatin1String(c.status));
    }
    // Only the shift changed the data, so one undo step brings back 12 34 56.
    EXPECT_EQ(UndoText(), QStringLiteral("&Undo Hex Operation"));
    w->ActionEditUndo->trigger();
    EXPECT_EQ(Bytes(doc), QByteArray::fromHex("123456"));
}

TEST_F(OperationDialogTest, TheDocumentIsBusyWhileTheJobRunsAndEscapeCancelsIt)
{
    // Large enough that the job is still running when the page is edited.
    const QByteArray bytes(64 << 20, '\x01');
    // The 64 MiB file keeps the Add job running long enough to be cancelled.
    TFormEdit *page = Open(MakeFile(QStringLiteral("big.bin"), bytes));
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    auto start = [&] {
        TFormOperation *d = Prepared(page, HEXOP_ADD);
        d->ComboType->setCurrentIndex(RV_UINT);
        d->EditOperand->setText(QStringLiteral("1"));
        EXPECT_EQ(d->Validate(), 0);
        EXPECT_TRUE(d->PerformOperation(page));
    };
    // Reads the first four bytes back through the document object that the job edits.
    auto head = [&] {
        char h[4] = {};
        doc->ReadBytes(0, 4, h);
        return QByteArray(h, 4);
    };

    start();
    // While the job holds the document, IsEditBlocked(-1) reports edits as blocked.
    EXPECT_TRUE(doc->IsEditBlocked(-1));
    // Escape once the job is under way.
    RThreadWorker *job = page->FindOperation(RThreadWorker::JobMode);
    ASSERT_TRUE(job);
    // The test waits up to ten seconds for the job's progress to report running, so Escape reaches
    // a job under way rather than one still queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return job->GetProgress()->IsRunning(); }, 10000));
    // Escape pressed on the main window cancels the job. The document must then be unblocked and
    // unchanged, and no message box may appear.
    QTest::keyClick(w, Qt::Key_Escape);
    ASSERT_TRUE(WaitForJobs(page));
    EXPECT_FALSE(doc->IsEditBlocked(-1));
    EXPECT_EQ(head(), QByteArray(4, '\x01')) << "the document as before";
    EXPECT_TRUE(boxes.isEmpty());

    start();
    ASSERT_TRUE(WaitForJobs(page));
    // Adding 1 to each unsigned int raises only the first byte from 01 to 02, leaving 02 01 01 01.
    // The size is unchanged.
    EXPECT_EQ(head(), QByteArray::fromHex("02010101"));
    EXPECT_EQ(doc->Size(), bytes.size());
}

} // namespace
