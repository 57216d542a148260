// The View menu commands, driven through the real window's actions: the
// interface fields they write, what the pages show, the number prompts
// (typed into with QTest) and the refusals.
#include "FileTestSupport.h"
#include "ViewPromptDriver.h"

#include "config/records/RHighlight.h"
#include "config/records/RToolBarInfo.h"
#include "document/RFileUnix.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollAreaOrvo.h"
#include "editor/TFormMiniMapOptions.h"
#include "widgets/RSlider.h"
#include "search/RFindWorkerEngine.h"
#include "widgets/RStatusLabel.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using mwtest::MainWindowTest;
using mwtest::PromptDriver;
using mwtest::PromptRecord;
using mwtest::PromptStep;

namespace {

// A drive: fixed 512-byte sectors.
class FakeDrive : public RFileUnix
{
public:
    // The document gets a drive-style name, the physical-drive device type and 512-byte sectors.
    // It is then filled with 2048 bytes, four sectors, of one value.
    FakeDrive() : RFileUnix(RFile::KindDocument)
    {
        New(QStringLiteral("Physical Drive 1: sdb"), false);
        SetDeviceType(RFile::DevicePhysicalDrive);
        SetSectorSize(512);
        const QByteArray bytes(2048, '\x5A');
        InsertBytes(0, bytes.size(), bytes.constData(), 0, -1, true);
    }
};

class ViewCommands : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The prompt's range message is a real box here, which the driver
        // reads and closes.
        SetNoWarningsMode(false);
    }
    // Switches warnings back off before the base teardown, undoing SetUp.
    void TearDown() override
    {
        SetNoWarningsMode(true);
        MainWindowTest::TearDown();
    }

    // An empty interface name keeps whatever interface the file opened with. A failed open is only
    // recorded by EXPECT and null is returned, so callers must ASSERT on the result.
    TFormEdit *OpenAs(const QString &name, const QByteArray &bytes, const QString &interfaceName)
    {
        TFormEdit *page = Open(MakeFile(name, bytes));
        EXPECT_TRUE(page);
        if (page && !interfaceName.isEmpty())
            EXPECT_EQ(w->ChangeFileInterface(page, interfaceName, false, false), 0);
        return page;
    }

    // Triggers the action and plays the prompt it opens.
    PromptRecord Prompt(QAction *action, QList<PromptStep> steps)
    {
        // The driver is built before the action fires so it can play the steps into the prompt the
        // action opens. It fills record through the pointer, and the record is returned once
        // trigger comes back.
        PromptRecord record;
        PromptDriver driver(std::move(steps), &record);
        action->trigger();
        return record;
    }

    // The boxes read by the driver, each cut to the range message it holds.
    static QStringList RangeMessages(const QStringList &boxes)
    {
        QStringList out;
        for (const QString &b : boxes)
            out << b.mid(b.indexOf(QStringLiteral("Please enter")));
        return out;
    }
    // Builds the exact refusal text. For example, Range(0, 65535) is the tab prompt's message.
    static QString Range(int low, int high)
    {
        return QStringLiteral("Please enter a valid integer in the range %1 to %2.")
            .arg(low)
            .arg(high);
    }
};

} // namespace

