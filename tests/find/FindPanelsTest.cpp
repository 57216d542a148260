// The Find Results and Find in Files panels in the real main window: their
// commands on the page, export and import, opening hits, Escape, and the
// clear-history dialog.
#include "FileDialogAnswers.h"
#include "FindPanelTestSupport.h"

#include "base/containers/RStringList.h"
#include "base/threads/RProgress.h"
#include "editor/REditOrvo.h"
#include "find/TFormFindClearHistory.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RVariable.h"
#include "platform/REscapeFilter.h"
#include "mainwindow/RMainWindowServices.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

using findtest::FindPanelTest;

namespace {

QByteArray TenLines(bool finalLinefeed = true)
{
    QByteArray text;
    for (int i = 1; i <= 10; ++i)
        text += "line " + QByteArray::number(i) + (i < 10 || finalLinefeed ? "\n" : "");
    return text;
}

// Where "line n" starts in TenLines.
Rint64 LineStart(int n)
{
    return TenLines().indexOf("line " + QByteArray::number(n) + "\n");
}

QByteArray Lines(std::initializer_list<int> numbers)
{
    QByteArray text;
    for (int n : numbers)
        text += "line " + QByteArray::number(n) + "\n";
    return text;
}

class FindPanelsTest : public FindPanelTest
{
protected:
    orvotest::FileDialogAnswers fileDialogs;

    void SetUp() override
    {
        FindPanelTest::SetUp();
        fileDialogs.Always(QString());
    }
    void TearDown() override
    {
        TFormFindClearHistory::ExecHook = nullptr;
        FindPanelTest::TearDown();
    }

