// Script and template list files: the stored layout, the reading rules and
// damaged files.
#include "base/containers/RList.h"
#include "HeadlessRecorder.h"
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"
#include "config/RTemplateEntry.h"
#include "options/RListFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Texts heard through the silent box hook; it is global because that hook's lambda captures
// nothing.
QStringList gListBoxes;

// The lists hold raw entry pointers added by a test; TearDown frees them through their own types.
class ListFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RList templates, scripts;

    void SetUp() override
    {
        gListBoxes.clear();
        orvotest::Recorder()->ClearRecord();
        SetNoWarningsMode(true);
        // Box texts are gathered here, and Boxes adds the ones the headless recorder kept, so both
        // routes are checked together.
        SetSilentBoxHook([](int, const QString &text) { gListBoxes << text; });
    }
    void TearDown() override
    {
        SetSilentBoxHook(nullptr);
        SetExitCode(0);
        // Each entry is deleted through its own type, since the list holds them only as pointers.
        for (int i = 0; i < templates.Count; ++i)
            delete templates.At<RTemplateEntry>(i);
        for (int i = 0; i < scripts.Count; ++i)
            delete scripts.At<RScriptRecord>(i);
    }

    QString Path(const QString &name) const { return dir.filePath(name); }

    // The boxes shown: recorded headless, or heard silently under a window.
    static QStringList Boxes()
    {
        QStringList texts = gListBoxes;
        for (const RRecordedBox &b : orvotest::Recorder()->Boxes())
            texts << b.Text;
        return texts;
    }
    static void ClearBoxes()
    {
        gListBoxes.clear();
        orvotest::Recorder()->ClearRecord();
    }

    void Put(const QString &name, const QByteArray &bytes)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Get(const QString &name) const
    {
        QFile f(Path(name));
        // Returns an empty array when the file cannot be opened, so a missing file and an empty
        // one compare alike.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    RTemplateEntry *AddTemplate(const QString &name, const QString &file)
    {
        auto *t = new RTemplateEntry;
        t->name = name;
        t->fileName = file;
        templates.Append(t);
        return t;
    }

    // The message the reader refuses with, "" when it accepted.
    QString ReadError(int kind, const QString &name, RListFileReader &reader)
    {
        // Load's result chooses the return: an empty string on success, otherwise the reader's
        // Error text.
        return reader.Load(kind, Path(name)) ? QString() : reader.Error;
    }
};

QByteArray I32(int32_t v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

QByteArray Str(const QString &s)
{
    return I32(int32_t(s.size())) +
           QByteArray(reinterpret_cast<const char *>(s.utf16()), int(s.size()) * 2);
}

// A template entry as version 17013 stores it, field by field.
QByteArray TemplateBytes(const QString &name, const QString &file)
{
    // After the name come an empty string, 1, the file path, 1, 0, 0, two empty strings and 1.
    return Str(name) + Str(QString()) + I32(1) + Str(file) + I32(1) + I32(0) + I32(0) +
           Str(QString()) + Str(QString()) + I32(1);
}

TEST_F(ListFile, GoldenTemplateListWithMissingAndEmptyFiles)
{
    QByteArray all;
    // Holds every byte value once, to show that the embedded copy is stored unchanged.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    Put("all.bin", all);
    Put("empty.bt", QByteArray());
    const QString missing = Path("missing.bt");
    // The name keeps its "&" as stored; the missing path is listed but never created.
    AddTemplate("A&ll", Path("all.bin"));
    AddTemplate("Missing", missing);
    AddTemplate("Empty", Path("empty.bt"));
    WriteListFile(R_LIST_FILE_TEMPLATES, templates, Path("out.1tl"));

    QByteArray records = TemplateBytes("A&ll", Path("all.bin")) +
                         TemplateBytes("Missing", missing) +
                         TemplateBytes("Empty", Path("empty.bt"));
    // t is where the offset table starts: 12 bytes of tag, version and count, then the three
    // records.
    const int32_t t = 12 + int32_t(records.size());
    // The data starts after three 8-byte table entries. all sits at d with 256 bytes and its
    // newline. Missing gets 0, 0 and no bytes. Empty gets offset d + 257 with size 0 and only its
    // newline.
    const int32_t d = t + 24;
    const QByteArray expected = QByteArray("%1TL") + I32(17013) + I32(3) + records + I32(d) +
                                I32(256) + I32(0) + I32(0) + I32(d + 257) + I32(0) + all + "\n" +
                                "\n" + "%EOF" + I32(1);
    EXPECT_EQ(Get("out.1tl"), expected);
    // One box names every unreadable path, one per line.
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("Warning: The following files could not be read and "
                                         "were not included in the exported file:\n") +
                          missing + "\n"});
    // The writer leaves no temporary file beside the finished list.
    EXPECT_FALSE(QFile::exists(Path("out.1tl.tmp")));

    RListFileReader reader;
    ASSERT_EQ(ReadError(R_LIST_FILE_TEMPLATES, "out.1tl", reader), QString());
    ASSERT_EQ(reader.Count(), 3);
    EXPECT_EQ(reader.TablePos, t);
    for (int i = 0; i < 3; ++i) {
        const RTemplateEntry *a = templates.At<RTemplateEntry>(i), *b = reader.Template(i);
        EXPECT_EQ(b->name, a->name);
        EXPECT_EQ(b->fileName, a->fileName);
        EXPECT_EQ(b->runOnLoad, a->runOnLoad);
        EXPECT_EQ(b->idBytesRequired, a->idBytesRequired);
    }
    EXPECT_EQ(reader.Entry(1).offset, 0);
    EXPECT_EQ(reader.Entry(2).offset, d + 257);
    EXPECT_EQ(reader.Entry(2).size, 0);
}

