// The Format and Tools menus in the real window: text commands by mode,
// the calculator switch, Sort cancelling a running sort, Beautify Again's
// large-input question, the shortcut list and the template offsets.
#include "FileTestSupport.h"

#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "config/records/RSyntax.h"
#include "page/RPageHost.h"
#include "mainwindow/TFormHotkeyList.h"
#include "tools/TFormBeautify.h"
#include "widgets/RDockHeader.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <atomic>

namespace {

// Each test may install static dialog hooks; TearDown resets every one of them so a hook's lambda,
// which reads test-local statics, cannot reach later tests.
class ToolsCommandsTest : public mwtest::MainWindowTest
{
protected:
    void TearDown() override
    {
        TFormOrvoEd::SortDialogHook = nullptr;
        TFormOrvoEd::TemplateOffsetHook = nullptr;
        TFormOrvoEd::HotkeyListHook = nullptr;
        TFormOrvoEd::OptionsDialogHook = nullptr;
        TFormOrvoEd::ConvertDialogHook = nullptr;
        MainWindowTest::TearDown();
    }
};

TEST_F(ToolsCommandsTest, LineCommandsRunOnlyOnTextPagesCaseCommandsOnBoth)
{
    // A .bin file opens in hex mode, as asserted; the 7 bytes hold letters, spaces and a tab.
    TFormEdit *hex = Open(MakeFile(QStringLiteral("h.bin"), "a  \tb  "));
    ASSERT_TRUE(hex && hex->IsHexMode());
    hex->SetSelection(0, 7, 1);
    // Tabify, comment and trim run but leave the hex page's bytes unchanged.
    w->on_ActionFormatTabify_triggered();
    w->on_ActionFormatComment_triggered();
    w->on_ActionFormatTrim_triggered();
    EXPECT_EQ(Bytes(hex->GetFile()), "a  \tb  ");
    // Uppercase does work on hex pages and changes only the letters: a to A, b to B.
    w->on_ActionFormatUppercase_triggered();
    EXPECT_EQ(Bytes(hex->GetFile()), "A  \tB  ");

    TFormEdit *text = Open(MakeFile(QStringLiteral("t.txt"), "one  \ntwo\n"));
    ASSERT_TRUE(text && text->IsTextMode());
    // On a text page trim removes the trailing spaces: "one  \n" becomes "one\n".
    w->on_ActionFormatTrim_triggered();
    EXPECT_EQ(Bytes(text->GetFile()), "one\ntwo\n");
}

TEST_F(ToolsCommandsTest, CalculatorSwitchesToAnOpenCalculatorTab)
{
    // The first trigger opens a calculator page and makes it current.
    w->ActionToolsCalculator->trigger();
    TFormEdit *calc = gCurrentEditor;
    ASSERT_TRUE(calc && calc->HasCalculator());
    TFormEdit *other = Open(MakeFile(QStringLiteral("o.bin"), QByteArray(8, 'o')));
    ASSERT_EQ(gCurrentEditor, other);
    // The content and page count are recorded so the second trigger can be shown to do nothing but
    // switch.
    const QByteArray before = Bytes(calc->GetFile());
    const int pages = PageCount();

    w->ActionToolsCalculator->trigger();
    EXPECT_EQ(gCurrentEditor, calc);
    EXPECT_EQ(PageCount(), pages);
    EXPECT_EQ(Bytes(calc->GetFile()), before) << "switching evaluates nothing";
}

// A sort that runs until it is cancelled (the worker deletes the job).
std::atomic<int> gSortState{0}; // 1 running, 2 saw the cancel, 3 timed out

// Polls the thread's progress every 5 ms for up to 2000 rounds, about 10 seconds, then stores 2 if
// it was cancelled and 3 otherwise; the state is atomic because the test thread reads it.
class WaitingSort : public RWorkerJob
{
public:
    void Run() override
    {
        gSortState = 1;
        // With no progress object the loop exits at once and the state becomes 3.
        RProgress *p = RProgress::GetForThread();
        for (int i = 0; i < 2000 && p && !p->IsCancelled(); ++i)
            QThread::msleep(5);
        gSortState = p && p->IsCancelled() ? 2 : 3;
    }
};

TEST_F(ToolsCommandsTest, SortDuringASortCancelsItAndOpensNoDialog)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("lines.txt"), "b\na\n"));
    ASSERT_TRUE(page);
    gSortState = 0;
    page->StartSort(new WaitingSort);
    // The test waits until Run has started, so Sort is triggered while the job is really running.
    ASSERT_TRUE(QTest::qWaitFor([] { return gSortState.load() == 1; }, 5000));
    ASSERT_TRUE(page->IsSortRunning());
    // The counter is static so the capture-free hook lambda can reach it, and it is zeroed for
    // each run.
    static int asked = 0;
    asked = 0;
    // The hook counts the call, then returns 0 through the comma expression.
    TFormOrvoEd::SortDialogHook = [](TFormEdit *) { return ++asked, 0; };
    // Triggering Sort during a sort must cancel it: the job sees the cancel and stores 2, and the
    // hook is never called.
    w->on_ActionToolsSort_triggered();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->IsSortRunning(); }, 5000));
    EXPECT_EQ(gSortState.load(), 2);
    EXPECT_EQ(asked, 0) << "no dialog while cancelling";

    // Idle: the dialog is asked for.
    w->on_ActionToolsSort_triggered();
    EXPECT_EQ(asked, 1);
}

