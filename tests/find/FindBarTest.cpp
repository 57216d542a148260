// The find bar in the real main window: rows and height per mode, resizers,
// the unlock button's column, bars above the editor, typed values and their
// histories, taking the selection, the Options caption and the type popups.
#include "FindBarTestSupport.h"

#include "base/threads/RProgress.h"
#include "lang/interp/RVariableRows.h"
#include "widgets/TFormFloatingList.h"

#include <QListWidget>

using findbartest::FindBarTest;

namespace {

// Each mode's row count, frames and buttons come from the table: mode 0 is one row, mode 1 adds
// the replace row, mode 2 the files row, and mode 3 has both.
TEST_F(FindBarTest, EachModeShowsItsRowsAtTheirHeight)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'))));
    // Each row is the font height plus 10 pixels, with 1 pixel more for the bar; with a 16-pixel
    // font, mode 3 gives 3 * (16 + 10) + 1 = 79.
    const int h = QFontMetrics(bar->font()).height();
    struct Case
    {
        int mode, rows;
        bool replace, files, next, all;
    } cases[] = {{0, 1, false, false, true, true},
                 {1, 2, true, false, true, false},
                 {2, 2, false, true, false, true},
                 {3, 3, true, true, false, false}};
    for (const Case &c : cases) {
        bar->ShowBar(c.mode);
        // Pending events are processed so the bar's new layout is in place before sizes are read.
        QCoreApplication::processEvents();
        SCOPED_TRACE(c.mode);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->height(), c.rows * (h + 10) + 1);
        EXPECT_EQ(bar->FrameReplace->isVisible(), c.replace);
        EXPECT_EQ(bar->FrameFiles->isVisible(), c.files);
        EXPECT_EQ(bar->ButtonFindNext->isVisible(), c.next);
        EXPECT_EQ(bar->ButtonFindAll->isVisible(), c.all);
        // With no find running, the cancel button stays hidden in every mode.
        EXPECT_FALSE(bar->ButtonCancel->isVisible());
    }
    // The in-files button names its job; the replace row its own.
    bar->ShowBar(2);
    EXPECT_EQ(bar->ButtonFindAll->text(), QStringLiteral("Find in Files"));
    bar->ShowBar(3);
    EXPECT_EQ(bar->ButtonReplaceAll->text(), QStringLiteral("&Replace in Files"));
    EXPECT_EQ(bar->EditFindIn->text(), QStringLiteral("(enter a directory)"));
    EXPECT_EQ(bar->EditFileTypes->text(), QStringLiteral("*"));
}

// A resizer's drag is clamped: the find box never goes below 30 or above 800 pixels, and the
// replace box follows the find box's width.
TEST_F(FindBarTest, ResizersClampTheBoxesAndBothRowsShareTheFindWidth)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'))));
    bar->ShowBar(1);
    emit bar->ResizerReplace->resize(-1000);
    EXPECT_EQ(bar->EditFindValue->width(), 30);
    EXPECT_EQ(bar->EditReplaceValue->width(), 30);
    emit bar->ResizerReplace->resize(5000);
    EXPECT_EQ(bar->EditFindValue->width(), 800);
    bar->ShowBar(2);
    emit bar->ResizerInFiles->resize(-500);
    EXPECT_EQ(bar->EditFindIn->width(), 30);
    // A drag of 10 on the file-types resizer leaves that box at 80 pixels.
    emit bar->ResizerFileTypes->resize(10);
    EXPECT_EQ(bar->EditFileTypes->width(), 80);
}

// A locked range puts the unlock button into the replace row, and the replace-all button moves
// right by exactly its width so the columns stay in line; unlocking moves it back to where it was.
TEST_F(FindBarTest, ALockedRangeShowsUnlockAndKeepsTheColumnsInLine)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    bar->ShowBar(1);
    const int replaceAllX = bar->ButtonReplaceAll->x();
    EXPECT_FALSE(bar->ButtonUnlockRange->isVisible());
    page->SetLockRange(true, 4, 8);
    // The lock is set on the page directly, so the test lays the rows out again itself before
    // checking them.
    bar->LayoutRows();
    EXPECT_TRUE(bar->ButtonUnlockRange->isVisible());
    EXPECT_EQ(bar->ButtonReplaceAll->x(), replaceAllX + bar->ButtonUnlockRange->width());
    // Clicking unlock both clears the page's lock and lays out the bar again, with no further call
    // needed.
    bar->ButtonUnlockRange->click();
    EXPECT_FALSE(page->IsRangeLocked());
    EXPECT_FALSE(bar->ButtonUnlockRange->isVisible());
    EXPECT_EQ(bar->ButtonReplaceAll->x(), replaceAllX);
}

