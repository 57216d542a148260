// The page side of the text built-ins: line index, display columns, the
// run's open documents and the page the sorting tools work on, asked from
// the GUI thread, from a run's thread and through a script.
#include "PageTestSupport.h"

#include "base/containers/RList.h"
#include "base/threads/RUiHooks.h"
#include "document/RDataPage.h"
#include "document/RLineIndex.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "page/RPageAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pagetest;

namespace {

// The access installed for one test, with this thread as the GUI thread
// that runs' questions are forwarded to, as under the main window.
struct Installed
{
    RPageTextAccess access;
    Installed()
    {
        RUiHooks::Install(nullptr, nullptr);
        RTextPageAccess::Install(&access);
    }
    ~Installed()
    {
        RTextPageAccess::Install(nullptr);
        RUiHooks::Uninstall();
    }
};

// Runs fn on a thread of its own while this thread serves the GUI calls it
// waits for.
template <typename F>
void OnWorker(F fn)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
}

} // namespace

TEST(PageTextAccess, LineIndexFollowsTheInterfaceAndOutlivesThePagesIndex)
{
    Environment env;
    Installed installed;
    Page p(QByteArray("ab\ncd\nef"), true);
    RCompile compile;
    compile.Page = p.page.get();
    compile.File = p.doc.get();
    std::shared_ptr<RLineIndex> lines = RTextPageAccess::Get()->LineIndex(&compile);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines.get(), p.page->GetLineIndex());
    EXPECT_EQ(lines->GetLineCount(), 3);

    // Shown as hex the page has no text lines for runs.
    auto hex = MakeInterface(false, 2);
    p.page->SetInterface(hex.get(), false);
    EXPECT_FALSE(RTextPageAccess::Get()->LineIndex(&compile));
    p.page->SetInterface(p.fi.get(), false);
    EXPECT_TRUE(RTextPageAccess::Get()->LineIndex(&compile));

    // A run still holding the index may read it after the page lets go.
    lines = RTextPageAccess::Get()->LineIndex(&compile);
    p.page->DeleteLineIndex();
    EXPECT_FALSE(RTextPageAccess::Get()->LineIndex(&compile));
    EXPECT_EQ(lines->GetLineCount(), 3);

    // From a run's thread: the published index, no wait for the GUI.
    p.page->EnsureLineIndex();
    std::shared_ptr<RLineIndex> fromWorker;
    OnWorker([&] { fromWorker = RTextPageAccess::Get()->LineIndex(&compile); });
    EXPECT_EQ(fromWorker.get(), p.page->GetLineIndex());

    // Without a page the run keeps the default: its document's lines.
    compile.Page = nullptr;
    lines = RTextPageAccess::Get()->LineIndex(&compile);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->GetLineCount(), 3);
}

TEST(PageTextAccess, ColumnsAreDisplayColumnsOfTheMainView)
{
    Environment env;
    Installed installed;
    // "a", a tab to column 4, "bc"; then "xyz".
    Page p(QByteArray("a\tbc\nxyz"), true);
    RCompile compile;
    compile.Page = p.page.get();
    compile.File = p.doc.get();
    RTextPageAccess *access = RTextPageAccess::Get();
    struct Case
    {
        Rint64 line;
        int column;
        Rint64 address;
    };
    const Case cases[] = {{0, 0, 0}, {0, 4, 2}, {0, 5, 3}, {1, 0, 5}, {1, 2, 7}};
    for (const Case &c : cases) {
        EXPECT_EQ(access->ColumnToAddress(&compile, c.line, c.column), c.address)
            << c.line << ":" << c.column;
        EXPECT_EQ(access->AddressToColumn(&compile, c.address), c.column) << c.address;
    }
    EXPECT_EQ(access->ColumnToAddress(&compile, 2, 0), -1);
    EXPECT_EQ(access->ColumnToAddress(&compile, -1, 0), -1);
    EXPECT_EQ(access->ColumnToAddress(&compile, 0, -3), -1);

    // From a run's thread the answers come from the GUI thread.
    Rint64 address = 0;
    int column = 0;
    OnWorker([&] {
        address = access->ColumnToAddress(&compile, 0, 4);
        column = access->AddressToColumn(&compile, 7);
    });
    EXPECT_EQ(address, 2);
    EXPECT_EQ(column, 2);

    // Shown as hex there are no text columns.
    auto hex = MakeInterface(false, 2);
    p.page->SetInterface(hex.get(), false);
    EXPECT_EQ(access->ColumnToAddress(&compile, 0, 4), -1);
    EXPECT_EQ(access->AddressToColumn(&compile, 2), -1);
    p.page->SetInterface(p.fi.get(), false);
}

TEST(PageTextAccess, ScriptsReadTheColumnsOfTheirPage)
{
    Environment env;
    Installed installed;
    InstallLanguageBuiltins();
    Page p(QByteArray("a\tbc\nxyz"), true);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("columns.1sc"));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("return TextGetNumLines() * 10000 + TextAddressToColumn(2) * 100 + "
               "TextColumnToAddress(1, 2);\n");
    file.close();
    RCompile compile;
    ASSERT_EQ(compile.Compile(program, RUN_SCRIPT, program, p.page.get(), nullptr, 0, 0, 0, {}, 0,
                              0, false, 0),
              0);
    compile.Page = p.page.get();
    compile.File = p.doc.get();
    ASSERT_EQ(compile.Run(), 0);
    char text[64] = {};
    compile.GetReturnText(text, sizeof text);
    EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("20407"))) << text;
}