TEST_F(ListFile, ScriptRecordsRoundTripEveryField)
{
    Put("s.1sc", "int x;");
    auto *s = new RScriptRecord;
    // Each field gets its own value so that its round trip can be checked one by one.
    s->name = "S&cript";
    s->visible = 0;
    s->fileName = Path("s.1sc");
    s->runOnLoad = 0;
    s->showEditorOnLoad = 1;
    s->fileMasks = "*.bin;*.dat";
    s->runOnStartup = 1;
    s->runOnShutdown = 1;
    s->repositoryId = 77;
    s->category = "Cat";
    s->idBytes = "4D5A";
    s->idBytesRequired = 0;
    scripts.Append(s);
    WriteListFile(R_LIST_FILE_SCRIPTS, scripts, Path("s.1sl"));
    EXPECT_TRUE(Boxes().isEmpty());
    RListFileReader reader;
    ASSERT_EQ(ReadError(R_LIST_FILE_SCRIPTS, "s.1sl", reader), QString());
    const RScriptRecord *r = reader.Script(0);
    EXPECT_EQ(r->name, s->name);
    EXPECT_EQ(r->visible, 0);
    EXPECT_EQ(r->fileName, s->fileName);
    EXPECT_EQ(r->runOnLoad, 0);
    EXPECT_EQ(r->showEditorOnLoad, 1);
    EXPECT_EQ(r->fileMasks, s->fileMasks);
    EXPECT_EQ(r->runOnStartup, 1);
    EXPECT_EQ(r->runOnShutdown, 1);
    EXPECT_EQ(r->repositoryId, 77);
    EXPECT_EQ(r->category, "Cat");
    EXPECT_EQ(r->idBytes, "4D5A");
    EXPECT_EQ(r->idBytesRequired, 0);
    // 6 is the length of the copied "int x;".
    EXPECT_EQ(reader.Entry(0).size, 6);
}