    TFormEdit *OpenTenLines(bool finalLinefeed = true)
    {
        TFormEdit *page = Open(MakeFile(QStringLiteral("ten.txt"), TenLines(finalLinefeed)));
        EXPECT_TRUE(page && page->GetLineIndex());
        return page;
    }
    void SelectFirstHit()
    {
        find->RefreshResults();
        // The first hit row, or the file row of an entry without hits.
        find->Grid->setCurrentIndex(find->Model->index(std::min(1, find->Model->rowCount() - 1), 0));
    }
    // Every cell's export text, row by row.
    static QStringList Table(RFindOutputPanel *panel)
    {
        QStringList rows;
        for (int r = 0; r < panel->Model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < panel->Model->columnCount(); ++c)
                cells << Cell(panel, r, c, ExportTextRole);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

TEST_F(FindPanelsTest, DeleteLinesWithAndWithoutMatches)
{
    struct Case
    {
        bool with;
        QList<QPair<Rint64, Rint64>> hits;
        QByteArray left;
        Rint64 deleted;
    } cases[] = {
        // Hits in lines 2, 3 and 7 of 10.
        {true, {{LineStart(2), 4}, {LineStart(3) + 2, 2}, {LineStart(7), 6}},
         Lines({1, 4, 5, 6, 8, 9, 10}), 3},
        {false, {{LineStart(2), 4}, {LineStart(3) + 2, 2}, {LineStart(7), 6}}, Lines({2, 3, 7}), 7},
        // Two hits in one line delete it once.
        {true, {{LineStart(5), 1}, {LineStart(5) + 3, 1}}, Lines({1, 2, 3, 4, 6, 7, 8, 9, 10}), 1},
        // A hit ending at the next line's start does not take that line in.
        {true, {{LineStart(4), LineStart(5) - LineStart(4)}}, Lines({1, 2, 3, 5, 6, 7, 8, 9, 10}),
         1},
        // A hit running into the next line takes both lines.
        {true, {{LineStart(3) + 2, LineStart(4) - LineStart(3)}}, Lines({1, 2, 5, 6, 7, 8, 9, 10}),
         2},
        // An empty hit (an expression matching at a line start) names its line.
        {true, {{LineStart(6), 0}}, Lines({1, 2, 3, 4, 5, 7, 8, 9, 10}), 1},
        // Imported results: out of order and one past the end.
        {true, {{LineStart(9), 2}, {5000, 3}, {LineStart(1), 2}}, Lines({2, 3, 4, 5, 6, 7, 8, 10}),
         2},
    };
    for (const Case &c : cases) {
        TFormEdit *page = OpenTenLines();
        ASSERT_TRUE(page);
        FillPage(page, QStringLiteral("x"), c.hits);
        SelectFirstHit();
        EXPECT_EQ(find->DeleteLines(c.with), c.deleted);
        EXPECT_EQ(Bytes(page->GetFile()), c.left);
        EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Deleted %1 lines.").arg(c.deleted));
        // One undo step brings every line back.
        page->Undo();
        EXPECT_EQ(Bytes(page->GetFile()), TenLines());
        w->CloseAllFiles(false, false);
    }
}

// Deleting many lines repaints a second page of the same document in a few
// batches, as it does the page the command runs on, not once per line.
TEST_F(FindPanelsTest, DeleteLinesHoldsTheRepaintsOfADuplicatePageToo)
{
    QByteArray text, left;
    QList<QPair<Rint64, Rint64>> hits;
    for (int i = 0; i < 400; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + "\n";
        if (i % 2 == 0)
            hits.append({text.size(), 1});
        else
            left += line;
        text += line;
    }
    TFormEdit *page = Open(MakeFile(QStringLiteral("many.txt"), text));
    ASSERT_TRUE(page && page->GetLineIndex());
    TFormEdit *twin = w->CreateFileEditor(page->GetFile(), false, 0, false, -1, -1, true);
    ASSERT_TRUE(twin);
    w->SetCurrentFile(page, true);
    FillPage(page, QStringLiteral("l"), hits);
    SelectFirstHit();
    int pageRepaints = 0, twinRepaints = 0;
    QObject::connect(page, &TFormEdit::onInvalidateRange, [&] { ++pageRepaints; });
    QObject::connect(twin, &TFormEdit::onInvalidateRange, [&] { ++twinRepaints; });
    EXPECT_EQ(find->DeleteLines(true), 200);
    EXPECT_EQ(Bytes(page->GetFile()), left);
    EXPECT_LT(pageRepaints, 20);
    EXPECT_LT(twinRepaints, 20);
    EXPECT_GE(twinRepaints, 1); // the twin still shows the result
    w->CloseAllFiles(false, false);
}

TEST_F(FindPanelsTest, DeleteLinesAtTheEndOfATextWithoutFinalLinefeed)
{
    for (bool with : {true, false}) {
        TFormEdit *page = OpenTenLines(false);
        ASSERT_TRUE(page);
        FillPage(page, QStringLiteral("x"), {{TenLines(false).size() - 2, 2}});
        SelectFirstHit();
        find->DeleteLines(with);
        EXPECT_EQ(Bytes(page->GetFile()),
                  with ? Lines({1, 2, 3, 4, 5, 6, 7, 8, 9}) : QByteArray("line 10"));
        w->CloseAllFiles(false, false);
    }
}

TEST_F(FindPanelsTest, DeleteLinesRefusalsAndCancel)
{
    TFormEdit *page = OpenTenLines();
    ASSERT_TRUE(page);
    // Escape during the walk: what was deleted stays, as one undo step.
    FillPage(page, QStringLiteral("x"), {{LineStart(2), 1}, {LineStart(5), 1}, {LineStart(8), 1}});
    SelectFirstHit();
    static int ticks = 0;
    ticks = 0;
    const RProgress::ClockFn saved = RProgress::SetClock([] { return Rint64(ticks += 5000); });
    // The program's Escape filter, as the application installs it.
    static REscapeFilter *filter =
        REscapeFilter::InstallOnApplication([] { RProgress::CancelGui(); });
    (void)filter;
    frame->show();
    w->DockOutputFind->show();
    // Escape comes at the second look at the events: after line 8 went.
    QTimer::singleShot(0, [this] {
        QTimer::singleShot(0, [this] { QTest::keyClick(find->Grid, Qt::Key_Escape); });
    });
    const Rint64 deleted = find->DeleteLines(true);
    RProgress::SetClock(saved);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cancelled. Deleted 1 lines."));
    EXPECT_EQ(Bytes(page->GetFile()), Lines({1, 2, 3, 4, 5, 6, 7, 9, 10}));
    // The Escape went to the command, not to hiding the panel.
    EXPECT_TRUE(w->DockOutputFind->isVisible());
    page->Undo();
    EXPECT_EQ(Bytes(page->GetFile()), TenLines());

    // No hits: a warning, nothing deleted.
    FillPage(page, QStringLiteral("x"), {});
    SelectFirstHit();
    EXPECT_EQ(find->DeleteLines(true), 0);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Could not delete lines. No matches were found."));
    EXPECT_EQ(Bytes(page->GetFile()), TenLines());
}

TEST_F(FindPanelsTest, RowsSelectHitsAndTheCaretSelectsRows)
{
    frame->show();
    w->DockOutputFind->show();
    TFormEdit *page = OpenTenLines();
    ASSERT_TRUE(page);
    FillPage(page, QStringLiteral("x"), {{LineStart(2), 4}, {LineStart(5), 0}, {LineStart(8), 6}});
    find->RefreshResults();
    QApplication::processEvents();
    // A hit row selects its hit; an empty hit only moves the caret.
    // A sized hit hides the caret, an empty one shows it, and focusing the
    // page brings it back.
    find->Grid->setFocus();
    find->Grid->setCurrentIndex(find->Model->index(3, 0));
    EXPECT_EQ(page->GetSelectionStart(), LineStart(8));
    EXPECT_EQ(page->GetSelectionSize(), 6);
    EXPECT_TRUE(page->CurrentView()->caretHidden);
    find->Grid->setCurrentIndex(find->Model->index(2, 0));
    EXPECT_EQ(page->GetCursorPosition(), LineStart(5));
    EXPECT_EQ(page->GetSelectionSize(), 0);
    EXPECT_FALSE(page->CurrentView()->caretHidden);
    find->Grid->setCurrentIndex(find->Model->index(1, 0));
    EXPECT_TRUE(page->CurrentView()->caretHidden);
    page->CurrentView()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(page->CurrentView()->caretHidden);
    // The caret moved onto a hit by the user makes its row current.
    page->SetCursorPosition(LineStart(2) + 1, RNavReason::Plain);
    QApplication::processEvents();
    EXPECT_EQ(find->Grid->currentIndex().row(), 1);

    // One entry: nothing to open or close, and no Expand All in the menu.
    find->ToggleFile(0);
    EXPECT_EQ(find->Model->rowCount(), 4);
    find->BuildContextMenu();
    find->UpdateContextMenu();
    EXPECT_FALSE(find->ActionExpandAll->isVisible());
    EXPECT_TRUE(find->ActionDeleteLinesWithMatches->isVisible());
    EXPECT_TRUE(find->ActionDeleteLinesWithMatches->isEnabled());
    // Two entries: a file row closes and opens again.
    RFindRanges *set = page->GetFindRanges();
    set->AddFile(1, QStringLiteral("second"), QStringLiteral("y"), 100, 0, QString(), 0, 1, 0, 0);
    set->AddHit(1, 1, RColor(), nullptr);
    set->UpdateIndex();
    find->RefreshResults();
    EXPECT_EQ(find->Model->rowCount(), 6);
    find->ToggleFile(0);
    EXPECT_EQ(find->Model->rowCount(), 3);
    find->UpdateContextMenu();
    EXPECT_TRUE(find->ActionExpandAll->isVisible());
    find->SetAllExpanded(1);
    EXPECT_EQ(find->Model->rowCount(), 6);
}

TEST_F(FindPanelsTest, ASelectionIsFollowedFromItsStartNotItsCaret)
{
    frame->show();
    w->DockOutputFind->show();
    TFormEdit *page = OpenTenLines();
    ASSERT_TRUE(page);
    FillPage(page, QStringLiteral("x"), {{LineStart(2), 4}, {LineStart(8), 6}});
    find->RefreshResults();
    REditOrvo *view = page->CurrentView();
    view->setFocus();
    QApplication::processEvents();
    page->SetCursorPosition(LineStart(2) + 1, RNavReason::Plain);
    QApplication::processEvents();
    ASSERT_EQ(find->Grid->currentIndex().row(), 1);
    // Extending the selection down to the second hit: its caret lies in
    // that hit, its start still in the first one.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_EQ(page->GetSelectionStart(), LineStart(2) + 1);
    ASSERT_EQ(page->GetCursorPosition(), LineStart(8) + 1);
    EXPECT_EQ(find->Grid->currentIndex().row(), 1);
    // Without a selection the caret is followed.
    QTest::keyClick(view, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(page->GetSelectionSize(), 0);
    EXPECT_EQ(find->Grid->currentIndex().row(), 2);
}

TEST_F(FindPanelsTest, BookmarkAllMatchesAddsCharArraysSizedLikeTheHits)
{
    TFormEdit *page = OpenTenLines();
    ASSERT_TRUE(page);
    FillPage(page, QStringLiteral("x"), {{2, 3}, {LineStart(4), 5}, {LineStart(9), 1}});
    SelectFirstHit();
    find->on_ActionBookmarkAllMatches_triggered();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Added 3 bookmarks."));
    RCompile *marks = page->bookmarkCompile;
    ASSERT_TRUE(marks);
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(marks), 3);
    QList<QPair<Rint64, Rint64>> found;
    for (int i = 0; i < 3; ++i) {
        RVariable *v = RBookmarkCompile::GetVariable(marks, i);
        found << qMakePair(v->Start, v->ArrayCount);
        EXPECT_EQ(v->Size, v->ArrayCount);
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QList<QPair<Rint64, Rint64>>{{2, 3}, {LineStart(4), 5}, {LineStart(9), 1}}));

    FillPage(page, QStringLiteral("x"), {});
    SelectFirstHit();
    find->on_ActionBookmarkAllMatches_triggered();
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Could not add bookmarks. No matches were found."));
}

TEST_F(FindPanelsTest, ExportThenImportGivesTheSameRows)
{
    const QByteArray longLine(8192, 'L');
    QByteArray text = "plain abc here\nquote \"abc\" and, comma\n" + longLine + "abc\nend";
    TFormEdit *page = Open(MakeFile(QStringLiteral("e.txt"), text));
    ASSERT_TRUE(page);
    FillPage(page, QStringLiteral("abc"),
             {{6, 3}, {text.indexOf("abc\" and"), 3}, {text.indexOf("Labc"), 4}});
    // A value with a line end inside it.
    RFindRanges *set = page->GetFindRanges();
    const QString multi = MakeMarkup(QStringLiteral("two\r\nlines, \"quoted\""), MARKUP_PLAIN);
    set->GetFile(0)->Hits->SetText(0, multi);
    find->RefreshResults();
    const QStringList before = Table(find);
    ASSERT_EQ(before.size(), 4);
    EXPECT_TRUE(before[3].contains(QString(4096, QLatin1Char('L'))));

    fileDialogs.Always(dir.filePath(QStringLiteral("find.csv")));
    find->OnExportCSV();
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("find.csv"))));
    find->on_ActionClear_triggered();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cleared find."));
    EXPECT_EQ(find->Model->rowCount(), 1);
    find->OnImport();
    EXPECT_EQ(Table(find), before);

    // A file that cannot be imported keeps the results.
    const QString bad = MakeFile(QStringLiteral("bad.csv"), "Not,A,Header\r\n1,2,3\r\n");
    fileDialogs.Always(bad);
    find->OnImport();
    EXPECT_EQ(Table(find), before);
}