TEST_F(ViewCommands, FixedValueCommandsWriteTheirField)
{
    TFormEdit *hex = OpenAs(QStringLiteral("a.bin"), QByteArray(256, '\x33'), QString());
    ASSERT_TRUE(hex && hex->IsHexMode());
    RFileInterface *fi = hex->GetInterface();
    struct Case
    {
        QAction *action;
        bool checked; // the state the action is switched to
        // A pointer to the int32_t field the case expects the action to write.
        int32_t RFileInterface::*field;
        int value;
    };
    // The cases run in order on one interface, so later rows see what earlier ones left. Hex is
    // the last address format, leaving 0, and Show Addresses and Show Arrows each appear twice to
    // cover both directions.
    const Case cases[] = {
        {w->ActionViewAddressesDecimal, true, &RFileInterface::addressFormat, 1},
        {w->ActionViewAddressesOctal, true, &RFileInterface::addressFormat, 3},
        {w->ActionViewAddressesLineNumber, true, &RFileInterface::addressFormat, 4},
        {w->ActionViewAddressesSectorHex, true, &RFileInterface::addressFormat, 5},
        {w->ActionViewAddressesSectorDecimal, true, &RFileInterface::addressFormat, 6},
        {w->ActionViewAddressesNone, true, &RFileInterface::addressFormat, 7},
        {w->ActionViewAddressesShortHex, true, &RFileInterface::addressFormat, 8},
        {w->ActionViewAddressesShortDecimal, true, &RFileInterface::addressFormat, 9},
        {w->ActionViewAddressesHex, true, &RFileInterface::addressFormat, 0},
        {w->ActionViewAddressesShow, false, &RFileInterface::addressesHidden, 1},
        {w->ActionViewAddressesShow, true, &RFileInterface::addressesHidden, 0},
        {w->ActionViewTabsInsertTabs, true, &RFileInterface::insertSpaces, 0},
        {w->ActionViewTabsInsertSpaces, true, &RFileInterface::insertSpaces, 1},
        {w->ActionViewWordWrapOn, false, &RFileInterface::wordWrapMode, 1},
        {w->ActionViewWordWrapAuto, false, &RFileInterface::wordWrapMode, 0},
        {w->ActionViewWordWrapOff, false, &RFileInterface::wordWrapMode, 2},
        {w->ActionViewWordWrapCol80, false, &RFileInterface::wrapColumn, 80},
        {w->ActionViewWordWrapWindow, false, &RFileInterface::wrapColumn, -1},
        {w->ActionViewWordWrapLetters, false, &RFileInterface::wrapAtLetters, 1},
        {w->ActionViewWordWrapWords, false, &RFileInterface::wrapAtLetters, 0},
        {w->ActionViewShowWrapLine, true, &RFileInterface::showWrapLine, 1},
        {w->ActionViewGroupByShort, false, &RFileInterface::groupSize, 2},
        {w->ActionViewGroupByQuad, false, &RFileInterface::groupSize, 8},
        {w->ActionViewGroupByInt, false, &RFileInterface::groupSize, 4},
        {w->ActionViewLeftAreaChar, false, &RFileInterface::leftArea, 1},
        {w->ActionViewRightAreaHide, false, &RFileInterface::rightArea, -1},
        {w->ActionViewHighlightAuto, true, &RFileInterface::highlightAuto, 1},
        {w->ActionViewHighlightMatchCase, false, &RFileInterface::highlightMatchCase, 0},
        {w->ActionViewHighlightWholeWord, false, &RFileInterface::highlightWholeWord, 0},
        {w->ActionViewDivision8, false, &RFileInterface::division, 8},
        {w->ActionViewDivision1, false, &RFileInterface::division, 1},
        {w->ActionViewDivisionNone, false, &RFileInterface::division, 0},
        {w->ActionViewRulerDecimal, false, &RFileInterface::rulerDecimal, 1},
        {w->ActionViewRulerHex, false, &RFileInterface::rulerDecimal, 0},
        {w->ActionViewRulerShowLabels, false, &RFileInterface::rulerLabels, 0},
        {w->ActionViewRulerShowArrows, false, &RFileInterface::rulerArrows, 0},
        {w->ActionViewRulerShowArrows, true, &RFileInterface::rulerArrows, 1},
    };
    for (const Case &c : cases) {
        // The action is first set to the opposite of the wanted state, so the trigger that follows
        // ends with it in that state.
        c.action->setChecked(!c.checked);
        c.action->trigger();
        EXPECT_EQ(fi->*c.field, c.value) << c.action->objectName().toStdString();
    }
    // What the views show follows.
    w->ActionViewAddressesOctal->trigger();
    // Octal and Division2 are set here. Group size 4 and right area -1 were left by the GroupByInt
    // and RightAreaHide rows of the table; all four now show in the main view.
    w->ActionViewDivision2->trigger();
    EXPECT_EQ(hex->MainView()->addressFormat, 3);
    EXPECT_EQ(hex->MainView()->divisionInterval, 2);
    EXPECT_EQ(hex->MainView()->groupSize, 4);
    EXPECT_EQ(hex->MainView()->rightAreaFormat, -1);

    // Whitespace marks are for text pages.
    TFormEdit *text = OpenAs(QStringLiteral("t.txt"), "a b\n", QStringLiteral("&Text"));
    ASSERT_TRUE(text);
    // Whitespace reaches only the current text page's interface and view. The hex interface opened
    // earlier keeps 0.
    w->ActionViewWhitespace->setChecked(false);
    w->ActionViewWhitespace->trigger();
    EXPECT_EQ(text->GetInterface()->showWhitespace, 1);
    EXPECT_EQ(text->MainView()->showWhitespace, 1);
    EXPECT_EQ(fi->showWhitespace, 0);
}

TEST_F(ViewCommands, AddressFormatChangesThePagesOfOneInterfaceOnly)
{
    TFormEdit *a = OpenAs(QStringLiteral("a.bin"), QByteArray(64, '\0'), QStringLiteral("&Hex"));
    TFormEdit *b = OpenAs(QStringLiteral("b.bin"), QByteArray(64, '\0'), QStringLiteral("&Hex"));
    TFormEdit *other =
        OpenAs(QStringLiteral("c.dat"), QByteArray(64, '\0'), QStringLiteral("B&inary"));
    ASSERT_TRUE(a && b && other);
    // a is made current. Decimal reaches both Hex pages, b included, but not the page using the
    // Binary interface.
    w->SetCurrentFile(a, false);
    w->ActionViewAddressesDecimal->trigger();
    EXPECT_EQ(a->MainView()->addressFormat, 1);
    EXPECT_EQ(b->MainView()->addressFormat, 1);
    EXPECT_EQ(other->MainView()->addressFormat, 0);
    EXPECT_EQ(other->GetInterface()->addressFormat, 0);
}

TEST_F(ViewCommands, TabPromptRefusesOutOfRangeAndStaysOpen)
{
    TFormEdit *text = OpenAs(QStringLiteral("t.txt"), "a\tb\n", QStringLiteral("&Text"));
    ASSERT_TRUE(text);
    // 70000 is above 65535 and "abc" is no integer; each brings the range box and leaves the
    // prompt open, so two steps stay open. 12 is then accepted, and the proposal of 4 was the tab
    // size before.
    const PromptRecord r = Prompt(w->ActionViewTabsCustom, {{QStringLiteral("70000"), true},
                                                            {QStringLiteral("abc"), true},
                                                            {QStringLiteral("12"), true}});
    EXPECT_EQ(r.title, QStringLiteral("Custom Tab Size"));
    EXPECT_EQ(r.proposed.value(0), QStringLiteral("4"));
    EXPECT_EQ(RangeMessages(r.boxes), (QStringList{Range(0, 65535), Range(0, 65535)}));
    EXPECT_EQ(r.stepsStillOpen, 2);
    // After each box, keyboard focus goes back to the number field.
    EXPECT_TRUE(r.focusInFieldAfterBox);
    EXPECT_EQ(text->GetInterface()->tabSize, 12);
    EXPECT_EQ(text->MainView()->tabSize, 12);

    // Cancel keeps everything; the indent prompt proposes the indent.
    const PromptRecord c = Prompt(w->ActionViewTabsIndentCustom, {{QStringLiteral("9"), false}});
    // The step's false cancels the prompt, so the typed 9 is not applied and no box appears.
    EXPECT_EQ(c.title, QStringLiteral("Custom Indent Size"));
    EXPECT_EQ(c.proposed.value(0), QString::number(text->GetInterface()->indentSize));
    EXPECT_NE(text->GetInterface()->indentSize, 9);
    EXPECT_TRUE(c.boxes.isEmpty());
}

