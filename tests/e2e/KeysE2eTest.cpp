// Keys typed into the program under a real X server reach their commands
// through the shortcut map, once each: copying into the X clipboard, a new
// file, the menus' shortcuts and going back after a jump.
#include "E2eSession.h"

#include <QRegularExpression>

namespace {

QRegularExpression Title(const QString &pattern)
{
    return QRegularExpression(pattern);
}

// The main window's title when a document is in front.
QRegularExpression DocumentTitle(const QString &name, bool modified = false)
{
    return Title(QStringLiteral("^") + QRegularExpression::escape(name) +
                 (modified ? QStringLiteral("\\*") : QString()) + QStringLiteral(" - "));
}

class KeysE2e : public E2eTest
{};

// Ctrl+C copies the selection of a hex page and of a text page into the X
// clipboard, as Edit > Copy and Ctrl+Insert do.
TEST_F(KeysE2e, CtrlCCopiesFromAHexPageAndATextPage)
{
    E2eOptions o;
    o.files[QStringLiteral("copy.bin")] = QByteArray("ABCDEFGH");
    o.files[QStringLiteral("copy.txt")] = QByteArray("hello world\nsecond line\n");
    o.args = QStringList{QStringLiteral("copy.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("copy.bin"))));

    s.setClipboard(QStringLiteral("before"));
    s.keys({QStringLiteral("shift+Right"), QStringLiteral("shift+Right"), QStringLiteral("ctrl+c")});
    EXPECT_TRUE(s.waitForClipboard(QStringLiteral("AB")));

    // The text page, opened by a second start that hands its file over.
    const E2eBatchResult second = s.runBatch({s.file(QStringLiteral("copy.txt"))});
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("copy.txt"))))
        << "the second start ended with " << second.exitCode << "; it wrote: "
        << second.out.toStdString() << second.err.toStdString();
    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("shift+End"), QStringLiteral("ctrl+c")});
    EXPECT_TRUE(s.waitForClipboard(QStringLiteral("hello world")));
}

// Select > Column Mode, chosen by its menu letters, makes the keyboard's
// selections columns: Shift+arrows mark a block and Ctrl+C copies its rows.
TEST_F(KeysE2e, ColumnModeMakesKeyboardSelectionsColumns)
{
    E2eOptions o;
    o.files[QStringLiteral("cols.txt")] = QByteArray("abcd\nefgh\nijkl\n");
    o.args = QStringList{QStringLiteral("cols.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("cols.txt"))));
    s.setClipboard(QStringLiteral("before"));
    s.keys({QStringLiteral("alt+s"), QStringLiteral("c")});
    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("shift+Down"), QStringLiteral("shift+Right"),
            QStringLiteral("shift+Right"), QStringLiteral("ctrl+c")});
    EXPECT_TRUE(s.waitForClipboard(QStringLiteral("ab\nef")));
}

// Ctrl+N (the default shortcut list's New Text File) makes an untitled text
// document that takes typed text.
TEST_F(KeysE2e, CtrlNMakesANewTextFile)
{
    E2eOptions o;
    o.files[QStringLiteral("start.bin")] = QByteArray(16, '\0');
    o.args = QStringList{QStringLiteral("start.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("start.bin"))));
    s.key(QStringLiteral("ctrl+n"));
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("^Untitled[^*]* - "))));
    s.type(QStringLiteral("typed"));
    EXPECT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("^Untitled[^ ]*\\* - "))));
    s.keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
    EXPECT_TRUE(s.waitForClipboard(QStringLiteral("typed")))
        << "a text page: the typed letters are its text";
}

