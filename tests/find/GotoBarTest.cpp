// The goto bar typed into over a text page and a hex page: absolute,
// relative and back-from-the-end jumps, columns, hex texts, messages and
// refusals; the history with its popup and keys; the options popup;
// Goto Again; auto-hide; colours and height.
#include "GotoSelectTestSupport.h"

#include "base/containers/RStringList.h"
#include "editor/REditOrvo.h"
#include "syntax/RTheme.h"
#include "widgets/TFormFloatingList.h"

#include <QListWidget>
#include <QRadioButton>

using gototest::GotoSelectTest;

namespace {

class GotoBarTest : public GotoSelectTest
{
protected:
    TFormGotoBar *bar = nullptr;

    void SetUp() override
    {
        GotoSelectTest::SetUp();
        config.GotoHistory.Clear();
        OpenPages();
    }
    // Shows the bar on the page, types the text and presses Return.
    int Type(TFormEdit *page, const QString &typed)
    {
        MakeCurrent(page);
        w->ShowGotoBar();
        bar = TFormGotoBar::Get();
        w->ShowStatusWarning(QString(), 0, 0); // ends a warning's hold
        // The bar keeps a refused text, so the edit is emptied before the next one is typed.
        bar->EditGoto->clear();
        QTest::keyClicks(bar->EditGoto, typed);
        const Rint64 before = page->GetCursorPosition();
        QTest::keyClick(bar->EditGoto, Qt::Key_Return);
        return page->GetCursorPosition() == before ? 0 : 1;
    }
    Rint64 LineStart(int line) const { return Rint64(line - 1) * 9; }
};

TEST_F(GotoBarTest, TypedGotosMoveTheCaretOrSayWhyNot)
{
    struct Case
    {
        bool onHex;
        Rint64 caret; // before
        const char *typed;
        Rint64 position; // after; -1 unchanged
        const char *message;
    } cases[] = {
        {false, 0, "100,l", 99 * 9, "Jumped to line 100 [64h]"},
        {true, 0, "100,l", 255 * 16, "Jumped to line 256 [100h]"},
        {true, 0, "100,d,l", 99 * 16, "Jumped to line 100 [64h]"},
        {false, 0, "100", 99 * 9, "Jumped to line 100 [64h]"},
        {true, 0, "100", 0x100, "Jumped to byte 256 [100h]"},
        {true, 0, "<0,b", 0x1000, "Jumped to byte 4096 [1000h]"},
        {false, 0, "<1,l", 98 * 9, "Jumped to line 99 [63h]"},
        {true, 3, "-5,b", -1, "Byte address out of range."},
        {true, 0, "C,5,l", 11 * 16 + 4, "Jumped to line 12 [Ch] col 5 [5h]"},
        {true, 0, "C|5,l", 11 * 16 + 4, "Jumped to line 12 [Ch] col 5 [5h]"},
        {false, 0, "12,5,b", -1, "Column '5' not supported for this goto type."},
        {false, 0, "12,x5,l", -1, "Invalid address '12,x5'"},
        {true, 0, "1AH", -1, "Invalid address '1AHh'"},
        {true, 0, "100,d", 100, "Jumped to byte 100 [64h]"},
        {true, 0, "4096,d", 4096, "Jumped to byte 4096 [1000h]"},
        {true, 0, "4097,d", -1, "Byte address out of range."},
        {false, 0, "101,l", -1, "Line number out of range."},
        {true, 0, "0,s", 0, "Jumped to sector 0 [0h]"},
        {true, 0, "1,7,s", 512 + 7, "Jumped to sector 1 [1h] offset 7 [7h]"},
        {true, 0, "8,s", 4096, "Jumped to sector 8 [8h]"},
        {true, 0, "9,s", -1, "Sector out of range."},
        {true, 0, "10,w", 32, "Jumped to short 16 [10h]"},
        {true, 0, "800,w", 4096, "Jumped to short 2048 [800h]"},
        {true, 0, "801,w", -1, "Short address out of range."},
        // Values that read as negative are no address; sums that overflow
        // are out of range rather than wrapped.
        {true, 0, "FFFFFFFFFFFFFFFF", -1, "Invalid address 'FFFFFFFFFFFFFFFFh'"},
        {true, 0, "9223372036854775808,d", -1, "Invalid address '9223372036854775808,d'"},
        {true, 3, "+7FFFFFFFFFFFFFFF", -1, "Byte address out of range."},
        {true, 3, "-7FFFFFFFFFFFFFFF", -1, "Byte address out of range."},
    };
    // The cases share the two pages, so each one resets the selection and the caret before it
    // types.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TFormEdit *page = c.onHex ? hex : text;
        page->SetSelection(0, 0, 0);
        page->SetCursorPosition(c.caret, RNavReason::None);
        Type(page, QString::fromLatin1(c.typed));
        // A position of -1 means the caret must stay where the case put it.
        EXPECT_EQ(page->GetCursorPosition(), c.position < 0 ? c.caret : c.position);
        EXPECT_EQ(Status(), QString::fromLatin1(c.message));
        // A refusal leaves the bar open with its text; a jump hides it.
        EXPECT_EQ(bar->isVisible(), c.position < 0);
    }
}

