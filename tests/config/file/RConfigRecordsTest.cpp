/*
 * Tests the versioned reading and writing of single configuration records: syntax rows, highlight
 * rules, converters, custom menus, toolbars and theme styles. Each test writes a record, or an
 * older layout built by hand with the stream helpers, into a temporary file. It reads the file
 * back at a given version, then checks chosen fields or compares the bytes each record writes.
 * ThroughFile pairs a writer and a reader over one reused file, and Stored captures what a record
 * writes so two records can be compared as stored. A sentinel written after a layout shows the
 * reader stopped exactly at that version's end.
 */
#include "config/records/RConverter.h"
#include "HeadlessRecorder.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RThemeStyle.h"
#include "config/records/RToolBarInfo.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"

#include "TestUtil.h"
#include "RecordItemNames.h"

#include <gtest/gtest.h>

namespace {
// Writes with fn into a file and hands the file, reopened for reading, to rd.
template<class W, class R> void ThroughFile(const orvotest::TempDir &dir, W fn, R rd)
{
    // Every call uses the same file name, and "wb" truncates it, so each call replaces what the
    // previous one wrote.
    const QString path = dir.file(QStringLiteral("rec"));
    FILE *f = OpenFile(path, "wb");
    fn(f);
    std::fclose(f);
    // The reader opens the file only after fclose, so the written bytes are flushed before rd sees
    // them.
    f = OpenFile(path, "rb");
    rd(f);
    std::fclose(f);
}

// What a record stores: the bytes it writes to a settings file.
template<class T> QByteArray Stored(const T &record)
{
    // tmpfile gives an unnamed file open for update, so the record can be written and read back
    // without a path.
    FILE *f = std::tmpfile();
    record.Write(f);
    // After Write the position sits at the end, so ftell gives the number of bytes written.
    const long size = std::ftell(f);
    QByteArray bytes(int(size), '\0');
    std::rewind(f);
    const size_t read = std::fread(bytes.data(), 1, size_t(size), f);
    std::fclose(f);
    // The buffer is cut to what fread actually returned, in case fewer bytes came back than ftell
    // reported.
    bytes.truncate(int(read));
    return bytes;
}
} // namespace

