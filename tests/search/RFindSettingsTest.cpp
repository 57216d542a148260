// Settings record, its configuration block and the find-type mappings.
#include "search/RFindSettings.h"
#include "base/streams/RStream.h"
#include "config/RStateBlocks.h"

#include "TestUtil.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {
// Writes the block as a file of version `writeAs` would hold it, then reads it.
RFindSettings RoundTrip(const RFindSettings &in, int version)
{
    // The file always receives the current layout from Write; only the reader is told the given
    // version, so the result shows which fields that version's reader takes from a newer file.
    FILE *f = std::tmpfile();
    in.Write(f);
    std::rewind(f);
    // Starting from RFindSettings(1) means any field the chosen version does not read keeps that
    // constructor's value, which the 10000 check below relies on.
    RFindSettings out(1);
    out.Read(f, version);
    std::fclose(f);
    return out;
}
} // namespace

TEST(RFindSettings, DefaultsAndEquality)
{
    RFindSettings s(1), script(0);
    EXPECT_EQ(s.ShowAllReplacements, 1);
    EXPECT_EQ(s.Tolerance, QStringLiteral(".01"));
    EXPECT_EQ(s.MaxWildcardLength, QStringLiteral("24"));
    EXPECT_EQ(s.CustomColor.fore, -1);
    EXPECT_EQ(s.CustomColor.back, 0xFFE0E0);
    EXPECT_EQ(s.OccurrenceLimit, 10000000);
    EXPECT_EQ(script.LimitOccurrences, 0);
    // The two records differ only through the constructor argument; setting LimitOccurrences to 1
    // is expected to make them equal, so that is the field the argument changes among those
    // operator== compares.
    EXPECT_FALSE(s == script);
    script.LimitOccurrences = 1;
    EXPECT_TRUE(s == script);
}

TEST(RFindSettings, BlockRoundTripAndVersionGates)
{
    RFindSettings s(1);
    s.PadWithZeros = 1;
    s.ShowAllReplacements = 0;
    s.Tolerance = QStringLiteral("0.5");
    s.InCurrentProject = 1;
    s.FollowSymbolicLinks = 0;
    s.AllowWrapping = 0;
    // 123456789012 is above 2^32 (about 4.29 billion), so a layout that kept only 32 bits of the
    // limit would fail the round trip.
    s.OccurrenceLimit = 123456789012LL;
    s.QuickFindNextPrevious = 0;
    EXPECT_TRUE(RoundTrip(s, 20000) == s);

    // 12000: the project flag is not in the file, the link flag is.
    FILE *f = std::tmpfile();
    RFindSettings old(1);
    old.FollowSymbolicLinks = 0;
    // Version 11000..13013 layout: no InCurrentProject.
    WriteInt32(0, f); // PadWithZeros
    // Six 32-bit flags follow PadWithZeros; the one at index 4 is written as 1 and the rest as 0.
    for (int i = 0; i < 6; ++i)
        WriteInt32(i == 4 ? 1 : 0, f);
    WriteString(QStringLiteral(".01"), f);
    WriteInt32(0, f);
    WriteString(QStringLiteral("24"), f);
    WriteInt32(0, f);
    WriteInt32(0, f);
    // The tolerance, wildcard length and colour written here equal the RFindSettings(1) defaults
    // checked in the first test.
    RColor(-1, 0xFFE0E0).Write(f);
    WriteInt32(0, f); // InAllOpenFiles
    WriteInt32(1, f); // IncludeSubdirectories
    WriteInt32(0, f); // FollowSymbolicLinks
    std::rewind(f);
    RFindSettings r(1);
    // Presetting the flag to 0 lets the check at the end confirm that the 12000 reader leaves
    // InCurrentProject as it found it.
    r.InCurrentProject = 0;
    r.Read(f, 12000);
    std::fclose(f);
    EXPECT_EQ(r.FollowSymbolicLinks, 0);
    EXPECT_EQ(r.InCurrentProject, 0);

    // 10000: only IncludeSubdirectories after InAllOpenFiles; links keep 1.
    RFindSettings lo(1);
    lo.FollowSymbolicLinks = 0;
    // lo is written with FollowSymbolicLinks 0, but the 10000 reader stops after
    // IncludeSubdirectories, so the result keeps the 1 of RoundTrip's fresh record.
    RFindSettings back = RoundTrip(lo, 10000);
    EXPECT_EQ(back.FollowSymbolicLinks, 1);
}

