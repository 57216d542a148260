// Slot lookup with the parent chain, raw pairs, numbered styles, the dark
// test and the small accessors of a theme.
#include "ThemeTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

// Counts heap allocations of this test program, so a test can show that a
// piece of code allocates nothing.
static std::atomic<long> gAllocations{0};

// Replaces the global scalar new; a zero size still gets a distinct block, and failure throws as
// the standard requires. Relaxed ordering suffices since only the total is read.
void *operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Frees with std::free to pair with the malloc in operator new.
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

TEST(ThemeColors, ChainOfInheritEndsInMinusOneAndWhite)
{
    RTheme theme;
    // 174 -> 173 -> 1: all three inherit.
    for (int slot : {174, 173, 1})
        theme.SetSlot(slot, -1);
    EXPECT_EQ(theme.GetColorValue(174), -1);
    // A value of -1 at the end of the chain reads as white.
    EXPECT_EQ(theme.GetColor(174), QColor(255, 255, 255));
    // A value anywhere on the chain is found; the nearest wins.
    theme.SetSlot(1, 0x102030);
    EXPECT_EQ(theme.GetColorValue(174), 0x102030);
    theme.SetSlot(173, 0x405060);
    EXPECT_EQ(theme.GetColorValue(174), 0x405060);
    // Slot values are read as 0xBBGGRR: 0x405060 gives red 0x60, green 0x50, blue 0x40.
    EXPECT_EQ(theme.GetColor(174), QColor(0x60, 0x50, 0x40));
    // Outside the table there is nothing.
    EXPECT_EQ(theme.GetColorValue(-1), -1);
    EXPECT_EQ(theme.GetColorValue(325), -1);
}

TEST(ThemeColors, ParentChainsOfTheScrollBarsAndTitleBar)
{
    RTheme theme;
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    // 177 -> 176 -> 172 -> 13 and 309 -> 308 -> 304.
    for (int slot : {177, 176, 172, 309, 308})
        theme.SetSlot(slot, -1);
    // Values set only at the ends of the chains, so every slot between must inherit.
    theme.SetSlot(13, 0x010203);
    theme.SetSlot(304, 0x0A0B0C);
    EXPECT_EQ(theme.GetColorValue(177), 0x010203);
    EXPECT_EQ(theme.GetColorValue(309), 0x0A0B0C);
}

TEST(ThemeColors, PairsAreRawAndFixedPairsReadTheirSlots)
{
    RTheme theme;
    theme.SetSlot(13, -1);
    theme.SetSlot(14, -1);
    // The pair of slot 13 reads slots 13 and 14 raw: -1 is kept, not looked up through the chain.
    EXPECT_EQ(theme.GetColorPair(13), RColor(-1, -1));
    theme.SetSlot(14, 0x123456);
    EXPECT_EQ(theme.GetColorPair(13), RColor(-1, 0x123456));
    EXPECT_EQ(theme.GetColorPair2(16, 324), RColor(theme.GetSlot(16), theme.GetSlot(324)));
    // Getters of fixed pairs, with their foreground slot; each reads its background from the slot
    // after.
    const struct
    {
        RColor (RTheme::*get)() const;
        int fg;
    } fixed[] = {{&RTheme::GetFindColor, 40},
                 {&RTheme::GetModifiedColors, 31},
                 {&RTheme::GetBookmarkColors, 116}};
    for (const auto &f : fixed) {
        SCOPED_TRACE(f.fg);
        // A distinct value per getter: 40 % 7 + 1 = 6 gives 0x666666, 31 gives 0x444444, 116 gives
        // 0x555555.
        theme.SetSlot(f.fg, 0x111111 * (f.fg % 7 + 1));
        theme.SetSlot(f.fg + 1, -1);
        EXPECT_EQ((theme.*f.get)(), RColor(theme.GetSlot(f.fg), -1));
    }
}