TEST_F(ListFile, ReadingRulesAndTheirMessages)
{
    // An empty list is 20 bytes: the 12-byte header, "%EOF" and a closing 4-byte number.
    WriteListFile(R_LIST_FILE_TEMPLATES, templates, Path("empty.1tl"));
    EXPECT_EQ(Get("empty.1tl").size(), 20);
    AddTemplate("T", Path("none.bt"));
    WriteListFile(R_LIST_FILE_TEMPLATES, templates, Path("one.1tl"));
    QByteArray newer = Get("one.1tl");
    // Bytes 4 to 7 hold the version; 17014 is one above the 17013 that was written.
    newer.replace(4, 4, I32(17014));
    Put("newer.1tl", newer);
    scripts.Append(new RScriptRecord);
    WriteListFile(R_LIST_FILE_SCRIPTS, scripts, Path("one.1sl"));
    const QString p = dir.path() + "/";
    struct Case
    {
        const char *file;
        int kind;
        QString error;
    };
    // A script list read as templates, and a template list read as scripts, are each refused; a
    // file that does not exist gives the open error.
    const Case cases[] = {
        {"empty.1tl", R_LIST_FILE_TEMPLATES,
         "The file '" + p + "empty.1tl' does not contain any valid records."},
        {"newer.1tl", R_LIST_FILE_TEMPLATES,
         "The file '" + p +
             "newer.1tl' is from a newer version of Orvo Editor and cannot be read."},
        {"one.1sl", R_LIST_FILE_TEMPLATES,
         "The file '" + p +
             "one.1sl' does not seem to be a valid list file. No data could be "
             "imported."},
        {"one.1tl", R_LIST_FILE_SCRIPTS,
         "The file '" + p +
             "one.1tl' does not seem to be a valid list file. No data could be "
             "imported."},
        {"nothing.1tl", R_LIST_FILE_TEMPLATES, "Could not open file '" + p + "nothing.1tl'."},
        {"one.1tl", R_LIST_FILE_TEMPLATES, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        RListFileReader reader;
        EXPECT_EQ(ReadError(c.kind, c.file, reader), c.error);
        // The reader keeps no record after any refusal, and exactly one after the good read.
        EXPECT_EQ(reader.Count(), c.error.isEmpty() ? 1 : 0);
    }
}

TEST_F(ListFile, VersionOneReadsOnlyItsFieldsAndBackslashesBecomeSlashes)
{
    // Version 1 stores name, masks, visible, file name, run on load and show
    // editor only.
    const QByteArray record =
        Str("Old") + Str("*.x") + I32(0) + Str("C:\\t\\a\\b.bt") + I32(0) + I32(1);
    const int32_t t = 12 + int32_t(record.size());
    // The data starts at t + 8, after the single table entry; its 2 bytes "hi" are followed by a
    // newline.
    Put("v1.1tl", QByteArray("%1TL") + I32(1) + I32(1) + record + I32(t + 8) + I32(2) + "hi\n" +
                      "%EOF" + I32(1));
    RListFileReader reader;
    ASSERT_EQ(ReadError(R_LIST_FILE_TEMPLATES, "v1.1tl", reader), QString());
    const RTemplateEntry *e = reader.Template(0);
    EXPECT_EQ(e->name, "Old");
    EXPECT_EQ(e->fileMasks, "*.x");
    EXPECT_EQ(e->visible, 0);
    EXPECT_EQ(e->fileName, "C:/t/a/b.bt");
    EXPECT_EQ(e->runOnLoad, 0);
    EXPECT_EQ(e->showEditorOnLoad, 1);
    // Fields the version does not hold keep a new entry's values.
    const RTemplateEntry fresh;
    EXPECT_EQ(e->repositoryId, fresh.repositoryId);
    EXPECT_EQ(e->idBytes, fresh.idBytes);
    EXPECT_EQ(e->idBytesRequired, fresh.idBytesRequired);
    EXPECT_EQ(reader.Entry(0).size, 2);
}

TEST_F(ListFile, DamagedFilesAreRefusedAndNothingIsKept)
{
    Put("data.bt", "0123456789");
    AddTemplate("A", Path("data.bt"));
    AddTemplate("B", Path("data.bt"));
    WriteListFile(R_LIST_FILE_TEMPLATES, templates, Path("good.1tl"));
    const QByteArray good = Get("good.1tl");
    RListFileReader probe;
    ASSERT_TRUE(probe.Load(R_LIST_FILE_TEMPLATES, Path("good.1tl")));
    // TablePos comes from a good load; the table patches below are placed relative to it.
    const int t = int(probe.TablePos);
    auto patched = [&](int at, int32_t value) {
        QByteArray b = good;
        b.replace(at, 4, I32(value));
        return b;
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // The file holds 2 records. Count 3 claims a record that is not there. t + 12 ends halfway
    // through the second table entry. Offset 12 is the first record's name length. t and t + 4 are
    // the first entry's offset and size, and offset 12 points back into the records.
    const Case cases[] = {
        {"short tag", good.left(6)},
        {"no count", good.left(8)},
        {"huge count", patched(8, INT32_MAX)},
        {"count one too many", patched(8, 3)},
        {"cut inside a record", good.left(40)},
        {"cut inside the table", good.left(t + 12)},
        {"name longer than the file", patched(12, 1 << 28)},
        {"offset past the end", patched(t, good.size())},
        {"offset inside the records", patched(t, 12)},
        {"size past the end", patched(t + 4, good.size())},
        {"negative size", patched(t + 4, -5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Put("bad.1tl", c.bytes);
        RListFileReader reader;
        EXPECT_TRUE(ReadError(R_LIST_FILE_TEMPLATES, "bad.1tl", reader)
                        .endsWith("does not seem to be a valid list file. No data could be "
                                  "imported."));
        EXPECT_EQ(reader.Count(), 0);
        // A refused file leaves both the records and the offset table empty.
        EXPECT_TRUE(reader.Table.empty());
    }
}

TEST_F(ListFile, WritingGoesThroughATemporaryFileAndReadsOnlyRegularFiles)
{
    // A FIFO or device named by a record is left out instead of stalling.
    const QString fifo = Path("pipe.bt");
    // The FIFO has no writer, so reading it would block; the list must leave it out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    AddTemplate("Pipe", fifo);
    AddTemplate("Zero", "/dev/zero");
    // A file of the user's under the temporary name is neither used nor lost.
    Put("out.1tl.tmp", "mine");
    Put("out.1tl", "old list");
    WriteListFile(R_LIST_FILE_TEMPLATES, templates, Path("out.1tl"));
    EXPECT_EQ(Get("out.1tl.tmp"), QByteArray("mine"));
    RListFileReader reader;
    ASSERT_EQ(ReadError(R_LIST_FILE_TEMPLATES, "out.1tl", reader), QString());
    // Both unreadable sources get offset 0, the same as a missing file.
    EXPECT_EQ(reader.Entry(0).offset, 0);
    EXPECT_EQ(reader.Entry(1).offset, 0);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes()[0].endsWith(fifo + "\n/dev/zero\n"));
    // The filter matches substrings, so exactly one such name means only the user's file is there
    // and no other temporary is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter("out.1tl.tmp").size(), 1);

    // A folder that does not exist: nothing is written and the error says so.
    ClearBoxes();
    const QString nowhere = Path("no/such/list.1tl");
    WriteListFile(R_LIST_FILE_TEMPLATES, templates, nowhere);
    EXPECT_EQ(Boxes(), QStringList{"Error: Could not open file '" + nowhere + "' for writing."});
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(ListFile, AListThatWouldOutgrowItsOffsetsIsRefused)
{
    Put("big.bt", QByteArray(5000, 'b'));
    AddTemplate("Big", Path("big.bt"));
    WriteListFile(R_LIST_FILE_TEMPLATES, templates, Path("sized.1tl"));
    // The size of a list that holds the 5000-byte copy, used as the edge for the limit.
    const int64_t size = Get("sized.1tl").size();
    Put("out.1tl", "old list");
    const int64_t saved = gListFileLimit;
    // A limit one byte below the list's size refuses the write; a limit equal to it lets the write
    // through.
    for (int64_t limit : {size - 1, size}) {
        SCOPED_TRACE(limit);
        ClearBoxes();
        gListFileLimit = limit;
        WriteListFile(R_LIST_FILE_TEMPLATES, templates, Path("out.1tl"));
        // Restored right after the write, before any expectation can stop the loop.
        gListFileLimit = saved;
        const bool fits = limit == size;
        // A refused write leaves the 8-byte "old list" in place.
        EXPECT_EQ(Get("out.1tl").size(), fits ? size : 8);
        EXPECT_EQ(Boxes().size(), fits ? 0 : 1);
        if (!fits)
            EXPECT_TRUE(Boxes()[0].startsWith("Error: The list file '" + Path("out.1tl") +
                                              "' would be 2 GB or larger"));
        EXPECT_FALSE(QFile::exists(Path("out.1tl.tmp")));
    }
}

} // namespace