TEST_F(ToolsCommandsTest, BeautifyAgainAsksFirstOnLargeInput)
{
    // 60,000,000 bytes, sparse on disk.
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing sets the length without writing data; the file closes at the end of the block,
        // before it is opened.
        ASSERT_TRUE(f.resize(60000000));
    }
    TFormEdit *large = Open(path);
    ASSERT_TRUE(large);
    static QStringList asked;
    static int answer = 1;
    asked.clear();
    answer = 1; // declined
    TFormBeautify::askBeforeLarge = 1;
    // The hook records each question and returns the preset answer; the int pointer is not used.
    TFormBeautify::AskHook = [](const QString &text, int *) {
        asked << text;
        return answer;
    };
    // With no selection the whole 60,000,000 bytes count, so exactly one question is asked.
    w->on_ActionFormatBeautifyAgain_triggered();
    EXPECT_EQ(asked, QStringList{QStringLiteral(
                         "Beautifying this file may be slow and use a large amount of memory. "
                         "Are you sure you want to continue?")});
    // A small selection of it is not large.
    large->SetSelection(0, 1000, 1);
    w->on_ActionFormatBeautifyAgain_triggered();
    EXPECT_EQ(asked.size(), 1);
    TFormBeautify::AskHook = nullptr;
    // After the declined run and the small run the file still has its full length.
    EXPECT_EQ(large->GetFileSize(), 60000000);
}

TEST_F(ToolsCommandsTest, ShortcutListListsGroupsAndItsButtonOpensTheKeyboardPage)
{
    // Group names do not always match the name part: "Windows" gives "Window", "Template" gives
    // "Templates", and a bare "Action" gives an empty group.
    EXPECT_EQ(TFormHotkeyList::GroupOfAction(QStringLiteral("ActionFileOpen")), "File");
    EXPECT_EQ(TFormHotkeyList::GroupOfAction(QStringLiteral("ActionSearchFindClear")), "Search");
    EXPECT_EQ(TFormHotkeyList::GroupOfAction(QStringLiteral("ActionWindowsNextTab")), "Window");
    EXPECT_EQ(TFormHotkeyList::GroupOfAction(QStringLiteral("ActionTemplateRun")), "Templates");
    EXPECT_EQ(TFormHotkeyList::GroupOfAction(QStringLiteral("Action")), "");

    static QStringList rows;
    static QString title;
    rows.clear();
    // The hook copies the title and each row as "col0|col1|col2", then clicks Change and returns
    // the dialog's result.
    TFormOrvoEd::HotkeyListHook = [](TFormHotkeyList *dialog) {
        title = dialog->windowTitle();
        QTreeWidget *tree = dialog->TreeShortcuts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = tree->topLevelItem(i);
            rows << it->text(0) + QLatin1Char('|') + it->text(1) + QLatin1Char('|') + it->text(2);
        }
        dialog->ButtonChange->click();
        return dialog->result();
    };
    static int optionsPage = -100;
    // The options hook records the page it was asked for and opens nothing.
    TFormOrvoEd::OptionsDialogHook = [](int page, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) {
        optionsPage = page;
        return false;
    };
    // Change must lead to the options hook with page 12, and ShowShortcutList returns 10.
    EXPECT_EQ(w->ShowShortcutList(), 10);
    EXPECT_EQ(title, QStringLiteral("Shortcut List"));
    EXPECT_EQ(optionsPage, 12);
    // The expected key is written in native text so the row matches the platform's key display.
    const QString goTo = QStringLiteral("Search|Goto|") +
                         QKeySequence(QStringLiteral("Ctrl+L")).toString(QKeySequence::NativeText);
    EXPECT_TRUE(rows.contains(goTo)) << rows.join('\n').toStdString();
    // A row ending in '|' would have an empty shortcut column.
    for (const QString &row : rows)
        EXPECT_FALSE(row.endsWith(QLatin1Char('|'))) << "only commands with keys";
}