TEST_F(GotoBarTest, RelativeGotosKeepTheCaretsColumnAndZeroStillReports)
{
    hex->SetCursorPosition(10 * 16 + 3, RNavReason::None);
    Type(hex, QStringLiteral("+5,l"));
    EXPECT_EQ(hex->GetCursorPosition(), 15 * 16 + 3);
    EXPECT_EQ(Status(), QStringLiteral("Jumped to line 16 [10h] col 4 [4h]"));
    // On a text page the column is the page's display column: the line is
    // the one asked for and the message names the column the caret reached.
    text->SetCursorPosition(LineStart(10) + 3, RNavReason::None);
    Type(text, QStringLiteral("+5,l"));
    EXPECT_EQ(text->GetLineOfAddress(text->GetCursorPosition()).first, 14);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Jumped to line 15 [Fh] col "))) << Status().toStdString();
    Type(text, QStringLiteral("12,5,l"));
    EXPECT_EQ(text->GetLineOfAddress(text->GetCursorPosition()).first, 11);
    EXPECT_GT(text->GetCursorPosition(), LineStart(12));
    Type(text, QStringLiteral("5,l"));
    EXPECT_EQ(text->GetCursorPosition(), LineStart(5));
    // Columns count from 1 on a text page, as the status bar shows them:
    // column 5 is the fifth column, and a relative jump lands in the column
    // the caret stood in.
    const auto column = [this] {
        // GetLineColumnOfAddress counts both line and column from 0, so one is added to each to
        // match the message and the status bar.
        Rint64 line = 0;
        int col = -1;
        text->GetLineColumnOfAddress(text->GetCursorPosition(), &line, &col);
        return std::make_pair(line + 1, col + 1);
    };
    // A monospace font, as pages use.
    text->MainView()->SetEditorFont(QFont(QStringLiteral("DejaVu Sans Mono"), 13));
    // The column checks below compare exact columns; the test stops here if the font did not give
    // digits of fixed pitch.
    ASSERT_TRUE(text->MainView()->fixedPitchDigits);
    Type(text, QStringLiteral("12,5,l"));
    EXPECT_EQ(column(), std::make_pair(Rint64(12), 5));
    EXPECT_EQ(Status(), QStringLiteral("Jumped to line 12 [Ch] col 5 [5h]"));
    Type(text, QStringLiteral("20,4,l"));
    Type(text, QStringLiteral("+5,l"));
    EXPECT_EQ(column(), std::make_pair(Rint64(25), 4));
    EXPECT_EQ(Status(), QStringLiteral("Jumped to line 25 [19h] col 4 [4h]"));
    Type(text, QStringLiteral("<3,2,l"));
    EXPECT_EQ(column(), std::make_pair(Rint64(97), 2));
    hex->SetCursorPosition(0x20, RNavReason::None);
    // A relative jump of zero leaves the caret at 0x20 but still reports a jump.
    Type(hex, QStringLiteral("+0"));
    EXPECT_EQ(hex->GetCursorPosition(), 0x20);
    EXPECT_EQ(Status(), QStringLiteral("Jumped to byte 32 [20h]"));
}

TEST_F(GotoBarTest, HexTextsGetTheirMarkerOnlyWhereNeeded)
{
    MakeCurrent(hex);
    w->ShowGotoBar();
    bar = TFormGotoBar::Get();
    const struct
    {
        // Each case pairs the edit's text with the goto text the bar builds from it.
        const char *typed, *built;
    } cases[] = {{"1A", "1Ah,b"},     {"0FF", "0FFh,b"}, {"0x1A", "0x1A,b"}, {"1Ah", "1Ah,b"},
                 {"1AH", "1AHh,b"},   {"100,d", "100,d,b"}, {"", "h,b"},    {"+5,l", "+5h,l"},
                 {"0o17", "0o17,b"}, {"12|5,s", "12h|5,s"}};
    for (const auto &c : cases) {
        bar->EditGoto->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(bar->BuildGotoText(), QString::fromLatin1(c.built)) << c.typed;
    }
    // Decimal, the text page's default, adds nothing.
    MakeCurrent(text);
    w->ShowGotoBar();
    bar->EditGoto->setText(QStringLiteral("1A"));
    EXPECT_EQ(bar->BuildGotoText(), QStringLiteral("1A,l"));
}

