/*
 * Tests the version gates of template and script records and the expansion of their file names. It
 * also covers the template permission words kept in RConfig, the syntax taken from a new-file
 * type's template text, and the reset mark on shortcut records. Version tests write a stream by
 * hand, read it with that version and check AtEnd, so the reader must take every field present and
 * nothing more. Round trips at 17013 and through Clone check that writer and reader agree.
 */
#include "config/RTemplateEntry.h"
#include "config/RConfig.h"
#include "config/RNewFileType.h"

#include "RecordStream.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Name, file masks, an integer, the file name, an integer and the flag read back as
// showEditorOnLoad: the six fields of a version 62 record.
void WriteTemplateHead(RecordStream &s)
{
    s.Str(QStringLiteral("Zip")).Str(QStringLiteral("*.zip")).I32(0);
    s.Str(QStringLiteral("($TEMPLATEDIR)/ZIP.bt")).I32(0).I32(1);
}

QString TouchFile(const orvotest::TempDir &dir, const QString &relative)
{
    // Creates the parent folders and an empty file, so permission lookups that resolve paths find
    // a real file; the QFile closes when it goes out of scope.
    const QString path = dir.file(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
}

} // namespace

TEST(RTemplateEntryTest, ReadGatesAndRoundTrip)
{
    // 62: the six first fields only.
    RecordStream s62;
    WriteTemplateHead(s62);
    RTemplateEntry t62;
    t62.Read(s62.Rewind(), 62);
    EXPECT_TRUE(s62.AtEnd());
    EXPECT_EQ(t62.fileName, QStringLiteral("($TEMPLATEDIR)/ZIP.bt"));
    EXPECT_EQ(t62.showEditorOnLoad, 1);
    // Not in a 62 record: repository id 0, the empty category and idBytesRequired 1 do not come
    // from the bytes.
    EXPECT_EQ(t62.repositoryId, 0);
    EXPECT_TRUE(t62.category.isEmpty());
    EXPECT_EQ(t62.idBytesRequired, 1);

    // 63: repository id, category and id bytes, but not the required flag.
    RecordStream s63;
    WriteTemplateHead(s63);
    s63.I32(17).Str(QStringLiteral("Archive")).Str(QStringLiteral("50 4B"));
    RTemplateEntry t63;
    t63.Read(s63.Rewind(), 63);
    EXPECT_TRUE(s63.AtEnd());
    EXPECT_EQ(t63.repositoryId, 17);
    EXPECT_EQ(t63.category, QStringLiteral("Archive"));
    EXPECT_EQ(t63.idBytes, QStringLiteral("50 4B"));
    EXPECT_EQ(t63.idBytesRequired, 1);

    // Cleared so the 17013 round trip shows the required flag is written and read.
    t63.idBytesRequired = 0;
    RecordStream out;
    t63.Write(out.f, 17013);
    RTemplateEntry back;
    back.Read(out.Rewind(), 17013);
    EXPECT_TRUE(out.AtEnd());
    EXPECT_EQ(back.idBytesRequired, 0);
    // The clone must write the same bytes as the object it was made from.
    RTemplateEntry *c = back.Clone();
    RecordStream again;
    c->Write(again.f, 17013);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    delete c;
}