TEST(ThemeColors, NumberedStyles)
{
    RTheme theme;
    int error = 7;
    // Style 0 is valid and clears the error to 0; 21 and -3 lie outside and set it to -1.
    EXPECT_EQ(theme.GetStyleForeColor(0, &error), -1);
    EXPECT_EQ(error, 0);
    error = 7;
    EXPECT_EQ(theme.GetStyleForeColor(21, &error), -1);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(theme.GetStyleBackColor(-3, &error), -1);
    EXPECT_EQ(error, -1);
    // Without an error pointer an invalid index still just gives -1.
    EXPECT_EQ(theme.GetStyleForeColor(21), -1); // no error pointer
    theme.SetSlot(287, 0x00ABCD);
    EXPECT_EQ(theme.GetStyleBackColor(20, &error), 0x00ABCD);
    EXPECT_EQ(error, 0);
    theme.SetSlot(252, 0x0F0E0D);
    EXPECT_EQ(theme.GetStyleForeColor(3), 0x0F0E0D);
    EXPECT_EQ(theme.GetStyleBackColor(1), theme.GetSlot(249));
}

TEST(ThemeColors, DarkTestIsCachedUntilTheNextBuild)
{
    RTheme theme;
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0);
    EXPECT_TRUE(theme.IsDark());
    theme.SetSlot(13, 0xFFFFFF);
    // The dark test is cached: changing a slot has no effect until the next Build.
    EXPECT_TRUE(theme.IsDark());
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    EXPECT_FALSE(theme.IsDark());
    // The HSV value decides: 127 is dark, 128 is not.
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    theme.SetSlot(13, 0x7F0000);
    theme.Build(QStringLiteral("Bright Sky"), 0, 0);
    EXPECT_FALSE(theme.IsDark()); // 13 was not marked modified: rebuilt white
    theme.SetFlag(13, true);
    theme.SetSlot(13, 0x7F0000);
    theme.Build(QStringLiteral("Bright Sky"), 0, 0);
    EXPECT_TRUE(theme.IsDark());
    theme.SetSlot(13, 0x800000);
    theme.Build(QStringLiteral("Bright Sky"), 0, 0);
    EXPECT_FALSE(theme.IsDark());
}

// Modification marks reach slot 383 but not 384; HasModifications(true) ignores user styles.
TEST(ThemeColors, ModifiedBitsCustomNamesAndFlags)
{
    RTheme theme;
    EXPECT_FALSE(theme.HasModifications(false));
    theme.SetFlag(324, true);
    theme.SetFlag(383, true);
    EXPECT_TRUE(theme.IsSlotModified(324));
    EXPECT_TRUE(theme.IsSlotModified(383));
    EXPECT_FALSE(theme.IsSlotModified(384));
    EXPECT_TRUE(theme.HasModifications(true));
    theme.SetFlag(324, false);
    theme.SetFlag(383, false);
    EXPECT_FALSE(theme.HasModifications(true));

    // A modified user style counts unless user styles are ignored.
    const RColor pair(0x10, -1);
    theme.AddStyle(QStringLiteral("mine"), pair, 0, 1, 1, &pair, &pair);
    EXPECT_TRUE(theme.HasModifications(false));
    EXPECT_FALSE(theme.HasModifications(true));
    theme.FindStyle(QStringLiteral("comment"))->modified = 1;
    EXPECT_TRUE(theme.HasModifications(true));

    for (const char *custom : {"Custom", "Custom (dusk)"}) {
        theme.name = QString::fromUtf8(custom);
        EXPECT_TRUE(theme.IsCustom()) << custom;
    }
    theme.name = QStringLiteral("custom (dusk)");
    // IsCustom matches "Custom" by case.
    EXPECT_FALSE(theme.IsCustom());

    theme.flags = 0x20;
    SetThemeFlag(theme, 0x300, true);
    // 0x20 with 0x300 set gives 0x320; clearing 0x100 gives 0x220.
    EXPECT_EQ(theme.flags, 0x320u);
    SetThemeFlag(theme, 0x100, false);
    EXPECT_EQ(theme.flags, 0x220u);
    theme.styleFlags = 0x33;
    theme.SetStyleFlag(0x20, false);
    theme.SetStyleFlag(0x04, true);
    // 0x33 without 0x20 is 0x13, with 0x04 it is 0x17.
    EXPECT_EQ(theme.styleFlags, 0x17u);
}