TEST_F(ViewCommands, GroupWidthAndWrapPrompts)
{
    TFormEdit *hex =
        OpenAs(QStringLiteral("a.bin"), QByteArray(256, '\x01'), QStringLiteral("&Hex"));
    ASSERT_TRUE(hex);
    RFileInterface *fi = hex->GetInterface();

    // Group size 0 would divide by zero in the views: refused.
    PromptRecord g = Prompt(w->ActionViewGroupByCustom,
                            {{QStringLiteral("0"), true}, {QStringLiteral("3"), true}});
    // 0 is refused with the 1 to 16384 range, and 3 is accepted. The proposal of 1 was the group
    // size before.
    EXPECT_EQ(RangeMessages(g.boxes), QStringList{Range(1, 16384)});
    EXPECT_EQ(g.proposed.value(0), QStringLiteral("1"));
    EXPECT_EQ(fi->groupSize, 3);
    EXPECT_EQ(hex->GetGroupBy(), 3);
    EXPECT_TRUE(w->ActionViewGroupByCustom->isChecked());

    // Width 0 is automatic, as Fixed Auto is.
    fi->groupSize = 1;
    // Width 8 is set first so that the width prompt proposes 8.
    w->ActionViewWidth8->trigger();
    // 0 is accepted without any box. It is stored as bytesPerLine 0 and checks Fixed Auto.
    PromptRecord width = Prompt(w->ActionViewWidthCustom, {{QStringLiteral("0"), true}});
    EXPECT_EQ(width.proposed.value(0), QStringLiteral("8"));
    EXPECT_TRUE(width.boxes.isEmpty());
    EXPECT_EQ(fi->bytesPerLine, 0);
    EXPECT_TRUE(w->ActionViewWidthFixedAuto->isChecked());

    // The wrap prompt proposes 80 while wrapping at the window edge.
    fi->wrapColumn = -1;
    // Because wrapColumn is -1 the prompt proposes 80. 0 is refused with the 1 to 65535 range, and
    // 100 is accepted.
    PromptRecord wrap = Prompt(w->ActionViewWordWrapCustomCol,
                               {{QStringLiteral("0"), true}, {QStringLiteral("100"), true}});
    EXPECT_EQ(wrap.title, QStringLiteral("Custom Wrap Width"));
    EXPECT_EQ(wrap.proposed.value(0), QStringLiteral("80"));
    EXPECT_EQ(RangeMessages(wrap.boxes), QStringList{Range(1, 65535)});
    EXPECT_EQ(fi->wrapColumn, 100);
    // The cancelled prompt now proposes the stored 100.
    wrap = Prompt(w->ActionViewWordWrapCustomCol, {{QString(), false}});
    EXPECT_EQ(wrap.proposed.value(0), QStringLiteral("100"));
}

TEST_F(ViewCommands, SwapWarnsOnlyWhenSwitchedOnWithoutGrouping)
{
    TFormEdit *hex =
        OpenAs(QStringLiteral("a.bin"), QByteArray(64, '\x01'), QStringLiteral("&Hex"));
    ASSERT_TRUE(hex);
    RFileInterface *fi = hex->GetInterface();
    const QString warning = QStringLiteral(
        "No bytes are swapped unless byte-grouping is used (see 'View > Group By').");
    struct Case
    {
        int group;
        bool on;
        bool warns;
    };
    // The three cases are: group 1 switched on warns; group 4 switched on does not; group 1
    // switched off does not. The status is cleared first, so only this trigger's message counts.
    for (const Case &c : {Case{1, true, true}, Case{4, true, false}, Case{1, false, false}}) {
        fi->groupSize = c.group;
        w->ReplaceStatusMessage(QString(), 0);
        w->ActionViewSwapLittleHexBytes->setChecked(!c.on);
        w->ActionViewSwapLittleHexBytes->trigger();
        EXPECT_EQ(fi->swapHexBytes, c.on ? 1 : 0);
        EXPECT_EQ(w->GetStatusMessage() == warning, c.warns) << c.group << c.on;
        if (c.warns)
            EXPECT_TRUE(w->IsStatusWarningShown());
    }
    // Stored all the same: the status bar shows the swap once grouped.
    fi->groupSize = 2;
    // With group size 2 and the swap on, the status field reads LIT<>.
    w->ActionViewSwapLittleHexBytes->setChecked(false);
    w->ActionViewSwapLittleHexBytes->trigger();
    EXPECT_EQ(w->StatusField(10)->text(), QStringLiteral("LIT<>"));
}

TEST_F(ViewCommands, ColumnModeTurnsTheSelectionIntoAColumnAndBack)
{
    TFormEdit *hex =
        OpenAs(QStringLiteral("a.bin"), QByteArray(400, '\x07'), QStringLiteral("&Hex"));
    ASSERT_TRUE(hex);
    // The selection starts at 20 and is 40 bytes long. Column mode on and then off keeps both
    // values while changing only whether it is a column.
    hex->SetSelection(20, 40, 1);
    ASSERT_FALSE(hex->IsColumnSelection());
    w->ActionSelectColumnMode->trigger();
    EXPECT_EQ(hex->columnMode, 1);
    EXPECT_TRUE(hex->IsColumnSelection());
    EXPECT_EQ(hex->GetSelectionStart(), 20);
    EXPECT_EQ(hex->GetSelectionSize(), 40);
    EXPECT_TRUE(w->ActionSelectColumnMode->isChecked());
    w->ActionSelectColumnMode->trigger();
    EXPECT_EQ(hex->columnMode, 0);
    EXPECT_FALSE(hex->IsColumnSelection());
    EXPECT_EQ(hex->GetSelectionStart(), 20);
    EXPECT_EQ(hex->GetSelectionSize(), 40);
}

