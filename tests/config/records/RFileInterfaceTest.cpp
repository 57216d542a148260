/*
 * Tests reading and writing of the file-interface record across stream versions, plus its
 * highlight-id list and the recent-file settings list. The helper functions emit the record's
 * fields in stream order. Each version test writes exactly the fields that version holds, reads
 * them back with that version, and checks that the reader stopped at the end of the stream. It
 * also checks which fields came from the bytes and which kept another value. Fields preset to
 * unusual values before Read show which ones a version leaves alone and which it resets.
 */
#include "config/RFileInterface.h"
#include "config/RConfig.h"
#include "config/records/RHighlight.h"

#include "RecordStream.h"

#include <gtest/gtest.h>

#include <QFont>

namespace {

// Font field for the hand-written heads, in the string form QFont::toString produces, so the
// reader can turn it back into a font.
const QString kFontText = QFont(QStringLiteral("Sans"), 9).toString();

// Items 1 to 18 with distinctive values; item 8 only from 10007.
void WriteHead(RecordStream &s, int version, int32_t textMode)
{
    // Name, file masks, three integers and the font; only the positions of the three integers
    // matter to the tests below.
    s.Str(QStringLiteral("N")).Str(QStringLiteral("*.x")).I32(0).I32(42).I32(1).Str(kFontText);
    s.I32(3); // address format
    if (version >= 10007)
        s.I32(1); // addresses hidden
    // Text mode leads this group; the version tests below show it choosing the mini map defaults
    // (mode 0 gives 32, mode 1 gives 50) and, below 10000, the ruler labels.
    s.I32(textMode).I32(32).I32(2).I32(2).I32(0);
    s.I32(99);              // reserved
    s.I32(16);              // character set, folded to 15
    s.I32(1).I32(0).I32(1); // endian, ruler shown, ruler decimal
}

// Items 21 to 32.
void WriteMiddle(RecordStream &s)
{
    // The first value, 8, is what the reads report as fi.division.
    s.I32(8).I32(1).I32(1).I32(4096).I32(3).I32(8).I32(2).I32(0).F32(0.25f).F32(0.75f);
    s.I32(0).I32(3); // status position, status size
}

// Items 49 to 53.
void WriteTail(RecordStream &s)
{
    // The fourth value, 3, is what the reads report as defaultLinefeeds, and the float 0.5 comes
    // back as splitterFractions[2].
    s.I32(1).I32(1).I32(1).I32(3).F32(0.5f);
}

// Thirteen mini map values; the 15014 test reads the second as the width (64), the eighth as the
// scheme (-1) and the last as the snap (8). The trailing value is the highlight-structs field,
// written only when asked.
void WriteMiniMap(RecordStream &s, bool highlightStructs)
{
    for (int32_t v : {0, 64, 4, 0, 200, 10, 1, -1, 0x112233, 0x445566, 24, 0, 8})
        s.I32(v);
    if (highlightStructs)
        s.I32(0);
}

} // namespace

// Sets fields away from their defaults, including two highlight ids, so a round trip through the
// current version 17013 shows each one survives.
TEST(RFileInterfaceTest, CurrentLayoutRoundTripsByteForByte)
{
    RFileInterface a;
    a.name = QStringLiteral("&Mine");
    a.fileMasks = QStringLiteral("*.abc;*.def");
    a.id = 123;
    a.font = QFont(QStringLiteral("Serif"), 17);
    a.textMode = 0;
    a.charSet = 1234;
    a.splitterFractions[2] = 0.125f;
    a.beautifierIndex = 5;
    a.miniMapWidth = 77;
    a.miniMapHighlightStructs = 0;
    a.highlightMatchCase = 0;
    a.AddHighlight(9);
    a.AddHighlight(3);

    RecordStream first;
    // Write returns 0 on success.
    ASSERT_EQ(a.Write(first.f), 0);
    RFileInterface b;
    ASSERT_EQ(b.Read(first.Rewind(), 17013), 0);
    // The reader must take exactly what the writer produced; a missing or extra field shows up
    // here before any value check.
    EXPECT_TRUE(first.AtEnd());
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.fileMasks, a.fileMasks);
    EXPECT_EQ(b.font, a.font);
    EXPECT_EQ(b.charSet, 1234);
    EXPECT_EQ(b.splitterFractions[2], 0.125f);
    EXPECT_EQ(b.beautifierIndex, 5);
    EXPECT_EQ(b.miniMapWidth, 77);
    EXPECT_EQ(b.miniMapHighlightStructs, 0);
    EXPECT_EQ(b.highlightMatchCase, 0);
    ASSERT_EQ(b.GetHighlightCount(), 2);
    EXPECT_EQ(b.GetHighlightId(0), 9);
    EXPECT_EQ(b.GetHighlightId(1), 3);

    // A second write from the read copy must match byte for byte, so no field is lost, defaulted
    // or reordered on the way.
    RecordStream second;
    b.Write(second.f);
    EXPECT_EQ(second.Bytes(), first.Bytes());

    // A clone writes the same bytes and owns its own highlight list.
    RFileInterface *c = a.Clone();
    RecordStream third;
    c->Write(third.f);
    EXPECT_EQ(third.Bytes(), first.Bytes());
    c->RemoveHighlight(9);
    EXPECT_EQ(a.GetHighlightCount(), 2);
    // Clone returns a heap object the caller deletes.
    delete c;
}