// A button that has only an icon must show it, or the user sees a blank gap.
TEST_F(FindBarTest, IconOnlyButtonsShowTheirIcons)
{
    // A locked range is set first so the unlock button is among the visible buttons that are
    // checked.
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    page->SetLockRange(true, 4, 8);
    // A button counts as drawn if any pixel of its grabbed image differs from the top-left one; an
    // image all of one colour is a blank gap.
    const auto drawsSomething = [](QWidget *button) {
        const QImage image = button->grab().toImage();
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != first)
                    return true;
        return false;
    };
    bar->ShowBar(1);
    QCoreApplication::processEvents();
    for (QWidget *b : {static_cast<QWidget *>(bar->ButtonFindNext),
                       static_cast<QWidget *>(bar->ButtonReplaceNext),
                       static_cast<QWidget *>(bar->ButtonReplacePrevious),
                       static_cast<QWidget *>(bar->ButtonUnlockRange)}) {
        SCOPED_TRACE(b->objectName().toStdString());
        ASSERT_TRUE(b->isVisible());
        EXPECT_TRUE(drawsSomething(b));
    }
    bar->ShowBar(2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->ButtonBrowse->isVisible());
    EXPECT_TRUE(drawsSomething(bar->ButtonBrowse));
}

// The arrow on each popup button points away from the editor, down when the bars are above it and
// up when they are below.
TEST_F(FindBarTest, BarsAboveTheEditorOpenEveryPopupDownward)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    for (int above : {0, 1}) {
        config.BarsAbove = above;
        bar->ShowBar(3);
        QCoreApplication::processEvents();
        const Qt::ArrowType want = above ? Qt::DownArrow : Qt::UpArrow;
        for (QToolButton *b : {static_cast<QToolButton *>(bar->ButtonFindType),
                               static_cast<QToolButton *>(bar->ButtonReplaceType),
                               static_cast<QToolButton *>(bar->ButtonOptions),
                               static_cast<QToolButton *>(bar->EditFindValue->button),
                               static_cast<QToolButton *>(bar->EditFileTypes->button)})
            EXPECT_EQ(b->arrowType(), want) << b->objectName().toStdString();
        // The bar sits on the side of the editor the setting names.
        const int barY = bar->mapTo(w, QPoint(0, 0)).y();
        const int pageY = page->mapTo(w, QPoint(0, 0)).y();
        EXPECT_EQ(barY < pageY, above == 1);
    }
}

// A typed value is stored in the history with the type's specifier added (1234 typed under type 7
// becomes 1234,i16), while the bar's own history list shows values without specifiers.
TEST_F(FindBarTest, TypedValuesAreStoredWithTheirTypeAndListedWithout)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    // With find-all off, Return runs a single find, which WaitForFind lets finish before the next
    // step.
    Settings().FindAllOccurrences = 0;
    bar->ShowBar(0);
    ChooseFindType(7);
    EXPECT_EQ(bar->ButtonFindType->text(), QStringLiteral("Short:"));
    TypeFind(QStringLiteral("1234"));
    QTest::keyClick(bar->EditFindValue, Qt::Key_Return);
    WaitForFind(page);
    // A value with its own specifier is kept as typed.
    ChooseFindType(1);
    // The value already carries ,i16, so it is stored as typed under type 1 and gets no second
    // specifier.
    TypeFind(QStringLiteral("5,i16"));
    QTest::keyClick(bar->EditFindValue, Qt::Key_Return);
    WaitForFind(page);
    // The history is newest first, so the value entered last is at index 0.
    ASSERT_EQ(config.FindHistory.GetCount(), 2);
    EXPECT_EQ(config.FindHistory.Get(0), QStringLiteral("5,i16"));
    EXPECT_EQ(config.FindHistory.Get(1), QStringLiteral("1234,i16"));
    EXPECT_EQ(bar->GetFindHistory(), (QStringList{QStringLiteral("5"), QStringLiteral("1234")}));
}