TEST(RTemplateEntryTest, ScriptGatesAndWriterVersion)
{
    RecordStream s4;
    // Version 4 script record: name, an integer, the file name and two integers.
    s4.Str(QStringLiteral("Rand")).I32(1).Str(QStringLiteral("r.1sc")).I32(0).I32(0);
    RScriptRecord r4;
    r4.Read(s4.Rewind(), 4);
    EXPECT_TRUE(s4.AtEnd());
    // Masks and both run flags are absent below 5.
    EXPECT_TRUE(r4.fileMasks.isEmpty());
    EXPECT_EQ(r4.runOnStartup, 0);
    EXPECT_EQ(r4.runOnShutdown, 0);

    RScriptRecord r;
    r.fileMasks = QStringLiteral("*.txt");
    r.runOnShutdown = 1;
    r.repositoryId = 3;
    RecordStream full, old;
    r.Write(full.f, 17013);
    r.Write(old.f, 4); // below 5 the masks and the two run flags are left out
    // The difference is the five-character mask string, counted as 4 + 2 * 5 bytes, plus the two
    // 4-byte flags.
    EXPECT_EQ(full.Bytes().size() - old.Bytes().size(), 4 + 2 * 5 + 4 + 4);
    RScriptRecord back;
    back.Read(full.Rewind(), 17013);
    EXPECT_TRUE(full.AtEnd());
    EXPECT_EQ(back.fileMasks, QStringLiteral("*.txt"));
    EXPECT_EQ(back.runOnShutdown, 1);
    EXPECT_EQ(back.repositoryId, 3);
}

TEST(RTemplateEntryTest, ExpandedFileNames)
{
    RTemplateEntry t;
    t.fileName = QStringLiteral("/abs/x.bt");
    EXPECT_EQ(t.GetExpandedFileName(), QStringLiteral("/abs/x.bt"));
    // A variable with no value makes the expansion fail and gives an empty name.
    t.fileName = QStringLiteral("($ORVO_UNDEFINED_VARIABLE_XYZ)/x.bt");
    EXPECT_TRUE(t.GetExpandedFileName().isEmpty());
    RScriptRecord s;
    s.fileName = t.fileName;
    // GetFilePath fails the same way for a script record.
    EXPECT_TRUE(s.GetFilePath().isEmpty());
}

TEST(RPermissionTest, EffectiveWordsCombineGlobalAndRecordAnswers)
{
    orvotest::TempDir dir;
    const QString zip = TouchFile(dir, QStringLiteral("ZIP.bt"));
    const QString other = TouchFile(dir, QStringLiteral("sub/ZIP.bt"));
    RConfig c;
    // One record for the file, whose word reads back unchanged while the global word is 0.
    c.SetTemplatePermissions(zip, 0x11);
    ASSERT_EQ(c.TemplatePermissions.Count, 1);
    EXPECT_EQ(c.GetTemplatePermissions(zip), 0x11);

    c.PermissionDeny = 4;
    // 0x11 with a global 4 reads as 0x16, not the plain OR 0x15, so the global word replaces parts
    // of the record's answer.
    EXPECT_EQ(c.GetTemplatePermissions(zip), 0x16);
    c.PermissionDeny = 0x40 | 0x400;
    EXPECT_EQ(c.GetTemplatePermissions(zip), 0x661);

    c.PermissionDeny = 0;
    c.TemplatePermissions.At<RPermission>(0)->permissions = 0x211;
    // With the global word cleared, the record's own word comes back as set.
    EXPECT_EQ(c.GetTemplatePermissions(zip), 0x211);

    // The same name in another folder, or a bare name: no rights; the same
    // file spelled through "..": its rights; case matters.
    EXPECT_EQ(c.GetTemplatePermissions(other), 0);
    EXPECT_EQ(c.GetTemplatePermissions(QStringLiteral("ZIP.bt")), 0);
    // ".." is resolved before the lookup, so this names the same file.
    EXPECT_EQ(c.GetTemplatePermissions(dir.path() + QStringLiteral("/sub/../ZIP.bt")), 0x211);
    EXPECT_EQ(c.GetTemplatePermissions(dir.path() + QStringLiteral("/zip.bt")), 0);
}