// The editing shortcuts of the File, Edit, Select and Format menus, typed
// into a focused text page: each changes the document exactly as its
// command does once, seen in the bytes saved with Ctrl+S or on the
// clipboard.
TEST_F(KeysE2e, EditingShortcutsFireTheirCommandOnce)
{
    const QByteArray original("alpha beta\ngamma delta\nepsilon\n");
    E2eOptions o;
    o.files[QStringLiteral("edit.txt")] = original;
    o.args = QStringList{QStringLiteral("edit.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QString path = s.file(QStringLiteral("edit.txt"));
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("edit.txt"))));

    struct Step
    {
        const char *what;          // the shortcut under test
        QStringList keys;          // typed from the start of the document
        const char *clipboard;     // expected clipboard text, or null
        const char *saved;         // expected file after Ctrl+S, or null
    };
    const QStringList word = {"shift+Right", "shift+Right", "shift+Right", "shift+Right",
                              "shift+Right"};
    const Step steps[] = {
        // The find bar's Find All fills Find Results and gives its grid the
        // keys: Ctrl+C copies the row of the hit; Escape hides the results.
        {"alt+a", {"ctrl+f", "ctrl+a", "type:gamma", "alt+a", "copy", "Escape"},
         "Line 2\t5h\tgamma delta", nullptr},
        {"ctrl+a", {"ctrl+a", "ctrl+c"}, "alpha beta\ngamma delta\nepsilon\n", nullptr},
        {"ctrl+x", word + QStringList{"ctrl+x"}, "alpha", " beta\ngamma delta\nepsilon\n"},
        {"ctrl+v", {"ctrl+v"}, nullptr, original.constData()},
        {"ctrl+z", {"End", "type:!", "ctrl+z"}, nullptr, original.constData()},
        {"ctrl+shift+u", word + QStringList{"ctrl+shift+u"}, nullptr,
         "ALPHA beta\ngamma delta\nepsilon\n"},
        {"ctrl+u", word + QStringList{"ctrl+u"}, nullptr, original.constData()},
        {"ctrl+shift+Down", {"ctrl+shift+Down"}, nullptr, "gamma delta\nalpha beta\nepsilon\n"},
        {"ctrl+shift+Up", {"Down", "ctrl+shift+Up"}, nullptr, original.constData()},
        {"ctrl+shift+d", {"Down", "ctrl+shift+d"}, nullptr,
         "alpha beta\ngamma delta\ngamma delta\nepsilon\n"},
        {"ctrl+shift+BackSpace", {"Down", "ctrl+shift+BackSpace"}, nullptr, original.constData()},
        // Select Line takes the caret's whole line.
        {"ctrl+backslash", {"Down", "ctrl+backslash", "ctrl+c"}, "gamma delta\n", nullptr},
        // In the hex view two digits write one byte.
        {"ctrl+shift+x", {"ctrl+shift+x", "type:58", "ctrl+shift+x"}, nullptr,
         "Xlpha beta\ngamma delta\nepsilon\n"},
        // Find "a" (at 4) and uppercase it, Find Next (at 9), uppercase that
        // too. The finds run on a worker: each copy waits for its hit,
        // which the case of the copied letter tells apart.
        {"ctrl+f, ctrl+g",
         {"ctrl+f", "type:a", "Return", "Escape", "copy:a", "ctrl+shift+u", "copy:A", "ctrl+g",
          "copy:a", "ctrl+shift+u"},
         nullptr, "XlphA betA\ngamma delta\nepsilon\n"},
        // The replace row's Replace All, whose Alt+R the Search menu's
        // mnemonic shares.
        {"alt+r",
         {"ctrl+f", "ctrl+a", "type:delta", "ctrl+r", "ctrl+a", "type:omega", "alt+r", "Escape"},
         nullptr, "XlphA betA\ngamma omega\nepsilon\n"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        s.key(QStringLiteral("ctrl+Home"));
        for (const QString &k : step.keys) {
            if (k.startsWith(QLatin1String("type:"))) {
                s.type(k.mid(5));
            } else if (k.startsWith(QLatin1String("copy"))) {
                // Ctrl+C until the copy holds the text ("copy:TEXT", or the
                // step's clipboard): a worker fills the source after the key
                // that started it.
                const QString expected = k.startsWith(QLatin1String("copy:"))
                                             ? k.mid(5)
                                             : QString::fromLatin1(step.clipboard);
                EXPECT_TRUE(s.waitFor(
                    [&] {
                        s.key(QStringLiteral("ctrl+c"));
                        return s.clipboard() == expected;
                    },
                    E2eSession::DefaultTimeoutMs, QStringLiteral("the copy of ") + expected));
            } else {
                s.key(k);
            }
        }
        if (step.clipboard) {
            EXPECT_TRUE(s.waitForClipboard(QString::fromLatin1(step.clipboard)));
        }
        if (step.saved) {
            s.key(QStringLiteral("ctrl+s"));
            EXPECT_TRUE(s.waitForFile(path, QByteArray(step.saved)));
        }
    }
}

// Shortcuts whose command opens a window: the window opens once and Escape
// closes it again.
TEST_F(KeysE2e, DialogShortcutsOpenTheirWindowOnce)
{
    E2eOptions o;
    o.files[QStringLiteral("dialogs.bin")] = QByteArray(64, 'x');
    o.args = QStringList{QStringLiteral("dialogs.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("dialogs.bin"))));

    const struct
    {
        const char *key;
        const char *title;
    } rows[] = {
        {"ctrl+o", "^Open"},
        {"ctrl+shift+s", "^Save"},
        {"ctrl+p", "^Print"},
        {"ctrl+shift+m", "^Compare Files$"},
        {"alt+Return", "Properties"},
        {"ctrl+F11", "^Base Converter$"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        const QRegularExpression title(QString::fromLatin1(row.title));
        const quint64 window = s.openDialog({QString::fromLatin1(row.key)}, title);
        EXPECT_NE(window, 0u);
        if (!window)
            continue;
        // Once: a single window of the kind.
        EXPECT_EQ(s.windowTitles().filter(title).size(), 1);
        s.key(QStringLiteral("Escape"));
        if (!s.waitForNoWindow(title, 5000))
            s.key(QString::fromLatin1(row.key)); // a window the key toggles
        EXPECT_TRUE(s.waitForNoWindow(title));
        ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("dialogs.bin"))));
    }
}