TEST_F(ToolsCommandsTest, ChangeAndClearTemplateOffset)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("off.bin"), QByteArray(256, '\0')));
    ASSERT_TRUE(page);
    // The caret at 0x20 is what the dialog must offer, written as "20h".
    page->SetCursorPosition(0x20, RNavReason::None);
    static QString offered;
    static QString answer;
    static bool accept = true;
    // The hook records the offered text, writes the preset answer and returns accept, which stands
    // for OK or Cancel.
    TFormOrvoEd::TemplateOffsetHook = [](const QString &initial, QString *text) {
        offered = initial;
        *text = answer;
        return accept;
    };
    // Through the page's results-header button, as a user reaches it.
    answer = QStringLiteral("40h");
    // "40h" is accepted: the offset becomes 0x40 (64), and the text is kept as typed.
    page->On_ChangeOffset_clicked();
    EXPECT_EQ(offered, QStringLiteral("20h")) << "the caret is offered first";
    EXPECT_EQ(page->templateOffset, 0x40);
    EXPECT_EQ(page->templateOffsetText, QStringLiteral("40h"));

    // Beyond the data, or not a number: refused and kept.
    for (const char *bad : {"1000h", "zz", "-5"}) {
        errors.clear();
        answer = QString::fromLatin1(bad);
        w->on_ActionTemplateChangeOffset_triggered();
        EXPECT_EQ(page->templateOffset, 0x40) << bad;
        EXPECT_EQ(errors.size(), 1) << bad;
    }
    // When the dialog is cancelled it still offers the current offset, "40h", and nothing changes.
    accept = false;
    w->on_ActionTemplateChangeOffset_triggered();
    EXPECT_EQ(offered, QStringLiteral("40h"));
    EXPECT_EQ(page->templateOffset, 0x40);
    accept = true;

    // A non-zero second value shows Clear resets it along with the offset.
    page->templateSecondValue = 8;
    page->On_ClearOffset_clicked();
    EXPECT_EQ(page->templateOffset, 0);
    EXPECT_EQ(page->templateSecondValue, 0);
    EXPECT_TRUE(page->templateOffsetText.isEmpty());
}

TEST_F(ToolsCommandsTest, RefreshSyntaxReloadsTheSyntaxOfTheCurrentDefinitionFile)
{
    const QString path = MakeFile(QStringLiteral("mine.syntaxorvo"), "#section highlights\n");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    // A syntax record points at the open file, with NeedsLoad 0 so the refresh shows as a change
    // to 1.
    auto *syntax = new RSyntax;
    syntax->MenuText = QStringLiteral("Mine");
    syntax->Id = 140;
    syntax->SyntaxFile = path;
    syntax->NeedsLoad = 0;
    config.Syntaxes.Append(syntax);

    // An empty path means the current page's file, which is this definition file.
    RPageHost::Get()->RefreshSyntaxFromFile(QString());
    EXPECT_EQ(syntax->NeedsLoad, 1);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Refreshed syntax 'Mine' with syntax file '%1'.").arg(path));

    const QString other = dir.filePath(QStringLiteral("none.syntaxorvo"));
    // A path no syntax record uses gives exactly one error.
    RPageHost::Get()->RefreshSyntaxFromFile(other);
    EXPECT_EQ(errors, QStringList{
                          QStringLiteral("Error. No syntax installed that uses the file '%1'.")
                              .arg(other)});
    // The record is removed from the list before it is deleted, so config holds no dangling
    // pointer.
    config.Syntaxes.Remove(syntax);
    delete syntax;
}

} // namespace