TEST_F(GotoBarTest, AStartingAddressShiftsByteGotos)
{
    // The page now starts at address 4096. The typed hex 1000 equals 4096, so the caret goes to
    // offset 0 while the message names the address as typed.
    hex->SetStartingAddress(4096, true);
    Type(hex, QStringLiteral("1000"));
    EXPECT_EQ(hex->GetCursorPosition(), 0);
    EXPECT_EQ(Status(), QStringLiteral("Jumped to byte 4096 [1000h]"));
}

TEST_F(GotoBarTest, HistoryListsTheCurrentTypeAndTheKeysClampIt)
{
    // A refused text enters the history too.
    Type(hex, QStringLiteral("5000"));
    ASSERT_EQ(config.GotoHistory.GetCount(), 1);
    // 5000h is past the hex page's 4096 bytes, so the jump is refused, yet the text is stored with
    // its marker and type.
    EXPECT_EQ(config.GotoHistory.Get(0), QStringLiteral("5000h,b"));
    Type(hex, QStringLiteral("20"));
    Type(hex, QStringLiteral("+3,l"));
    Type(hex, QStringLiteral("10"));
    // Byte entries only, newest first, in the bar's format, without suffix.
    MakeCurrent(hex);
    w->ShowGotoBar();
    // "+3,l" is a line entry, so it is absent from the byte list.
    EXPECT_EQ(bar->GetHistoryList(),
              (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("5000")}));
    bar->EditGoto->clear();
    const auto key = [this](Qt::Key k) {
        QTest::keyClick(bar->EditGoto, k);
        return bar->EditGoto->text();
    };
    // Down steps to older entries and stops at the oldest; Up steps back to newer ones.
    EXPECT_EQ(key(Qt::Key_Down), QStringLiteral("10"));
    EXPECT_EQ(key(Qt::Key_Down), QStringLiteral("20"));
    EXPECT_EQ(key(Qt::Key_Down), QStringLiteral("5000"));
    EXPECT_EQ(key(Qt::Key_Down), QStringLiteral("5000"));
    EXPECT_EQ(key(Qt::Key_Up), QStringLiteral("20"));
    // The popup lists the same entries and its choice fills the edit.
    QTest::mouseClick(bar->EditGoto->button, Qt::LeftButton);
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->ListInspector->count(), 3);
    EXPECT_EQ(list->ListInspector->item(2)->text(), QStringLiteral("5000"));
    list->hide();
    bar->On_ListHistory_selected(QStringLiteral("5000"), 2);
    EXPECT_EQ(bar->EditGoto->text(), QStringLiteral("5000"));
    // Line entries under the Line type; decimal there.
    bar->On_ListType_selected(QString(), TFormGotoBar::GotoLine);
    EXPECT_EQ(bar->ButtonType->text(), QStringLiteral("Line:"));
    EXPECT_EQ(bar->GetHistoryList(), QStringList{QStringLiteral("+3")});
    bar->On_ListFormat_selected(QStringLiteral("Decimal"), 0);
    EXPECT_EQ(bar->ButtonFormat->text(), QStringLiteral("Decimal"));
    bar->On_ListType_selected(QString(), TFormGotoBar::GotoByte);
    // With Decimal chosen, the stored "10h" is listed as 16.
    EXPECT_EQ(bar->GetHistoryList().first(), QStringLiteral("16"));
    // Entries typed elsewhere that are no number are listed as they are.
    config.GotoHistory.Add(QStringLiteral("zz,b"));
    EXPECT_EQ(bar->GetHistoryList().first(), QStringLiteral("zz"));
}