// Alt and the underlined letter opens that menu of the bar: Alt+L the
// Tools menu, whose last entry is Options, reached by arrow or by letter.
TEST_F(KeysE2e, AltLOpensTheToolsMenu)
{
    E2eOptions o;
    o.files[QStringLiteral("menus.txt")] = "menu keys\n";
    o.args = QStringList{QStringLiteral("menus.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("menus.txt"))));

    const QRegularExpression options(QStringLiteral("^Options$"));
    // Up and Return, and then the entry's own letter (O is no other
    // entry's in that menu).
    const QStringList ways[] = {{QStringLiteral("Up"), QStringLiteral("Return")},
                                {QStringLiteral("o")}};
    for (const QStringList &keys : ways) {
        SCOPED_TRACE(keys.join(QLatin1Char(' ')).toStdString());
        ASSERT_TRUE(s.openMenu(QStringLiteral("alt+l")));
        s.keys(keys);
        const quint64 dialog = s.waitForDialog(options);
        ASSERT_NE(dialog, 0u);
        ASSERT_TRUE(s.closeDialog(dialog, {QStringLiteral("Escape")}));
        ASSERT_TRUE(s.waitForNoWindow(options));
        ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("menus.txt"))));
    }
}

// Shortcuts that change which document is in front or make one: tabs,
// new files, the calculator, the floating tab group, closing.
TEST_F(KeysE2e, WindowShortcutsFireTheirCommandOnce)
{
    E2eOptions o;
    o.files[QStringLiteral("one.bin")] = QByteArray(16, '1');
    o.files[QStringLiteral("two.bin")] = QByteArray(16, '2');
    o.files[QStringLiteral("three.bin")] = QByteArray(16, '3');
    o.args = QStringList{QStringLiteral("one.bin"), QStringLiteral("two.bin"),
                         QStringLiteral("three.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("three.bin"))));

    // Ctrl+Tab moves one tab on, Ctrl+Shift+Tab one back.
    s.key(QStringLiteral("ctrl+Tab"));
    const bool wrapped = s.waitForActiveTitle(DocumentTitle(QStringLiteral("one.bin")), 5000);
    const bool left = !wrapped && s.waitForActiveTitle(DocumentTitle(QStringLiteral("two.bin")), 1);
    EXPECT_TRUE(wrapped || left) << "one tab on from the last";
    s.key(QStringLiteral("ctrl+shift+Tab"));
    EXPECT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("three.bin"))));

    // Ctrl+Shift+N: a new hex file.
    s.key(QStringLiteral("ctrl+shift+n"));
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("^Untitled[^*]* - "))));
    // Ctrl+W closes it, and only it.
    s.key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("three.bin"))));

    // Alt+Shift+5 shows the floating tab group, a second time hides it.
    const int windows = s.windowTitles().size();
    s.key(QStringLiteral("alt+shift+5"));
    EXPECT_TRUE(s.waitFor([&] { return s.windowTitles().size() == windows + 1; },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("the floating group")));
    s.key(QStringLiteral("alt+shift+5"));
    EXPECT_TRUE(s.waitFor([&] { return s.windowTitles().size() == windows; },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("the group hidden")));

    // F11 fills the screen with the main window, a second time gives the
    // window back its place.
    const QRect placed = s.mainGeometry();
    s.key(QStringLiteral("F11"));
    EXPECT_TRUE(s.waitFor([&] { return s.mainGeometry().size() == QSize(1600, 1000); },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("full screen")));
    s.key(QStringLiteral("F11"));
    EXPECT_TRUE(s.waitFor([&] { return s.mainGeometry().size() == placed.size(); },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("full screen ended")));

    // F8: the calculator's page.
    s.key(QStringLiteral("F8"));
    EXPECT_TRUE(s.waitForTitle(Title(QStringLiteral("^Calculator - "))));

    // Ctrl+Q ends the program.
    s.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(s.waitForExit(), 0);
}