TEST(ConfigRecordsTest, SyntaxRowsReadTheFieldsTheirVersionHolds)
{
    orvotest::TempDir dir;
    // Each optional field gets a value that differs from what a reader leaves when the field is
    // absent; Visible keeps its default and is written as it is.
    RSyntax full;
    full.MenuText = QStringLiteral("&C/C++");
    full.Id = 1;
    full.UserFlag = 1;
    full.LibraryFile = QStringLiteral("lib");
    full.SyntaxFile = QStringLiteral("syn");
    full.Masks = QStringLiteral("*.c");
    full.IdRegex = QStringLiteral("re");
    full.InjectionName = QStringLiteral("c");
    full.EditAs = QStringLiteral("Code");
    full.KeepOnTop = 1;
    full.LegacyKind = 1;
    full.Beautifier = 0;
    // Writes the layout of version v by hand.
    auto writeAt = [&full](FILE *f, int v) {
        WriteString(full.MenuText, f);
        WriteInt32(full.Visible, f);
        WriteInt32(full.Id, f);
        // Layouts below 52 end after the menu text, visibility and id.
        if (v < 52)
            return;
        WriteInt32(full.UserFlag, f);
        // Layouts up to 15000 carry a block of other values: an int, two bytes, a string from 53,
        // a colour and an int. The reader must step over all of them for the sentinel to match.
        if (v <= 15000) {
            WriteInt32(1, f);
            WriteInt8(uint8_t(1), f);
            WriteInt8(uint8_t(2), f);
            if (v >= 53)
                WriteString(QStringLiteral("old"), f);
            RColor(1, 2).Write(f);
            WriteInt32(0, f);
            // Inside this block v is at most 15000, so this always returns, and the library and
            // syntax files exist only from 15001.
            if (v < 15001)
                return;
        }
        WriteString(full.LibraryFile, f);
        WriteString(full.SyntaxFile, f);
        if (v < 15002)
            return;
        WriteString(full.Masks, f);
        WriteString(full.IdRegex, f);
        if (v < 15004)
            return;
        WriteString(full.InjectionName, f);
        // EditAs is gated later (15028) than KeepOnTop (15019) but comes first in the stream; the
        // reader must follow this order.
        if (v >= 15028)
            WriteString(full.EditAs, f);
        if (v >= 15019) {
            WriteInt32(full.KeepOnTop, f);
            WriteInt32(full.LegacyKind, f);
        }
        if (v >= 17000)
            WriteInt32(full.Beautifier, f);
    };
    // Each case gives a version and which optional fields should come back filled; for example
    // 15020 reaches the injection name and KeepOnTop, but EditAs needs 15028.
    struct Case
    {
        int v;
        bool lib, inj, keep, editAs, beaut;
    } cases[] = {
        {51, false, false, false, false, false},   {15000, false, false, false, false, false},
        {15003, true, false, false, false, false}, {15020, true, true, true, false, false},
        {15028, true, true, true, true, false},    {17013, true, true, true, true, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.v);
        RSyntax s;
        ThroughFile(
            dir,
            [&](FILE *f) {
                writeAt(f, k.v);
                // Reading this value back after Read proves Read consumed exactly the fields of
                // version k.v, neither fewer nor more.
                WriteInt32(0x5A5A5A5A, f);
            },
            [&](FILE *f) {
                EXPECT_EQ(s.Read(f, k.v), 0);
                int32_t sentinel = 0;
                ReadInt32(sentinel, f);
                EXPECT_EQ(sentinel, 0x5A5A5A5A);
            });
        EXPECT_EQ(s.LibraryFile.isEmpty(), !k.lib);
        EXPECT_EQ(s.InjectionName.isEmpty(), !k.inj);
        EXPECT_EQ(s.KeepOnTop, k.keep ? 1 : 0);
        EXPECT_EQ(s.EditAs.isEmpty(), !k.editAs);
        // Beautifier is written as 0, so reading 0 shows the field was present and -1 shows that
        // version lacks it.
        EXPECT_EQ(s.Beautifier, k.beaut ? 0 : -1);
    }
}

TEST(ConfigRecordsTest, HighlightAndConverterGates)
{
    orvotest::TempDir dir;
    RHighlight h;
    h.name = QStringLiteral("&Zeros");
    h.method = 1;
    h.useCustomColor = 1;
    h.scope = 0;
    h.matchCase = 1;
    h.AddEntry(QStringLiteral("0"), RColor(3, 4));
    RHighlight back;
    // A full round trip at 17013 must reproduce the same stored bytes.
    ThroughFile(
        dir, [&](FILE *f) { h.Write(f); }, [&](FILE *f) { back.Read(f, 17013); });
    EXPECT_EQ(Stored(back), Stored(h));

    // A version-16018 rule holds scope but no match flags.
    ThroughFile(
        dir,
        [&](FILE *f) {
            WriteString(h.name, f);
            WriteInt32(1, f);
            WriteInt32(5, f);
            WriteInt32(1, f);
            WriteInt32(1, f);
            RColor(7, 8).Write(f);
            WriteInt32(0, f);
            // Before match flags exist, scope and matchCase must stay 0 whatever ints precede the
            // colour, while the colour must still come back as customColor.
            WriteInt32(0, f);
        },
        [&](FILE *f) {
            RHighlight r;
            EXPECT_EQ(r.Read(f, 16018), 0);
            EXPECT_EQ(r.scope, 0);
            EXPECT_EQ(r.matchCase, 0);
            EXPECT_EQ(r.customColor, RColor(7, 8));
            EXPECT_TRUE(r.entries.empty());
        });

    RConverter c;
    c.name = QStringLiteral("&UNICODE to ASCII");
    c.unicodeMode = 2;
    c.AddByteMapping(0x41, 0xC1);
    ThroughFile(
        dir, [&](FILE *f) { c.Write(f); },
        [&](FILE *f) {
            RConverter r;
            // Version 5 holds the Unicode mode, so the read converter stores the same bytes as the
            // original.
            r.Read(f, 5);
            EXPECT_EQ(Stored(r), Stored(c));
        });
    // Before version 5 no Unicode mode is stored.
    ThroughFile(
        dir,
        [&](FILE *f) {
            WriteString(c.name, f);
            WriteInt32(1, f);
            WriteInt32(0, f);
        },
        [&](FILE *f) {
            RConverter r;
            // Presetting 9 shows that Read before version 5 leaves unicodeMode untouched rather
            // than resetting it.
            r.unicodeMode = 9;
            r.Read(f, 4);
            EXPECT_EQ(r.unicodeMode, 9);
            EXPECT_TRUE(r.entries.empty());
        });
    const QString file = dir.file(QStringLiteral("c.con"));
    ASSERT_EQ(c.SaveFile(file), 0);
    RConverter loaded;
    ASSERT_EQ(loaded.LoadFile(file), 0);
    EXPECT_EQ(Stored(loaded), Stored(c));
    // The file now holds only a %CON tag with version 2. LoadFile refuses it with -1 and exactly
    // one message box.
    FILE *f = OpenFile(file, "wb");
    WriteTag("%CON", f, 2);
    std::fclose(f);
    // Clearing first makes the box count cover only the failed load below.
    orvotest::Recorder()->ClearRecord();
    EXPECT_EQ(loaded.LoadFile(file), -1);
    ASSERT_EQ(orvotest::Recorder()->Boxes().size(), 1);
    EXPECT_TRUE(orvotest::Recorder()->Boxes()[0].Text.contains(
        QStringLiteral("Macro was a different version than expected.")));
}