// With the mode on, a selection made with the keys alone is a column.
TEST_F(ViewCommands, ColumnModeMakesKeyboardSelectionsColumns)
{
    TFormEdit *page = OpenAs(QStringLiteral("a.txt"), QByteArray("abcdef\nghijkl\nmnopqr\n"),
                             QStringLiteral("&Text"));
    ASSERT_TRUE(page);
    REditOrvo *view = page->CurrentView();
    w->ActionSelectColumnMode->trigger();
    ASSERT_EQ(page->columnMode, 1);
    // Each line is 7 bytes. From offset 1, Shift+Down then Shift+Right makes a band 2 lines tall
    // and 1 column wide.
    page->SetCursorPosition(1, RNavReason::Plain);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(page->IsColumnSelection());
    // The status counts the band in characters, not pixels.
    w->UpdateStatusValue();
    EXPECT_EQ(w->StatusField(2)->text(), QStringLiteral("Sel: 2 lines, 1 cols"));
    // Off again: the same keys select the bytes between.
    w->ActionSelectColumnMode->trigger();
    // The selection is emptied at offset 1. Shift+Down now moves from offset 1 to 8 on the next
    // line, selecting the 7 bytes between.
    page->SetSelection(1, 0, 0);
    page->SetCursorPosition(1, RNavReason::Plain);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_FALSE(page->IsColumnSelection());
    EXPECT_EQ(page->GetSelectionSize(), 7);
}

// Template and script pages keep source files' slightly wider marker
// column when their addresses are hidden.
TEST_F(ViewCommands, TemplatePagesWidenTheHiddenAddressColumn)
{
    TFormEdit *page =
        OpenAs(QStringLiteral("t.bt"), QByteArray("uchar a;\n"), QStringLiteral("&Text"));
    ASSERT_TRUE(page);
    RFileInterface *text = page->GetInterface();
    RFileInterface *tmpl = config.FindTemplateInterface();
    ASSERT_TRUE(text && tmpl);
    // Both interfaces hide addresses and use the default font, so any width difference comes from
    // the interface kind alone.
    for (RFileInterface *fi : {text, tmpl}) {
        fi->addressesHidden = 1;
        fi->useDefaultFont = 1;
    }
    // The text interface is refreshed before the plain width is measured.
    w->RefreshEditorsInterface(text, 0);
    const int plain = page->CurrentView()->addressAreaWidth;
    ASSERT_EQ(w->ChangeFileInterface(page, tmpl->name, false, false), 0);
    EXPECT_EQ(page->CurrentView()->addressAreaWidth, plain + 2);
}

TEST_F(ViewCommands, WordWrapTogglesTextPagesOnly)
{
    TFormEdit *hex =
        OpenAs(QStringLiteral("a.bin"), QByteArray(64, '\x01'), QStringLiteral("&Hex"));
    ASSERT_TRUE(hex);
    // The hex page's wrap is recorded and must not change when the toggle is triggered.
    const int hexWrap = hex->GetWordWrap();
    w->ActionViewWordWrap->trigger();
    EXPECT_EQ(hex->GetWordWrap(), hexWrap);

    TFormEdit *text = OpenAs(QStringLiteral("t.txt"), "a long line\n", QStringLiteral("&Text"));
    ASSERT_TRUE(text);
    const int before = text->GetWordWrap();
    w->ActionViewWordWrap->trigger();
    EXPECT_EQ(text->GetWordWrap(), before ? 0 : 1);
    // The mode is only how pages start: the open page keeps its wrap.
    w->ActionViewWordWrapOn->trigger();
    w->ActionViewWordWrapOff->trigger();
    EXPECT_EQ(text->GetWordWrap(), before ? 0 : 1);
    EXPECT_EQ(text->GetInterface()->wordWrapMode, 2);
}

// A line too long to wrap fully is reported again each time the user
// switches word wrap back on, not only the first time.
TEST_F(ViewCommands, VeryLongLineIsReportedAgainAfterWordWrapIsSwitched)
{
    TFormEdit *page = OpenAs(QStringLiteral("long.txt"), QByteArray(150000, 'x') + "\nend\n",
                             QStringLiteral("&Text"));
    ASSERT_TRUE(page && page->IsTextMode());
    const QString warning = QStringLiteral(
        "Very long line 1 encountered and not fully wrapped. Hex mode recommended.");
    auto wrapOnAndLayOut = [&] {
        if (!page->GetWordWrap())
            w->ActionViewWordWrap->trigger();
        ASSERT_EQ(page->GetWordWrap(), 1);
        page->GetLineIndex()->GetLineRowCount(0);
    };
    // The first report may come while the file opens, before "Opened file".
    wrapOnAndLayOut();

    // The message is cleared so that the check below sees only the report made after wrap is
    // switched on again.
    w->ReplaceStatusMessage(QString(), 0);
    w->ActionViewWordWrap->trigger();
    EXPECT_EQ(page->GetWordWrap(), 0);
    wrapOnAndLayOut();
    EXPECT_EQ(w->GetStatusMessage(), warning);
}

