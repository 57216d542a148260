// The select bar over a hex page: filling from the selection, both methods,
// the refusals, the number format switch, history keys and Alt+N.
#include "GotoSelectTestSupport.h"

#include "base/containers/RStringList.h"
#include "find/TFormFindBar.h"
#include "find/TFormSelectBar.h"

#include <QRadioButton>

using gototest::GotoSelectTest;

namespace {

// Fixture with the hex page current and the select bar already shown through the Select Range
// command.
class SelectBarTest : public GotoSelectTest
{
protected:
    TFormSelectBar *bar = nullptr;

    void SetUp() override
    {
        GotoSelectTest::SetUp();
        config.SelectStartHistory.Clear();
        config.SelectSizeHistory.Clear();
        // Format 0 writes hex as "40h"; format 1 writes it as "0x110".
        config.HexDisplayFormat = 0;
        OpenPages();
        MakeCurrent(hex);
        w->ActionSelectRange->trigger();
        bar = TFormSelectBar::Get();
        ASSERT_TRUE(bar && bar->isVisible());
    }
    // Only sets the texts; nothing is checked or selected until SelectRange or Return.
    void Fill(const QString &start, const QString &size)
    {
        bar->EditStart->setText(start);
        bar->EditSize->setText(size);
    }
};

TEST_F(SelectBarTest, WithoutASelectionTheCaretFillsStartAndSizeStays)
{
    bar->EditSize->setText(QStringLiteral("77h"));
    hex->SetCursorPosition(0x40, RNavReason::None);
    // Hidden and shown again so that the bar refills from the page. With no selection, only the
    // start takes the caret.
    bar->HideBar();
    w->ActionSelectRange->trigger();
    EXPECT_EQ(bar->EditStart->text(), QStringLiteral("40h"));
    EXPECT_EQ(bar->EditSize->text(), QStringLiteral("77h"));
    // While shown it follows the page's selection.
    hex->SetSelection(0x10, 0x20, 1);
    EXPECT_EQ(bar->EditStart->text(), QStringLiteral("10h"));
    EXPECT_EQ(bar->EditSize->text(), QStringLiteral("20h"));
}

TEST_F(SelectBarTest, EndMethodShowsTheEndAndReturnSelectsTheSameBytes)
{
    bar->SetMethod(1);
    EXPECT_EQ(bar->LabelSize->text(), QStringLiteral("End:"));
    // A selection at 0x100 of 16 bytes ends at 0x110, which the end method shows in the second
    // field.
    hex->SetSelection(0x100, 16, 1);
    bar->HideBar();
    w->ActionSelectRange->trigger();
    EXPECT_EQ(bar->EditStart->text(), QStringLiteral("100h"));
    EXPECT_EQ(bar->EditSize->text(), QStringLiteral("110h"));
    // The settings' other marker style.
    config.HexDisplayFormat = 1;
    bar->FillFromSelection();
    EXPECT_EQ(bar->EditSize->text(), QStringLiteral("0x110"));
    // Cleared so that the checked selection can only come from pressing Return.
    hex->SetSelection(0, 0, 1);
    Fill(QStringLiteral("0x100"), QStringLiteral("0x110"));
    QTest::keyClick(bar->EditSize, Qt::Key_Return);
    EXPECT_EQ(hex->GetSelectionStart(), 0x100);
    EXPECT_EQ(hex->GetSelectionSize(), 16);
    // The caret is left at the end, 0x110, and the bar hides after success.
    EXPECT_EQ(hex->GetCursorPosition(), 0x110);
    EXPECT_FALSE(bar->isVisible());
    // Histories hold decimal texts: the position and the end.
    EXPECT_EQ(config.SelectStartHistory.Get(0), QStringLiteral("256"));
    EXPECT_EQ(config.SelectSizeHistory.Get(0), QStringLiteral("272"));
}

TEST_F(SelectBarTest, BadRangesAreRefusedAndSelectNothing)
{
    // The hex page holds 0x1000 bytes and the fields read as hex. A start of 1000 with size 0 is
    // zero, with size 1 runs past the end, and a start of 1001 is itself past the end.
    const struct
    {
        int method;
        const char *start, *size, *error;
    } cases[] = {
        {0, "", "1", "Enter a start value."},
        {0, "zz", "1", "Invalid start value."},
        {0, "0", "", "Enter a size value."},
        {1, "0", "", "Enter an end value."},
        {0, "0", "q", "Invalid size value."},
        {1, "0", "q", "Invalid end value."},
        {1, "10", "10", "Invalid end value. End address should be greater than the start address."},
        {0, "1000", "0", "Size is zero."},
        {0, "1000", "1", "Selection is past the end of the file."},
        {0, "1001", "0", "Start address is past the end of the file."},
        // Top bit set: negative, refused; a size beyond the limit never wraps.
        {0, "8000000000000000", "1", "Invalid start value."},
        {0, "10", "7FFFFFFFFFFFFFFF", "Selection is past the end of the file."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start + std::string(" ") + c.size);
        bar->SetMethod(c.method);
        errors.clear();
        hex->SetSelection(0, 0, 1);
        Fill(QString::fromLatin1(c.start), QString::fromLatin1(c.size));
        // -1 is the refusal result; exactly one error is recorded and the selection stays empty.
        EXPECT_EQ(bar->SelectRange(), -1);
        EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.error)});
        EXPECT_EQ(hex->GetSelectionSize(), 0);
    }
    // Refusals add nothing to the histories.
    EXPECT_EQ(config.SelectStartHistory.GetCount(), 0);
}

