// The Search menu in the real window: replace on read-only documents, Find
// Strings with its panel refreshes and Escape, bookmarks, the output-panel
// slots and the jumps of the navigation list.
#include "FileTestSupport.h"
#include "TestUtil.h"
#include "syntax/RQueueThreads.h"
#include "config/records/RSyntax.h"

#include "base/threads/RProgress.h"
#include "config/RStateBlocks.h"
#include "drives/TFormOutputProcess.h"
#include "editor/REditOrvo.h"
#include "find/TFormFindBar.h"
#include "find/TFormFindStrings.h"
#include "find/TFormOutputFind.h"
#include "lang/interp/RBookmarkCompile.h"
#include "page/RNavigationHistory.h"
#include "page/RPageHost.h"
#include "results/RTemplateView.h"
#include "search/RFind.h"
#include "search/RFindRanges.h"
#include "search/RFindWorkerEngine.h"
#include "tools/TFormOutputDisasm.h"
#include "widgets/RSmallWidgets.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

class SearchCommandsTest : public mwtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The last find is the program's: an earlier window may have left
        // a replace prepared.
        TFormFindBar::MainFind()->HasLastReplace = 0;
    }
    void TearDown() override
    {
        TFormOrvoEd::FindStringsChoice() = RFindStringsState();
        MainWindowTest::TearDown();
    }

    // Plays the user at the Find Strings dialogs that open while the test
    // runs: each notes whether the selection could be chosen, then Find or
    // Cancel is pressed.
    struct FindStringsAnswers
    {
        explicit FindStringsAnswers(bool find) : find(find)
        {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                auto *dialog = qobject_cast<TFormFindStrings *>(QApplication::activeModalWidget());
                if (!dialog || dialog == answered)
                    return;
                answered = dialog;
                seen << (dialog->RadioSelection->isEnabled() ? 1 : 0);
                QAbstractButton *button = this->find
                                              ? static_cast<QAbstractButton *>(dialog->ButtonFind)
                                              : dialog->ButtonCancel;
                QMetaObject::invokeMethod(
                    button,
                    [this, button] {
                        answered = nullptr;
                        button->click();
                    },
                    Qt::QueuedConnection);
            });
            timer.start(10);
        }
        bool find;
        QList<int> seen; // per dialog: 1 when the selection was offered
        QTimer timer;
        QPointer<QDialog> answered;
    };
};

TEST_F(SearchCommandsTest, ReplaceOnAReadOnlyDocumentHidesTheBarAndSaysWhy)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("ro.bin"), QByteArray(64, 'x')));
    ASSERT_TRUE(page);
    frame->show();
    QWidget bar;
    w->ShowTabGroupToolbar(&bar);
    ASSERT_TRUE(bar.isVisible());
    page->GetFile()->SetReadOnly(true);

    for (QAction *a : {w->ActionSearchReplace, w->ActionSearchReplaceNext,
                       w->ActionSearchReplacePrevious}) {
        bar.show();
        errors.clear();
        QMetaObject::invokeMethod(w, QStringLiteral("on_%1_triggered").arg(a->objectName())
                                         .toLatin1().constData(),
                                  Q_ARG(bool, false));
        EXPECT_FALSE(bar.isVisible()) << a->objectName().toStdString();
        EXPECT_EQ(errors, QStringList{QStringLiteral("Replace not allowed. File is read only.")});
    }
    // Replace in Files is not about this document.
    w->on_ActionSearchReplaceInFiles_triggered();
    ASSERT_TRUE(w->FindBar());
    EXPECT_TRUE(w->FindBar()->isVisible());
    EXPECT_EQ(w->FindBar()->Mode(), 3);

    // A writable document: Replace Next without anything prepared opens
    // the bar in replace mode.
    page->GetFile()->SetReadOnly(false);
    w->FindBar()->HideBar();
    w->on_ActionSearchReplaceNext_triggered();
    EXPECT_TRUE(w->FindBar()->isVisible());
    EXPECT_EQ(w->FindBar()->Mode(), 1);
}