TEST(RFileInterfaceTest, Version10000ReadsRulerLabelsButNotArrowsAndResetsMiniMap)
{
    RecordStream s;
    WriteHead(s, 10000, 0);
    s.I32(0); // ruler labels; no ruler arrows in 10000
    WriteMiddle(s);
    s.I32(9).I32(7);         // status selection, legacy kind
    s.I32(0);                // use default font (from 17)
    s.I32(1).I32(80).I32(1); // wrap mode, column, letters (from 31)
    WriteTail(s);            // older tail: all five from 9001
    s.I32(2).I32(7).I32(7);  // the same highlight twice

    RFileInterface fi;
    // Presets that no 10000 stream holds: rulerArrows and statusValueFormat keep 5 and 6 below,
    // while the width 99 is replaced by the hex default 32 because the head's text mode is 0.
    fi.miniMapWidth = 99;
    fi.rulerArrows = 5;
    fi.statusValueFormat = 6;
    ASSERT_EQ(fi.Read(s.Rewind(), 10000), 0);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(fi.addressesHidden, 0);
    EXPECT_EQ(fi.charSet, 15);
    EXPECT_EQ(fi.rulerLabels, 0);
    EXPECT_EQ(fi.rulerArrows, 5);
    EXPECT_EQ(fi.division, 8);
    EXPECT_EQ(fi.statusSizeFormat, 3);
    // statusSizeCommas is not in a 10000 stream, so this 1 does not come from the bytes; the 11001
    // test reads a 0 from the stream.
    EXPECT_EQ(fi.statusSizeCommas, 1);
    EXPECT_EQ(fi.statusSelectionFormat, 9);
    EXPECT_EQ(fi.statusValueFormat, 6);
    EXPECT_EQ(fi.legacyKind, 7);
    EXPECT_EQ(fi.useDefaultFont, 0);
    EXPECT_EQ(fi.wrapColumn, 80);
    // No show-wrap-line field below 11010.
    EXPECT_EQ(fi.showWrapLine, 0);
    EXPECT_EQ(fi.defaultLinefeeds, 3);
    EXPECT_EQ(fi.splitterFractions[2], 0.5f);
    EXPECT_EQ(fi.miniMapWidth, 32); // hex defaults
    // The id 7 written twice comes back once, so Read drops duplicates.
    ASSERT_EQ(fi.GetHighlightCount(), 1);
    EXPECT_EQ(fi.GetHighlightId(0), 7);
}

TEST(RFileInterfaceTest, BelowVersion10000RulerLabelsFollowTheMode)
{
    for (int32_t textMode : {0, 1}) {
        RecordStream s;
        WriteHead(s, 9001, textMode);
        WriteMiddle(s);
        s.I32(9).I32(7).I32(0).I32(1).I32(80).I32(1);
        WriteTail(s);
        // Highlight count 0.
        s.I32(0);
        RFileInterface fi;
        fi.Read(s.Rewind(), 9001);
        EXPECT_TRUE(s.AtEnd());
        // Mode 0 turns the labels on and mode 1 off; the width defaults follow the same mode, 32
        // or 50.
        EXPECT_EQ(fi.rulerLabels, textMode ? 0 : 1);
        EXPECT_EQ(fi.miniMapWidth, textMode ? 50 : 32);
    }
}