TEST_F(SelectBarTest, ChoosingHexRewritesNumbersAndLeavesTheRest)
{
    MakeCurrent(text);
    w->ActionSelectRange->trigger();
    // The text page's bar starts in decimal.
    EXPECT_EQ(bar->ButtonFormat->text(), QStringLiteral("Decimal"));
    Fill(QStringLiteral("256"), QStringLiteral("abc"));
    // "256" becomes "100h", while "abc", which is no number, is left as typed.
    bar->On_ListFormat_selected(QStringLiteral("Hex"), 1);
    EXPECT_EQ(bar->EditStart->text(), QStringLiteral("100h"));
    EXPECT_EQ(bar->EditSize->text(), QStringLiteral("abc"));
    EXPECT_EQ(bar->ButtonFormat->text(), QStringLiteral("Hex"));
    EXPECT_TRUE(TFormSelectBar::IsHexFormat(text));
    bar->On_ListFormat_selected(QStringLiteral("hex"), 1); // not a choice
    // The lower-case name matches no choice, so the state keeps 2, the value that choosing Hex
    // stored.
    EXPECT_EQ(TFormSelectBar::State().formatText, 2);
}

TEST_F(SelectBarTest, DownStepsToTheOlderEntryAndStops)
{
    config.SelectStartHistory.Add(QStringLiteral("16"));
    config.SelectStartHistory.Add(QStringLiteral("32"));
    // The range dialog stores texts as typed: one that names its base is
    // shown in the bar's format, one that is no number as it stands.
    config.SelectSizeHistory.Add(QStringLiteral("zz"));
    config.SelectSizeHistory.Add(QStringLiteral("1Fh"));
    bar->EditStart->setFocus();
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(bar->EditStart, Qt::Key_Down);
        seen << bar->EditStart->text();
    }
    // 32 shows as "20" and 16 as "10" in hex. At the oldest entry, Down keeps "10".
    EXPECT_EQ(seen, (QStringList{"20", "10", "10"}));
    QTest::keyClick(bar->EditStart, Qt::Key_Up);
    EXPECT_EQ(bar->EditStart->text(), QStringLiteral("20"));
    QTest::keyClick(bar->EditSize, Qt::Key_Up);
    EXPECT_EQ(bar->EditSize->text(), QStringLiteral("1F"));
    QTest::keyClick(bar->EditSize, Qt::Key_Down);
    EXPECT_EQ(bar->EditSize->text(), QStringLiteral("zz"));
}

TEST_F(SelectBarTest, AltNOpensTheOptionsOnlyWhileShown)
{
    QTest::keyClick(bar->EditStart, Qt::Key_N, Qt::AltModifier);
    // Alt+N while the bar is shown creates and opens the options popup.
    ASSERT_TRUE(bar->findChild<TFormSelectBarOptions *>());
    EXPECT_TRUE(bar->findChild<TFormSelectBarOptions *>()->isVisible());
    QTest::mouseClick(bar->findChild<TFormSelectBarOptions *>()->RadioMethodEnd, Qt::LeftButton);
    // Choosing End closes the popup, stores method 1 and relabels the size field.
    EXPECT_FALSE(bar->findChild<TFormSelectBarOptions *>()->isVisible());
    EXPECT_EQ(TFormSelectBar::State().method, 1);
    EXPECT_EQ(bar->LabelSize->text(), QStringLiteral("End:"));
    QTest::keyClick(bar->EditStart, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    // Hiding the bar disables the options action, so Alt+N on the page opens nothing.
    EXPECT_FALSE(bar->ActionOptions->isEnabled());
    QTest::keyClick(hex, Qt::Key_N, Qt::AltModifier);
    EXPECT_FALSE(bar->findChild<TFormSelectBarOptions *>()->isVisible());
}

TEST_F(SelectBarTest, TheBarsShareOnePlace)
{
    w->ShowGotoBar();
    // The bars occupy one place, so showing one hides the others, including the find bar.
    EXPECT_FALSE(bar->isVisible());
    w->ActionSelectRange->trigger();
    EXPECT_FALSE(TFormGotoBar::Get()->isVisible());
    w->ActionSearchFind->trigger();
    EXPECT_FALSE(bar->isVisible());
    const int h = QFontMetrics(bar->font()).height();
    // The bar's height is capped at the font's line height plus 12.
    EXPECT_EQ(bar->maximumHeight(), h + 12);
}

} // namespace
