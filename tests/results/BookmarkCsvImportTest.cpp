// Bookmarks read from CSV files: the record parser, and the import into a
// page through the bookmark operations.
#include "ResultsTestSupport.h"
#include "HeadlessRecorder.h"

#include "base/containers/RQuickList.h"
#include "base/threads/RUiHooks.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "results/RBookmarkCsv.h"
#include "widgets/RTableView.h"

#include <gtest/gtest.h>

using resultstest::ResultsPage;

namespace {

// Keeps the text after the first ": " of each recorded message box and drops what comes before it.
QStringList BoxTexts()
{
    QStringList texts;
    for (const RRecordedBox &box : orvotest::Recorder()->Boxes())
        texts << box.Text.section(QStringLiteral(": "), 1);
    return texts;
}

QList<QByteArray> Fields(std::initializer_list<const char *> texts)
{
    QList<QByteArray> list;
    for (const char *t : texts)
        list.append(QByteArray(t));
    return list;
}

// A page with a template run on it, made the current page.
struct ImportPage : ResultsPage
{
    // By default the page runs a one-uchar template over 256 bytes of 0x01. The recorder is
    // cleared after setup so that only boxes shown by the test are counted.
    explicit ImportPage(const QByteArray &source = "uchar first;\n")
        : ResultsPage(source, QByteArray(256, '\x01'))
    {
        env.host.current = page();
        orvotest::Recorder()->ClearRecord();
    }
    // Truncate makes each call replace the contents a previous call wrote. The path is returned
    // even if the file could not be opened.
    QString Write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("marks.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }
    int Import(const QByteArray &bytes) { return grid->ImportCSV(Write(bytes)); }
    RCompile *Marks() { return page()->bookmarkCompile; }
    // Before any bookmark exists there is no bookmark compile, so the count is 0.
    int Count() { return Marks() ? RBookmarkCompile::GetVariableCount(Marks()) : 0; }
    RVariable *Mark(int i) { return RBookmarkCompile::GetVariable(Marks(), i); }
    // A bookmark with no name reads as an empty string.
    QString Name(int i) { return QString::fromUtf8(Mark(i)->Name ? Mark(i)->Name : ""); }
    QString Type(int i) { return RRowTexts::GetTypeName(Marks(), Mark(i)); }
    QString Status() { return env.host.status; }
};

// The six-column layout has a Type column. The five-column layout has none and takes the type from
// the name.
const char kHeader6[] = "Name,Value,Start,Size,Type,Color\r\n";
const char kHeader5[] = "Name,Value,Start,Size,Color\r\n";

} // namespace

TEST(BookmarkCsv, RecordsSplitIntoFields)
{
    struct Case
    {
        const char *record;
        QList<QByteArray> fields;
        bool open;
    } cases[] = {
        {"a,b", Fields({"a", "b"}), false},
        {"a,b,", Fields({"a", "b", ""}), false},
        {"", Fields({""}), false},
        {"\"x,y\",z", Fields({"x,y", "z"}), false},
        {"\"say \"\"hi\"\"\",1", Fields({"say \"hi\"", "1"}), false},
        {"\"two\r\nlines\",2", Fields({"two\r\nlines", "2"}), false},
        {"\"q\"tail,3", Fields({"q", "3"}), false},
        {"a\"b,c", Fields({"a\"b", "c"}), false},
    };
    // None of these whole records leaves a quoted field open.
    for (const Case &c : cases) {
        EXPECT_EQ(SplitCsvRecord(QByteArray(c.record)), c.fields) << c.record;
        EXPECT_EQ(CsvRecordIsOpen(QByteArray(c.record)), c.open) << c.record;
    }
    // A quoted field still open at the end of a line goes on on the next.
    EXPECT_TRUE(CsvRecordIsOpen("x,\"two\r\n"));
    // The doubled quotes are one escaped quote, so the field stays open. In the next line a
    // closing quote and a comma follow, which close it.
    EXPECT_TRUE(CsvRecordIsOpen("\"a \"\"q\"\"\r\n"));
    EXPECT_FALSE(CsvRecordIsOpen("\"a \"\"q\"\"\",\r\n"));
    // A zero byte inside a record ends it there.
    EXPECT_EQ(SplitCsvRecord(QByteArray("a,b\0c,d", 7)), Fields({"a", "b"}));
    // Field by field: the position ends behind the comma that follows.
    const char record[] = "\"a\"\"b\",c";
    // In "a""b",c the comma sits at index 6, so the first read leaves the position at 7. Reading
    // "c" leaves it at 8, the end of the record.
    int position = 0;
    EXPECT_EQ(ReadCsvField(record, position), QByteArray("a\"b"));
    EXPECT_EQ(position, 7);
    EXPECT_EQ(ReadCsvField(record, position), QByteArray("c"));
    EXPECT_EQ(position, 8);
}

TEST(BookmarkCsv, HeadersAndColourFields)
{
    // Only a header that matches one of the layouts exactly gives its field count. A trailing
    // empty column or an added column gives 0.
    EXPECT_EQ(BookmarkCsvLayout("Name,Value,Start,Size,Type,Color"), 6);
    EXPECT_EQ(BookmarkCsvLayout("Name,Value,Start,Size,Color"), 5);
    EXPECT_EQ(BookmarkCsvLayout("Name,Value,Start,Size,Type,Color,"), 0);
    EXPECT_EQ(BookmarkCsvLayout("Name,Value,Start,Size,Type,Color,Comment"), 0);

    struct Case
    {
        const char *text;
        bool ok;
        int32_t fore, back;
    } cases[] = {
        {"Fg: Bg:", true, -1, -1},
        {"", true, -1, -1},
        {"Fg: Bg:0x00FF00", true, -1, 0x00FF00},
        {"Fg:0x0000FF Bg:", true, 0xFF, -1},
        {"Fg:0x112233 Bg:0x445566", true, 0x112233, 0x445566},
        {"Fg:0xZZ1122 Bg:", false, -1, -1},
        {"Fg: Bg:0x00GG00", false, -1, -1},
    };
    for (const Case &c : cases) {
        // Starting from 7 shows that an empty colour really is written as -1. On failure the
        // values are not checked.
        int32_t fore = 7, back = 7;
        EXPECT_EQ(ParseBookmarkCsvColors(QString::fromLatin1(c.text), &fore, &back), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(fore, c.fore) << c.text;
            EXPECT_EQ(back, c.back) << c.text;
        }
    }
}

TEST(BookmarkCsv, RecordFieldsAreReadOrMarkedUnreadable)
{
    // "[10]" is split off the name as the array size, and "10h" is hex, 16.
    RBookmarkCsvRecord r = ParseBookmarkCsvRecord("data[10],,10h,28h,int,Fg: Bg:0x00FF00", 6);
    EXPECT_EQ(r.FieldCount, 6);
    EXPECT_EQ(r.Name, QStringLiteral("data"));
    EXPECT_EQ(r.ArraySize, 10);
    EXPECT_EQ(r.Start, 16);
    EXPECT_EQ(r.TypeName, QStringLiteral("int"));
    EXPECT_EQ(r.Background, 0x00FF00);
    EXPECT_FALSE(r.Unreadable);

    // In the five-field layout the record keeps the type words in the name. "0x20" is also hex,
    // 32, and a name without brackets has array size -1.
    r = ParseBookmarkCsvRecord("unsigned int count,5,0x20,4,Fg: Bg:", 5);
    EXPECT_EQ(r.Name, QStringLiteral("unsigned int count"));
    EXPECT_EQ(r.Start, 32);
    EXPECT_EQ(r.ArraySize, -1);

    // Another number of fields is only counted.
    EXPECT_EQ(ParseBookmarkCsvRecord("a,b,c", 6).FieldCount, 3);

    // These are a start or size that is not a number, an array size that is not a number, negative
    // or too big for 64 bits, a negative start, and a bad colour.
    const char *unreadable[] = {
        "x,,start,1,int,Fg: Bg:", "x,,1,size,int,Fg: Bg:", "x[ten],,1,1,int,Fg: Bg:",
        "x[-3],,1,1,int,Fg: Bg:", "x,,-4,1,int,Fg: Bg:", "x,,1,1,int,Fg:0xQQ0000 Bg:",
        "x[99999999999999999999],,1,1,int,Fg: Bg:"};
    for (const char *text : unreadable)
        EXPECT_TRUE(ParseBookmarkCsvRecord(text, 6).Unreadable) << text;

    // Bytes that are no UTF-8 become replacement characters.
    r = ParseBookmarkCsvRecord("a\xff\xfe,,1,1,char,Fg: Bg:", 6);
    EXPECT_FALSE(r.Unreadable);
    EXPECT_EQ(r.Name, QStringLiteral("a\ufffd\ufffd"));
}

TEST(BookmarkCsvImport, ArraysTypesAndColoursOfBothLayouts)
{
    ImportPage p;
    // A summary row for data[10] is followed by its ten element rows. For i = 3 that is
    // "data[3],3,ch,4h,…". The import keeps only two bookmarks, so element rows do not become
    // bookmarks of their own.
    QByteArray file = kHeader6;
    file += "data[10],,0h,28h,int,Fg: Bg:0x00FF00\r\n";
    for (int i = 0; i < 10; ++i)
        file += QStringLiteral("data[%1],%1,%2h,4h,int,Fg: Bg:0x00FF00\r\n")
                    .arg(i)
                    .arg(i * 4, 0, 16)
                    .toLatin1();
    // The quoted name holds a comma and doubled quotes and reads as a,"b". Its type field is
    // empty.
    file += "\"a,\"\"b\"\"\",x,40h,1h,,Fg:0x0000FF Bg:\r\n";
    ASSERT_EQ(p.Import(file), 0);
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Name(0), QStringLiteral("data"));
    EXPECT_EQ(p.Mark(0)->ArrayCount, 10);
    // Ten ints of 4 bytes make 40 bytes, the 28h of the summary row.
    EXPECT_EQ(p.Mark(0)->Size, 40);
    EXPECT_EQ(p.Type(0), QStringLiteral("int"));
    EXPECT_EQ(p.Mark(0)->Rare().Colors.fore, -1);
    EXPECT_EQ(p.Mark(0)->Rare().Colors.back, 0x00FF00);
    // An empty type is char.
    EXPECT_EQ(p.Name(1), QStringLiteral("a,\"b\""));
    EXPECT_EQ(p.Type(1), QStringLiteral("char"));
    EXPECT_EQ(p.Mark(1)->Start, 0x40);
    EXPECT_EQ(p.Mark(1)->Rare().Colors.fore, 0xFF);
    EXPECT_EQ(p.Status(), QStringLiteral("Imported 2 bookmarks."));