TEST(RPermissionTest, StoringAnswersMovesDenyAllToTheGlobalWord)
{
    orvotest::TempDir dir;
    const QString t = TouchFile(dir, QStringLiteral("T.bt"));
    RConfig c;
    c.SetTemplatePermissions(t, 0x45);
    // The 0x04 and 0x40 parts move to PermissionDeny and the record keeps only 1.
    EXPECT_EQ(c.PermissionDeny, 0x04 | 0x40);
    ASSERT_EQ(c.TemplatePermissions.Count, 1);
    EXPECT_EQ(c.TemplatePermissions.At<RPermission>(0)->permissions, 1);

    // Every answer Ask: an existing record keeps its word.
    c.SetTemplatePermissions(t, 0);
    EXPECT_EQ(c.TemplatePermissions.At<RPermission>(0)->permissions, 1);

    // A bare name cannot hold answers of its own.
    c.SetTemplatePermissions(QStringLiteral("T.bt"), 0x201);
    EXPECT_EQ(c.TemplatePermissions.Count, 1);

    // CopyTemplatePermissions makes new records with the same names, and ClearPermissions empties
    // the copy.
    RList copy;
    RConfig::CopyTemplatePermissions(copy, c.TemplatePermissions);
    ASSERT_EQ(copy.Count, 1);
    EXPECT_NE(copy.Items[0], c.TemplatePermissions.Items[0]);
    EXPECT_EQ(copy.At<RPermission>(0)->name, c.TemplatePermissions.At<RPermission>(0)->name);
    RConfig::ClearPermissions(copy);
    EXPECT_EQ(copy.Count, 0);
}

TEST(RNewFileTypeTest, OldFilesTakeTheSyntaxFromTheTemplateText)
{
    struct Case
    {
        const char *text;
        int32_t syntax;
    } cases[] = {{"CPP", 1}, {"HTML", 3}, {"PHP", 4}, {"XML", 5}, {"cpp", 0}, {"", 0}};
    for (const Case &c : cases) {
        RecordStream s;
        // A 15025 record: name, interface id 6 and the template text, with no syntax field of its
        // own.
        s.Str(QStringLiteral("New &X File")).I32(6).Str(QString::fromLatin1(c.text));
        RNewFileType t;
        t.Read(s.Rewind(), 15025);
        EXPECT_TRUE(s.AtEnd()) << c.text;
        EXPECT_EQ(t.syntax, c.syntax) << c.text;
        EXPECT_EQ(t.templateName, QString::fromLatin1(c.text));
        EXPECT_EQ(t.interfaceId, 6);
    }

    RNewFileType t(QStringLiteral("New &C File"), 6, 1, QStringLiteral("CPP"));
    t.wordWrap = 1;
    RecordStream s;
    t.Write(s.f);
    RNewFileType back;
    back.Read(s.Rewind(), 15026);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(back.name, t.name);
    EXPECT_EQ(back.syntax, 1);
    EXPECT_EQ(back.wordWrap, 1);
    // dialogRow comes back -1 though the test never set it.
    EXPECT_EQ(back.dialogRow, -1);
}

TEST(RShortcutRecordTest, ReadClearsTheResetMarkAndPurgeDropsMarked)
{
    RShortcutRecord r;
    r.command = QStringLiteral("actionSave");
    r.kind = -1;
    r.defaultKeys = QStringLiteral("Ctrl+S");
    r.keys = QStringLiteral("F2");
    RecordStream s;
    r.Write(s.f);
    RShortcutRecord back;
    // Set before Read so the test shows Read clears it.
    back.resetMark = 1;
    back.Read(s.Rewind());
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(back.resetMark, 0);
    EXPECT_EQ(back.keys, QStringLiteral("F2"));

    RConfig c;
    for (int i = 0; i < 4; ++i) {
        RShortcutRecord *x = new RShortcutRecord;
        x->command = QString::number(i);
        // Odd commands are marked; purging keeps 0 and 2 in their order.
        x->resetMark = i % 2;
        c.Shortcuts.Append(x);
    }
    c.PurgeMarkedShortcuts();
    ASSERT_EQ(c.Shortcuts.Count, 2);
    EXPECT_EQ(c.Shortcuts.At<RShortcutRecord>(0)->command, QStringLiteral("0"));
    EXPECT_EQ(c.Shortcuts.At<RShortcutRecord>(1)->command, QStringLiteral("2"));
}