TEST_F(ViewCommands, TextOptionsReachBothViewsOfThePage)
{
    TFormEdit *text = OpenAs(QStringLiteral("t.txt"), "alpha beta\n", QStringLiteral("&Text"));
    ASSERT_TRUE(text && text->IsTextMode());
    RFileInterface *fi = text->GetInterface();
    struct Case
    {
        QAction *action;
        bool checked;
        int32_t RFileInterface::*field;
        int value;
        int REditOrvo::*shown; // null: the page reads the field itself
    };
    // Several fields appear twice, once with each value, so both directions reach the views.
    const Case cases[] = {
        {w->ActionViewShowWrapLine, true, &RFileInterface::showWrapLine, 1,
         &REditOrvo::showWrapMargin},
        {w->ActionViewWordWrapCol80, false, &RFileInterface::wrapColumn, 80,
         &REditOrvo::wrapAtWrapWidth},
        {w->ActionViewHighlightMatchCase, false, &RFileInterface::highlightMatchCase, 0,
         &REditOrvo::autoHighlightMatchCase},
        {w->ActionViewHighlightMatchCase, true, &RFileInterface::highlightMatchCase, 1,
         &REditOrvo::autoHighlightMatchCase},
        {w->ActionViewHighlightWholeWord, true, &RFileInterface::highlightWholeWord, 1,
         &REditOrvo::autoHighlightWholeWord},
        {w->ActionViewSyntaxLines, false, &RFileInterface::syntaxLines, 0,
         &REditOrvo::showSectionLines},
        {w->ActionViewMatchBraces, false, &RFileInterface::matchBraces, 0,
         &REditOrvo::matchBraces},
        {w->ActionViewMatchBraces, true, &RFileInterface::matchBraces, 1,
         &REditOrvo::matchBraces},
        {w->ActionViewAutoIndent, false, &RFileInterface::autoIndent, 0, nullptr},
        {w->ActionViewShowWrapLine, false, &RFileInterface::showWrapLine, 0,
         &REditOrvo::showWrapMargin},
        {w->ActionViewWordWrapWindow, false, &RFileInterface::wrapColumn, -1,
         &REditOrvo::wrapAtWrapWidth},
    };
    // The Syntax Lines action is labelled "&Show Section Lines".
    EXPECT_EQ(w->ActionViewSyntaxLines->text(), QStringLiteral("&Show Section Lines"));
    for (const Case &c : cases) {
        const std::string name = c.action->objectName().toStdString();
        c.action->setChecked(!c.checked);
        c.action->trigger();
        EXPECT_EQ(fi->*c.field, c.value) << name;
        if (c.shown) {
            // The wrap margin is fixed at the wrap column, else at 80.
            const int expected = c.field == &RFileInterface::wrapColumn ? (c.value > 0) : c.value;
            EXPECT_EQ(text->MainView()->*c.shown, expected) << name;
            // The split view must match the main view, not only the view in front.
            EXPECT_EQ(text->SplitView()->*c.shown, expected) << name;
        }
    }
}

TEST_F(ViewCommands, TheWrapLineShowsAtColumnEighty)
{
    TFormEdit *text = OpenAs(QStringLiteral("t.txt"), "alpha beta\n", QStringLiteral("&Text"));
    ASSERT_TRUE(text);
    // Wide enough for eighty columns beside the panels.
    frame->resize(2400, 700);
    // The window is shown and the test waits until it is exposed, so that grab captures painted
    // pixels.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    REditOrvo *view = text->MainView();
    // x80 is the address area width plus 80 character widths. For example, a width of 40 and a
    // charWidth of 8 give 680. The ASSERT below requires 20 more pixels inside the view.
    const double x80 = view->addressAreaWidth + 80 * view->charWidth;
    ASSERT_LT(x80 + 20, view->width());
    // The action is set checked and then triggered, so the line starts off. The second trigger
    // switches it on.
    w->ActionViewShowWrapLine->setChecked(true);
    w->ActionViewShowWrapLine->trigger();
    ASSERT_EQ(text->GetInterface()->showWrapLine, 0);
    const QImage off = view->grab().toImage();
    w->ActionViewShowWrapLine->trigger();
    ASSERT_EQ(text->GetInterface()->showWrapLine, 1);
    const QImage on = view->grab().toImage();
    ASSERT_EQ(on.size(), off.size());
    // The columns that changed, right of the text where no caret blinks.
    QList<int> lit;
    // Scans from 40 pixels left of x80 to the right edge. The break after the first differing
    // pixel lists each changed column once.
    for (int x = int(x80) - 40; x < on.width(); ++x)
        for (int y = 0; y < on.height(); ++y)
            if (on.pixel(x, y) != off.pixel(x, y)) {
                lit << x;
                break;
            }
    // Exactly one column changed, within two character widths of x80.
    ASSERT_EQ(lit.size(), 1);
    EXPECT_NEAR(lit[0], x80, 2 * view->charWidth);
    frame->hide();
}

TEST_F(ViewCommands, AnExpressionRuleColoursItsMatches)
{
    // As the program does at start.
    InstallFindWorkerEngine();
    // A rule with id 700 gets one entry, "gamma", and a custom colour 1 with a background of
    // 0x00FF00, which the checks below look for.
    auto *rule = new RHighlight;
    rule->name = QStringLiteral("Gammas");
    rule->id = 700;
    rule->SetMethod(2);
    rule->scope = 1;
    rule->AddEntry(QStringLiteral("gamma"), RColor(-1, -1));
    rule->SetCustomColor(1, RColor(-1, 0x00FF00));
    config.Highlights.Append(rule);
    TFormEdit *text =
        OpenAs(QStringLiteral("g.txt"), "alpha gamma beta gamma\n", QStringLiteral("&Text"));
    ASSERT_TRUE(text);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // The menus are rebuilt on every call and the action is looked up by its text each time, not
    // kept. Null is returned when no entry has that text.
    auto entry = [&] {
        w->UpdateMenus(true);
        for (QAction *a : w->MenuHighlight->actions())
            if (a->text() == QStringLiteral("Gammas"))
                return a;
        return static_cast<QAction *>(nullptr);
    };
    ASSERT_TRUE(entry());
    entry()->trigger();
    ASSERT_GE(text->GetInterface()->IndexOfHighlight(700), 0);
    // The row holds 23 bytes: 22 characters plus the newline. The lambda returns the background at
    // one offset; "gamma" sits at 6 and 17, while "alpha" at 0 and "beta" at 12 stay uncoloured.
    auto back = [&](REditOrvo *view, int at) {
        uint8_t bytes[23];
        int32_t fore[23], backs[23];
        view->GetRowData(0, 23, bytes, fore, backs);
        return backs[at];
    };
    // The views search for the matches as they paint.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            text->MainView()->repaint();
            return back(text->MainView(), 6) == 0x00FF00;
        },
        5000));
    EXPECT_EQ(back(text->MainView(), 17), 0x00FF00);
    EXPECT_NE(back(text->MainView(), 0), 0x00FF00);
    EXPECT_NE(back(text->MainView(), 12), 0x00FF00);

    // Switched off, the matches go.
    entry()->trigger();
    EXPECT_LT(text->GetInterface()->IndexOfHighlight(700), 0);
    EXPECT_NE(back(text->MainView(), 6), 0x00FF00);
    frame->hide();
}