    ImportPage five;
    // Without a Type column the type comes from the name's leading words. "unsigned int count"
    // becomes count with an unsigned type, and "int table[3]" becomes table, 3 ints of Ch = 12
    // bytes.
    ASSERT_EQ(five.Import(QByteArray(kHeader5) + "unsigned int count,,10h,4h,Fg: Bg:\r\n"
                                                  "int table[3],,20h,Ch,Fg: Bg:\r\n"),
              0);
    ASSERT_EQ(five.Count(), 2);
    EXPECT_EQ(five.Name(0), QStringLiteral("count"));
    EXPECT_EQ(five.Mark(0)->Size, 4);
    EXPECT_TRUE(RValue::IsUnsignedType(five.Marks()->GetType(five.Mark(0)->TypeIndex)->BaseType));
    EXPECT_EQ(five.Name(1), QStringLiteral("table"));
    EXPECT_EQ(five.Mark(1)->ArrayCount, 3);
}

TEST(BookmarkCsvImport, TemplateTypesAreFoundAfterTheBookmarkTypes)
{
    // "struct HDR" is not a bookmark type, so it must be found among the template's types.
    ImportPage p("struct HDR { uchar a; uchar b; } h;\n");
    ASSERT_EQ(p.Import(QByteArray(kHeader6) + "head,,4,2,struct HDR,Fg: Bg:\r\n"), 0);
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p.Type(0), QStringLiteral("struct HDR"));
    EXPECT_EQ(p.Mark(0)->Start, 4);
    // The mapped members belong to the bookmark, not to the template run
    // that made them: they outlive its results.
    p.page()->ClearTemplateResults();
    ASSERT_TRUE(p.Mark(0)->Members);
    ASSERT_EQ(p.Mark(0)->Members->Count, 2);
    EXPECT_STREQ(p.Mark(0)->Members->At<RVariable>(1)->Name, "b");
    EXPECT_EQ(p.Mark(0)->Members->At<RVariable>(1)->Start, 5);
}

