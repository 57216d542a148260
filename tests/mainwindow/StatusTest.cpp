// The status bar: number formats, the message area's holds and overrides,
// and fields that hide when empty.
#include "MainWindowTestSupport.h"
#include "base/files/RSystemUtils.h"
#include "widgets/RStatusLabel.h"

#include <gtest/gtest.h>

#include <QStatusBar>
#include <QTest>

// Each case gives a value and a format code and expects the exact text. The fourth argument, 512,
// pads the sector formats: 1000 = 1·512 + 488, and 488 is 1E8h, so format 5 gives "1|1E8h" and
// format 6 gives "1|488". Formats 8 and 9 halve the value, so 255 becomes 7F.5 and 127.5, with a
// "w" suffix.
TEST(StatusNumbers, FormatsOfTheStatusFields)
{
    CreateSettings();
    // The expected strings use upper-case hex, so the option is saved and forced off here, then
    // restored at the end of the test.
    const int lower = gConfig->LowercaseHex;
    gConfig->LowercaseHex = 0;
    const struct
    {
        Rint64 value;
        int format;
        bool separators;
        const char *text;
    } cases[] = {
        {255, 0, false, "FFh"},
        {255, 1, false, "255"},
        {255, 2, false, "255 [FFh]"},
        {255, 3, false, "377o"},
        {255, 8, false, "7F.5wh"},
        {255, 9, false, "127.5w"},
        {254, 8, false, "7Fwh"},
        {254, 9, false, "127w"},
        {1000, 5, false, "1|1E8h"},
        {1000, 6, false, "1|488"},
        {10, 5, false, "0|00Ah"},
        {255, 7, false, ""},
        {1234567, 1, true, "1,234,567"},
        {1234567, 2, true, "1,234,567 [12D687h]"},
    };
    // The streamed value and format show which row failed, since every row runs through the same
    // expectation.
    for (const auto &c : cases)
        EXPECT_EQ(FormatStatusNumber(c.value, c.format, c.separators, 512),
                  QString::fromLatin1(c.text))
            << c.value << " in format " << c.format;
    // Sector offsets are padded by the sector size.
    EXPECT_EQ(FormatStatusNumber(70, 5, false, 64), QStringLiteral("1|06h"));
    // The offset width follows the digit count of the sector size: 4096 is 1000h, so there are
    // four digits, and 5000 − 4096 = 904 = 388h becomes "0388h". Likewise 64 = 40h gives two
    // digits and 512 = 200h gives three.
    EXPECT_EQ(FormatStatusNumber(5000, 5, false, 4096), QStringLiteral("1|0388h"));
    gConfig->LowercaseHex = lower;
}

TEST(StatusMessages, WarningsHoldOverridesRestore)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    RStatusLabel *area = w->StatusField(0);
    // Nothing holds the area at first.
    w->ShowStatusMessageThrottled(QStringLiteral("first"), 0);
    EXPECT_EQ(area->text(), QStringLiteral("first"));

    // The warning uses −1 for the hold, and 0 means it does not check an existing hold; the
    // comment below treats −1 as the 2000 ms hold.
    w->ShowStatusWarning(QStringLiteral("careful"), -1, 0);
    EXPECT_TRUE(w->IsStatusWarningShown());
    // highlighted is how the area marks a warning rather than a plain message.
    EXPECT_EQ(area->highlighted, 1);
    // Within the 2000 ms hold: messages and checking warnings are dropped.
    w->ShowStatusMessageThrottled(QStringLiteral("late message"), 0);
    w->ShowStatusWarning(QStringLiteral("checking warning"), -1, 1);
    EXPECT_EQ(area->text(), QStringLiteral("careful"));
    // GetStatusMessage reports the warning on screen, not the dropped message.
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("careful"));
    // A warning that does not check the hold replaces it.
    w->ShowStatusWarning(QStringLiteral("urgent"), 50, 0);
    EXPECT_EQ(area->text(), QStringLiteral("urgent"));

    // An override covers the warning; an empty one restores it highlighted.
    w->ShowStatusOverride(QStringLiteral("Counting... (press Esc to cancel)"));
    EXPECT_EQ(area->text(), QStringLiteral("Counting... (press Esc to cancel)"));
    // An override is never highlighted, even while it covers a warning.
    EXPECT_EQ(area->highlighted, 0);
    w->ShowStatusOverride(QString());
    EXPECT_EQ(area->text(), QStringLiteral("urgent"));
    EXPECT_EQ(area->highlighted, 1);

    // After the short hold a plain message shows again, unhighlighted.
    QTest::qWait(80);
    // The second argument 1 gives this message a hold of its own, so the next plain message is
    // dropped.
    w->ShowStatusMessageThrottled(QStringLiteral("done"), 1);
    EXPECT_EQ(area->text(), QStringLiteral("done"));
    EXPECT_EQ(area->highlighted, 0);
    EXPECT_FALSE(w->IsStatusWarningShown());
    // Its own hold keeps the next message out; a replacement ignores holds.
    w->ShowStatusMessageThrottled(QStringLiteral("dropped"), 0);
    EXPECT_EQ(area->text(), QStringLiteral("done"));
    w->ReplaceStatusMessage(QStringLiteral("replaced"), 0);
    EXPECT_EQ(area->text(), QStringLiteral("replaced"));
}

