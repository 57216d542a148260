// Document and editor-state built-ins: selecting documents, the document
// window, undo switching and requests kept for after the run.
#include "StateTestUtil.h"
#include "base/containers/RList.h"
#include "lang/builtins/RStateAccess.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Two pages standing for open documents; page pointers are only tokens.
struct FakePages : RStateAccess
{
    // FakePages stands in for the main window's open pages. It creates two temporary documents of
    // 20 and 30 bytes, keeps a saved position for each page and holds a scroll speed. Page
    // pointers are the tokens 0x1000 plus an index, mapped back by IndexOf. Constructing it
    // installs it as the RStateAccess and destroying it removes it, so each test keeps one on the
    // stack for the whole run. UseFakePages, passed as setup, fills the compile's page list with
    // the same two tokens, and the tests then check selection, the offset window, undo and
    // requests kept for after the run.
    std::unique_ptr<RFile> Documents[2];
    QString Names[2];
    // The test expects the read position to survive reselecting a document, and it is kept here
    // per page.
    Rint64 Saved[2] = {0, 0};
    int Speed = 3;
    orvotest::TempDir Dir;

    FakePages()
    {
        for (int i = 0; i < 2; ++i) {
            Names[i] = Dir.file(QStringLiteral("doc%1.bin").arg(i));
            QFile out(Names[i]);
            out.open(QIODevice::WriteOnly);
            out.write(QByteArray(20 + i * 10, char('a' + i)));
            out.close();
            Documents[i].reset(NewFileObject(RFile::KindDocument, 0));
            Documents[i]->Open(Names[i], false);
        }
        RStateAccess::Install(this);
    }
    ~FakePages() override { RStateAccess::Install(nullptr); }
    static TFormEdit *Token(int i) { return reinterpret_cast<TFormEdit *>(uintptr_t(0x1000 + i)); }
    // IndexOf only inverts Token, so only pages made by Token index the arrays.
    static int IndexOf(TFormEdit *page) { return int(reinterpret_cast<uintptr_t>(page) - 0x1000); }

    int OpenPageCount() override { return 2; }
    TFormEdit *CurrentPage() override { return Token(1); }
    RFile *PageFile(TFormEdit *page) override { return Documents[IndexOf(page)].get(); }
    QString PageFileName(TFormEdit *page) override { return Names[IndexOf(page)]; }
    Rint64 SavedPosition(TFormEdit *page) override { return Saved[IndexOf(page)]; }
    void SetSavedPosition(TFormEdit *page, Rint64 position) override
    {
        Saved[IndexOf(page)] = position;
    }
    // The cursor 7 and the name "&Hex" are what GetCursorPos and GetFileInterface report, and the
    // script sees the name as "Hex".
    RPageViewState ViewState(TFormEdit *) override
    {
        RPageViewState state;
        state.Cursor = 7;
        state.InterfaceName = QStringLiteral("&Hex");
        return state;
    }
    int MouseWheelScrollSpeed() override { return Speed; }
    void SetMouseWheelScrollSpeed(int speed) override { Speed = speed; }
};

void UseFakePages(RCompile &compile)
{
    // In place of the open pages the compile collected.
    delete compile.Files;
    compile.Files = new RList;
    compile.Files->Append(FakePages::Token(0));
    compile.Files->Append(FakePages::Token(1));
}

TEST(StateBuiltins, SelectingNoDocumentMakesDocumentBuiltinsFail)
{
    FakePages pages;
    statetest::Options options;
    options.Document = pages.Documents[0].get();
    auto run = statetest::RunProgram(QStringLiteral(R"(
Printf("%d\n", FileSelect(-2));
GetFileName();
)"),
                                     options, UseFakePages);
    // FileSelect(-2) returns 0, and afterwards no document is selected even though
    // options.Document was set.
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("0")}));
    EXPECT_NE(run.Result, 0);
    EXPECT_TRUE(run.ReportText().contains(QStringLiteral(
        "Function 'GetFileName' can only be executed when the script is being run on a file.")))
        << run.ReportText().toStdString();
}

