// Clipboard, bookmark-query and beautifier built-ins, and the built-in table
// as a whole.
#include "StateTestUtil.h"
#include "HeadlessRecorder.h"
#include "base/threads/RUiHooks.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/builtins/RStateAccess.h"
#include <QLibrary>
#include <gtest/gtest.h>

namespace {

// These tests check the clipboard, bookmark-query and beautifier built-ins through short scripts,
// some of them run on a temporary document opened with NewFileObject. A last test checks the
// built-in table directly, without a script. Tests that swap in an RStateAccess install nullptr
// again before asserting, so no stack object stays installed after the test returns.
TEST(QueryBuiltins, ClipboardBytesStayInsideTheBuffers)
{
    auto run = statetest::RunProgram(QStringLiteral(R"(
uchar big[100];
int i;
for (i = 0; i < 100; i++) big[i] = i;
CopyBytesToClipboard(big, 100);
uchar small[10];
Printf("%d %d %d\n", GetClipboardBytes(small, 4), small[3], GetClipboardIndex());
Printf("%d %d\n", GetClipboardBytes(small, 0), small[9]);
CopyBytesToClipboard(small, 1000);
Printf("%d\n", GetClipboardBytes(big, 0));
char text[16] = "abc";
CopyStringToClipboard(text);
Printf("[%s]\n", GetClipboardString());
ClearClipboard();
Printf("[%s]\n", GetClipboardString());
GetClipboardBytes(small, 20);
)"));
    // A buffer shorter than the count asked for ends the run.
    EXPECT_NE(run.Result, 0);
    // Trace: 4 bytes are read into small, so small[3] is 3 and the clipboard index is 0. A count
    // of 0 reads the whole 10-byte array, so small[9] is 9. Copying small with count 1000 stores
    // only its 10 bytes, so reading into big returns 10. The final read of 20 into 10 bytes is
    // what stops the run, after the earlier lines have printed.
    EXPECT_TRUE(run.ReportText().contains(QStringLiteral("Error on read clipboard.")))
        << run.ReportText().toStdString();
    EXPECT_EQ(run.Lines(),
              QStringList({QStringLiteral("4 3 0"), QStringLiteral("10 9"), QStringLiteral("10"),
                           QStringLiteral("[abc]"), QStringLiteral("[]")}));
}

TEST(QueryBuiltins, BookmarkQueriesWithoutBookmarksGiveDefaults)
{
    orvotest::TempDir dir;
    QString path = dir.file(QStringLiteral("d.bin"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write("0123456789");
    out.close();
    // The unique_ptr takes ownership of the raw object NewFileObject returns.
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
    document->Open(path, false);
    statetest::Options options;
    options.Document = document.get();
    auto run = statetest::RunProgram(QStringLiteral(R"(
Printf("%d %d [%s] [%s] %d %d %d %d\n", GetNumBookmarks(), GetBookmarkPos(0), GetBookmarkName(-1),
       GetBookmarkType(3), GetBookmarkArraySize(0), GetBookmarkForeColor(0),
       GetBookmarkBackColor(0), GetBookmarkMoveWithCursor(0));
)"),
                                     options);
    // With a document open but no bookmarks, the count is 0, positions, sizes and colours give -1,
    // names and types give empty strings, and move-with-cursor gives 0.
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("0 -1 [] [] -1 -1 -1 0")}));
}

TEST(QueryBuiltins, BookmarkTypeReadsAsTheResultsShowIt)
{
    orvotest::TempDir dir;
    QString path = dir.file(QStringLiteral("d.bin"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray(16, '\1'));
    out.close();
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(document->Open(path, false), 0);

    // The bookmarks stand in as the variables of a template run.
    QString marks = dir.file(QStringLiteral("marks.bt"));
    QFile source(marks);
    source.open(QIODevice::WriteOnly);
    source.write("struct HDR { uchar a; } h;\nunsigned int count;\nint plain;\n"
                 "enum <uchar> KIND { K1 } kind;\n");
    source.close();
    // The built-ins must be installed before this compile, which runs outside RunProgram.
    InstallLanguageBuiltins();
    RCompile bookmarks;
    ASSERT_EQ(bookmarks.Compile(marks, RUN_TEMPLATE, marks, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                                false, 0),
              0);
    bookmarks.File = document.get();
    ASSERT_EQ(bookmarks.Run(), 0);

    // MarksAccess hands back the template compile for any page, so its four variables act as
    // bookmarks 0 to 3.
    struct MarksAccess : RStateAccess
    {
        RCompile *Marks = nullptr;
        RCompile *PageBookmarkCompile(TFormEdit *) override { return Marks; }
    } access;
    access.Marks = &bookmarks;
    RStateAccess::Install(&access);
    statetest::Options options;
    options.Document = document.get();
    // The setup sets a page token that MarksAccess ignores.
    auto run = statetest::RunProgram(
        QStringLiteral("Printf(\"%s|%s|%s|%s|%s\\n\", GetBookmarkType(0), GetBookmarkType(1),\n"
                       "       GetBookmarkType(2), GetBookmarkType(3), GetBookmarkType(4));\n"),
        options, [](RCompile &c) { c.Page = reinterpret_cast<TFormEdit *>(quintptr(0x1000)); });
    // Install(nullptr) comes before the asserts, because an early return would otherwise leave the
    // local access object installed.
    RStateAccess::Install(nullptr);
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // The enum type prints without its <uchar>, and index 4 lies past the four variables, so it
    // gives an empty string.
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("struct HDR|unsigned int|int|enum KIND|")}));
}

