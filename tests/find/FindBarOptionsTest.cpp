// The find bar's options popup: what each mode and type shows, the options
// that act at once, and the checks made when it closes.
#include "FindBarTestSupport.h"

#include "find/TFormFindBarOptions.h"
#include "widgets/RGroupBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using findbartest::FindBarTest;

namespace {

class FindBarOptionsTest : public FindBarTest
{
protected:
    TFormFindBarOptions *OpenPopup(int mode)
    {
        bar->ShowBar(mode);
        QTest::qWait(10); // the bar settles where the user would click it
        bar->on_ButtonOptions_pressed();
        TFormFindBarOptions *p = bar->findChild<TFormFindBarOptions *>();
        EXPECT_TRUE(p && p->isVisible());
        return p;
    }
};

// In mode 0 the find-all box shows while the pad, replacements and list-all-files boxes stay
// hidden, and ApplyAndClose copies back only the boxes that are visible.
TEST_F(FindBarOptionsTest, EachModeShowsItsOptionsAndLeavesTheOthersAlone)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'))));
    // Both are set to 1 first so that a later 1 proves the hidden boxes, now unchecked, were not
    // written back.
    Settings().PadWithZeros = 1;
    Settings().ListAllFiles = 1;
    TFormFindBarOptions *p = OpenPopup(0);
    EXPECT_TRUE(p->CheckFindAllOccurances->isVisible());
    EXPECT_FALSE(p->CheckPadWithZeros->isVisible());
    EXPECT_FALSE(p->CheckShowAllReplacements->isVisible());
    EXPECT_FALSE(p->CheckListAllFiles->isVisible());
    // Hidden boxes changed behind the user's back are not copied back.
    p->CheckPadWithZeros->setChecked(false);
    p->CheckListAllFiles->setChecked(false);
    p->CheckFindAllOccurances->setChecked(false);
    p->ApplyAndClose();
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(Settings().PadWithZeros, 1);
    EXPECT_EQ(Settings().ListAllFiles, 1);
    // The find-all box was visible in mode 0, so unchecking it does reach the settings.
    EXPECT_EQ(Settings().FindAllOccurrences, 0);

    // In mode 1 the find-all box is hidden, so checking it leaves the stored 0 as it is.
    p = OpenPopup(1);
    EXPECT_FALSE(p->CheckFindAllOccurances->isVisible());
    EXPECT_TRUE(p->CheckPadWithZeros->isVisible());
    EXPECT_TRUE(p->CheckShowAllReplacements->isVisible());
    p->CheckFindAllOccurances->setChecked(true);
    p->ApplyAndClose();
    EXPECT_EQ(Settings().FindAllOccurrences, 0);

    // Mode 3 shows the list-all-files box; with no selection made on the page, the lock button
    // stays disabled and offers to lock.
    p = OpenPopup(3);
    EXPECT_TRUE(p->CheckListAllFiles->isVisible());
    EXPECT_FALSE(p->ButtonLockRange->isEnabled());
    EXPECT_EQ(p->ButtonLockRange->text(), QStringLiteral("Lock to\nSelection"));
    // The in-files row of the advanced group shows only while it is
    // expanded, and never in the page modes.
    EXPECT_FALSE(p->CheckSymbolicLinks->isVisible());
    // A click on the centre of the group's label toggles the advanced group between expanded and
    // collapsed.
    QTest::mouseClick(p->GroupAdvancedOptions, Qt::LeftButton, {},
                      p->GroupAdvancedOptions->LabelRect().center());
    EXPECT_TRUE(p->CheckIncremental->isVisible());
    EXPECT_TRUE(p->CheckSymbolicLinks->isVisible());
    p->ApplyAndClose();
    // The group stays expanded when the popup reopens in a page mode, so the incremental box shows
    // without a click, but the symbolic-links row stays hidden.
    p = OpenPopup(0);
    EXPECT_TRUE(p->CheckIncremental->isVisible());
    EXPECT_FALSE(p->CheckSymbolicLinks->isVisible());
    // Two clicks collapse and then re-expand the group, and the in-files row is still hidden in
    // mode 0.
    QTest::mouseClick(p->GroupAdvancedOptions, Qt::LeftButton, {},
                      p->GroupAdvancedOptions->LabelRect().center());
    QTest::mouseClick(p->GroupAdvancedOptions, Qt::LeftButton, {},
                      p->GroupAdvancedOptions->LabelRect().center());
    EXPECT_TRUE(p->CheckIncremental->isVisible());
    EXPECT_FALSE(p->CheckSymbolicLinks->isVisible());
    p->ApplyAndClose();
}