TEST_F(ViewCommands, CustomEditAsIsNamedAfterTheFile)
{
    TFormEdit *one =
        OpenAs(QStringLiteral("one.bin"), QByteArray(32, '\0'), QStringLiteral("&Hex"));
    TFormEdit *two =
        OpenAs(QStringLiteral("two.bin"), QByteArray(32, '\0'), QStringLiteral("&Hex"));
    TFormEdit *readme = OpenAs(QStringLiteral("README"), "read me\n", QStringLiteral("&Text"));
    ASSERT_TRUE(one && two && readme);
    RFileInterface *hexFi = one->GetInterface();
    // The interface count and the next id are recorded so the three additions can be measured.
    const int count = config.FileInterfaces.GetCount();
    const int32_t nextId = config.NextUserId;
    struct Case
    {
        TFormEdit *page;
        const char *name;
        const char *masks;
    };
    // one.bin gives "bin". The second .bin file gives "bin1" because "bin" is taken. README has no
    // extension, so the whole name serves as both name and mask.
    for (const Case &c : {Case{one, "bin", "*.bin"}, Case{two, "bin1", "*.bin"},
                          Case{readme, "README", "README"}}) {
        // Each new interface copies the mode and tab size of the one it comes from. It is not
        // standard and is appended at the end of the list.
        RFileInterface *from = c.page->GetInterface();
        w->SetCurrentFile(c.page, false);
        w->ActionViewInterfacesCustom->trigger();
        RFileInterface *made = c.page->GetInterface();
        ASSERT_NE(made, from);
        EXPECT_EQ(made->name, QString::fromLatin1(c.name));
        EXPECT_EQ(made->fileMasks, QString::fromLatin1(c.masks));
        EXPECT_EQ(made->standard, 0);
        EXPECT_EQ(made->IsHexMode(), from->IsHexMode());
        EXPECT_EQ(made->tabSize, from->tabSize);
        EXPECT_EQ(config.FileInterfaces.At<RFileInterface>(config.FileInterfaces.GetCount() - 1),
                  made);
    }
    // Three interfaces were added, with consecutive ids from nextId. The original Hex interface is
    // left as it was.
    EXPECT_EQ(config.FileInterfaces.GetCount(), count + 3);
    EXPECT_EQ(config.NextUserId, nextId + 3);
    EXPECT_EQ(one->GetInterface()->id, nextId);
    EXPECT_EQ(two->GetInterface()->id, nextId + 1);
    EXPECT_EQ(hexFi->name, QStringLiteral("&Hex"));
    EXPECT_EQ(hexFi->standard, 1);

    // A bare trailing dot is no extension; an identifier already in use
    // (a damaged configuration) is skipped.
    TFormEdit *odd = OpenAs(QStringLiteral("odd."), QByteArray(8, '\0'), QStringLiteral("&Hex"));
    ASSERT_TRUE(odd);
    // NextUserId is pointed at an id already in use. The new interface must get a different id and
    // be found under it.
    config.NextUserId = hexFi->id;
    w->ActionViewInterfacesCustom->trigger();
    EXPECT_EQ(odd->GetInterface()->name, QStringLiteral("odd."));
    EXPECT_EQ(odd->GetInterface()->fileMasks, QStringLiteral("odd."));
    EXPECT_NE(odd->GetInterface()->id, hexFi->id);
    EXPECT_EQ(config.FindInterface(odd->GetInterface()->id), odd->GetInterface());
}

TEST_F(ViewCommands, HexTextHexReturnsToTheSameInterface)
{
    TFormEdit *page =
        OpenAs(QStringLiteral("a.dat"), QByteArray("abc\ndef\n"), QStringLiteral("B&inary"));
    ASSERT_TRUE(page);
    RFileInterface *binary = page->GetInterface();
    // A lastTextInterfaceId of -1 means none is remembered, and the default text interface is used
    // instead.
    const int lastText = page->lastTextInterfaceId;
    w->ActionViewInterfacesToggleHex->trigger();
    ASSERT_TRUE(page->IsTextMode());
    EXPECT_EQ(page->GetInterface(),
              lastText == -1 ? w->GetDefaultInterface(0, -1) : config.FindInterface(lastText));
    w->ActionViewInterfacesToggleHex->trigger();
    EXPECT_EQ(page->GetInterface(), binary);
    // A text interface chosen meanwhile is the one the next switch returns to.
    ASSERT_EQ(w->ChangeFileInterface(page, QStringLiteral("&Code"), false, false), 0);
    RFileInterface *code = page->GetInterface();
    w->ActionViewInterfacesToggleHex->trigger();
    EXPECT_EQ(page->GetInterface(), binary);
    w->ActionViewInterfacesToggleHex->trigger();
    EXPECT_EQ(page->GetInterface(), code);
    // A remembered interface that is no longer of the wanted kind is passed
    // over for the default one.
    page->lastHexInterfaceId = code->id;
    // lastHexInterfaceId now names a text interface, so switching to hex falls back to the default
    // hex interface.
    w->ActionViewInterfacesToggleHex->trigger();
    EXPECT_EQ(page->GetInterface(), w->GetDefaultInterface(1, -1));
}