// Cells of a fractional width put the tab stops, which lie on whole
// pixels, a little short of whole cells. A script still counts the columns
// the page shows: the second tab of "\t\tX" from 4, the X at 8, and every
// column a tab covers gives the tab.
TEST(PageTextAccess, ScriptColumnsMatchTheLayoutOfTabs)
{
    Environment env;
    Installed installed;
    InstallLanguageBuiltins();
    Page p(QByteArray("\t\tX\na\tb\n"), true);
    for (REditOrvo *v : {p.page->MainView(), p.page->SplitView()})
        v->SetMeasure(new edittest::FixedMeasure(7.8));
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("tabs.1sc"));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("string s; int i;\n"
               "for (i = 0; i < 8; i++) s += Str(\"%d \", TextAddressToColumn(i));\n"
               "s += \"|\";\n"
               "for (i = 0; i < 10; i++) s += Str(\" %d\", TextColumnToAddress(0, i));\n"
               "s += \" |\";\n"
               "for (i = 0; i < 6; i++) s += Str(\" %d\", TextColumnToAddress(1, i));\n"
               "return s;\n");
    file.close();
    RCompile compile;
    ASSERT_EQ(compile.Compile(program, RUN_SCRIPT, program, p.page.get(), nullptr, 0, 0, 0, {}, 0,
                              0, false, 0),
              0);
    compile.Page = p.page.get();
    compile.File = p.doc.get();
    ASSERT_EQ(compile.Run(), 0);
    char text[256] = {};
    compile.GetReturnText(text, sizeof text);
    // Addresses 0-7: tab, tab, X, line feed; a, tab, b, line feed.
    EXPECT_STREQ(text, "0 4 8 9 0 1 4 5 | 0 0 0 0 1 1 1 1 2 3 | 4 5 5 5 6 7");
}

TEST(PageTextAccess, FilesOfTheRunAndTheSortingPage)
{
    Environment env;
    Installed installed;
    Page a(QByteArray("one\ntwo\nthree\n"), true), b(QByteArray("other"), false);
    RCompile compile;
    compile.Page = a.page.get();
    compile.File = a.doc.get();
    RTextPageAccess *access = RTextPageAccess::Get();

    // Before the run collected its pages the compile's document is file 0.
    EXPECT_EQ(access->FileOfNumber(&compile, 0), a.doc.get());
    EXPECT_EQ(access->FileOfNumber(&compile, 1), nullptr);
    compile.Files = new RList;
    compile.Files->Append(b.page.get());
    compile.Files->Append(a.page.get());
    EXPECT_EQ(access->FileOfNumber(&compile, 0), b.doc.get());
    EXPECT_EQ(access->FileOfNumber(&compile, 1), a.doc.get());
    EXPECT_EQ(access->FileOfNumber(&compile, 2), nullptr);
    EXPECT_EQ(access->FileOfNumber(&compile, -1), nullptr);

    a.fi->tabSize = 3;
    a.page->SetSelection(4, 4, 0);
    std::unique_ptr<RDataPage> page;
    OnWorker([&] { page = access->DataPage(&compile); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetFile(), a.doc.get());
    EXPECT_EQ(page->GetLineIndex(), a.page->GetLineIndex());
    EXPECT_EQ(page->GetSelectionStart(), 4);
    EXPECT_EQ(page->GetSelectionSize(), 4);
    EXPECT_EQ(page->GetTabWidth(), 3);
    Rint64 start = 5, size = 1;
    page->ExpandSelectionToLines(&start, &size);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(size, 4);

    // A sort's new selection and caret reach the page through its queue.
    page->SetSelection(8, 6);
    page->SetCursor(14);
    QCoreApplication::processEvents();
    EXPECT_EQ(a.page->GetSelectionStart(), 8);
    EXPECT_EQ(a.page->GetSelectionSize(), 6);
    EXPECT_EQ(a.page->GetCursorPosition(), 14);
}

// Wrap rows after the first continue the line's columns.
TEST(PageTextAccess, ColumnsCountOnAcrossWrapRows)
{
    Environment env;
    Installed installed;
    Page p(QByteArray("abcdefghij\nxy"), true);
    p.fi->wrapColumn = 4;
    p.page->SetWordWrap(1);
    p.page->UpdateWrapWidth();
    RLineIndex *lines = p.page->GetLineIndex();
    ASSERT_NE(lines, nullptr);
    ASSERT_GT(p.View()->LineRowCount(0), 1);
    RCompile compile;
    compile.Page = p.page.get();
    compile.File = p.doc.get();
    RTextPageAccess *access = RTextPageAccess::Get();
    for (int column : {0, 3, 5, 9}) {
        EXPECT_EQ(access->ColumnToAddress(&compile, 0, column), column) << column;
        EXPECT_EQ(access->AddressToColumn(&compile, column), column) << column;
    }
    EXPECT_EQ(access->ColumnToAddress(&compile, 1, 1), 12);
}