// Search > Replace Next with the bar shown in find mode replaces the hit
// with what the replace box holds; with nothing ever put there it opens the
// replace mode instead of replacing the hit with nothing.
TEST_F(SearchCommandsTest, ReplaceNextWithTheBarInFindModeReplaces)
{
    InstallFindWorkerEngine(); // as the program does at start
    TFormEdit *page = Open(MakeFile(QStringLiteral("find.txt"), "alpha beta alpha"));
    ASSERT_TRUE(page);
    frame->show();
    auto wait = [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return !page->IsFindRunning();
            },
            20000));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    auto bytes = [&] {
        QByteArray b(int(page->GetFile()->Size()), '\0');
        page->GetFile()->ReadBytes(0, b.size(), b.data());
        return b;
    };
    // Nothing to replace with yet: the replace mode opens, nothing changes.
    w->ActionSearchFind->trigger();
    TFormFindBar *bar = w->FindBar();
    ASSERT_TRUE(bar && bar->isVisible());
    bar->EditFindValue->setText(QStringLiteral("alpha"));
    bar->EditReplaceValue->clear();
    page->SetSelection(0, 5, 1);
    w->ActionSearchReplaceNext->trigger();
    wait();
    EXPECT_EQ(bar->Mode(), 1);
    EXPECT_EQ(bytes(), QByteArray("alpha beta alpha"));
    // A replace value typed earlier: back in find mode, Replace Next
    // replaces the selected hit and the bar stays as it is.
    bar->EditReplaceValue->setText(QStringLiteral("omega"));
    w->ActionSearchFind->trigger();
    ASSERT_EQ(bar->Mode(), 0);
    page->SetSelection(0, 5, 1);
    w->ActionSearchReplaceNext->trigger();
    wait();
    EXPECT_EQ(bytes(), QByteArray("omega beta alpha"));
    EXPECT_EQ(bar->Mode(), 0);
    EXPECT_TRUE(bar->isVisible());
    // And again: the next hit is selected, then replaced.
    w->ActionSearchReplaceNext->trigger();
    wait();
    w->ActionSearchReplaceNext->trigger();
    wait();
    EXPECT_EQ(bytes(), QByteArray("omega beta omega"));
}

// Jump To Matching Brace with the caret inside a pair but on neither brace
// goes to the pair's opening brace; from there to the closing one and back.
TEST_F(SearchCommandsTest, JumpToMatchingBraceFromInsideAPair)
{
    const QString grammar = QCoreApplication::applicationDirPath() +
                            QStringLiteral("/../bin/Data/tree-sitter/libtree-sitter-cpp.so");
    if (!QFileInfo::exists(grammar))
        GTEST_SKIP() << "the C grammar was not built";
    auto *c = new RSyntax;
    c->MenuText = QStringLiteral("C");
    c->Id = 1001;
    c->LibraryFile = grammar;
    c->SyntaxFile =
        orvotest::SourceDir() + QStringLiteral("/resources/grammars/syntax/cpp.syntaxorvo");
    config.Syntaxes.Append(c);
    TFormEdit *page = Open(MakeFile(QStringLiteral("braces.c"), "int f() { return g(); }\n"));
    ASSERT_TRUE(page);
    ASSERT_EQ(w->ChangeFileInterface(page, QStringLiteral("&Text"), false, false), 0);
    ASSERT_TRUE(page->SetSyntax(1001, true));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QString tree;
            RThreadParse *thread = RThreadParse::Get();
            return page->GetSyntaxTreeText(&tree, 0, 0) == 0 && !page->syntaxParsePending &&
                   !(thread && (thread->GetQueueCount() > 0 || thread->isRunning()));
        },
        20000));
    page->SetCursorPosition(12, RNavReason::Plain);
    w->ActionSearchJumpToMatchingBrace->trigger();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Jumped to matching brace/tag."));
    EXPECT_EQ(page->GetCursorPosition(), 8);
    w->ActionSearchJumpToMatchingBrace->trigger();
    EXPECT_EQ(page->GetCursorPosition(), 22);
    w->ActionSearchJumpToMatchingBrace->trigger();
    EXPECT_EQ(page->GetCursorPosition(), 8);
    // Outside every pair there is nothing to go to.
    page->SetCursorPosition(2, RNavReason::Plain);
    w->ActionSearchJumpToMatchingBrace->trigger();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("No matching brace/tag found."));
    EXPECT_EQ(page->GetCursorPosition(), 2);
}