// A page in a floating window: Alt and a menu's letter open that menu of
// the main window, as in the main window itself, and type nothing into the
// page; with and without a window manager.
TEST_F(KeysE2e, AltLetterInAFloatingPageOpensTheMainWindowsMenu)
{
    for (const bool windowManager : {true, false}) {
        SCOPED_TRACE(windowManager ? "with a window manager" : "on a bare X server");
        const QByteArray original("floating text\n");
        E2eOptions o;
        o.windowManager = windowManager;
        o.files[QStringLiteral("stay.txt")] = QByteArray("main\n");
        o.files[QStringLiteral("float.txt")] = original;
        o.args = QStringList{QStringLiteral("stay.txt"), QStringLiteral("float.txt")};
        E2eSession s(o);
        ASSERT_TRUE(s.started()) << s.error();
        const QString path = s.file(QStringLiteral("float.txt"));
        ASSERT_TRUE(s.waitForTitle(DocumentTitle(QStringLiteral("float.txt"))));
        ASSERT_TRUE(s.clickMainWindow());

        // Window > Floating Tab Group takes the page into its own window.
        ASSERT_TRUE(s.openMenu(QStringLiteral("alt+w")));
        s.key(QStringLiteral("f"));
        const QRegularExpression floatingTitle(QStringLiteral("^Orvo Editor - float\\.txt$"));
        const quint64 floating = s.waitForWindow(floatingTitle);
        ASSERT_NE(floating, 0u);
        const QPoint inside = s.windowGeometry(floating).center();
        const auto focusPage = [&] {
            s.clickAbs(inside.x(), inside.y());
            return s.waitForActiveTitle(floatingTitle);
        };
        ASSERT_TRUE(focusPage());

        // Each letter opens its menu; Escape closes it without running
        // anything.
        for (const char *letter : {"alt+f", "alt+e", "alt+v"}) {
            SCOPED_TRACE(letter);
            EXPECT_TRUE(s.openMenu(QString::fromLatin1(letter)));
            s.key(QStringLiteral("Escape"));
            ASSERT_TRUE(focusPage());
        }
        // Nothing was typed into the page: a marker typed at its start is
        // all that Save writes.
        s.key(QStringLiteral("ctrl+Home"));
        s.type(QStringLiteral("Z"));
        s.key(QStringLiteral("ctrl+s"));
        EXPECT_TRUE(s.waitForFile(path, "Z" + original));
    }
}

// Ctrl+End jumps to the end of the document; Go Back (Alt+Left) returns
// the caret to where it was, so typed text lands there. Alt with a letter
// no menu or command has types nothing.
TEST_F(KeysE2e, GoBackAfterCtrlEnd)
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    E2eOptions o;
    o.files[QStringLiteral("back.txt")] = text;
    o.args = QStringList{QStringLiteral("back.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QString path = s.file(QStringLiteral("back.txt"));
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("back.txt"))));

    s.keys({QStringLiteral("ctrl+End"), QStringLiteral("alt+Left"), QStringLiteral("alt+z"),
            QStringLiteral("alt+shift+k")});
    s.type(QStringLiteral("X"));
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitForFile(path, "X" + text));

    // Go Forward (Alt+Right) returns to the end.
    s.keys({QStringLiteral("alt+Right")});
    s.type(QStringLiteral("Y"));
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitForFile(path, "X" + text + "Y"));
}

} // namespace


// A value typed into Find stays when Ctrl+R opens the replace row, while
// the page still shows the bar's hit of an earlier, shorter value.
TEST_F(KeysE2e, CtrlRKeepsTheTypedFindValue)
{
    E2eOptions o;
    o.files[QStringLiteral("abd.txt")] = "abd ab\n";
    o.args = QStringList{QStringLiteral("abd.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("abd.txt"))));

    // Find "ab", and copy until the page holds its hit.
    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+f"), QStringLiteral("ctrl+a")});
    s.type(QStringLiteral("ab"));
    s.keys({QStringLiteral("Return"), QStringLiteral("Escape")});
    ASSERT_TRUE(s.waitFor(
        [&] {
            s.key(QStringLiteral("ctrl+c"));
            return s.clipboard() == QLatin1String("ab");
        },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the hit of 'ab'")));
    // "abc" over it finds nothing and leaves "ab" selected; Ctrl+R, then
    // the find value copied from its field.
    s.key(QStringLiteral("ctrl+f"));
    s.type(QStringLiteral("abc"));
    s.setClipboard(QStringLiteral("before"));
    s.keys({QStringLiteral("ctrl+r"), QStringLiteral("ctrl+f"), QStringLiteral("ctrl+c")});
    EXPECT_TRUE(s.waitForClipboard(QStringLiteral("abc")))
        << s.clipboard().toStdString() << " " << s.saveScreenshot(QStringLiteral("value"));
}