TEST(ConfigRecordsTest, MenusAndToolbars)
{
    orvotest::TempDir dir;
    RCustomMenu m;
    m.customised = 1;
    for (const char *n :
         {"ActionCut", "ActionSearchJumpToTemplateVariable", "ActionCustomizeEditorMenu"})
        m.NewItem(m.items.Count, QLatin1String(n), nullptr);
    // With true the item goes right after the anchor, so the second insert ends up ahead of the
    // first; with false it goes right before the anchor, as the expected order shows.
    m.InsertItemNear(QStringLiteral("ActionDebugRunToCursor"),
                     QStringLiteral("ActionSearchJumpToTemplateVariable"), true);
    m.InsertItemNear(QStringLiteral("ActionDebugBreakpoint"),
                     QStringLiteral("ActionSearchJumpToTemplateVariable"), true);
    m.InsertItemNear(QStringLiteral("ActionSearchFindClear"),
                     QStringLiteral("ActionCustomizeEditorMenu"), false);
    // ActionCut is already in the menu; the expected list shows it neither duplicated nor moved.
    m.InsertItemNear(QStringLiteral("ActionCut"), QStringLiteral("ActionCustomizeEditorMenu"),
                     false);
    EXPECT_EQ(MenuItemNames(m.items),
              (QStringList{"ActionCut", "ActionSearchJumpToTemplateVariable",
                           "ActionDebugBreakpoint", "ActionDebugRunToCursor",
                           "ActionSearchFindClear", "ActionCustomizeEditorMenu"}));
    // The submenu goes in at position 0 with no parent, and the next item goes in as its child.
    // RenameAction then finds it inside the submenu and returns true.
    RCustomMenuItem *sub = m.NewItem(0, QStringLiteral("SubmenuMore"), nullptr);
    m.NewItem(0, QStringLiteral("ActionEditSelectAll"), sub);
    EXPECT_TRUE(
        m.RenameAction(QStringLiteral("ActionEditSelectAll"), QStringLiteral("ActionSelectAll")));
    RCustomMenu back;
    ThroughFile(
        dir, [&](FILE *f) { m.Write(f); }, [&](FILE *f) { EXPECT_EQ(back.Read(f, 17013), 0); });
    EXPECT_EQ(Stored(back), Stored(m));
    // Read rebuilds parent links, so the read child points back to the read top-level item.
    ASSERT_NE(back.items.At<RCustomMenuItem>(0)->children, nullptr);
    EXPECT_EQ(back.items.At<RCustomMenuItem>(0)->children->At<RCustomMenuItem>(0)->parent,
              back.items.At<RCustomMenuItem>(0));

    // An unchanged built-in menu stores empty trees.
    RCustomMenu plain;
    // customised is never set on plain, so its item is not stored and the read menu ends up with
    // no items.
    plain.NewItem(0, QStringLiteral("ActionCut"), nullptr);
    ThroughFile(
        dir, [&](FILE *f) { plain.Write(f); }, [&](FILE *f) { back.Read(f, 17013); });
    EXPECT_EQ(back.items.Count, 0);

    // Nesting deeper than any menu is refused.
    ThroughFile(
        dir,
        [&](FILE *f) {
            WriteString(QStringLiteral("deep"), f);
            WriteInt32(0, f);
            WriteInt32(1, f);
            WriteInt32(0, f);
            // Two hundred repeated pairs give a nesting depth that Read must refuse, returning -1.
            for (int i = 0; i < 200; ++i) {
                WriteInt32(1, f);
                WriteString(QStringLiteral("Submenu"), f);
            }
            WriteInt32(0, f);
        },
        [&](FILE *f) { EXPECT_EQ(back.Read(f, 17013), -1); });

    RToolBarInfo tb;
    tb.name = QStringLiteral("Search");
    tb.hasDefault = 0;
    tb.items.push_back({QStringLiteral("ButtonFileNew"), nullptr, nullptr});
    tb.defaultNames.Append(QStringLiteral("ActionFileOpen"));
    RToolBarInfo tbBack;
    ThroughFile(
        dir, [&](FILE *f) { tb.Write(f); }, [&](FILE *f) { tbBack.Read(f, 16008); });
    // Reading at 16008 turns the stored name "Search" into "Find" and keeps the items; from 16009
    // on the name is kept and the bytes match.
    EXPECT_EQ(tbBack.name, QStringLiteral("Find"));
    EXPECT_EQ(ToolbarItemNames(tbBack), QStringList{QStringLiteral("ButtonFileNew")});
    ThroughFile(
        dir, [&](FILE *f) { tb.Write(f); }, [&](FILE *f) { tbBack.Read(f, 16009); });
    EXPECT_EQ(Stored(tbBack), Stored(tb));
}