// isVisible is only true inside a shown window, so the frame is shown for this test and hidden at
// its end.
TEST(StatusFields, EmptyFieldsHideAndTheFixedOnesShow)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    f.frame->show();
    w->UpdateAllStatusFields();
    // Without a page only the clipboard and insert fields have content.
    for (int i = 1; i <= 12; ++i)
        EXPECT_FALSE(w->StatusField(i)->isVisible()) << "field " << i;
    EXPECT_TRUE(w->StatusField(13)->isVisible());
    EXPECT_FALSE(w->StatusField(13)->pixmap().isNull()) << "the system clipboard's icon";
    EXPECT_EQ(w->StatusField(14)->text(), QStringLiteral("INS"));

    // A numbered clipboard slot replaces the system clipboard's icon with the slot's number.
    w->SetClipboardSlot(3);
    EXPECT_EQ(w->StatusField(13)->text(), QStringLiteral("3"));
    EXPECT_TRUE(w->StatusField(13)->pixmap().isNull());

    w->SetStatusField(4, QStringLiteral("OFFSET"));
    EXPECT_TRUE(w->StatusField(4)->isVisible());
    w->SetStatusField(4, QString());
    EXPECT_FALSE(w->StatusField(4)->isVisible());

    // Turning insert mode off switches field 14 from "INS" to "OVR".
    w->SetInsertMode(0, false);
    EXPECT_EQ(w->StatusField(14)->text(), QStringLiteral("OVR"));
    EXPECT_EQ(w->StatusField(3)->toolTip(), QStringLiteral("File Size"));
    EXPECT_TRUE(w->StatusField(14)->toolTip().contains(QStringLiteral("Click or press")));
    f.frame->hide();
}

#include "../page/PageTestSupport.h"
#include "base/text/RFormat.h"

#include <utility>

// The page holds the bytes 'A', 'B' and FFh. Field 1 shows position 0 in format 2, and field 2
// shows 'A' as 65 = 41h.
TEST(StatusFields, AHexPageShowsPositionValueSizeAndEndian)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    pagetest::Page p(QByteArray("AB\xFF", 3), false);
    // The "&" is dropped from the name when it is shown in field 5.
    p.fi->name = QStringLiteral("&Hex");
    p.fi->statusPositionFormat = 2;
    p.fi->statusValueFormat = 2;
    p.fi->statusSizeFormat = 1;
    w->SetCurrentFile(p.page.get(), true);
    f.frame->show();
    w->UpdateAllStatusFields();
    EXPECT_EQ(w->StatusField(1)->text(), QStringLiteral("Pos: 0 [0h]"));
    EXPECT_EQ(w->StatusField(2)->text(), QStringLiteral("Val: 65 41h"));
    EXPECT_EQ(w->StatusField(3)->text(), QStringLiteral("Size: 3*")) << "not saved yet";
    EXPECT_EQ(w->StatusField(5)->text(), QStringLiteral("Hex"));
    EXPECT_TRUE(w->StatusField(6)->text().isEmpty()) << "no syntax on a hex page";
    EXPECT_EQ(w->StatusField(10)->text(), QStringLiteral("LIT"));
    EXPECT_EQ(w->StatusField(14)->text(), w->GetInsertMode(true) ? QStringLiteral("INS")
                                                                 : QStringLiteral("OVR"));
    // The binary value format and a caret at the end of the document.
    p.fi->statusValueFormat = 10;
    // Offset 2 is the FFh byte, so the binary format shows 255 as 11111111b.
    p.page->SetCursorPosition(2, 0, 0, RCaretScroll::Stay, RNavReason::None);
    w->UpdateStatusValue();
    EXPECT_EQ(w->StatusField(2)->text(), QStringLiteral("Val: 255 FFh 11111111b"));
    // Hex digits follow the lower-case option in every value format.
    {
        const int lower = 1, marker = 0;
        // The format options are pointed at these block-local ints. The options must be pointed
        // back at the configuration before the block ends, or they would point at values that no
        // longer exist.
        RFormatOptions::SetSource(&lower, &marker);
        for (const auto &c : {std::pair<int, const char *>{0, "Val: ffh"},
                              {2, "Val: 255 ffh"},
                              {10, "Val: 255 ffh 11111111b"}}) {
            p.fi->statusValueFormat = c.first;
            w->UpdateStatusValue();
            EXPECT_EQ(w->StatusField(2)->text(), QString::fromLatin1(c.second)) << c.first;
        }
        RFormatOptions::SetSource(gConfig ? &gConfig->LowercaseHex : nullptr,
                                  gConfig ? &gConfig->HexDisplayFormat : nullptr);
        p.fi->statusValueFormat = 10;
    }
    // Offset 3 equals the size, one past the last byte, so there is no value and the field empties
    // and hides.
    p.page->SetCursorPosition(3, 0, 0, RCaretScroll::Stay, RNavReason::None);
    w->UpdateStatusValue();
    EXPECT_TRUE(w->StatusField(2)->text().isEmpty());
    EXPECT_FALSE(w->StatusField(2)->isVisible());
    // endian 1 changes field 10 from "LIT" to "BIG".
    p.page->endian = 1;
    w->UpdateStatusEndian();
    EXPECT_EQ(w->StatusField(10)->text(), QStringLiteral("BIG"));
    // p is declared after the frame and is destroyed first, so the window's current page is
    // cleared before that happens.
    w->SetCurrentFile(nullptr, true);
    f.frame->hide();
}