// What the Format menu shows: each line command under its own name, with the
// mnemonics that keep every letter in the menu distinct.
TEST_F(ToolsCommandsTest, FormatMenuEntriesReadAsTheirCommands)
{
    // The first 16 non-separator entries must match in order; the two entries checked after may
    // sit anywhere.
    const QStringList expected{
        "&Uppercase", "&Lowercase", "C&apitalize", "Du&plicate", "M&ove Lines Up",
        "&Move Lines Down", "&Beautify", "&Beautify Again", "&Tabify", "Untabif&y",
        "&Comment Selection", "Uncomment &Selection", "&Increase Line Indent",
        "&Decrease Line Indent", "Delete Lin&e", "Delete Blan&k Lines"};
    QStringList shown;
    for (QAction *a : w->MenuFormat->actions())
        if (!a->isSeparator())
            shown << a->text();
    // The size check guards the mid() comparison below.
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(shown.mid(0, expected.size()), expected);
    EXPECT_TRUE(shown.contains("Delete to E&nd of Line"));
    EXPECT_TRUE(shown.contains("T&rim Trailing Whitespace"));
}

// The operation commands a user can place on a toolbar or bind to a key:
// the case operations change the selected bytes and Operations opens its
// menu.
TEST_F(ToolsCommandsTest, OperationCommandsPlacedOnAToolbarDoTheirWork)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("ops.bin"), "abc Def"));
    ASSERT_TRUE(page);
    // A standalone toolbar holds the window's own actions, and it is shown so its buttons can take
    // clicks.
    QToolBar bar;
    bar.addAction(w->ActionToolsOperationUpperCase);
    bar.addAction(w->ActionToolsOperationLowerCase);
    bar.addAction(w->ActionToolsOperations);
    bar.show();
    // Actions are updated for the open page before any click.
    w->UpdateAllActions(true);
    // The click goes to the action's button as a user's would; a failed ASSERT here leaves only
    // the lambda.
    auto click = [&](QAction *a) {
        QWidget *button = bar.widgetForAction(a);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // Uppercasing all 7 bytes turns "abc Def" into "ABC DEF"; lowercasing the first 3 then gives
    // "abc DEF".
    page->SetSelection(0, 7, 1);
    click(w->ActionToolsOperationUpperCase);
    EXPECT_EQ(Bytes(page->GetFile()), "ABC DEF");
    page->SetSelection(0, 3, 1);
    click(w->ActionToolsOperationLowerCase);
    EXPECT_EQ(Bytes(page->GetFile()), "abc DEF");
    click(w->ActionToolsOperations);
    EXPECT_TRUE(w->MenuOperations->isVisible());
    // The menu opened by the Operations button is closed, so no popup is left open.
    w->MenuOperations->close();
}