TEST(RFileInterfaceTest, OldestFilesStopBeforeTheWrapFields)
{
    RecordStream s;
    WriteHead(s, 16, 1);
    WriteMiddle(s);
    s.I32(9).I32(7); // below 17: no use-default-font and nothing more
    // With no use-default-font or wrap fields, the next values are the highlight count 1 and the
    // id 4.
    s.I32(1).I32(4);
    RFileInterface fi;
    fi.Read(s.Rewind(), 16);
    EXPECT_TRUE(s.AtEnd());
    // Neither value is in a version 16 stream: useDefaultFont stays 1 and wordWrapMode is 2,
    // unlike the 1 later streams write.
    EXPECT_EQ(fi.useDefaultFont, 1);
    EXPECT_EQ(fi.wordWrapMode, 2);
    ASSERT_EQ(fi.GetHighlightCount(), 1);
    EXPECT_EQ(fi.GetHighlightId(0), 4);
}

TEST(RFileInterfaceTest, Versions11999And12002DifferInTheMiniMap)
{
    // 11001 lacks both the status value format and the show-wrap line, 11999 has the format only,
    // 12002 has both; none of them writes a mini map block.
    for (int version : {11001, 11999, 12002}) {
        RecordStream s;
        WriteHead(s, version, 1);
        s.I32(0).I32(0); // ruler labels, arrows
        WriteMiddle(s);
        s.I32(0).I32(9); // commas, selection
        if (version != 11001)
            s.I32(10);   // value format
        s.I32(7).I32(0); // legacy kind, use default font
        s.I32(1).I32(80).I32(1);
        if (version >= 11010)
            s.I32(1); // show wrap line
        WriteTail(s);
        s.I32(0);

        RFileInterface fi;
        // Presets that show whether Read touches the field: 77 survives only where the mini map is
        // kept, and 6 only where no value format is read.
        fi.miniMapWidth = 77;
        fi.statusValueFormat = 6;
        fi.Read(s.Rewind(), version);
        EXPECT_TRUE(s.AtEnd()) << version;
        // From 10007 on the addresses-hidden flag is stored; WriteHead wrote 1.
        EXPECT_EQ(fi.addressesHidden, 1) << version;
        EXPECT_EQ(fi.rulerArrows, 0) << version;
        EXPECT_EQ(fi.statusSizeCommas, 0) << version;
        EXPECT_EQ(fi.statusValueFormat, version == 11001 ? 6 : 10) << version;
        EXPECT_EQ(fi.showWrapLine, version >= 11010 ? 1 : 0) << version;
        EXPECT_EQ(fi.byteOrderMark, 1) << version;
        // 12000 to 12003 keep the record's mini map; older files reset it.
        EXPECT_EQ(fi.miniMapWidth, version == 12002 ? 77 : 50) << version;
    }
}

TEST(RFileInterfaceTest, Version15014ReadsSyntaxLinesButNotTheHighlightOptions)
{
    RecordStream s;
    WriteHead(s, 15014, 1);
    s.I32(0).I32(0);
    WriteMiddle(s);
    // Status commas, selection, value format, legacy kind and use default font.
    s.I32(0).I32(9).I32(10).I32(7).I32(0);
    s.I32(1).I32(80).I32(1);
    s.I32(1).I32(0).I32(5).I32(0).I32(0); // wrap line, indent, spacing, braces, auto
    s.I32(0);                             // syntax lines
    WriteTail(s);
    // The mini map block with its highlight-structs field, then the highlight count 0.
    WriteMiniMap(s, true);
    s.I32(0);

    RFileInterface fi;
    fi.Read(s.Rewind(), 15014);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(fi.autoIndent, 0);
    EXPECT_EQ(fi.lineSpacing, 5);
    EXPECT_EQ(fi.matchBraces, 0);
    EXPECT_EQ(fi.highlightAuto, 0);
    // Match case and whole word are not in a 15014 stream, so these 1s are not from the bytes;
    // beautifierIndex -1 likewise.
    EXPECT_EQ(fi.highlightMatchCase, 1);
    EXPECT_EQ(fi.highlightWholeWord, 1);
    EXPECT_EQ(fi.syntaxLines, 0);
    EXPECT_EQ(fi.beautifierIndex, -1);
    EXPECT_EQ(fi.miniMapWidth, 64);
    EXPECT_EQ(fi.miniMapScheme, -1);
    EXPECT_EQ(fi.miniMapSnap, 8);
    EXPECT_EQ(fi.miniMapHighlightStructs, 0);
}