// Typing over a find hit in overwrite mode takes the hit: it is no longer
// coloured and the Find Results panel counts one less; a hit the typing
// does not reach stays.
TEST_F(SearchCommandsTest, OverwritingAFindHitRemovesIt)
{
    InstallFindWorkerEngine(); // as the program does at start
    TFormEdit *page = Open(MakeFile(QStringLiteral("hits.txt"), "alpha beta alpha gamma alpha"));
    ASSERT_TRUE(page);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::setActiveWindow(frame);
    w->ActionSearchFind->trigger();
    TFormFindBar *bar = w->FindBar();
    ASSERT_TRUE(bar);
    bar->EditFindValue->setText(QStringLiteral("alpha"));
    bar->On_ButtonFindAll_clicked();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return !page->IsFindRunning() && page->GetFindResults(0) &&
                   page->GetFindResults(0)->GetTotalCount() == 3;
        },
        20000));
    QCoreApplication::processEvents();
    TFormOutputFind *panel = TFormOutputFind::Get();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->Label->text(), QStringLiteral("3"));
    auto hitColoured = [&](Rint64 at) {
        RColor c(-1, -1);
        page->GetFindResults(0)->GetColors(at, 1, &c);
        return c.back != -1 || c.fore != -1;
    };
    ASSERT_TRUE(hitColoured(1));

    // Overwrite mode, then "ZZ" typed over the first hit's first bytes.
    page->SetSelection(0, 0, 1);
    page->SetCursorPosition(0, RNavReason::Plain);
    page->FocusEditor();
    if (page->IsInsertMode())
        w->ActionEditInsert->trigger();
    ASSERT_FALSE(page->IsInsertMode());
    QTest::keyClicks(page->MainView(), QStringLiteral("ZZ"));
    QCoreApplication::processEvents();
    QByteArray bytes(int(page->GetFile()->Size()), '\0');
    page->GetFile()->ReadBytes(0, bytes.size(), bytes.data());
    ASSERT_EQ(bytes, QByteArray("ZZpha beta alpha gamma alpha"));
    EXPECT_EQ(page->GetFindResults(0)->GetTotalCount(), 2);
    EXPECT_EQ(panel->Label->text(), QStringLiteral("2"));
    EXPECT_FALSE(hitColoured(3));
    EXPECT_TRUE(hitColoured(11));
    EXPECT_TRUE(hitColoured(23));
    // Typing that touches no hit leaves the count.
    page->SetCursorPosition(6, RNavReason::Plain);
    QTest::keyClicks(page->MainView(), QStringLiteral("B"));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->GetFindResults(0)->GetTotalCount(), 2);
    EXPECT_EQ(panel->Label->text(), QStringLiteral("2"));
}

TEST_F(SearchCommandsTest, CommandsWithTheirBarsAndDialogsAreEnabled)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray(16, 'a'))));
    w->UpdateAllActions(true);
    for (QAction *a : {w->ActionSearchFind, w->ActionSearchReplace, w->ActionSearchToggleBookmark,
                       w->ActionSearchAddBookmark, w->ActionToolsCalculator,
                       w->ActionViewFontEnlarge, w->ActionToolsSort, w->ActionFormatBeautify,
                       w->ActionToolsHistogram, w->ActionToolsCompareFiles, w->ActionToolsCheckSum,
                       w->ActionSearchFindStrings, w->ActionSearchGotoAgain})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(SearchCommandsTest, ToggleBookmarkAddsOnAFreePlaceAndRemovesInsideOne)
{
    config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
    TFormEdit *page = Open(MakeFile(QStringLiteral("b.bin"), QByteArray(128, 'b')));
    ASSERT_TRUE(page);
    auto count = [page] {
        return page->bookmarkCompile ? RBookmarkCompile::GetVariableCount(page->bookmarkCompile)
                                     : 0;
    };
    page->SetSelection(32, 8, 1);
    w->ActionSearchToggleBookmark->trigger();
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Added bookmark"));

    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    const int entries = history->GetCount();
    page->SetSelection(0, 0, 1);
    page->SetCursorPosition(36, RNavReason::None);
    w->ActionSearchToggleBookmark->trigger();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(page->GetCursorPosition(), 36);
    EXPECT_EQ(page->GetSelectionSize(), 0);
    EXPECT_EQ(history->GetCount(), entries) << "a toggle is no jump";
}