// The Tools menu as a user types it: each entry has a letter of its own,
// so the letter opens its entry at once (O was Convert's, Operations' and
// Options', and took the first of them).
TEST_F(ToolsCommandsTest, ToolsMenuLettersOpenTheirOwnEntry)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("tools.bin"), "abcd")));
    w->UpdateAllActions(true);
    // The counters are static so the capture-free hooks can raise them.
    static int optionsShown = 0, convertShown = 0;
    optionsShown = convertShown = 0;
    TFormOrvoEd::OptionsDialogHook = [](int, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) {
        ++optionsShown;
        return false;
    };
    TFormOrvoEd::ConvertDialogHook = [](TFormEdit *, TFormOrvoEd::RConvertChoices *) {
        ++convertShown;
        return 0;
    };

    QMenu *tools = w->MenuTools;
    // The menu pops up inside the window, and the lambda returns false if it is not exposed in
    // time.
    auto openTools = [&] {
        tools->popup(w->mapToGlobal(QPoint(40, 40)));
        return QTest::qWaitForWindowExposed(tools);
    };
    ASSERT_TRUE(openTools());
    // Each mnemonic is mapped to the first entry that has it; any later entry with the same key is
    // recorded as a clash, and hidden entries are skipped because no user can reach them.
    QMap<QKeySequence, QString> owner;
    QStringList clashes;
    for (QAction *a : tools->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        EXPECT_FALSE(key.isEmpty()) << a->text().toStdString();
        if (owner.contains(key))
            clashes << owner.value(key) + QStringLiteral(" and ") + a->text();
        owner.insert(key, a->text());
    }
    // Comparing the joined text prints the clashing pairs on failure.
    EXPECT_EQ(clashes.join(QLatin1Char('\n')).toStdString(), "");
    tools->close();

    // Each row gives the key to press, a name for the trace and the counter to watch, or null for
    // the entry that opens a submenu.
    const struct
    {
        Qt::Key key;
        const char *entry;
        const int *shown;
    } letters[] = {{Qt::Key_O, "Options", &optionsShown},
                   {Qt::Key_V, "Convert", &convertShown},
                   {Qt::Key_P, "Operations", nullptr}};
    for (const auto &letter : letters) {
        SCOPED_TRACE(letter.entry);
        // Taking the count first means each letter must raise its own counter by exactly one.
        const int before = letter.shown ? *letter.shown : 0;
        ASSERT_TRUE(openTools());
        QTest::keyClick(tools, letter.key);
        if (letter.shown) {
            // A dialog entry closes the menu; Operations instead shows its submenu, which is
            // closed again.
            EXPECT_TRUE(QTest::qWaitFor([&] { return *letter.shown == before + 1; }, 2000));
            EXPECT_FALSE(tools->isVisible());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->MenuOperations->isVisible(); }, 2000));
            w->MenuOperations->close();
        }
        tools->close();
    }
    // Totals of 1 show each letter opened only its own entry.
    EXPECT_EQ(optionsShown, 1);
    EXPECT_EQ(convertShown, 1);
}

// Tools > Operations as a user reads it: every entry opens the operation
// dialog on its own operation, says so with "...", and has a letter of its
// own in the submenu.
TEST_F(ToolsCommandsTest, OperationsEntriesOpenTheirDialogUnderDistinctLetters)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("ops.bin"), "abcd"));
    ASSERT_TRUE(page);
    w->UpdateAllActions(true);
    QMap<QKeySequence, QString> owner;
    QStringList clashes;
    int entries = 0;
    // Every non-separator entry must end in "...", have its own mnemonic and open its dialog.
    for (QAction *a : w->MenuOperations->actions()) {
        if (a->isSeparator())
            continue;
        ++entries;
        const QString text = a->text();
        EXPECT_TRUE(text.endsWith(QStringLiteral("..."))) << text.toStdString();
        const QKeySequence key = QKeySequence::mnemonic(text);
        EXPECT_FALSE(key.isEmpty()) << text.toStdString();
        if (owner.contains(key))
            clashes << owner.value(key) + QStringLiteral(" and ") + text;
        owner.insert(key, text);

        // The dialog comes up naming the entry's operation ("Binary Or:" for
        // "&Or..."); it is closed unused.
        QString shown;
        // trigger() blocks while the dialog is modal, so a zero-interval timer polling inside that
        // loop finds the active dialog, reads LabelCurrent and rejects it.
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("LabelCurrent")))
                shown = label->text();
            dialog->reject();
        });
        poll.start();
        a->trigger();
        // Stopping again keeps the timer from firing if no dialog appeared.
        poll.stop();
        // The expected name is the entry text with its ampersand removed and the three dots
        // chopped off.
        QString name = text;
        name.remove(QLatin1Char('&')).chop(3);
        EXPECT_TRUE(shown.endsWith(QLatin1Char(':')) && shown.contains(name))
            << text.toStdString() << " opened " << shown.toStdString();
    }
    // The submenu must hold 20 entries.
    EXPECT_EQ(entries, 20);
    EXPECT_EQ(clashes.join(QLatin1Char('\n')).toStdString(), "");
}
