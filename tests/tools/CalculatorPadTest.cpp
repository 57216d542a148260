// The calculator pad of a calculator page: its keys type into the page and
// "=" evaluates the current block.
#include "DataToolsTestSupport.h"

#include "editor/REditOrvo.h"
#include "page/RCalculator.h"

#include <QClipboard>
#include <QImage>
#include <QToolButton>

using namespace dttools;

namespace {

class CalculatorPadTest : public DataToolsWindowTest
{
protected:
    TFormEdit *page = nullptr;
    RCalculator *pad = nullptr;

    // The frame must be shown and active for the key and mouse clicks to land. F8 is set before
    // the trigger so that the Run caption can carry it.
    void SetUp() override
    {
        DataToolsWindowTest::SetUp();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        QApplication::setActiveWindow(frame);
        w->ActionToolsCalculator->setShortcut(QKeySequence(QStringLiteral("F8")));
        w->ActionToolsCalculator->trigger();
        // Processing events lets the new calculator page become the current editor.
        QCoreApplication::processEvents();
        page = gCurrentEditor;
        ASSERT_TRUE(page && page->HasCalculator());
        pad = page->findChild<RCalculator *>();
        ASSERT_TRUE(pad) << "the page carries the pad";
    }

    QByteArray Text() { return Bytes(page->GetFile()); }
};

TEST_F(CalculatorPadTest, KeysTypeTheirTexts)
{
    struct Case
    {
        // A pointer to a member lets one table drive the button clicks.
        QToolButton *RCalculator::*key;
        const char *typed;
    } cases[] = {
        {&RCalculator::ButtonAnd, "&"},       {&RCalculator::ButtonSin, "Sin("},
        {&RCalculator::ButtonH, "h"},         {&RCalculator::ButtonShiftLeft, "<<"},
        {&RCalculator::Button7, "7"},         {&RCalculator::ButtonF, "F"},
    };
    QByteArray expected;
    for (const Case &c : cases) {
        QTest::mouseClick(pad->*c.key, Qt::LeftButton);
        expected += c.typed;
        EXPECT_EQ(Text(), expected) << c.typed;
    }
    // Qt treats a single & in button text as a mnemonic marker, so the caption is "&&" to show one
    // & while the key types only "&".
    EXPECT_EQ(pad->ButtonAnd->text(), QStringLiteral("&&"));
    // The six keys typed 1+4+1+2+1+1 = 10 bytes, and the cursor sits after them with no selection.
    EXPECT_EQ(page->GetCursorPosition(), expected.size());
    EXPECT_EQ(page->GetSelectionSize(), 0);

    // Backspace removes only the last character typed, the "F".
    QTest::mouseClick(pad->ButtonBackspace, Qt::LeftButton);
    expected.chop(1);
    EXPECT_EQ(Text(), expected);
    QTest::mouseClick(pad->ButtonClear, Qt::LeftButton);
    EXPECT_TRUE(Text().isEmpty());
    // At position 0 and on an empty page both do nothing.
    QTest::mouseClick(pad->ButtonBackspace, Qt::LeftButton);
    QTest::mouseClick(pad->ButtonClear, Qt::LeftButton);
    EXPECT_TRUE(Text().isEmpty());
}

TEST_F(CalculatorPadTest, EqualsWritesTheResultAndCopyTakesIt)
{
    page->SetCursorPosition(0, RNavReason::Plain);
    page->FocusEditor();
    QTest::keyClicks(page->MainView(), QStringLiteral("return "));
    QTest::mouseClick(pad->Button1, Qt::LeftButton);
    QTest::mouseClick(pad->ButtonPlus, Qt::LeftButton);
    QTest::mouseClick(pad->Button2, Qt::LeftButton);
    page->FocusEditor();
    QTest::keyClicks(page->MainView(), QStringLiteral(";"));
    QTest::mouseClick(pad->ButtonEqual, Qt::LeftButton);
    // The evaluation runs in the background. Waiting and then processing events lets its result
    // line reach the page.
    WaitForRuns();
    QCoreApplication::processEvents();
    const QByteArray text = Text();
    EXPECT_TRUE(text.startsWith("return 1+2;")) << text.constData();
    // Either form of the hexadecimal suffix is accepted.
    EXPECT_TRUE(text.endsWith("<<< Result = 3 [3h]\n") || text.endsWith("<<< Result = 3 [0x3]\n"))
        << text.constData();
    // Clearing the clipboard first means a "3" left over from earlier cannot pass the check.
    QApplication::clipboard()->clear();
    QTest::mouseClick(pad->ButtonCopy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3"));
}

TEST_F(CalculatorPadTest, RunCaptionAndColours)
{
    EXPECT_EQ(pad->ButtonRun->text(), QStringLiteral("Run (F8)"));
    // With an empty shortcut, the caption loses its bracketed key.
    pad->SetRunShortcut(QKeySequence());
    EXPECT_EQ(pad->ButtonRun->text(), QStringLiteral("Run"));

    // Digits are drawn in blue, "=" in red: the text's solid pixels come
    // within the antialiasing's blend of the colour.
    auto hasColour = [](QWidget *button, const QColor &colour) {
        const QImage image = button->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as the colour when its three channel differences sum to 40 or
                // less. For example, (100, 140, 180) against the blue gives 9+6+2 = 17, which
                // matches.
                if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                        qAbs(c.blue() - colour.blue()) <= 40)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasColour(pad->Button5, QColor(91, 134, 178)));
    EXPECT_TRUE(hasColour(pad->ButtonEqual, QColor(255, 0, 0)));
    // Copy is checked against red to show that the match does not turn up on just any button.
    EXPECT_FALSE(hasColour(pad->ButtonCopy, QColor(255, 0, 0)));
}

} // namespace