// The history list opens over the editor; the caret under it scrolls into
// sight.
TEST_F(GotoBarTest, TheHistoryListMovesTheCaretOutFromUnderIt)
{
    // Twelve entries give the popup many rows; the assertion below checks that it does reach over
    // the editor's lower rows.
    for (int i = 1; i <= 12; ++i)
        config.GotoHistory.Add(QString::number(i * 16) + QStringLiteral("h,b"));
    MakeCurrent(hex);
    w->ShowGotoBar();
    bar = TFormGotoBar::Get();
    REditOrvo *view = hex->MainView();
    view->SetTopRow(20, 0);
    // The caret on the last whole row, just above the bar, under the list.
    const Rint64 row = view->topLine + view->visibleRows - 2;
    view->SetCursorPosition(row * view->bytesPerLine + 6, 0, 0, 0, 0, 1);
    const Rint64 top = view->topLine;
    const auto caretOnScreen = [&] {
        QRect r;
        // This gives the caret's rectangle in screen coordinates, or an empty one when
        // GetCaretRect finds no caret to show.
        return view->GetCaretRect(&r) ? QRect(view->mapToGlobal(r.topLeft()), r.size()) : QRect();
    };

    QTest::mouseClick(bar->EditGoto->button, Qt::LeftButton);
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_GT(list->geometry().bottom(), view->mapToGlobal(QPoint(0, 0)).y() + 2 * view->rowHeight)
        << "the list covers the editor's lower rows";
    EXPECT_GT(view->topLine, top); // the caret shows above the list
    EXPECT_FALSE(caretOnScreen().isEmpty());
    EXPECT_FALSE(caretOnScreen().intersects(list->geometry()));
    list->hide();
}