TEST(RFileInterfaceTest, HighlightCountPastTheEndIsRefusedWithoutAllocating)
{
    RFileInterface a;
    RecordStream s;
    a.Write(s.f);
    // A default object writes no ids, so the last four bytes are the highlight count; overwriting
    // them leaves a huge count with nothing behind it.
    std::fseek(s.f, -4, SEEK_END);
    WriteInt32(0x7FFFFFFF, s.f); // claims 2^31 - 1 ids, none follow
    RFileInterface b;
    // Read fails with -1 and leaves the list empty rather than partly filled.
    EXPECT_EQ(b.Read(s.Rewind(), 17013), -1);
    EXPECT_EQ(b.GetHighlightCount(), 0);
    int32_t more = 0;
    EXPECT_EQ(ReadInt32(more, s.f), 0u); // the stream is spent
}

TEST(RFileInterfaceTest, HighlightListOperations)
{
    RFileInterface fi;
    EXPECT_EQ(fi.GetHighlightCount(), 0);
    EXPECT_EQ(fi.IndexOfHighlight(1), -1);
    fi.RemoveHighlight(1); // no list: nothing happens
    fi.AddHighlight(1);
    fi.AddHighlight(2);
    // Adding 1 again is ignored, so the count below is 3, not 4.
    fi.AddHighlight(1);
    fi.AddHighlight(77);
    EXPECT_EQ(fi.GetHighlightCount(), 3);

    // Sorted by the rule's place in the settings list, latest first, unknown last.
    RConfig config;
    // Settings order is 2 then 1; latest first puts 1 ahead of 2, and 77, absent from the
    // settings, goes last.
    for (int32_t id : {2, 1}) {
        RHighlight *h = new RHighlight;
        h->id = id;
        config.Highlights.Append(h);
    }
    fi.SortHighlights(&config);
    EXPECT_EQ(fi.GetHighlightId(0), 1);
    EXPECT_EQ(fi.GetHighlightId(1), 2);
    EXPECT_EQ(fi.GetHighlightId(2), 77);
    // The test deletes the records it appended and empties the list before config goes out of
    // scope.
    for (int i = 0; i < config.Highlights.Count; ++i)
        delete config.Highlights.At<RHighlight>(i);
    config.Highlights.Clear();

    // Removing 2 from [1, 2, 77] moves 77 to index 1.
    fi.RemoveHighlight(2);
    EXPECT_EQ(fi.IndexOfHighlight(77), 1);
}

TEST(RFileInterfaceTest, CharSetInterfacesAndMiniMapRows)
{
    RFileInterface fi;
    // Names carry an & before the access-key letter; these four match.
    for (const char *name : {"E&BCDIC", "UTF-&8", "&Unicode", "&Text"}) {
        fi.name = QString::fromLatin1(name);
        EXPECT_TRUE(fi.IsCharSetInterface()) << name;
    }
    // Only the case differs from "&Text", and it does not match.
    fi.name = QStringLiteral("&text");
    EXPECT_FALSE(fi.IsCharSetInterface());

    struct Case
    {
        int32_t width, zoom, snap, automatic, expected;
    } cases[] = {
        {50, 2, 16, 1, 16}, // 25 rounded down to 16
        {20, 2, 16, 1, 16}, // 10 rounds to 0, which becomes the snap
        {50, 2, 0, 1, 25},  {50, 0, 16, 1, 5}, {50, 2, 16, 0, 5},
    };
    // Third case: snap 0 leaves 50 / 2 = 25 unrounded. Fourth: zoom 0 leaves the preset 5. Fifth:
    // with automatic off the preset 5 also stays.
    for (const Case &c : cases) {
        fi.miniMapWidth = c.width;
        fi.miniMapZoom = c.zoom;
        fi.miniMapSnap = c.snap;
        fi.miniMapAutoBytesPerRow = c.automatic;
        // Preset so cases where UpdateMiniMapBytesPerRow changes nothing show as 5.
        fi.miniMapBytesPerRow = 5;
        fi.UpdateMiniMapBytesPerRow();
        EXPECT_EQ(fi.miniMapBytesPerRow, c.expected) << c.width << " " << c.zoom;
    }
}