TEST(ConfigRecordsTest, ThemeStyleColoursAndGates)
{
    RThemeStyle s;
    s.userDefined = 1;
    s.dark = RColor(1, -1);
    // With false the dark colour is chosen, so colour becomes dark.
    s.ChooseColour(false);
    EXPECT_EQ(s.colour, RColor(1, -1));
    s.defaultLight = RColor(2, -1);
    s.light = RColor(3, -1);
    // ResetToDefaults(false) sets light, dark and the current colour all to defaultLight.
    s.ResetToDefaults(false);
    EXPECT_EQ(s.light, RColor(2, -1));
    EXPECT_EQ(s.dark, RColor(2, -1));
    EXPECT_EQ(s.colour, RColor(2, -1));

    orvotest::TempDir dir;
    s.fontFlags = 1;
    // Written and read at the same version, the sentinel 77 must follow. fontFlags survives only
    // above 15010 and userDefined only above 8000.
    for (int v : {8000, 9003, 15010, 17013}) {
        SCOPED_TRACE(v);
        RThemeStyle back;
        ThroughFile(
            dir,
            [&](FILE *f) {
                s.Write(f, v);
                WriteInt32(77, f);
            },
            [&](FILE *f) {
                back.Read(f, v);
                int32_t sentinel = 0;
                ReadInt32(sentinel, f);
                EXPECT_EQ(sentinel, 77);
            });
        EXPECT_EQ(back.fontFlags, v > 15010 ? 1 : 0);
        EXPECT_EQ(back.userDefined, v > 8000 ? 1 : 0);
    }
}