TEST_F(GotoBarTest, EscapeHidesAndFocusesThePage)
{
    MakeCurrent(hex);
    w->ShowGotoBar();
    bar = TFormGotoBar::Get();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), bar->EditGoto);
    QTest::keyClick(bar->EditGoto, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(hex->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(GotoBarTest, GotoAgainRepeatsTypedGotosButNotQuietOnes)
{
    MakeCurrent(hex);
    // A quiet goto returns 0 here. It moves to 16 without adding to the history and without
    // opening the bar, and it leaves Goto Again nothing to repeat.
    EXPECT_EQ(w->GotoQuietly(QStringLiteral("16"), TFormGotoBar::GotoByte), 0);
    EXPECT_EQ(hex->GetCursorPosition(), 16);
    EXPECT_EQ(config.GotoHistory.GetCount(), 0);
    ASSERT_TRUE(TFormGotoBar::Get());
    EXPECT_FALSE(TFormGotoBar::Get()->isVisible());
    w->ActionSearchGotoAgain->trigger();
    EXPECT_TRUE(TFormGotoBar::Get()->isVisible()) << "nothing typed to repeat: the bar opens";

    // "+10" is hex, so 16 bytes. It goes from 16 to 32, and Goto Again repeats it to 48 without
    // showing the bar.
    Type(hex, QStringLiteral("+10"));
    EXPECT_EQ(hex->GetCursorPosition(), 32);
    w->ActionSearchGotoAgain->trigger();
    EXPECT_EQ(hex->GetCursorPosition(), 48);
    EXPECT_FALSE(TFormGotoBar::Get()->isVisible());
}

TEST_F(GotoBarTest, OptionsRewriteThePrefixAndTheAfterGotoSettings)
{
    MakeCurrent(hex);
    w->ShowGotoBar();
    bar = TFormGotoBar::Get();
    bar->EditGoto->setText(QStringLiteral("+5,l"));
    QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
    TFormGotoBarOptions *options = bar->findChild<TFormGotoBarOptions *>();
    ASSERT_TRUE(options && options->isVisible());
    // The "+" in the edit's text makes From Current the checked radio.
    EXPECT_TRUE(options->RadioFromCurrent->isChecked());
    const struct
    {
        QRadioButton *radio;
        const char *text;
    } steps[] = {{options->RadioFromStart, "5,l"},
                 {options->RadioFromEnd, "<5,l"},
                 {options->RadioFromCurrent, "+5,l"}};
    // Each radio click closes the popup, so the popup is reopened before every step after the
    // first.
    for (const auto &s : steps) {
        if (!options->isVisible())
            QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
        QTest::mouseClick(s.radio, Qt::LeftButton);
        EXPECT_EQ(bar->EditGoto->text(), QString::fromLatin1(s.text));
        EXPECT_FALSE(options->isVisible());
    }
    // "-" counts as from the current position and stays.
    bar->EditGoto->setText(QStringLiteral("-5"));
    QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
    EXPECT_TRUE(options->RadioFromCurrent->isChecked());
    // From Current keeps a "-" prefix rather than turning it into "+".
    QTest::mouseClick(options->RadioFromCurrent, Qt::LeftButton);
    EXPECT_EQ(bar->EditGoto->text(), QStringLiteral("-5"));
    bar->EditGoto->clear();
    // On an empty edit, the value 3 gives the from-end prefix, as the expected text shows.
    bar->SetRelativePrefix(3);
    EXPECT_EQ(bar->EditGoto->text(), QStringLiteral("<"));

    // Hide after goto, switched off in the open popup, holds for the next goto.
    QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
    ASSERT_TRUE(options->isVisible());
    // The check box leaves the popup open and writes the setting to the shared state at once.
    QTest::mouseClick(options->CheckHideAfterGoto, Qt::LeftButton);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(TFormGotoBar::State().hideAfterGoto, 0);
    options->hide();
    // Byte 8 is reached, and the bar stays because hide after goto is now off.
    Type(hex, QStringLiteral("8"));
    EXPECT_EQ(hex->GetCursorPosition(), 8);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(GotoBarTest, ASecondClickOnOptionsClosesThePopup)
{
    MakeCurrent(hex);
    w->ShowGotoBar();
    bar = TFormGotoBar::Get();
    QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
    ASSERT_TRUE(bar->findChild<TFormGotoBarOptions *>()->isVisible());
    // The popup sees the press first, as a popup does.
    const QPoint at = bar->ButtonOptions->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress,
                      bar->findChild<TFormGotoBarOptions *>()->mapFromGlobal(bar->ButtonOptions->mapToGlobal(at)),
                      bar->ButtonOptions->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar->findChild<TFormGotoBarOptions *>(), &press);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->findChild<TFormGotoBarOptions *>()->isVisible());
}

TEST_F(GotoBarTest, AutoHideWaitsWhileAPopupIsOpen)
{
    config.AutoHide = 1;
    config.AutoHideDelay = 2;
    MakeCurrent(hex);
    w->ShowGotoBar();
    bar = TFormGotoBar::Get();
    hex->FocusEditor();
    QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
    // Three timer ticks pass while the options popup is open and the bar stays. After the popup is
    // gone and the editor has focus again, two ticks, matching the delay of 2, hide the bar.
    for (int i = 0; i < 3; ++i)
        bar->On_Timer_timeout();
    EXPECT_TRUE(bar->isVisible());
    bar->findChild<TFormGotoBarOptions *>()->hide();
    hex->FocusEditor();
    for (int i = 0; i < 2; ++i)
        bar->On_Timer_timeout();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(GotoBarTest, ArrowsAndPopupsFollowTheBarsPlace)
{
    MakeCurrent(hex);
    for (int above : {0, 1}) {
        SCOPED_TRACE(above);
        config.BarsAbove = above;
        w->ShowGotoBar();
        bar = TFormGotoBar::Get();
        QCoreApplication::processEvents();
        // With the bar above the page the arrows point down and the options popup opens below its
        // button; with the bar below the page both are the other way round.
        const Qt::ArrowType want = above ? Qt::DownArrow : Qt::UpArrow;
        for (QToolButton *b : {static_cast<QToolButton *>(bar->ButtonType),
                               static_cast<QToolButton *>(bar->ButtonFormat),
                               static_cast<QToolButton *>(bar->ButtonOptions),
                               static_cast<QToolButton *>(bar->EditGoto->button)})
            EXPECT_EQ(b->arrowType(), want) << b->objectName().toStdString();
        // The bar's top lies above the page's top only when the bar is placed above.
        EXPECT_EQ(bar->mapTo(w, QPoint(0, 0)).y() < hex->mapTo(w, QPoint(0, 0)).y(), above == 1);
        QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
        const int popupY = bar->findChild<TFormGotoBarOptions *>()->y();
        const int buttonY = bar->ButtonOptions->mapToGlobal(QPoint(0, 0)).y();
        EXPECT_EQ(popupY > buttonY, above == 1);
        bar->findChild<TFormGotoBarOptions *>()->hide();
    }
}

TEST_F(GotoBarTest, TheBarIsOneRowHighUnderALineOfTheThemesColour)
{
    MakeCurrent(hex);
    w->ShowGotoBar();
    bar = TFormGotoBar::Get();
    QCoreApplication::processEvents();
    const int h = QFontMetrics(bar->font()).height();
    const QImage shot = bar->grab().toImage();
    // The bar is one font line plus 12 pixels high, and its top row of pixels takes theme colour
    // 71 at the left, the middle and the right.
    EXPECT_EQ(shot.height(), h + 12);
    const QColor line = RTheme::Current().GetColor(71);
    for (int x : {2, shot.width() / 2, shot.width() - 3})
        EXPECT_EQ(QColor(shot.pixel(x, 0)).rgb(), line.rgb()) << x;
    // Alt+N reaches the options only while the bar shows.
    EXPECT_TRUE(bar->ActionOptions->isEnabled());
    // Hiding the bar disables the options action, so its shortcut does nothing while the bar is
    // hidden.
    bar->HideBar();
    EXPECT_FALSE(bar->ActionOptions->isEnabled());
}

} // namespace