// Down steps from newest to oldest through values of the chosen type, and Up and Down stop at the
// two ends instead of wrapping.
TEST_F(FindBarTest, HistoryKeysStopAtBothEnds)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'))));
    for (const char *v : {"one,t", "two,t", "three,t"})
        config.FindHistory.Add(QLatin1String(v));
    bar->ShowBar(0);
    bar->EditFindValue->clear();
    ChooseFindType(0);
    // From an empty box, the first Down gives the newest entry without its specifier.
    QTest::keyClick(bar->EditFindValue, Qt::Key_Down);
    EXPECT_EQ(bar->EditFindValue->text(), QStringLiteral("three"));
    // Choosing the type already chosen keeps the place in the history.
    ChooseFindType(0);
    QTest::keyClick(bar->EditFindValue, Qt::Key_Down);
    EXPECT_EQ(bar->EditFindValue->text(), QStringLiteral("two"));
    // Another type starts over: the next Down shows the newest again.
    ChooseFindType(1);
    ChooseFindType(0);
    QTest::keyClick(bar->EditFindValue, Qt::Key_Down);
    EXPECT_EQ(bar->EditFindValue->text(), QStringLiteral("three"));
    // Up at the newest entry stays there.
    QTest::keyClick(bar->EditFindValue, Qt::Key_Up);
    EXPECT_EQ(bar->EditFindValue->text(), QStringLiteral("three"));
    // Five Downs over three entries stop at the oldest.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(bar->EditFindValue, Qt::Key_Down);
    EXPECT_EQ(bar->EditFindValue->text(), QStringLiteral("one"));
    // The hex preview follows the stepped value.
    EXPECT_EQ(bar->EditFindHexBytes->text().trimmed(), QStringLiteral("6F 6E 65"));
}

// The scope names come first, each listed once even when the folder history also holds one, and
// then the folders, newest first.
TEST_F(FindBarTest, FindInListsTheScopesFirstAndOnce)
{
    config.FindInFilesFolderHistory.Add(QStringLiteral("/tmp/a/"));
    config.FindInFilesFolderHistory.Add(QStringLiteral("Current Project"));
    config.FindInFilesFolderHistory.Add(QStringLiteral("/tmp/b/"));
    EXPECT_EQ(bar->GetFindInList(),
              (QStringList{QStringLiteral("All Open Files"), QStringLiteral("Current Project"),
                           QStringLiteral("/tmp/b/"), QStringLiteral("/tmp/a/")}));
    bar->ShowBar(2);
    // The newest folder is the first Down from the two scope names.
    bar->EditFindIn->setText(QStringLiteral("x"));
    // From text that is not in the list, Down lands on the first folder after the scope names.
    QTest::keyClick(bar->EditFindIn, Qt::Key_Down);
    EXPECT_EQ(bar->EditFindIn->text(), QStringLiteral("/tmp/b/"));
    // A scope name disables the file-types box, and a folder path enables it again.
    bar->EditFindIn->setText(QStringLiteral("All Open Files"));
    EXPECT_FALSE(bar->EditFileTypes->isEnabled());
    bar->EditFindIn->setText(QStringLiteral("/tmp/"));
    EXPECT_TRUE(bar->EditFileTypes->isEnabled());
}