TEST(BookmarkCsvImport, BadLinesAreReportedOnceAndTheRestImported)
{
    ImportPage p;
    const QByteArray file = QByteArray(kHeader6) +
                            "one,,0,1,uchar,Fg: Bg:\r\n"
                            "\r\n"
                            "bad,,zz,1,uchar,Fg: Bg:\r\n"    // line 4
                            "two,,2,1,nosuchtype,Fg: Bg:\r\n" // line 5
                            "huge[9223372036854775807],,0,0,int,Fg: Bg:\r\n"
                            "end[8],,0x7FFFFFFFFFFFFFF0,20h,int,Fg: Bg:\r\n"
                            "short,,1\r\n" // another field count: ignored
                            "three,,3,1,uchar,Fg: Bg:\r\n";
    ASSERT_EQ(p.Import(file), 0);
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Name(0), QStringLiteral("one"));
    EXPECT_EQ(p.Name(1), QStringLiteral("three"));
    EXPECT_EQ(p.Status(), QStringLiteral("Invalid data located on line 4 of import file."));
    EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST(BookmarkCsvImport, LongAndMultiLineNamesSurvive)
{
    ImportPage p;
    // A 20000-byte name, and a quoted name with a line feed that runs over two lines. The record
    // after them must still be read on its own.
    const QByteArray longName(20000, 'n');
    QByteArray file = kHeader6;
    file += longName + ",,0,1,uchar,Fg: Bg:\r\n";
    file += "\"first\nsecond\",,1,1,uchar,Fg: Bg:\r\n";
    file += "after,,2,1,uchar,Fg: Bg:\r\n";
    ASSERT_EQ(p.Import(file), 0);
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Name(0), QString::fromLatin1(longName));
    EXPECT_EQ(p.Name(1), QStringLiteral("first\nsecond"));
    EXPECT_EQ(p.Name(2), QStringLiteral("after"));
}

