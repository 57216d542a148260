// Tools > Convert: the dialog's choices, its refusals and the conversion
// that runs as a job of the page.
#include "DataToolsTestSupport.h"

#include "config/RStateBlocks.h"
#include "tools/TFormConverter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace dttools;

namespace {

class ConverterDialogTest : public DataToolsWindowTest
{
protected:
    // Gets the main window's one converter dialog and prepares it for the page without running it
    // modally, so a test can set its widgets and click its buttons directly.
    TFormConverter *Prepared(TFormEdit *page)
    {
        TFormConverter *d = w->ConverterDialog();
        d->Prepare(page);
        return d;
    }
    static void ChooseTarget(TFormConverter *d, const QString &name)
    {
        // Matches the whole item text exactly. If nothing matches, ASSERT_FALSE ends only this
        // helper and not the calling test, so the caller's later checks still run.
        const auto items = d->ListTargetCharSet->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        d->ListTargetCharSet->setCurrentItem(items.first());
    }
};

TEST_F(ConverterDialogTest, Utf16ToUtf8WithAMarkIsOneUndoableJob)
{
    // The byte string is the test's UTF-16 input with its mark. The same bytes must come back
    // after the undo below.
    TFormEdit *page = Open(MakeFile(QStringLiteral("u.txt"), QByteArray::fromHex("fffe41004200")));
    ASSERT_TRUE(page);
    // The dialog runs modally from the Tools > Convert action, so the choices are played from
    // inside its own event loop.
    WhileModal(
        [&] {
            TFormConverter *d = w->ConverterDialog();
            ChooseTarget(d, QStringLiteral("UTF-8"));
            ASSERT_TRUE(d->CheckBOM->isEnabled());
            d->CheckBOM->setChecked(true);
            d->ButtonConvert->click();
        },
        [&] { w->ActionToolsConvert->trigger(); });
    // The conversion runs as a job of the page. The file bytes are read only after the page has no
    // jobs left.
    ASSERT_TRUE(WaitForJobs(page));
    // Every message box is recorded in boxes, so an empty list means the conversion was never
    // refused and never warned.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray::fromHex("efbbbf4142"));
    ASSERT_TRUE(page->charSet);
    EXPECT_EQ(QString(page->charSet->name).remove(u'&'), QStringLiteral("UTF-8"));
    // A single undo entry named Convert means the whole conversion is one step. One Undo trigger
    // therefore restores the original bytes.
    EXPECT_EQ(UndoText(), QStringLiteral("&Undo Convert"));
    w->ActionEditUndo->trigger();
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray::fromHex("fffe41004200"));
}

TEST_F(ConverterDialogTest, NothingToDoAndBadReplacementsStayOpen)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.txt"), "plain text\n"));
    ASSERT_TRUE(page);
    TFormConverter *d = Prepared(page);
    // Same set, no line-feed change and no mark: nothing to do; so is the
    // separator row.
    d->ButtonConvert->click();
    ChooseTarget(d, QStringLiteral("---"));
    d->ButtonConvert->click();
    // Both clicks are refused with the same message: first the unchanged setup, then the separator
    // row.
    EXPECT_EQ(boxes, QStringList(2, QStringLiteral("Please choose a conversion to apply to the file.")));
    // The dialog stays open and is never accepted, so its result stays 0, which is
    // QDialog::Rejected.
    EXPECT_EQ(d->result(), 0);

    // A real conversion with a value that is no byte or no UTF-16 unit.
    ChooseTarget(d, QStringLiteral("UTF-8"));
    // Chooses a line-feed row other than the first, together with the UTF-8 target above.
    d->ListTargetLinefeeds->setCurrentRow(1);
    // Shown so that the dialog's move of focus to the hex field after a refusal can be observed.
    d->show();
    // The values are one below zero, one above the largest 16-bit unit (65535), and text that is
    // not a number. Each must be refused.
    for (const char *bad : {"-1", "65536", "x"}) {
        boxes.clear();
        d->EditValueDecimal->setText(QLatin1String(bad));
        d->ButtonConvert->click();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Invalid byte value.")}) << bad;
        // Focus goes to the hex field after the refusal, even though the bad value was typed into
        // the decimal field.
        EXPECT_EQ(d->focusWidget(), d->EditValueHex) << bad;
    }
    d->hide();
}

TEST_F(ConverterDialogTest, ValueFieldsFollowEachOther)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.txt"), "abc\n"));
    TFormConverter *d = Prepared(page);
    d->EditValueChar->setText(QStringLiteral("A"));
    // setText does not emit textEdited, so the slot is called directly to copy the change into the
    // other fields.
    d->on_EditValueChar_textEdited(QStringLiteral("A"));
    // The hex display form: the digits with the configured marker.
    EXPECT_TRUE(d->EditValueHex->text().contains(QStringLiteral("41"))) << d->EditValueHex->text().toStdString();
    EXPECT_EQ(d->EditValueDecimal->text(), QStringLiteral("65"));
    d->EditValueDecimal->setText(QStringLiteral("-1"));
    d->on_EditValueDecimal_textEdited(QStringLiteral("-1"));
    // An out-of-range decimal value empties the other fields instead of showing a wrapped value.
    EXPECT_TRUE(d->EditValueHex->text().isEmpty());
    EXPECT_TRUE(d->EditValueChar->text().isEmpty());
    d->EditValueHex->setText(QStringLiteral("7E"));
    d->on_EditValueHex_textEdited(QStringLiteral("7E"));
    // 0x7E is 126 in decimal, and it is shown as the character '~'.
    EXPECT_EQ(d->EditValueDecimal->text(), QStringLiteral("126"));
    EXPECT_EQ(d->EditValueChar->text(), QStringLiteral("~"));
}

TEST_F(ConverterDialogTest, MarkBoxTellsTheDocumentAndFollowsTheRange)
{
    TFormEdit *marked =
        Open(MakeFile(QStringLiteral("m.txt"), QByteArray::fromHex("fffe41004200430044004500")));
    TFormConverter *d = Prepared(marked);
    // The label's suffix tells whether the document already has a mark.
    EXPECT_TRUE(d->CheckBOM->text().endsWith(QStringLiteral(" (currently exists)")));
    EXPECT_TRUE(d->CheckBOM->isChecked());
    EXPECT_FALSE(d->RadioFile->isEnabled()) << "no selection";

    // A selection that starts after the mark leaves marks alone.
    marked->SetSelection(2, 4);
    d = Prepared(marked);
    d->RadioSelection->click();
    EXPECT_FALSE(d->CheckBOM->isEnabled());
    // While the mark box is disabled, the mark mode is -1, so marks are left as they are.
    EXPECT_EQ(d->GetMarkMode(), -1);
    d->RadioFile->click();
    EXPECT_TRUE(d->CheckBOM->isEnabled());

    TFormEdit *bare = Open(MakeFile(QStringLiteral("b.txt"), QByteArray::fromHex("410042004300")));
    // Gives the unmarked page the marked page's character set, so the only difference between them
    // is the missing mark.
    bare->SetCharSetIndex(marked->GetCharSetIndex(), false);
    bare->charSet = marked->charSet;
    d = Prepared(bare);
    EXPECT_TRUE(d->CheckBOM->text().endsWith(QStringLiteral(" (not present)")));
}

} // namespace