TEST_F(SearchCommandsTest, ShowOutputIgnoresUnknownPanelsAndShowsKnownOnes)
{
    frame->show();
    QApplication::processEvents();
    QList<QDockWidget *> docks = w->findChildren<QDockWidget *>();
    QList<bool> before;
    for (QDockWidget *d : docks)
        before << d->isVisible();
    for (int index : {8, -1, 100}) {
        w->On_ShowOutput(index);
        w->On_RefreshOutput(index, 0);
    }
    for (int i = 0; i < docks.size(); ++i)
        EXPECT_EQ(docks[i]->isVisible(), before[i]) << docks[i]->objectName().toStdString();

    w->DockOutputProcess->hide();
    w->On_ShowOutput(6);
    EXPECT_TRUE(w->DockOutputProcess->isVisible());
    // Refreshes reach a panel only while it shows: the Process panel
    // clears its count, the hidden Disassembly panel hears nothing.
    auto *process = qobject_cast<TFormOutputProcess *>(w->DockOutputProcess->widget());
    ASSERT_TRUE(process);
    process->LabelProcess->setText(QStringLiteral("0"));
    w->On_RefreshOutput(6, 0);
    EXPECT_TRUE(process->LabelProcess->text().isEmpty());
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("d.bin"), QByteArray(32, 'd'))));
    w->On_ShowOutput(7);
    ASSERT_TRUE(w->DisasmPanel());
    RTemplateView *grid = w->DisasmPanel()->GridDisasm;
    const int refreshes = grid->refreshCount;
    w->On_RefreshOutput(7, 0);
    EXPECT_EQ(grid->refreshCount, refreshes + 1);
    w->DockOutputDisasm->hide();
    w->On_RefreshOutput(7, 0);
    EXPECT_EQ(grid->refreshCount, refreshes + 1);
}

TEST_F(SearchCommandsTest, FindStringsFindsTheHitsOfTheDialogsRange)
{
    QByteArray bytes(4096, '\0');
    bytes.replace(10, 6, "hello!");
    bytes.replace(100, 3, "abc"); // too short
    bytes.replace(200, 8, "strings1");
    bytes.replace(3000, 5, "tail_");
    TFormEdit *page = Open(MakeFile(QStringLiteral("s.bin"), bytes));
    ASSERT_TRUE(page);
    frame->show();

    // Cancelled: nothing searched.
    {
        FindStringsAnswers cancel(false);
        w->on_ActionSearchFindStrings_triggered();
        EXPECT_EQ(cancel.seen, QList<int>{0});
    }
    EXPECT_EQ(page->GetFindRanges()->GetTotalCount(), 0);

    FindStringsAnswers find(true);
    EXPECT_EQ(w->RunFindStrings(), 0);
    RFindRanges *ranges = page->GetFindRanges();
    EXPECT_EQ(ranges->GetTotalCount(), 3);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Found 3 strings."));
    EXPECT_TRUE(w->DockOutputFind->isVisible());
    // The panel lists the strings (a file row and three hits).
    ASSERT_TRUE(w->OutputFindPanel());
    EXPECT_EQ(w->OutputFindPanel()->Model->rowCount(), 4);
    EXPECT_EQ(w->OutputFindPanel()->Label->text(), QStringLiteral("3"));

    // The selection range, when the dialog offers and chooses it.
    page->SetSelection(150, 100, 1);
    TFormOrvoEd::FindStringsChoice().rangeSelection = 1;
    EXPECT_EQ(w->RunFindStrings(), 0);
    EXPECT_EQ(find.seen, (QList<int>{0, 1}));
    ASSERT_EQ(ranges->GetTotalCount(), 1);
    EXPECT_EQ(ranges->GetRowStart(ranges->GetRowCount() - 1), 200);
    // Without a selection the whole file is searched; the stored choice
    // stays for the next time there is one.
    page->SetSelection(0, 0, 1);
    EXPECT_EQ(w->RunFindStrings(), 0);
    EXPECT_EQ(TFormOrvoEd::FindStringsChoice().rangeSelection, 1);
    EXPECT_EQ(ranges->GetTotalCount(), 3);
}