TEST(StateBuiltins, SelectingDocumentsKeepsEachReadPosition)
{
    FakePages pages;
    auto run = statetest::RunProgram(QStringLiteral(R"(
FileSelect(1);
FSeek(12);
Printf("%d %d %d\n", GetFileNum(), FileSize(), FTell());
FileSelect(0);
Printf("%d %d %d\n", GetFileNum(), FileSize(), FTell());
FileSelect(1);
Printf("%d %d\n", FTell(), GetCursorPos());
FileSelect(-1);
Printf("%d %d %s\n", GetFileNum(), FileCount(), GetFileInterface());
Printf("%d %d\n", FindOpenFile("%1"), FindOpenFile("%2"));
)")
                                         .arg(pages.Names[1], pages.Names[1].toUpper()),
                                     statetest::Options(), UseFakePages);
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // After seeking 12 in document 1, selecting 0 shows 20 bytes at position 0, and selecting 1
    // again brings back 12. FileSelect(-1) lands on document 1, the page CurrentPage returns.
    // FindOpenFile matches the exact name but gives -1 for the upper-cased one.
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("1 30 12"), QStringLiteral("0 20 0"),
                                        QStringLiteral("12 7"), QStringLiteral("1 2 Hex"),
                                        QStringLiteral("1 -1")}));
}

TEST(StateBuiltins, DocumentWindowAndAddresses)
{
    FakePages pages;
    statetest::Options options;
    options.Document = pages.Documents[1].get();
    auto run = statetest::RunProgram(QStringLiteral(R"(
OffsetSetStart(-5);
Printf("%d\n", OffsetGetStart());
OffsetSetStart(100);
OffsetSetLimitSize(50);
Printf("%d %d %d\n", AddressLocalToFile(0), AddressFileToLocal(100), OffsetGetLimitSize());
OffsetClear();
Printf("%d %d\n", OffsetGetStart(), OffsetGetLimitSize());
)"),
                                     options);
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // A start of -5 is read back as 0. With start 100, local 0 maps to file 100 and file 100 to
    // local 0. OffsetClear sets both the start and the limit to 0.
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("0"), QStringLiteral("100 0 50"),
                                        QStringLiteral("0 0")}));
}

TEST(StateBuiltins, UndoSwitchingAndItsContexts)
{
    FakePages pages;
    statetest::Options options;
    options.Document = pages.Documents[0].get();
    auto run = statetest::RunProgram(QStringLiteral(R"(
EnableUndo();
Printf("%d ", IsUndoEnabled());
DisableUndo();
Printf("%d ", IsUndoEnabled());
EnableUndo();
Printf("%d\n", IsUndoEnabled());
)"),
                                     options);
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("1 0 1")}));
    // Undo enabled again leaves the document with an undo log.
    ASSERT_NE(pages.Documents[0]->UndoLog(), nullptr);

    options.Template = true;
    // In a template run DisableUndo is refused, so the log is kept.
    auto inTemplate = statetest::RunProgram(QStringLiteral("DisableUndo();"), options);
    EXPECT_TRUE(inTemplate.ReportText().contains(
        QStringLiteral("Function 'DisableUndo' can only be executed in a script.")));
    EXPECT_NE(pages.Documents[0]->UndoLog(), nullptr);
    // With no document, EnableUndo is refused.
    auto noDocument = statetest::RunProgram(QStringLiteral("EnableUndo();"));
    EXPECT_TRUE(noDocument.ReportText().contains(QStringLiteral(
        "Function 'EnableUndo' can only be executed when the script is being run on a file.")));
}

TEST(StateBuiltins, SettingsAndProjectRequests)
{
    FakePages pages;
    int request = -1;
    QString projectName = QStringLiteral("unset");
    // The speeds 0 and -4 are refused and 3 stays, while 9 is accepted and reaches pages.Speed.
    auto run = statetest::RunProgram(
        QStringLiteral(R"(
SetMouseWheelScrollSpeed(0);
SetMouseWheelScrollSpeed(-4);
Printf("%d ", GetMouseWheelScrollSpeed());
SetMouseWheelScrollSpeed(9);
Printf("%d\n", GetMouseWheelScrollSpeed());
ProjectOpen("/tmp/some.project");
ProjectClose();
)"),
        statetest::Options(), [](RCompile &) {},
        [&](RCompile &compile) {
            request = compile.ProjectRequest;
            projectName = compile.ProjectFileName;
        });
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("3 9")}));
    EXPECT_EQ(pages.Speed, 9);
    // The last request wins: the project is closed.
    EXPECT_EQ(request, 1);
    // Closing the project also clears the name set by ProjectOpen.
    EXPECT_TRUE(projectName.isEmpty());
}

} // namespace