TEST(BookmarkCsvImport, UnusableFilesAreRefused)
{
    ImportPage p;
    struct Case
    {
        QByteArray bytes;
    } refused[] = {{"Name,Value,Start,Size,Type,Color,\r\na,,0,1,char,Fg: Bg:\r\n"},
                   {"Name,Value,Start,Size,Type,Color,Comment\r\n"},
                   {""}};
    // A header with a trailing empty column, a header with an extra column and an empty file are
    // each refused with -1 and one box naming the file.
    for (const Case &c : refused) {
        orvotest::Recorder()->ClearRecord();
        const QString path = p.Write(c.bytes);
        EXPECT_EQ(p.grid->ImportCSV(path), -1);
        EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("No data found to import in file '") +
                                          path + QStringLiteral("'.")});
    }
    orvotest::Recorder()->ClearRecord();
    const QString missing = p.dir.filePath(QStringLiteral("missing.csv"));
    EXPECT_EQ(p.grid->ImportCSV(missing), -1);
    EXPECT_EQ(BoxTexts(),
              QStringList{QStringLiteral("Could not read file '") + missing + QStringLiteral("'.")});
    EXPECT_EQ(p.Count(), 0);

    // Without a current page nothing is read.
    p.env.host.current = nullptr;
    orvotest::Recorder()->ClearRecord();
    EXPECT_EQ(p.grid->ImportCSV(missing), -1);
    EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST(BookmarkCsvImport, PanelExportRoundTrips)
{
    ImportPage p;
    const QByteArray file = QByteArray(kHeader6) +
                            "data[10],,0h,28h,int,Fg: Bg:0x00FF00\r\n"
                            "\"odd, \"\"name\"\"\",,30h,2h,ushort,Fg:0x0000FF Bg:0x00FFFF\r\n"
                            "(bookmark),,40h,1h,uchar,Fg: Bg:\r\n";
    ASSERT_EQ(p.Import(file), 0);
    ASSERT_EQ(p.Count(), 3);

    // The Bookmarks panel's grid as it exports: the bookmark rows in six
    // columns, the name column showing names only.
    RTemplateView view;
    view.bookmarkMode = 1;
    // The format code 10001 is passed for the first of the six columns, and the other columns get
    // -1.
    int32_t formats[7] = {10001, -1, -1, -1, -1, -1, -1};
    view.SetColumnState(6, nullptr, formats, nullptr, nullptr, nullptr, nullptr);
    RVariableRows::BuildRowList(p.Marks(), 0, 0, 0, 1);
    view.SetSource(p.page(), p.Marks(), 0);
    // Opening row 0 adds the ten element rows of data, so the list has 3 + 10 = 13 rows.
    view.ToggleRow(0, 1, 0); // element rows of the array follow it
    ASSERT_EQ(view.ListCount(), 13);
    const QString exported = p.dir.filePath(QStringLiteral("export.csv"));
    ASSERT_TRUE(ExportTableCSV(&view, exported));
    view.SetSource(nullptr, nullptr, 0);

    ImportPage again;
    // The export holds the element rows too. Importing it on a fresh page must still give exactly
    // the three bookmarks.
    ASSERT_EQ(again.grid->ImportCSV(exported), 0);
    EXPECT_EQ(again.Status(), QStringLiteral("Imported 3 bookmarks."));
    ASSERT_EQ(again.Count(), 3);
    // Each bookmark must come back with the same name, type, start, size, array count and both
    // colours.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again.Name(i), p.Name(i));
        EXPECT_EQ(again.Type(i), p.Type(i));
        EXPECT_EQ(again.Mark(i)->Start, p.Mark(i)->Start);
        EXPECT_EQ(again.Mark(i)->Size, p.Mark(i)->Size);
        EXPECT_EQ(again.Mark(i)->ArrayCount, p.Mark(i)->ArrayCount);
        EXPECT_EQ(again.Mark(i)->Rare().Colors.fore, p.Mark(i)->Rare().Colors.fore);
        EXPECT_EQ(again.Mark(i)->Rare().Colors.back, p.Mark(i)->Rare().Colors.back);
    }
}