TEST_F(ViewCommands, DrivesKeepTheirSectorsAndSectorLinesToggle)
{
    SetNoWarningsMode(true); // no prompt may open: a stray one is cancelled
    PromptRecord none;
    // A driver with no steps records any prompt that opens. An empty proposal list proves none
    // did.
    PromptDriver guard({}, &none);
    auto *drive = new FakeDrive;
    TFormEdit *page = w->CreateFileEditor(drive, true, 0, false, -1, -1, true);
    ASSERT_TRUE(page);
    RFileInterface *fi = page->GetInterface();
    const int size = fi->sectorSize, offset = fi->sectorOffset;
    // Both commands are refused with errors naming the drive's fixed 512 and 0. The stored values
    // stay unchanged.
    w->ActionViewSectorLinesSetSize->trigger();
    w->ActionViewSectorLinesSetOffset->trigger();
    EXPECT_EQ(errors, (QStringList{
                          QStringLiteral("Sector size for this drive is fixed at 512 and cannot be "
                                         "changed."),
                          QStringLiteral("Sector offset for this drive is fixed at 0 and cannot be "
                                         "changed.")}));
    EXPECT_TRUE(none.proposed.isEmpty());
    EXPECT_EQ(fi->sectorSize, size);
    EXPECT_EQ(fi->sectorOffset, offset);

    // Show Sector Lines and Show Ruler flip the stored flag whatever the
    // menu shows.
    for (auto [action, field] :
         {std::pair{w->ActionViewSectorLinesShow, &RFileInterface::sectorLinesShown},
          std::pair{w->ActionViewRulerShow, &RFileInterface::rulerShown}}) {
        const int before = fi->*field;
        // The second round sets the menu to the same state as the first, which no longer matches
        // the flag. The flag still flips back, so the handler toggles the field rather than
        // copying the check state.
        action->setChecked(before != 0);
        action->trigger();
        EXPECT_EQ(fi->*field, before ? 0 : 1) << action->objectName().toStdString();
        action->setChecked(before != 0);
        action->trigger();
        EXPECT_EQ(fi->*field, before) << action->objectName().toStdString();
    }
    fi->sectorLinesShown = 1;
    // With sector lines on, the main view draws them every 512 bytes, the drive's sector size.
    w->RefreshEditorsInterface(fi, 0);
    EXPECT_EQ(page->MainView()->sectorLineInterval, 512);

    // A custom Edit As of a drive is named Custom, for that drive.
    w->ActionViewInterfacesCustom->trigger();
    EXPECT_EQ(page->GetInterface()->name, QStringLiteral("Custom"));
    EXPECT_EQ(page->GetInterface()->fileMasks, drive->Name());
}

TEST_F(ViewCommands, SectorAndDivisionPromptsOnFiles)
{
    TFormEdit *hex =
        OpenAs(QStringLiteral("a.bin"), QByteArray(64, '\x01'), QStringLiteral("&Hex"));
    ASSERT_TRUE(hex);
    RFileInterface *fi = hex->GetInterface();
    // 0 is refused with the 1 to 2147483647 range, and 4096 is accepted.
    PromptRecord r = Prompt(w->ActionViewSectorLinesSetSize,
                            {{QStringLiteral("0"), true}, {QStringLiteral("4096"), true}});
    EXPECT_EQ(r.title, QStringLiteral("Custom Sector Size"));
    EXPECT_EQ(RangeMessages(r.boxes), QStringList{Range(1, 2147483647)});
    EXPECT_EQ(fi->sectorSize, 4096);
    r = Prompt(w->ActionViewSectorLinesSetOffset, {{QStringLiteral("100"), true}});
    EXPECT_EQ(r.title, QStringLiteral("Sector Starting Offset Size"));
    EXPECT_EQ(fi->sectorOffset, 100);
    // The division prompt proposes the view's current interval. The 6 entered reaches both the
    // interface and the main view.
    const int division = hex->MainView()->divisionInterval;
    r = Prompt(w->ActionViewDivisionCustom, {{QStringLiteral("6"), true}});
    EXPECT_EQ(r.proposed.value(0), QString::number(division));
    EXPECT_EQ(fi->division, 6);
    EXPECT_EQ(hex->MainView()->divisionInterval, 6);
    r = Prompt(w->ActionViewDivisionSetOffset, {{QStringLiteral("3"), true}});
    EXPECT_EQ(fi->divisionOffset, 3);
}

TEST_F(ViewCommands, CharacterSetEntriesGoToTheInterfaceOrThePage)
{
    TFormEdit *first = OpenAs(QStringLiteral("one.txt"), "abc\n", QStringLiteral("&Text"));
    TFormEdit *second = OpenAs(QStringLiteral("two.txt"), "def\n", QStringLiteral("&Text"));
    ASSERT_TRUE(first && second);
    RFileInterface *fi = first->GetInterface();
    RCharSetRecord *target = nullptr;
    // Looks for the ANSI set, taken only when it is not the interface's current set; otherwise the
    // ASSERT below fails.
    for (int i = 0; i < config.CharSets.Count && !target; ++i) {
        auto *s = config.CharSets.At<RCharSetRecord>(i);
        if (s->id != fi->charSet && s->id == CHARSET_ANSI)
            target = s;
    }
    ASSERT_TRUE(target);
    // Generated entries carry their plain text as the tool tip.
    QAction entry(target->name);
    entry.setToolTip(target->name);
    QObject::connect(&entry, &QAction::triggered, w,
                     &TFormOrvoEd::On_ActionViewMenuCharSet_triggered);

    // Following the interface: every page of it changes.
    w->SetCurrentFile(first, false);
    // While following the interface, the change goes to the interface and to both of its pages,
    // and marks the set most recent with order 1.
    entry.trigger();
    EXPECT_EQ(fi->charSet, target->id);
    EXPECT_EQ(first->GetCharSetIndex(), target->id);
    EXPECT_EQ(second->GetCharSetIndex(), target->id);
    EXPECT_EQ(target->recentOrder, 1);

    // A page with its own set keeps the change to itself.
    const int before = fi->charSet;
    RCharSetRecord *other = config.FindCharSet(CHARSET_EBCDIC);
    ASSERT_TRUE(other);
    // Setting a set on the page stops it following the interface. The entry then changes that page
    // only.
    first->SetCharSet(CHARSET_UTF8);
    ASSERT_EQ(first->charSetFollowsInterface, 0);
    entry.setText(other->name);
    entry.setToolTip(other->name);
    entry.trigger();
    EXPECT_EQ(first->GetCharSetIndex(), other->id);
    EXPECT_EQ(fi->charSet, before);
    EXPECT_EQ(second->GetCharSetIndex(), before);
    // Following again takes the interface's set back.
    w->ActionViewCharSetDefault->setChecked(false);
    w->ActionViewCharSetDefault->trigger();
    EXPECT_EQ(first->GetCharSetIndex(), before);

    // Entries that name nothing do nothing.
    entry.setText(QStringLiteral("No Such Set"));
    entry.setToolTip(entry.text());
    // Neither the unknown set nor the conversion to it changes anything: no error, and the bytes
    // are as written.
    entry.trigger();
    QAction convert(QStringLiteral("Convert to No Such Set"));
    QObject::connect(&convert, &QAction::triggered, w,
                     &TFormOrvoEd::On_ActionViewMenuCharSetConvert_triggered);
    convert.trigger();
    EXPECT_EQ(first->GetCharSetIndex(), before);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(Bytes(first->GetFile()), QByteArray("abc\n"));
}