TEST(RFindSettings, TypeSpecifiers)
{
    struct Case
    {
        const char *text;
        bool allowed;
        int type;
        const char *rest;
    } cases[] = {
        {"41 42,H", true, 1, "41 42"},    {"41 42,H", false, -1, "41 42,H"},
        {"abc,x", true, -1, "abc,x"},     {"1,2", true, -1, "1,2"},
        {"7,ui16", true, 8, "7"},         {"a,b,lf", true, 14, "a,b"},
        {"nocomma", true, -1, "nocomma"}, {"x,C", true, 17, "x"},
    };
    for (const Case &c : cases) {
        QString rest;
        EXPECT_EQ(ParseTypeSpecifier(QString::fromLatin1(c.text), c.allowed, &rest), c.type)
            << c.text;
        EXPECT_EQ(rest, QString::fromLatin1(c.rest)) << c.text;
    }
}

TEST(RFindSettings, Mappings)
{
    EXPECT_EQ(FindTypeToCharSet(20, FIND_TEXT), 20);
    EXPECT_EQ(FindTypeToCharSet(20, FIND_ASCII), 1);
    EXPECT_EQ(FindTypeToCharSet(20, FIND_UNICODE), 4);
    EXPECT_EQ(FindTypeToCharSet(20, FIND_EBCDIC), 3);
    EXPECT_EQ(FindTypeToCharSet(20, FIND_HEX), -1);
    EXPECT_EQ(ValueTypeToFindType(8), FIND_FLOAT);
    EXPECT_EQ(ValueTypeToFindType(9), FIND_DOUBLE);
    EXPECT_EQ(ValueTypeToFindType(100), FIND_TEXT);
    EXPECT_EQ(ValueTypeToFindType(103), FIND_UNICODE);
    EXPECT_EQ(ValueTypeToFindType(4), FIND_HEX);
    EXPECT_EQ(FindTypeLetter(12), QStringLiteral("ui64"));
}

TEST(RFindSettings, GlobalRecordIsTheFindBarBlock)
{
    RFindSettings *global = GetGlobalFindSettings();
    int row = 1;
    // Rows are numbered from 1; if no row belongs to the find bar, the loop leaves row at RowCount
    // + 1 and the assertion below stops the test.
    while (row <= RStateBlocks::RowCount &&
           std::strcmp(RStateBlocks::OwnerName(row), "TFormFindBar") != 0)
        ++row;
    ASSERT_LE(row, RStateBlocks::RowCount);
    // These values differ from the ones set after writing, so the final checks can only pass if
    // they came back through the file.
    global->MatchCase = 1;
    global->Tolerance = QStringLiteral("2");
    GetFindBarState()->findWidth = 300;

    FILE *f = std::tmpfile();
    // The block written for this row carries both the global settings record and the find bar's
    // width.
    RStateBlocks::Get(row)->Write(f, 20000);
    global->MatchCase = 0;
    global->Tolerance = QStringLiteral(".01");
    GetFindBarState()->findWidth = 100;
    std::rewind(f);
    // The configuration reader reads into a clone and assigns afterwards.
    std::unique_ptr<RStateBlock> scratch(RStateBlocks::Get(row)->Clone());
    scratch->Read(f, 20000);
    std::fclose(f);
    // Reading into the clone leaves the live global record unchanged until Assign copies the
    // clone's values back.
    EXPECT_EQ(global->MatchCase, 0);
    RStateBlocks::Get(row)->Assign(*scratch);
    EXPECT_EQ(global->MatchCase, 1);
    EXPECT_EQ(global->Tolerance, QStringLiteral("2"));
    EXPECT_EQ(GetFindBarState()->findWidth, 300);
    *global = RFindSettings(1);
}
