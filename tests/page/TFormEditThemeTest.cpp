// The theme and the editor options reach both views of a page, and follow
// the settings when they are applied again.
#include "PageTestSupport.h"

#include "lang/interp/RCompile.h"
#include "widgets/RDockHeader.h"
#include "syntax/RTheme.h"

#include <gtest/gtest.h>

#include <set>

using namespace pagetest;

namespace {

// One row per editor option: the config field it sets through a member pointer, two values to
// write, and a reader that fetches the matching field from a view, so one loop can drive every
// option alike.
struct OptionCase
{
    const char *name;
    int32_t RConfig::*setting;
    // on and off always differ, so a view that ignored the setting would fail one of the passes;
    // for "hex display format" they are 1 and 2, not 1 and 0.
    int on, off;
    // A plain function pointer; the captureless lambdas in the table convert to it.
    int (*read)(const REditOrvo *);
};

const OptionCase kOptions[] = {
    {"highlight current byte", &RConfig::HighlightCurrentByte, 1, 0,
     [](const REditOrvo *v) { return int(v->highlightCurrentByte); }},
    {"shadow cursor", &RConfig::ShadowCursor, 1, 0,
     [](const REditOrvo *v) { return int(v->showShadowCaret); }},
    {"highlight variables", &RConfig::HighlightVariables, 1, 0,
     [](const REditOrvo *v) { return v->highlightVariables; }},
    {"highlight struct", &RConfig::HighlightStruct, 1, 0,
     [](const REditOrvo *v) { return v->highlightStruct; }},
    {"minimum hex address digits", &RConfig::MinAddressDigitsHex, 9, 5,
     [](const REditOrvo *v) { return v->minAddressDigits; }},
    {"minimum text address digits", &RConfig::MinAddressDigitsText, 7, 2,
     [](const REditOrvo *v) { return v->minLineNumberDigits; }},
    {"minimize address digits", &RConfig::MinimizeAddressDigits, 1, 0,
     [](const REditOrvo *v) { return v->minimizeAddressDigits; }},
    {"colon in address", &RConfig::ShowColonInAddress, 1, 0,
     [](const REditOrvo *v) { return v->addressColonGroups; }},
    {"colon after address", &RConfig::ShowColonAfterAddress, 1, 0,
     [](const REditOrvo *v) { return v->addressColonAfter; }},
    {"type specifiers", &RConfig::ShowTypeSpecifiers, 1, 0,
     [](const REditOrvo *v) { return v->addressTypeSpecifiers; }},
    {"hex display format", &RConfig::HexDisplayFormat, 1, 2,
     [](const REditOrvo *v) { return v->hexMarkerStyle; }},
    {"mouse wheel lines", &RConfig::MouseWheelLines, 7, 1,
     [](const REditOrvo *v) { return v->wheelLines; }},
    {"scroll shadow", &RConfig::ShowShadow, 1, 0,
     [](const REditOrvo *v) { return v->showScrollShadow; }},
    {"Home always to column 0", &RConfig::HomeAlwaysZero, 1, 0,
     [](const REditOrvo *v) { return v->homeAlwaysZero; }},
    {"input method editors", &RConfig::AllowIMEs, 1, 0,
     [](const REditOrvo *v) { return v->allowInputMethods; }},
    {"paste on middle click", &RConfig::PasteMiddleClick, 1, 0,
     [](const REditOrvo *v) { return v->pasteOnMiddleClick; }},
    {"resize character area", &RConfig::ResizeCharArea, 1, 0,
     [](const REditOrvo *v) { return v->resizeCharArea; }},
    {"caret height", &RConfig::CaretHeight, 4, 0,
     [](const REditOrvo *v) { return v->caretExtraHeight; }},
    {"caret style", &RConfig::CaretStyle, 2, 0,
     [](const REditOrvo *v) { return v->caretStyle; }},
    {"lower-case hex", &RConfig::LowercaseHex, 1, 0,
     [](const REditOrvo *v) { return v->lowercaseHex; }},
    {"animated scrolling", &RConfig::AnimatedScrolling, 1, 0,
     [](const REditOrvo *v) { return v->animatedScrolling; }},
    {"minimize horizontal scrolling", &RConfig::MinimizeHorizontalScrolling, 1, 0,
     [](const REditOrvo *v) { return v->minimizeHorizontalScrolling; }},
    {"line numbers space", &RConfig::LineNumbersSpace, 1, 0,
     [](const REditOrvo *v) { return v->lineNumberLeadingSpace; }},
};

} // namespace

TEST(PageTheme, EditorOptionsReachBothViewsAndFollowTheSettings)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    // Writing on, then off, then on again checks each option in both directions and leaves every
    // setting at its on value, which the out-of-range checks below rely on.
    for (bool on : {true, false, true}) {
        for (const OptionCase &c : kOptions)
            env.config.*c.setting = on ? c.on : c.off;
        // One call has to carry every setting to both views, so the split view is checked as well
        // as the main one.
        p.page->ApplyThemeColors();
        for (const OptionCase &c : kOptions)
            for (REditOrvo *v : {p.page->MainView(), p.page->SplitView()})
                EXPECT_EQ(c.read(v), on ? c.on : c.off) << c.name;
    }
    // Out-of-range settings do not reach the view.
    env.config.MinAddressDigitsHex = 30;
    env.config.MouseWheelLines = 0;
    env.config.CaretHeight = 99;
    p.page->ApplyThemeColors();
    // Three outcomes are expected: 30 hex digits leave the earlier 9 in place, 0 wheel lines gives
    // 1 rather than the earlier 7, and a caret height of 99 gives 5 rather than the earlier 4.
    EXPECT_EQ(p.View()->minAddressDigits, 9);
    EXPECT_EQ(p.View()->wheelLines, 1);
    EXPECT_EQ(p.View()->caretExtraHeight, 5);
}