TEST_F(ViewCommands, ToolbarEntriesShowAndHideTheirToolbar)
{
    // The record points at the File toolbar. Each trigger flips the bar's visibility and the
    // stored flag. An unknown name changes nothing, and the record is removed before it is
    // deleted.
    auto *info = new RToolBarInfo;
    info->name = QStringLiteral("Test Bar");
    info->toolbar = w->ToolBarFile;
    config.Toolbars.Append(info);
    w->ToolBarFile->show();
    QAction entry(QStringLiteral("Test Bar"));
    QObject::connect(&entry, &QAction::triggered, w,
                     &TFormOrvoEd::On_ActionViewMenuToolBar_triggered);
    entry.trigger();
    EXPECT_TRUE(w->ToolBarFile->isHidden());
    EXPECT_EQ(info->visible, 0);
    entry.trigger();
    EXPECT_FALSE(w->ToolBarFile->isHidden());
    EXPECT_EQ(info->visible, 1);
    entry.setText(QStringLiteral("Unknown Bar"));
    entry.trigger();
    EXPECT_FALSE(w->ToolBarFile->isHidden());
    config.Toolbars.Remove(info);
    delete info;
}

TEST_F(ViewCommands, CommandsWithoutAPageDoNothing)
{
    PromptRecord none;
    PromptDriver guard({}, &none);
    // With no page open, none of these opens a prompt or reports an error.
    for (QAction *a :
         {w->ActionViewTabsCustom, w->ActionViewGroupByCustom, w->ActionViewWidthCustom,
          w->ActionViewSectorLinesSetSize, w->ActionViewInterfacesCustom,
          w->ActionViewInterfacesToggleHex, w->ActionSelectColumnMode, w->ActionViewWordWrap,
          w->ActionViewAddressesDecimal})
        a->trigger();
    EXPECT_TRUE(none.proposed.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // With a page the Convert dialog and the options pages are in.
    OpenAs(QStringLiteral("a.bin"), QByteArray(8, '\0'), QString());
    // Once a page is open, these four commands are enabled.
    for (QAction *a : {w->ActionViewCharSetMore, w->ActionViewHighlightEdit,
                       w->ActionViewCharSetCustomize, w->ActionViewInterfacesEdit})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

// The menu command opens the program's modal options dialog, centred and
// framed, not the page's popup; a zoom dragged in it reaches the page at
// once and Escape puts the record back.
TEST_F(ViewCommands, MiniMapOptionsCommandOpensAModalDialogThatEscapeRestores)
{
    TFormEdit *page = OpenAs(QStringLiteral("map.bin"), QByteArray(4096, '\x11'), QString());
    ASSERT_TRUE(page && page->fileInterface);
    EXPECT_EQ(w->ActionViewMiniMapOptions->text(), QStringLiteral("Mini Map &Options..."));
    RFileInterface *fi = page->fileInterface;
    const int zoomBefore = fi->miniMapZoom;
    // A zoom different from the current one is picked: 5 if the zoom is already 7, otherwise 7.
    const int zoomDragged = zoomBefore == 7 ? 5 : 7;
    struct Seen
    {
        QString title;
        bool modal = false, framed = false, pagePopup = false;
        int liveZoom = 0;
    } seen;
    QTimer poll;
    // trigger blocks in the modal dialog's event loop, so this 10 ms timer runs inside it. It
    // stops itself first, so it acts once, then inspects the dialog, drags the slider, reads the
    // live zoom and closes the dialog with Escape.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TFormMiniMapOptions *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        seen.title = dialog->windowTitle();
        seen.modal = dialog->isModal();
        seen.framed = !(dialog->windowFlags() & Qt::FramelessWindowHint);
        seen.pagePopup = dialog == page->miniMapOptions;
        // The slider is held down around the position change, as a drag would be. The zoom read
        // straight after shows the change reached the page before the dialog closed.
        dialog->SliderZoom->setSliderDown(true);
        dialog->SliderZoom->setSliderPosition(zoomDragged);
        dialog->SliderZoom->setSliderDown(false);
        seen.liveZoom = fi->miniMapZoom;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    poll.start(10);
    w->ActionViewMiniMapOptions->trigger();
    EXPECT_EQ(seen.title, QStringLiteral("Mini Map Options"));
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.framed);
    EXPECT_FALSE(seen.pagePopup);
    EXPECT_EQ(seen.liveZoom, zoomDragged);
    // After Escape, the record and the page's mini map both have the zoom from before the dialog
    // opened.
    EXPECT_EQ(fi->miniMapZoom, zoomBefore);
    EXPECT_EQ(page->ScrollArea->MiniMap->zoom, zoomBefore);
}