TEST_F(FindPanelsTest, FindInFilesExportAndImportRoundTrip)
{
    RFindRanges *set = files->GetResults(0);
    set->LineNumbers = 1;
    for (const char *name : {"/tmp/a, with comma.txt", "/tmp/b.txt"}) {
        set->AddFile(set->GetFileCount(), QString::fromUtf8(name), QStringLiteral("fo,o"), 0, 1,
                     QString(), 0, 1, 0, 0);
        const QString value = MakeMarkup(QStringLiteral("3"), MARKUP_LINE) +
                              MakeMarkup(QStringLiteral("a \"fo,o\"\nnext"), MARKUP_PLAIN);
        set->AddHit(40, 4, RColor(), &value);
    }
    set->UpdateIndex();
    files->RefreshResults();
    const QStringList before = Table(files);
    ASSERT_EQ(before.size(), 4);
    fileDialogs.Always(dir.filePath(QStringLiteral("files.csv")));
    files->OnExportCSV();
    files->on_ActionClear_triggered();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cleared find in files."));
    EXPECT_EQ(files->Model->rowCount(), 1);
    files->OnImport();
    EXPECT_EQ(Table(files), before);
}

TEST_F(FindPanelsTest, ActivatingFindInFilesHitsOpensAndSelects)
{
    frame->show();
    w->DockOutputFindInFiles->show();
    const QString closed = MakeFile(QStringLiteral("closed.bin"), "..foo....foo..");
    const QString ownPath = MakeFile(QStringLiteral("own.bin"), "foo.....foo");
    TFormEdit *own = Open(ownPath);
    ASSERT_TRUE(own);
    FillPage(own, QStringLiteral("o"), {{1, 1}});
    RFindRanges *set = files->GetResults(0);
    set->AddFile(0, closed, QStringLiteral("foo"), 14, 0, QString(), 0, 1, 0, 0);
    set->AddHit(2, 3, RColor(), nullptr);
    set->AddHit(9, 3, RColor(), nullptr);
    set->AddFile(1, ownPath, QStringLiteral("foo"), 11, 0, QString(), 0, 1, 0, 0);
    set->AddHit(0, 3, RColor(), nullptr);
    set->AddHit(8, 3, RColor(), nullptr);
    set->UpdateIndex();
    files->RefreshResults();
    EXPECT_EQ(files->Label->text(), QStringLiteral("4"));

    // Enter on a hit of a closed file: opened, its hits lent, the hit selected.
    files->Grid->setFocus();
    files->Grid->setCurrentIndex(files->Model->index(2, 1));
    QTest::keyClick(files->Grid, Qt::Key_Return);
    TFormEdit *opened = gCurrentEditor;
    ASSERT_TRUE(opened);
    ASSERT_NE(opened, own);
    EXPECT_EQ(opened->GetFile()->Name(), closed);
    EXPECT_EQ(opened->GetFindRanges()->GetTotalCount(), 2);
    EXPECT_EQ(opened->GetSelectionStart(), 9);
    EXPECT_EQ(opened->GetSelectionSize(), 3);
    EXPECT_EQ(find->Model->rowCount(), 3);

    // Ctrl+Return on the open file's hit: selected there, the grid keeps the keys.
    files->activateWindow();
    files->Grid->setFocus();
    files->Grid->setCurrentIndex(files->Model->index(5, 1));
    QTest::keyClick(files->Grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(gCurrentEditor, own);
    EXPECT_EQ(own->GetSelectionStart(), 8);
    EXPECT_EQ(own->GetSelectionSize(), 3);
    EXPECT_EQ(files->Grid->window()->focusWidget(), files->Grid);
    // The page's own results stay.
    EXPECT_EQ(own->GetFindRanges()->GetTotalCount(), 1);
    EXPECT_EQ(own->GetFindRanges()->GetFile(0)->FindText, QStringLiteral("o"));

    // A file that cannot be opened changes nothing.
    QFile::remove(closed);
    w->CloseAllFiles(false, false);
    files->Grid->setCurrentIndex(files->Model->index(1, 1));
    files->OpenHit(1, 1);
    EXPECT_FALSE(gCurrentEditor);
}

TEST_F(FindPanelsTest, FreshPanelsTitlesAndEscape)
{
    frame->show();
    w->DockOutputFind->show();
    QApplication::processEvents();
    files->RefreshResults();
    find->RefreshResults();
    EXPECT_EQ(w->DockOutputFindInFiles->windowTitle(), QStringLiteral("Find in Files"));
    EXPECT_EQ(w->DockOutputFind->windowTitle(), QStringLiteral("Find Results"));
    EXPECT_EQ(files->Label->text(), QString());
    files->GetResults(0)->ReplaceMode = 1;
    files->RefreshResults();
    EXPECT_EQ(w->DockOutputFindInFiles->windowTitle(), QStringLiteral("Replace in Files"));
    files->GetResults(0)->ReplaceMode = 0;
    RFindRanges *count = files->GetResults(1);
    EXPECT_EQ(count->CountOnly, 1);
    EXPECT_EQ(files->GetResults(1), count);

    // Escape in the grid hides the dock.
    find->Grid->setFocus();
    QTest::keyClick(find->Grid, Qt::Key_Escape);
    EXPECT_FALSE(w->DockOutputFind->isVisible());
}

TEST_F(FindPanelsTest, ClearHistoryDialogClearsOnlyTheCheckedLists)
{
    RHistoryList findList(8), replaceList(8), folders(8), types(8);
    auto fill = [&] {
        for (RHistoryList *l : {&findList, &replaceList, &folders, &types})
            l->Add(QStringLiteral("entry"));
    };
    auto counts = [&] {
        return QList<int>{findList.GetCount(), replaceList.GetCount(), folders.GetCount(),
                          types.GetCount()};
    };
    // Cancel clears nothing, whatever is checked.
    fill();
    TFormFindClearHistory::ExecHook = [](TFormFindClearHistory *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Clear History"));
        EXPECT_EQ(d->ButtonClear->text(), QStringLiteral("C&lear"));
        d->show();
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    };
    EXPECT_FALSE(TFormFindClearHistory::ClearHistories(w, &findList, &replaceList, &folders, &types));
    EXPECT_EQ(counts(), (QList<int>{1, 1, 1, 1}));
    // The defaults: find and replace.
    TFormFindClearHistory::ExecHook = [](TFormFindClearHistory *d) {
        d->show();
        d->ButtonClear->click();
        return d->result();
    };
    EXPECT_TRUE(TFormFindClearHistory::ClearHistories(w, &findList, &replaceList, &folders, &types));
    EXPECT_EQ(counts(), (QList<int>{0, 0, 1, 1}));
    // Unchecked once, still unchecked the next time.
    fill();
    TFormFindClearHistory::Instance()->CheckClearReplaceHistory->setChecked(false);
    TFormFindClearHistory::Instance()->CheckFileTypes->setChecked(true);
    EXPECT_TRUE(TFormFindClearHistory::ClearHistories(w, &findList, &replaceList, &folders, &types));
    EXPECT_EQ(counts(), (QList<int>{0, 1, 1, 0}));
    EXPECT_FALSE(TFormFindClearHistory::Instance()->CheckClearReplaceHistory->isChecked());
    // All unchecked: nothing cleared.
    for (QCheckBox *b : TFormFindClearHistory::Instance()->findChildren<QCheckBox *>())
        b->setChecked(false);
    EXPECT_TRUE(TFormFindClearHistory::ClearHistories(w, &findList, &replaceList, &folders, &types));
    EXPECT_EQ(counts(), (QList<int>{0, 1, 1, 0}));
}

} // namespace