// TakeSelectionAsFindValue copies the selection only for a text type (as text) or a hex type (as
// spaced hex bytes) and only up to 1024 bytes; otherwise the box keeps keep.
TEST_F(FindBarTest, AShortSelectionBecomesTheFindValue)
{
    QByteArray bytes(2048, 'x');
    bytes.replace(0, 4, "abcd");
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.txt"), bytes));
    ASSERT_TRUE(page);
    struct Case
    {
        Rint64 length;
        int type;
        QString expected;
    } cases[] = {{1025, 0, QStringLiteral("keep")},
                 {4, 7, QStringLiteral("keep")},
                 {4, 0, QStringLiteral("abcd")},
                 {3, 1, QStringLiteral("61 62 63")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        bar->ShowBar(0);
        ChooseFindType(c.type);
        bar->EditFindValue->setText(QStringLiteral("keep"));
        page->SetSelection(0, c.length, 1);
        bar->TakeSelectionAsFindValue();
        EXPECT_EQ(bar->EditFindValue->text(), c.expected);
    }
    // 1024 bytes are still taken.
    ChooseFindType(0);
    page->SetSelection(0, 1024, 1);
    // Exactly 1024 bytes are still copied, and the call returns 1 when it takes the selection.
    EXPECT_EQ(bar->TakeSelectionAsFindValue(), 1);
    EXPECT_EQ(bar->EditFindValue->text().size(), 1024);

    // A regular expression that already matches the whole selection stays.
    Settings().Method = 2;
    for (const auto &[selection, expected] :
         {std::pair<int, const char *>{3, "a.c"}, std::pair<int, const char *>{4, "abcd"}}) {
        bar->EditFindValue->setText(QStringLiteral("a.c"));
        page->SetSelection(0, selection, 1);
        bar->TakeSelectionAsFindValue();
        EXPECT_EQ(bar->EditFindValue->text(), QLatin1String(expected));
    }
}

// The caption appends one letter per active option, in the order C, W, R, and drops the brackets
// when none is active.
TEST_F(FindBarTest, OptionsCaptionNamesTheActiveOptions)
{
    bar->ShowBar(2);
    EXPECT_EQ(bar->ButtonOptions->text(), QStringLiteral("Optio&ns"));
    Settings().MatchCase = 1;
    Settings().WholeWord = 1;
    Settings().Method = 2;
    bar->UpdateOptionsButton();
    EXPECT_EQ(bar->ButtonOptions->text(), QStringLiteral("Optio&ns (CWR)"));
    Settings().WholeWord = 0;
    bar->UpdateOptionsButton();
    EXPECT_EQ(bar->ButtonOptions->text(), QStringLiteral("Optio&ns (CR)"));
}

// The replace-type popup lists 15 types and the find-type popup 18, and Escape hides the shared
// floating list each time.
TEST_F(FindBarTest, TypePopupsOfferTheirTypes)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'))));
    bar->ShowBar(1);
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    // Pending events are processed before each click so the shared list has finished its last show
    // or hide.
    QCoreApplication::processEvents();
    QTest::mouseClick(bar->ButtonReplaceType, Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->ListInspector->count(), 15);
    EXPECT_EQ(list->ListInspector->item(14)->text(), QStringLiteral("Double (lf)"));
    QTest::keyClick(list->ListInspector, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    QCoreApplication::processEvents();
    QTest::mouseClick(bar->ButtonFindType, Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->ListInspector->count(), 18);
    EXPECT_EQ(list->ListInspector->item(1)->text(), QStringLiteral("Hex Bytes (h)"));
    QTest::keyClick(list->ListInspector, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    QCoreApplication::processEvents();
    // Choosing an entry sets the type of this page's context.
    ChooseFindType(15);
    EXPECT_EQ(bar->FindType(), 15);
    EXPECT_EQ(bar->ButtonFindType->text(), QStringLiteral("Name:"));
}

// Each page keeps its own find type: a hex page starts on hex bytes and a text page on text, and
// switching pages switches the caption.
TEST_F(FindBarTest, HexAndTextPagesKeepTheirOwnTypes)
{
    TFormEdit *hex = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    TFormEdit *text = Open(MakeFile(QStringLiteral("b.txt"), QByteArray("hello")));
    ASSERT_TRUE(hex && text);
    ASSERT_TRUE(hex->IsHexMode());
    ASSERT_FALSE(text->IsHexMode());
    w->SetCurrentFile(hex, true);
    bar->ShowBar(0);
    EXPECT_EQ(bar->ButtonFindType->text(), QStringLiteral("Hex Bytes:"));
    w->SetCurrentFile(text, true);
    bar->ShowBar(0);
    EXPECT_EQ(bar->ButtonFindType->text(), QStringLiteral("Text:"));
}

// Escape hides the bar and disables its find-all action, and the page takes the keys again.
TEST_F(FindBarTest, EscapeHidesTheBarAndReturnsToThePage)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    bar->ShowBar(0);
    ASSERT_TRUE(bar->ActionFindAll->isEnabled());
    QTest::keyClick(bar->EditFindValue, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->ActionFindAll->isEnabled());
    // The replace row's close button steps back to plain find.
    bar->ShowBar(3);
    bar->ButtonReplaceClose->click();
    // Closing the replace row from mode 3 leaves mode 2, and closing the files row then leaves
    // mode 0 with the bar still shown.
    EXPECT_EQ(bar->Mode(), 2);
    bar->ButtonFilesClose->click();
    EXPECT_EQ(bar->Mode(), 0);
    EXPECT_TRUE(bar->isVisible());
}

// Highlight Add (the Find All menu) opens the Highlights page with a rule for
// the bar's value: typed values get the bar's type letter, a specifier keeps
// its own, match case and whole word become the flags, a variable find adds
// nothing.
TEST_F(FindBarTest, HighlightAddHandsTheValueAndFlagsToTheHighlightsPage)
{
    // The hook stands in for the options dialog and records what it was given.
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.txt"), QByteArray("abc"))));
    struct Call
    {
        int page = -2;
        QString text;
        int flags = -1;
    };
    // The capture-free lambda below can reach only a static, so the record lives here and is reset
    // before each case.
    static Call call;
    TFormOrvoEd::OptionsDialogHook = [](int page, const QString &, const QString &text, int flags,
                                        TFormOrvoEd::ROptionsOutcome &) {
        call = {page, text, flags};
        return false;
    };
    const struct
    {
        const char *typed;
        int type;
        bool matchCase, wholeWord;
        bool opened;
        const char *text;
        // The flags add 1 for match case and 2 for whole word, so both together give 3.
        int flags;
    } cases[] = {
        {"abc", FIND_TEXT, true, false, true, "abc", 1},
        {"41 42", FIND_HEX, false, true, true, "41 42,h", 2},
        {"1234", FIND_INT16, true, true, true, "1234,i16", 3},
        {"41,h", FIND_TEXT, false, false, true, "41,h", 0},
        {"name", FIND_VAR_NAME, false, false, false, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        call = Call();
        bar->ShowBar(0);
        ChooseFindType(c.type);
        TypeFind(QString::fromLatin1(c.typed));
        Settings().MatchCase = c.matchCase;
        Settings().WholeWord = c.wholeWord;
        w->findChild<QAction *>(QStringLiteral("ActionViewHighlightAdd"))->trigger();
        if (!c.opened) {
            // A page of -2 means the hook was never called.
            EXPECT_EQ(call.page, -2) << "no options dialog";
            EXPECT_EQ(Status(), QStringLiteral("A variable find cannot be added as a highlight."));
            continue;
        }
        // Every highlight add opens the options dialog on page 14.
        EXPECT_EQ(call.page, 14);
        EXPECT_EQ(call.text, QString::fromLatin1(c.text));
        EXPECT_EQ(call.flags, c.flags);
    }
    // The hook is cleared so it does not outlive this test.
    TFormOrvoEd::OptionsDialogHook = nullptr;
}

// A find in the template results still running as the window closes ends
// without reporting into the closed window's progress UI (the sanitizers see
// the late call).
TEST_F(FindBarTest, AWindowClosedWhileAVariableFindRunsTakesNoLateReport)
{
    // The first find of FIND_VAR_NAME runs to its end, so its progress object exists before the
    // window goes.
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.txt"), QByteArray("abc")));
    ASSERT_TRUE(page);
    bar->ShowBar(0);
    ChooseFindType(FIND_VAR_NAME);
    TypeFind(QStringLiteral("nam"));
    WaitForFind(page);
    // The progress is taken from the page's find thread while the window is still open.
    RProgress *progress = page->GetFindThread()->GetProgress();
    // Held here, the results lock keeps the next find waiting until it is
    // stopped.
    std::lock_guard<std::recursive_mutex> hold(RVariableRows::ViewLock());
    // Typing a further letter starts a new find, which then waits on the held lock.
    QTest::keyClick(bar->EditFindValue, Qt::Key_E);
    // The window is closed only once the waiting find reports that it is running, up to 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->IsRunning(); }, 20000));
    // The frame is deleted while the lock is still held; the guard is released only at the end of
    // the scope, after the window is gone.
    delete frame;
    frame = nullptr;
}

} // namespace
