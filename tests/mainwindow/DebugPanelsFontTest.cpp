// The Breakpoints and Call Stack panels take the results font from the
// window, at start-up and when the fonts change.
#include "FileTestSupport.h"

#include "config/RConfig.h"
#include "results/TFormBreakpoints.h"
#include "results/TFormCallStack.h"

namespace {

using mwtest::MainWindowTest;

class DebugPanelsFontTest : public MainWindowTest
{
};

} // namespace

TEST_F(DebugPanelsFontTest, BreakpointsAndCallStackFollowTheResultsFont)
{
    ASSERT_TRUE(w->BreakpointsPanel() && TFormCallStack::Instance());
    for (int size : {17, 9}) {
        QFont font(QStringLiteral("DejaVu Sans Mono"), size);
        gConfig->FontTemplateResults = font;
        if (size == 17)
            w->ApplyOutputPanelsState();
        else
            w->UpdateOutputPanelsFont();
        EXPECT_EQ(w->BreakpointsPanel()->GridBreakpoints->font(), font) << size;
        EXPECT_EQ(TFormCallStack::Instance()->GridCallStack->font(), font) << size;
    }
}