TEST(QueryBuiltins, BeautifyWithoutItsLibrary)
{
    // If the library loads, the behaviour without it cannot be shown, so the test is skipped.
    QLibrary probe(QStringLiteral("libastyle.so"));
    if (probe.load())
        GTEST_SKIP() << "a beautifier library is installed";
    orvotest::TempDir dir;
    QString path = dir.file(QStringLiteral("c.c"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write("int main(){return 0;}");
    out.close();
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
    document->Open(path, false);
    statetest::Options options;
    options.Document = document.get();
    auto *ui = dynamic_cast<RRecordingUi *>(RUiHooks::MessageSink());
    // Warnings are counted first so that only one added by this run is checked. Without a
    // recording UI, the warning checks are skipped.
    int before = ui ? ui->StatusTexts(RRecordedStatus::Warning).size() : 0;
    auto run = statetest::RunProgram(QStringLiteral(R"(
int error = 5;
Printf("%d\n", Beautify(BEAUTIFY_MODE_C, ""));
Printf("[%s] %d\n", BeautifyString(BEAUTIFY_MODE_JSON, "{}", "", error), error);
)"),
                                     options);
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // Beautify returns -99, and BeautifyString returns an empty string and overwrites error's 5
    // with -1.
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("-99"), QStringLiteral("[] -1")}));
    // The size is still the 21 bytes written, so Beautify left the document unchanged.
    EXPECT_EQ(document->Size(), 21);
    if (ui) {
        QStringList warnings = ui->StatusTexts(RRecordedStatus::Warning);
        ASSERT_GT(warnings.size(), before);
        EXPECT_EQ(warnings.last(), QStringLiteral("Could not load astyle DLL."));
    }
}

// Every row of the table has a handler in one of the groups the dispatch
// index is made of (a row without one answers "not available in this
// build").
TEST(QueryBuiltins, EveryTableRowHasItsOwnHandler)
{
    RBuiltinHandlerMap map;
    // Each group adds its handlers to the same map, which stands for the dispatch index.
    for (auto add :
         {AddPositionBuiltins, AddDataBuiltins,     AddFileBuiltins,       AddToolBuiltins,
          AddFindBuiltins,     AddExchangeBuiltins, AddDateBuiltins,       AddTextBuiltins,
          AddMathBuiltins,     AddStringBuiltins,   AddStringConvBuiltins, AddHighlightBuiltins,
          AddEnvBuiltins,      AddStateBuiltins,    AddQueryBuiltins,      AddDialogBuiltins,
          AddDocumentBuiltins, AddEditorBuiltins,   AddOutputBuiltins,     AddControlBuiltins,
          AddStyleBuiltins})
        add(map);
    QStringList missing;
    for (const RBuiltinFunction &row : BuiltinFunctions) {
        auto it = map.find(row.Name);
        // A row counts as missing if its name is absent or maps to an empty handler. All missing
        // names are listed in the failure message.
        if (it == map.end() || !it->second)
            missing.append(QString::fromLatin1(row.Name));
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

} // namespace