TEST_F(SearchCommandsTest, FindStringsCancelledWithEscapeKeepsItsHits)
{
    // Strings spread over 8 MiB, so the search is still running when the
    // first hit is reported.
    QByteArray bytes(8 << 20, '\0');
    for (int at = 0; at + 16 < bytes.size(); at += 4096)
        bytes.replace(at, 8, "someword");
    TFormEdit *page = Open(MakeFile(QStringLiteral("big.bin"), bytes));
    ASSERT_TRUE(page);
    frame->show();
    w->DockOutputFind->hide();
    FindStringsAnswers find(true);
    int refreshes = 0;
    // The panel's first refresh comes with the first hit; Escape then.
    ASSERT_TRUE(w->OutputFindPanel());
    QObject::connect(w->OutputFindPanel()->Model, &QAbstractItemModel::modelReset, w,
                     [&refreshes] {
                         if (refreshes++ == 0)
                             RProgress::CancelGui();
                     });
    EXPECT_EQ(w->RunFindStrings(), -90);
    const Rint64 found = page->GetFindRanges()->GetTotalCount();
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 2048);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Found %1 strings.").arg(found));
    EXPECT_TRUE(w->DockOutputFind->isVisible());
}

// Shown again from the View menu, Find Results lists the hits of the page
// in front, not those of the page it showed when it was hidden.
TEST_F(SearchCommandsTest, FindResultsShownFromTheViewMenuFollowTheCurrentPage)
{
    QByteArray one(512, '\0'), two(512, '\0');
    one.replace(10, 8, "strings1");
    one.replace(100, 8, "strings2");
    two.replace(50, 8, "another1");
    TFormEdit *a = Open(MakeFile(QStringLiteral("one.bin"), one));
    TFormEdit *b = Open(MakeFile(QStringLiteral("two.bin"), two));
    ASSERT_TRUE(a && b);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    FindStringsAnswers find(true);
    ASSERT_EQ(w->RunFindStrings(), 0);
    w->SetCurrentFile(a, false);
    ASSERT_EQ(w->RunFindStrings(), 0);
    TFormOutputFind *panel = w->OutputFindPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(w->DockOutputFind->isVisible());
    EXPECT_EQ(panel->Model->rowCount(), 3) << "a file row and two hits";

    w->ActionViewFindResults->trigger();
    ASSERT_FALSE(w->DockOutputFind->isVisible());
    w->SetCurrentFile(b, false);
    w->ActionViewFindResults->trigger();
    ASSERT_TRUE(w->DockOutputFind->isVisible());
    EXPECT_EQ(panel->Model->rowCount(), 2) << "the page in front: one hit";
    EXPECT_EQ(panel->Label->text(), QStringLiteral("1"));
}

TEST_F(SearchCommandsTest, NavigationListJumpsAndReopensClosedFiles)
{
    const QString pathA = MakeFile(QStringLiteral("navA.bin"), QByteArray(256, 'a'));
    TFormEdit *a = Open(pathA);
    TFormEdit *b = Open(MakeFile(QStringLiteral("navB.bin"), QByteArray(256, 'b')));
    ASSERT_TRUE(a && b);
    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    history->Clear();
    history->Push(a, 0x40, RNavReason::Goto);
    history->Push(b, 0x80, RNavReason::Goto);
    ASSERT_EQ(history->GetCount(), 2);

    // Item 1 of the list (newest first) is the entry on page a.
    RPageHost::Get()->JumpToNavigationItem(QStringLiteral("Nav:1"));
    EXPECT_EQ(gCurrentEditor, a);
    EXPECT_EQ(a->GetCursorPosition(), 0x40);
    EXPECT_EQ(history->GetCurrentIndex(), 0);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Jumped to navigation position."));
    // Outside the list or not a list entry: nothing.
    for (const char *text : {"Nav:7", "Nav:-1", "Nav:x", "Other"}) {
        RPageHost::Get()->JumpToNavigationItem(QString::fromLatin1(text));
        EXPECT_EQ(gCurrentEditor, a) << text;
    }

    // A closed page's entry opens its file again.
    ASSERT_GE(w->CloseFile(a, true, false, 1), 0);
    ASSERT_EQ(w->FindEditorForFile(pathA, 0), nullptr);
    RPageHost::Get()->JumpToNavigationItem(QStringLiteral("Nav:1"));
    TFormEdit *reopened = w->FindEditorForFile(pathA, 0);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(gCurrentEditor, reopened);
    EXPECT_EQ(reopened->GetCursorPosition(), 0x40);
}

} // namespace