TEST(ThemeColors, DescriptionAndBlendedColours)
{
    RTheme theme;
    theme.Build(QStringLiteral("Bright Sky"), 1, 0); // native dialogs
    theme.SetSlot(218, 0x0000FF);
    // With native dialogs the result is Bright Sky's built slot 218 value 0xB2ACA8, not the one
    // set after.
    EXPECT_EQ(theme.GetDescriptionTextColor(), QColor(0xA8, 0xAC, 0xB2));
    SetThemeFlag(theme, RTheme::FlagNativeDialogs, false);
    // Without native dialogs slot 218 is read: 0x0000FF gives pure red.
    EXPECT_EQ(theme.GetDescriptionTextColor(), QColor(0xFF, 0, 0));

    theme.SetSlot(196, 0x000000);
    theme.SetSlot(219, 0);
    // Slot 219 weights the given colour by value/255 against slot 196's colour (black here), e.g.
    // 102/255 = 0.4 gives 200·0.4 = 80, 40 and 20.
    EXPECT_EQ(theme.GetBlendedColor(QColor(200, 100, 50), 196, 219), QColor(0, 0, 0));
    theme.SetSlot(219, 255);
    EXPECT_EQ(theme.GetBlendedColor(QColor(200, 100, 50), 196, 219), QColor(200, 100, 50));
    theme.SetSlot(219, 102); // 0.4
    EXPECT_EQ(theme.GetBlendedColor(QColor(200, 100, 50), 196, 219), QColor(80, 40, 20));
}

TEST(ThemeColors, AssignCopiesEveryField)
{
    RTheme a;
    a.Build(QStringLiteral("Midnight"), 1, 0);
    a.SetFlag(5, true);
    a.SetSlot(5, 0x0C0B0A);
    a.extraFlags = 0x44;
    a.resetOnSwitch = 0;
    a.customOverrides = {{1, 2}, {3, 4}};
    a.customFileName = QStringLiteral("f");
    a.customStyles = std::make_unique<std::vector<RThemeStyle>>(1);
    const RColor pair(1, 2);
    // A null dark colour is accepted.
    a.AddStyle(QStringLiteral("user"), pair, 1, 1, 1, &pair, nullptr);

    RTheme b;
    b.Assign(a);
    EXPECT_EQ(themetest::Slots(b), themetest::Slots(a));
    EXPECT_TRUE(b.IsSlotModified(5));
    EXPECT_EQ(b.name, QStringLiteral("Midnight"));
    // ToState of both must agree, so the copy leaves no field out.
    EXPECT_EQ(b.ToState(), a.ToState());
    // Deep: the copy's styles are its own.
    b.FindStyle(QStringLiteral("user"))->fontFlags = 0;
    EXPECT_EQ(a.FindStyle(QStringLiteral("user"))->fontFlags, 1);
}

TEST(ThemeColors, LookupsAllocateNothing)
{
    RTheme theme;
    // Fixed seed, so the same 4096 slots are read each run; each lies in 0 to SlotCount - 1.
    std::mt19937 rng(5);
    std::vector<int> slotList(4096);
    for (int &s : slotList)
        s = int(rng() % RTheme::SlotCount);
    int64_t sum = 0;
    // Snapshot taken after the vector is filled, so only the 102400 lookups of each kind are
    // measured.
    const long before = gAllocations.load();
    for (int round = 0; round < 25; ++round)
        for (int s : slotList)
            sum += int64_t(theme.GetColorValue(s)) + theme.GetSlot(s);
    EXPECT_EQ(gAllocations.load(), before);
    EXPECT_NE(sum, 1); // keeps the loop
}

} // namespace