// These options act as soon as they are clicked, before ApplyAndClose, and the bar's caption
// follows them: Method 2 adds R to the caption, wildcard search sets Method 1 and clears regex, a
// second wildcard click gives 0, and match case adds C.
TEST_F(FindBarOptionsTest, WildcardsAndRegularExpressionsExcludeEachOther)
{
    TFormFindBarOptions *p = OpenPopup(0);
    p->CheckRegularExpressions->click();
    EXPECT_EQ(Settings().Method, 2);
    EXPECT_EQ(bar->ButtonOptions->text(), QStringLiteral("Optio&ns (R)"));
    p->CheckWildcardSearch->click();
    EXPECT_FALSE(p->CheckRegularExpressions->isChecked());
    EXPECT_EQ(Settings().Method, 1);
    EXPECT_EQ(bar->ButtonOptions->text(), QStringLiteral("Optio&ns"));
    p->CheckWildcardSearch->click();
    EXPECT_EQ(Settings().Method, 0);
    p->CheckMatchCase->click();
    EXPECT_EQ(Settings().MatchCase, 1);
    EXPECT_EQ(bar->ButtonOptions->text(), QStringLiteral("Optio&ns (C)"));
    p->ApplyAndClose();
}

// Each bad limit, whether zero, negative, not a number or empty, gets a status message and leaves
// 777 stored, while the wildcard length entered in the same apply is still saved.
TEST_F(FindBarOptionsTest, BadLimitsAreRefusedAndTheOldLimitStays)
{
    Settings().OccurrenceLimit = 777;
    for (const char *text : {"0", "-5", "abc", ""}) {
        SCOPED_TRACE(text);
        // Each pass reopens the popup, so the box must show the stored 777 again rather than the
        // bad text from the pass before.
        TFormFindBarOptions *p = OpenPopup(0);
        EXPECT_EQ(p->EditLimitOccurrences->text(), QStringLiteral("777"));
        p->EditLimitOccurrences->setText(QLatin1String(text));
        p->EditWildcardLength->setText(QStringLiteral("12"));
        p->ApplyAndClose();
        EXPECT_EQ(Status(), QStringLiteral("Invalid limit find occurrences value '") +
                                QLatin1String(text) + QStringLiteral("'."));
        EXPECT_EQ(Settings().OccurrenceLimit, 777);
        EXPECT_EQ(Settings().MaxWildcardLength, QStringLiteral("12"));
    }
    // Beyond 32 bits the limit is kept whole.
    TFormFindBarOptions *p = OpenPopup(0);
    p->EditLimitOccurrences->setText(QStringLiteral("5000000000"));
    p->ApplyAndClose();
    EXPECT_EQ(Settings().OccurrenceLimit, Q_INT64_C(5000000000));
    p = OpenPopup(0);
    EXPECT_EQ(p->EditLimitOccurrences->text(), QStringLiteral("5000000000"));
    // A negative wildcard length is refused with its own message, and the 12 stored by the loop
    // stays.
    p->EditWildcardLength->setText(QStringLiteral("-3"));
    p->ApplyAndClose();
    EXPECT_EQ(Status(), QStringLiteral("Invalid maximum wildcard length '-3'."));
    EXPECT_EQ(Settings().MaxWildcardLength, QStringLiteral("12"));
}

// The tolerance text is always stored as typed, but it is checked and warned about only when the
// popup shows the float group; in the cases, type 13 shows it and type 0 does not.
TEST_F(FindBarOptionsTest, ToleranceIsCheckedOnlyForFloatTypes)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'))));
    struct Case
    {
        int type;
        bool warns;
    } cases[] = {{13, true}, {0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The status is cleared first so that a warning from the previous case cannot satisfy the
        // check.
        ClearStatusMessage();
        bar->ShowBar(0);
        ChooseFindType(c.type);
        TFormFindBarOptions *p = OpenPopup(0);
        EXPECT_EQ(p->GroupFloat->isVisible(), c.warns);
        p->EditTolerance->setText(QStringLiteral("-1"));
        p->ApplyAndClose();
        EXPECT_EQ(Settings().Tolerance, QStringLiteral("-1"));
        EXPECT_EQ(Status() == QStringLiteral("Invalid tolerance value '-1'."), c.warns);
        QTest::qWait(2100); // past the warning's hold
    }
}