TEST(RFileSettingsListTest, RememberMovesToFrontAndDropsTheOldest)
{
    RFileSettingsList list(256);
    // Remember takes the path, then the values Find hands back in the same order: interface,
    // big-endian, wrap, column, mode, character set, bytes per line and syntax.
    list.Remember(QStringLiteral("/a"), 1, 1, 0, 1, -1, 20, 16, 3);
    list.Remember(QStringLiteral("/b"), 2, 0, 1, 0, 5, -1, -1, -1);
    list.Remember(QStringLiteral("/a"), 3, 2, 1, 0, 6, 4, 8, 7);
    // Remembering /a again replaces its entry instead of adding one.
    ASSERT_EQ(list.GetCount(), 2);
    int32_t iface = 0, mode = 0, cs = 0, bpl = 0, syntax = 0;
    int big = -1, wrap = -1, column = -1;
    EXPECT_EQ(
        list.Find(QStringLiteral("/a"), &iface, &big, &wrap, &column, &mode, &cs, &bpl, &syntax),
        0);
    EXPECT_EQ(iface, 3);
    EXPECT_EQ(big, 0); // only exactly 1 means big-endian
    EXPECT_EQ(wrap, 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(mode, 6);
    EXPECT_EQ(cs, 4);
    EXPECT_EQ(bpl, 8);
    EXPECT_EQ(syntax, 7);
    iface = 99;
    // Lookup is case-sensitive, and a miss leaves the outputs untouched.
    EXPECT_EQ(list.Find(QStringLiteral("/A"), &iface), -1);
    EXPECT_EQ(iface, 99);

    RFileSettingsList full(256);
    // 257 names into a list of 256: the first one is dropped.
    for (int i = 0; i < 257; ++i)
        full.Remember(QStringLiteral("/f%1").arg(i), i, 0, 0, 0, -1, -1, -1, -1);
    EXPECT_EQ(full.GetCount(), 256);
    EXPECT_EQ(full.Find(QStringLiteral("/f0")), -1);
    // Find returns the position: the latest name at 0, the oldest kept one at 255.
    EXPECT_EQ(full.Find(QStringLiteral("/f256")), 0);
    EXPECT_EQ(full.Find(QStringLiteral("/f1")), 255);
}

TEST(RFileSettingsListTest, StreamFormAndOlderVersions)
{
    RFileSettingsList list(40);
    list.Remember(QStringLiteral("/x"), 1, 1, 1, 1, 2, 3, 4, 5);
    RecordStream s;
    list.Write(s.f);
    // A count, then one entry of a 16-byte key, five 32-bit values and one byte, then a trailing
    // 32-bit value that comes back as Maximum 40.
    EXPECT_EQ(s.Bytes().size(), 4 + (16 + 5 * 4 + 1) + 4);
    RFileSettingsList back;
    ASSERT_EQ(back.Read(s.Rewind(), 17013), 0);
    EXPECT_EQ(back.Maximum, 40);
    int32_t syntax = 0;
    int column = 0;
    // Null outputs are skipped.
    EXPECT_EQ(back.Find(QStringLiteral("/x"), nullptr, nullptr, nullptr, &column, nullptr, nullptr,
                        nullptr, &syntax),
              0);
    EXPECT_EQ(syntax, 5);
    EXPECT_EQ(column, 1);

    // Version 9007: mode interface and character set, nothing later.
    uint8_t key[16];
    // Entries hold this 16-byte key in place of the name, so a hand-built entry is found by its
    // name.
    MakeFileNameKey(QStringLiteral("/y"), key);
    RecordStream old;
    // Count, key, interface 11, mode 12, character set 13, a one-byte field, then the trailing
    // maximum 9.
    old.I32(1).Raw(key, 16).I32(11).I32(12).I32(13).I8(2).I32(9);
    RFileSettingsList o;
    ASSERT_EQ(o.Read(old.Rewind(), 9007), 0);
    EXPECT_TRUE(old.AtEnd());
    int32_t mode = 0, cs = 0, bpl = 0;
    int wrap = 0;
    EXPECT_EQ(
        o.Find(QStringLiteral("/y"), nullptr, nullptr, &wrap, nullptr, &mode, &cs, &bpl, &syntax),
        0);
    EXPECT_EQ(mode, 12);
    EXPECT_EQ(cs, 13);
    // Bytes per line and syntax are not in 9007 entries and come back as -1.
    EXPECT_EQ(bpl, -1);
    EXPECT_EQ(syntax, -1);
    EXPECT_EQ(wrap, 1);
    EXPECT_EQ(o.Maximum, 9);

    // A count the file cannot hold.
    RecordStream bad;
    bad.I32(0x7FFFFFFF).I32(0);
    EXPECT_EQ(o.Read(bad.Rewind(), 17013), -1);
    // The failed read also dropped the entry the earlier read left in o.
    EXPECT_EQ(o.GetCount(), 0);
}