TEST(PageTheme, VariableHintsOnlyWithTemplateResults)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    env.config.ShowVariableHints = 1;
    p.page->ApplyThemeColors();
    // The setting is on, but with no template results the hints stay off; they turn on only once
    // templateResults is set.
    EXPECT_EQ(p.View()->showVariableHints, 0);
    RCompile results;
    // results is a local, so the page only borrows it.
    p.page->templateResults = &results;
    p.page->ApplyThemeColors();
    EXPECT_EQ(p.View()->showVariableHints, 1);
    env.config.ShowVariableHints = 0;
    p.page->ApplyThemeColors();
    EXPECT_EQ(p.View()->showVariableHints, 0);
    // results is declared after p and so is destroyed first; clearing the pointer keeps the page
    // from holding the address of a destroyed object.
    p.page->templateResults = nullptr;
}

// Debugger value hints belong to script and template pages, and follow
// the option once the interface is applied again.
TEST(PageTheme, DebugHintsOnSourcePagesFollowTheOption)
{
    Environment env;
    // The script and template pages get their interface ids; the data page is built without one.
    Page script(edittest::Counting(64), true, CHARSET_ANSI, R_INTERFACE_SCRIPT_ID);
    Page templ(edittest::Counting(64), true, CHARSET_ANSI, R_INTERFACE_TEMPLATE_ID);
    Page data(edittest::Counting(64), false);
    env.config.DebugShowHint = 1;
    for (Page *p : {&script, &templ, &data})
        p->page->ApplyInterface(true);
    EXPECT_EQ(script.View()->debugHints, 1);
    EXPECT_EQ(templ.View()->debugHints, 1);
    // Even with the option on, only the script and template pages get hints.
    EXPECT_EQ(data.View()->debugHints, 0);
    env.config.DebugShowHint = 0;
    // Only the script page is applied again, and the change of option reaches it through
    // ApplyInterface.
    script.page->ApplyInterface(true);
    EXPECT_EQ(script.View()->debugHints, 0);
}

TEST(PageTheme, ThemeOpacitiesScrollerAndLines)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    RTheme &theme = RTheme::Current();
    // These slots are saved and restored at the end, since RTheme::Current is shared beyond this
    // test; slot 67, read below, is neither set nor restored.
    const int themeSlots[] = {13, 18, 19, 20, 160, 161, 163, 235, 236, 237, 238, 239, 243, 245, 298, 299,
                         300, 302, 303};
    std::vector<int32_t> saved;
    for (int s : themeSlots)
        saved.push_back(theme.GetSlot(s));
    // Opacities in 0 to 255, colours above.
    const std::set<int> opacities = {160, 161, 163, 238, 239, 243, 245, 300, 303};
    // Each slot other than 13, 18 and 19 gets its own value, with n counting up from 1: slot 20
    // gets 0x101011, slot 160 gets 22 and slot 161 gets 23, so a view field taken from the wrong
    // slot would not match.
    int n = 0;
    for (int s : themeSlots)
        if (s != 13 && s != 18 && s != 19)
            theme.SetSlot(s, (opacities.count(s) ? 20 : 0x101010) + ++n);
    // Address column and its separator both in the editor background: flat.
    theme.SetSlot(13, 0x202020);
    theme.SetSlot(18, 0x202020);
    theme.SetSlot(19, 0x202020);
    p.page->ApplyThemeColors();
    for (REditOrvo *v : {p.page->MainView(), p.page->SplitView()}) {
        EXPECT_EQ(v->addressAreaMerged, 1);
        // Each field is compared with GetColorValue of its slot, not with the raw value written
        // above.
        EXPECT_EQ(v->selectionForeAlpha, theme.GetColorValue(160));
        EXPECT_EQ(v->selectionBackAlpha, theme.GetColorValue(161));
        EXPECT_EQ(v->scrollIndicatorAlpha, theme.GetColorValue(163));
        EXPECT_EQ(v->inactiveCaretAlpha, theme.GetColorValue(239));
        EXPECT_EQ(v->highlightVariableAlpha, theme.GetColorValue(243));
        EXPECT_EQ(v->highlightStructAlpha, theme.GetColorValue(245));
        // The four middle-click scroller colours come from the consecutive slots 235 to 238.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v->middleClickScrollerColors[i], theme.GetColorValue(235 + i)) << i;
        EXPECT_EQ(v->addressHighlightForeColor, theme.GetColorValue(298));
        EXPECT_EQ(v->addressHighlightBackColor, theme.GetColorValue(299));
        EXPECT_EQ(v->addressHighlightAlpha, theme.GetColorValue(300));
        EXPECT_EQ(v->sectionLineColor, theme.GetColorValue(302));
        EXPECT_EQ(v->sectionLineAlpha, theme.GetColorValue(303));
    }
    // The file bar and the dock header also take their line colours from the theme, from slots 20
    // and 67.
    EXPECT_EQ(p.page->ScrollArea->FileBar->lineColor, theme.GetColorValue(20));
    EXPECT_EQ(p.page->DockHeader->lineColor, theme.GetColorValue(67));
    // Changing slot 19 alone makes the three slots differ, and the address area is no longer
    // merged.
    theme.SetSlot(19, 0x303030);
    p.page->ApplyThemeColors();
    EXPECT_EQ(p.View()->addressAreaMerged, 0);
    // Restores go index for index with themeSlots, the order in which the values were saved.
    for (size_t i = 0; i < saved.size(); ++i)
        theme.SetSlot(themeSlots[i], saved[i]);
}