// Choosing type 15 disables the options that do not apply to it, while controls tied to their own
// check boxes keep following those boxes.
TEST_F(FindBarOptionsTest, VariableNameDisablesWhatDoesNotApply)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    // UseCustomColor is 1, so the colour picker stays enabled; LimitOccurrences is 0, so the limit
    // box is disabled by its own unchecked box, not by the type.
    Settings().UseCustomColor = 1;
    Settings().LimitOccurrences = 0;
    bar->ShowBar(0);
    ChooseFindType(15);
    TFormFindBarOptions *p = OpenPopup(0);
    for (QWidget *off : {static_cast<QWidget *>(p->CheckFindAllOccurances),
                         static_cast<QWidget *>(p->CheckRegularExpressions),
                         static_cast<QWidget *>(p->CheckWildcardSearch),
                         static_cast<QWidget *>(p->CheckMultipleRanges),
                         static_cast<QWidget *>(p->CheckCustomColor),
                         static_cast<QWidget *>(p->CheckLimitOccurrences),
                         static_cast<QWidget *>(p->EditWildcardLength),
                         static_cast<QWidget *>(p->GroupRange)})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    // The pickers and the limit box still follow their check boxes.
    EXPECT_TRUE(p->LabelColorFore->isEnabled());
    EXPECT_FALSE(p->EditLimitOccurrences->isEnabled());
    EXPECT_TRUE(p->CheckMatchCase->isEnabled());
    p->ApplyAndClose();
}

// With no selection the lock button is disabled; after the page selects 16 bytes from offset 8,
// clicking it locks exactly that range, flips its caption to unlock, and shows the bar's unlock
// button.
TEST_F(FindBarOptionsTest, TheLockButtonLocksTheSelection)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    TFormFindBarOptions *p = OpenPopup(0);
    EXPECT_FALSE(p->ButtonLockRange->isEnabled());
    p->ApplyAndClose();
    page->SetSelection(8, 16, 1);
    p = OpenPopup(0);
    ASSERT_TRUE(p->ButtonLockRange->isEnabled());
    p->ButtonLockRange->click();
    EXPECT_TRUE(page->IsRangeLocked());
    EXPECT_EQ(page->GetLockRangeStart(), 8);
    EXPECT_EQ(page->GetLockRangeSize(), 16);
    EXPECT_EQ(p->ButtonLockRange->text(), QStringLiteral("Unlock\nSelection"));
    EXPECT_TRUE(bar->ButtonUnlockRange->isVisible());
    p->ApplyAndClose();
    // A locked range that passes the end is clamped to the document.
    page->SetLockRange(true, 60, 100);
    Rint64 start = 0, length = 0;
    TFormFindBar::GetLockedRange(page, &start, &length);
    EXPECT_EQ(start, 60);
    EXPECT_EQ(length, 4);
}

// With BarsAbove 1 the popup's top sits one pixel below the button's bottom edge; with 0 its
// bottom sits one pixel above the button's top, so the popup never covers the editor side.
TEST_F(FindBarOptionsTest, ThePopupOpensAwayFromTheEditor)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'))));
    for (int above : {0, 1}) {
        SCOPED_TRACE(above);
        config.BarsAbove = above;
        TFormFindBarOptions *p = OpenPopup(0);
        // The short wait lets the popup reach its final position before the geometry is compared.
        QTest::qWait(30);
        const QRect button(bar->ButtonOptions->mapToGlobal(QPoint(0, 0)),
                           bar->ButtonOptions->size());
        if (above)
            EXPECT_EQ(p->geometry().top(), button.bottom() + 1);
        else
            EXPECT_EQ(p->geometry().bottom() + 1, button.top());
        // Escape applies and closes.
        QTest::keyClick(p, Qt::Key_Escape);
        EXPECT_FALSE(p->isVisible());
    }
}

} // namespace
