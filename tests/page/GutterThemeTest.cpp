// The gutter's line numbers read on every built-in theme: a plain line, a
// line with a breakpoint and the line the debugger stopped at, with the
// numbers' leading space on and off and debugging on and off.
#include "PageTestSupport.h"

#include "base/streams/RColor.h"
#include "base/streams/RColorContrast.h"
#include "PixelContrast.h"
#include "lang/interp/RBreakpoints.h"
#include "syntax/RTheme.h"
#include "syntax/RThemeTables.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

class GutterTheme : public ::testing::TestWithParam<int>
{
};

TEST_P(GutterTheme, LineNumbersReadOnBreakpointAndDebuggerLines)
{
    const char *name = RThemeTables::BuiltIns[GetParam()].name;
    RTheme saved;
    saved.Assign(RTheme::Current());
    RTheme built;
    built.Build(QString::fromUtf8(name), 1, 0);
    RTheme::Current().Assign(built);
    {
        Environment env;
        Page p("a = 1;\nb = 2;\nc = 3;\nd = 4;\n", true);
        RBreakpointList breakpoints;
        breakpoints.AddLine(1);
        breakpoints.AddLine(2);
        REditOrvo *v = p.View();
        v->isSourceFile = 1;
        p.page->SetBreakpointList(&breakpoints);
        p.Show();
        for (const int leadingSpace : {1, 0})
            for (const bool debugging : {false, true}) {
                env.config.LineNumbersSpace = leadingSpace;
                p.page->ApplyThemeColors();
                p.page->SetDebugEnabled(debugging);
                p.page->SetDebugLine(debugging ? 2 : -1);
                const QImage image = v->grab().toImage();
                // The numbers' column, short of the separator at its right.
                const int right = v->addressAreaWidth - 2;
                for (int line = 0; line < 3; ++line) {
                    const QRect number(right - 12, v->RowToY(line), 12, v->rowHeight);
                    EXPECT_GE(AreaTextContrast(image, number), 4.5)
                        << name << ": line " << line + 1 << ", leading space " << leadingSpace
                        << (debugging ? ", debugging" : "");
                }
            }
        p.page->SetBreakpointList(nullptr);
    }
    RTheme::Current().Assign(saved);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, GutterTheme, ::testing::Range(0, RThemeTables::BuiltInCount),
                         [](const ::testing::TestParamInfo<int> &info) {
                             std::string name;
                             for (const char *c = RThemeTables::BuiltIns[info.param].name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace
