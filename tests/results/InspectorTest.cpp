/*
 * Exercises the Inspector panel against pages built over small byte buffers: the built-in rows
 * that decode the bytes at the caret, typed values written back or refused, row moves that select
 * bytes, opcode rows, read caching, custom templates and the panel's stored configuration record.
 * InspectorPage bundles the environment, a page and the panel, and its helpers move the caret,
 * rebind the panel and type into a row's editor through the grid's model. The grid reads only from
 * the page that env.host.current names, and env.config.InspectorCustom chooses between the
 * built-in rows and a template. Most tests call UpdateInspector after changing the page, caret or
 * config, so the rows reflect the change.
 */
#include "../page/PageTestSupport.h"

#include "base/threads/RProgress.h"
#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "document/RDocumentView.h"
#include "document/RUndoLog.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/builtins/RStateAccess.h"
#include "lang/interp/RCompile.h"
#include "platform/REscapeFilter.h"
#include "results/RTemplateAutoView.h"
#include "results/TFormInspector.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The document's changes as "kind start length" (1 delete, 2 insert, 3
// overwrite).
class ChangeRecorder : public RDocumentView
{
public:
    // Returns Range so the document treats each change as needing a repaint of its range only.
    RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 start, Rint64 length) override
    {
        // The kind is cast to int, so an overwrite of 3 bytes at offset 0 is recorded as "3 0 3".
        changes << QStringLiteral("%1 %2 %3").arg(int(kind)).arg(start).arg(length);
        return RChangeRepaint::Range;
    }
    QStringList changes;
};

// A page over a document, made current, and the Inspector panel showing it.
struct InspectorPage
{
    // Declared first, so it is constructed before the page and the panel and destroyed after them.
    pagetest::Environment env;
    pagetest::Page p;
    TFormInspector panel;
    // Points at the panel's own GridAuto and is not owned here.
    RTemplateAutoView *grid;

    // The second Page argument is passed as false for every fixture.
    explicit InspectorPage(const QByteArray &bytes, bool custom = false)
        : p(bytes, false), grid(nullptr)
    {
        // Set before any UpdateInspector, so the first refresh already uses the chosen mode.
        env.config.InspectorCustom = custom ? 1 : 0;
        grid = panel.GridAuto;
        // The grid reads nothing while no page is current, as the last check of the read-count
        // test shows.
        env.host.current = p.page.get();
        panel.resize(400, 700);
    }
    TFormEdit *page() { return p.page.get(); }
    RFile *doc() { return p.doc.get(); }
    void Show()
    {
        panel.show();
        (void)QTest::qWaitForWindowExposed(&panel);
    }
    // Leaves a caret with an empty selection at pos, then rebinds the panel with the page's
    // endian. The panel refreshes only when page, position or endian differ.
    void MoveTo(Rint64 pos)
    {
        page()->SetCursorPosition(pos, RNavReason::Plain);
        page()->SetSelection(pos, 0, 0);
        panel.SetCurrentEditor(page(), page()->GetEndian());
    }
    // Shown, inspecting pos, with the keys in the grid.
    void FocusGridAt(Rint64 pos)
    {
        Show();
        MoveTo(pos);
        // Fills the rows for the new position before the grid takes focus.
        panel.UpdateInspector();
        grid->setFocus();
        // Lets the focus change and any queued refresh run before keys are sent.
        QApplication::processEvents();
    }
    // Returns -1 for an unknown type. Shown(-1) then asks for an invalid index, which gives an
    // empty string.
    int Row(const QString &type)
    {
        for (int r = 0; r < grid->AutoRowCount(); ++r)
            if (grid->GetAutoTypeText(r) == type)
                return r;
        return -1;
    }
    QString Value(const QString &type) { return Shown(Row(type)); }
    // What the grid shows, through its model.
    QString Shown(int row)
    {
        // Column 0 holds the type names and column 1 their values.
        return grid->model()->index(row, 1).data(Qt::DisplayRole).toString();
    }
    bool Editable(const QString &type)
    {
        return grid->model()->index(Row(type), 1).flags() & Qt::ItemIsEditable;
    }
    // Types into the row's value editor and commits with Return.
    void Type(const QString &type, const QString &text)
    {
        // Deletes editors already scheduled for deletion, so fewer stale line edits remain under
        // the viewport.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex index = grid->model()->index(Row(type), 1);
        grid->setFocus();
        grid->setCurrentIndex(index);
        grid->edit(index);
        // Editors closed before may wait for deletion: take the shown one.
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        // ASSERT_TRUE in a void helper returns from it at once, so no keys are typed when no
        // editor opened.
        ASSERT_TRUE(editor) << type.toStdString();
        // Selecting all makes the typed text replace the old value instead of joining it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit is queued, and the refresh after it queued again.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QByteArray Bytes() { return pagetest::ReadAll(doc()); }
};

} // namespace

TEST(Inspector, BuiltInRowsDecodeTheBytesAtTheCaret)
{
    // Little endian by default: the caret at 0 sees 01 02 03 04 first.
    InspectorPage t(QByteArray::fromHex("0102030405fe6162"));
    t.panel.UpdateInspector();
    // The built-in mode always has 24 rows, filled or not.
    ASSERT_EQ(t.grid->AutoRowCount(), 24);
    EXPECT_EQ(t.grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Type"));
    EXPECT_EQ(t.Value(QStringLiteral("Binary")), QStringLiteral("00000001"));
    // Bytes 01 02 read little endian give 0x0201 = 513.
    EXPECT_EQ(t.Value(QStringLiteral("Unsigned Short")), QStringLiteral("513"));
    // Bytes 01 02 03 04 give 0x04030201 = 67305985.
    EXPECT_EQ(t.Value(QStringLiteral("Signed Int")), QStringLiteral("67305985"));

    // At the last 3 bytes: the 4- and 8-byte rows are empty and read-only.
    t.MoveTo(5);
    for (const char *wide : {"Signed Int", "Unsigned Int", "Float", "Signed Int64", "Double",
                             "FILETIME", "time_t", "GUID"}) {
        EXPECT_TRUE(t.Value(QString::fromLatin1(wide)).isEmpty()) << wide;
        EXPECT_FALSE(t.Editable(QString::fromLatin1(wide))) << wide;
    }
    EXPECT_EQ(t.Value(QStringLiteral("Signed Short")), QStringLiteral("25086")); // 0x61fe
    EXPECT_TRUE(t.Editable(QStringLiteral("Signed Short")));
    // The string row reads fe as the Latin-1 character followed by "ab".
    EXPECT_EQ(t.Value(QStringLiteral("String")), QStringLiteral("\u00feab"));

    // Big endian swaps the bytes.
    t.panel.SetCurrentEditor(t.page(), 1);
    EXPECT_EQ(t.Value(QStringLiteral("Unsigned Short")), QStringLiteral("65121")); // 0xfe61

    // At the end of the document nothing shows and nothing is editable.
    t.MoveTo(8);
    for (int r = 0; r < t.grid->AutoRowCount(); ++r) {
        EXPECT_TRUE(t.Shown(r).isEmpty()) << r;
        EXPECT_FALSE(t.grid->model()->index(r, 1).flags() & Qt::ItemIsEditable) << r;
    }
}

TEST(Inspector, TypedValuesAreWrittenOrRefused)
{
    InspectorPage t(QByteArray::fromHex("05060708090a0b0c"));
    t.Show();
    t.panel.UpdateInspector();

    t.Type(QStringLiteral("Unsigned Byte"), QStringLiteral("300"));
    EXPECT_EQ(t.env.host.status, QStringLiteral("Value out of range '300'."));
    t.Type(QStringLiteral("Signed Short"), QStringLiteral("abc"));
    EXPECT_EQ(t.env.host.status, QStringLiteral("Invalid value 'abc'."));
    EXPECT_EQ(t.Bytes(), QByteArray::fromHex("05060708090a0b0c"));

    // 4660 is stored little endian as 34 12 over the first two bytes; the third byte, 07, is
    // untouched.
    t.Type(QStringLiteral("Unsigned Short"), QStringLiteral("4660")); // 0x1234
    EXPECT_EQ(t.Bytes().left(3), QByteArray::fromHex("341207"));
    EXPECT_EQ(t.env.host.status, QStringLiteral("Edited: 2 bytes"));
    ASSERT_TRUE(t.doc()->UndoLog());
    EXPECT_EQ(RUndoLog::GetOperationName(t.doc()->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Auto Inspector"));
    // After the commit the row shows the new value and the grid stays on the row that was edited.
    EXPECT_EQ(t.Value(QStringLiteral("Unsigned Short")), QStringLiteral("4660"));
    EXPECT_EQ(t.grid->currentIndex().row(), t.Row(QStringLiteral("Unsigned Short")));

    // One byte at the caret becomes ff; the 12 written before at offset 1 stays.
    t.Type(QStringLiteral("Binary"), QStringLiteral("11111111"));
    EXPECT_EQ(t.Bytes().left(1), QByteArray::fromHex("ff"));
    // A GUID needs 16 bytes: even typed straight in, nothing is written.
    EXPECT_FALSE(t.Editable(QStringLiteral("GUID")));
    // Calls the grid directly with column 1, bypassing the editor; false means the write was
    // refused.
    EXPECT_FALSE(t.grid->SetAutoCellText(1, t.Row(QStringLiteral("GUID")),
                                         QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}")));
    EXPECT_EQ(t.Bytes().mid(1), QByteArray::fromHex("120708090a0b0c"));
}

TEST(Inspector, StringEditsInOverwriteAndInsertMode)
{
    // Each case gives the insert-mode flag, the document, the typed string, the expected bytes and
    // the change records the edit must produce.
    struct Case
    {
        bool insert;
        QByteArray before;
        const char *typed;
        QByteArray after;
        QStringList changes;
    } cases[] = {
        {false, QByteArray("abc\0xyz", 7), "abd", QByteArray("abd\0xyz", 7), {"3 0 3"}},
        {false, QByteArray("abcdef\0Z", 8), "ab", QByteArray("ab\0\0\0\0\0Z", 8), {"3 0 6"}},
        {false, QByteArray("ab\0XYZW", 7), "abcd", QByteArray("abcd\0ZW", 7), {"3 0 5"}},
        // Growing past the end in overwrite mode is refused.
        {false, QByteArray("ab", 2), "abcd", QByteArray("ab", 2), {}},
        {true, QByteArray("hello\0", 6), "jello", QByteArray("jello\0", 6), {"1 0 1", "2 0 1"}},
        {true, QByteArray("hello\0", 6), "llo", QByteArray("llo\0", 4), {"1 0 2"}},
    };
    for (const Case &c : cases) {
        InspectorPage t(c.before);
        // Chooses overwrite or insert mode through the host before the panel is shown.
        t.env.host.insertHex = c.insert;
        t.Show();
        t.panel.UpdateInspector();
        // Attached after the first refresh, so only changes made by the typed edit are recorded.
        ChangeRecorder recorder;
        t.doc()->AddView(&recorder);
        t.Type(QStringLiteral("String"), QString::fromLatin1(c.typed));
        // Removed before the checks, so the recorder, a local, is not left registered with the
        // document.
        t.doc()->RemoveView(&recorder);
        EXPECT_EQ(t.Bytes(), c.after) << c.typed;
        EXPECT_EQ(recorder.changes, c.changes) << c.typed;
        // An empty list marks the one refused case; it must also leave the expansion warning in
        // the status.
        if (c.changes.isEmpty())
            EXPECT_EQ(t.env.host.status,
                      QStringLiteral("Editing string would cause file to be expanded. Enter "
                                     "insert mode to edit."));
    }
}

TEST(Inspector, MovingBetweenRowsSelectsTheRowsBytes)
{
    // 40 bytes, so every row, the 16-byte GUID included, fits from offset 4.
    InspectorPage t(QByteArray(40, '\x11'));
    t.FocusGridAt(4);
    // Making a row current selects its width at the caret: 1 byte for Binary, 8 for time64_t and
    // 16 for GUID.
    t.grid->setCurrentIndex(t.grid->model()->index(0, 0)); // Binary
    EXPECT_EQ(t.page()->GetSelectionStart(), 4);
    EXPECT_EQ(t.page()->GetSelectionSize(), 1);
    t.grid->setCurrentIndex(t.grid->model()->index(t.Row(QStringLiteral("time64_t")), 0));
    EXPECT_EQ(t.page()->GetSelectionSize(), 8);
    // The Down key from time64_t lands on GUID, so GUID is the next row.
    QTest::keyClick(t.grid, Qt::Key_Down);
    EXPECT_EQ(t.grid->currentIndex().row(), t.Row(QStringLiteral("GUID")));
    EXPECT_EQ(t.page()->GetSelectionStart(), 4);
    EXPECT_EQ(t.page()->GetSelectionSize(), 16);
    // Selecting a row's bytes leaves the caret where it was.
    EXPECT_EQ(t.page()->GetCursorPosition(), 4);
    // The grid's own caret move does not count as a new position: the
    // grid keeps its row.
    EXPECT_EQ(t.grid->currentIndex().row(), t.Row(QStringLiteral("GUID")));
}

TEST(Inspector, TheCaretHidesWhileARowsBytesAreSelected)
{
    // Ten bytes after the caret: a GUID row does not fit and selects nothing.
    InspectorPage t(QByteArray(40, '\x11'));
    // At 30, 10 bytes remain: the 8-byte row fits, but the 16-byte row does not.
    t.FocusGridAt(30);
    // The view is taken once, and both checks read its caretHidden flag.
    const REditOrvo *view = t.page()->CurrentView();
    t.grid->setCurrentIndex(t.grid->model()->index(t.Row(QStringLiteral("time64_t")), 0));
    ASSERT_EQ(t.page()->GetSelectionSize(), 8);
    EXPECT_TRUE(view->caretHidden);
    t.grid->setCurrentIndex(t.grid->model()->index(t.Row(QStringLiteral("GUID")), 0));
    EXPECT_EQ(t.page()->GetSelectionSize(), 0);
    EXPECT_FALSE(view->caretHidden);
}

TEST(Inspector, OpcodeRowsDisassembleEachProcessor)
{
    struct Case
    {
        const char *type;
        QByteArray bytes;
        const char *text;
    } cases[] = {
        {"Opcode (X86-32)", QByteArray::fromHex("89e5"), "mov ebp, esp"},
        {"Opcode (X86-64)", QByteArray::fromHex("4889e5"), "mov rbp, rsp"},
        {"Opcode (ARM-32)", QByteArray::fromHex("1eff2fe1"), "bx lr"},
        {"Opcode (ARM-64)", QByteArray::fromHex("fd030091"), "mov x29, sp"},
    };
    // A fresh page per processor, each holding just the bytes of one instruction.
    for (const Case &c : cases) {
        InspectorPage t(c.bytes);
        t.panel.UpdateInspector();
        EXPECT_EQ(t.Value(QString::fromLatin1(c.type)), QString::fromLatin1(c.text)) << c.type;
        // Opcode rows are shown but never take edits.
        EXPECT_FALSE(t.Editable(QString::fromLatin1(c.type)));
    }
}

TEST(Inspector, OneReadPerRefreshAndNoneWhileNothingMoved)
{
    InspectorPage t(QByteArray(1000, '\x07'));
    t.panel.UpdateInspector();
    auto readAll = [&] {
        for (int r = 0; r < t.grid->AutoRowCount(); ++r)
            (void)t.Shown(r);
    };
    const int before = t.grid->readCount;
    readAll();
    readAll();
    EXPECT_EQ(t.grid->readCount, before + 1);
    // From offset 0 of 1000 bytes, the read takes 256 bytes.
    EXPECT_EQ(t.grid->bufferCount, 256);
    // Same page, position and endian: no refresh, no read.
    const int refreshes = t.grid->refreshCount;
    // Endian 0 matches the default little endian, so nothing differs and nothing refreshes.
    t.panel.SetCurrentEditor(t.page(), 0);
    readAll();
    EXPECT_EQ(t.grid->refreshCount, refreshes);
    EXPECT_EQ(t.grid->readCount, before + 1);
    // A move reads once more.
    t.MoveTo(990);
    readAll();
    EXPECT_EQ(t.grid->readCount, before + 2);
    // At 990 only 10 bytes remain, so the read shrinks to them.
    EXPECT_EQ(t.grid->bufferCount, 10);
    // A grid left on a page that is no longer current reads nothing.
    t.env.host.current = nullptr;
    t.grid->Refresh();
    (void)t.grid->GetAutoCellText(1, 1);
    EXPECT_EQ(t.grid->readCount, before + 2);
}

// ---- custom inspector template

namespace {

// The caret of a page as the language's functions see it.
struct PageStates : RStateAccess
{
    // Installing in the constructor and clearing in the destructor limits the global hook to this
    // object's lifetime.
    PageStates() { RStateAccess::Install(this); }
    ~PageStates() override { RStateAccess::Install(nullptr); }
    // Gives the language functions the page's view state, so GetCursorPos in a template sees the
    // caret.
    RPageViewState ViewState(TFormEdit *page) override { return page->GetViewState(); }
};

struct CustomInspector : InspectorPage
{
    // Holds the template file for the fixture's lifetime; it is removed with the directory.
    QTemporaryDir dir;
    PageStates states;
    explicit CustomInspector(const QByteArray &bytes, const QByteArray &source)
        : InspectorPage(bytes, true)
    {
        // Builtins are installed before any template is compiled.
        InstallLanguageBuiltins();
        const QString path = dir.filePath(QStringLiteral("Inspector.bt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(source);
        f.close();
        // Only the path is stored; the template is compiled on the next UpdateInspector.
        env.config.InspectorTemplate = path;
    }
};

} // namespace

TEST(Inspector, MissingCustomTemplateWarnsAndLeavesTheGridEmpty)
{
    InspectorPage t(QByteArray("abcd"), true);
    QTemporaryDir dir;
    // The template path below names this variable in the "($NAME)" form, and the status shows it
    // expanded to the directory.
    qputenv("ORVO_INSPECTOR_TEST_DIR", dir.path().toUtf8());
    t.env.config.InspectorTemplate = QStringLiteral("($ORVO_INSPECTOR_TEST_DIR)/none.bt");
    t.panel.UpdateInspector();
    EXPECT_EQ(t.env.host.status, QStringLiteral("Inspector template '") + dir.path() +
                                     QStringLiteral("/none.bt' does not exist."));
    // With a missing template the grid has no entries, and cell reads give empty text.
    EXPECT_EQ(t.grid->ListCount(), 0);
    EXPECT_TRUE(t.grid->model()->index(0, 1).data().toString().isEmpty());
    // Unset so the variable does not reach later tests.
    qunsetenv("ORVO_INSPECTOR_TEST_DIR");

    // Switching the setting off brings the built-in rows back at once.
    t.env.config.InspectorCustom = 0;
    // Built-in mode takes effect on this refresh, with no other reset; 'a' reads as 97.
    t.panel.UpdateInspector();
    EXPECT_EQ(t.Value(QStringLiteral("Unsigned Byte")), QStringLiteral("97"));
}

TEST(Inspector, CustomTemplateCompilesOncePerPageNotPerCaretMove)
{
    // The template seeks to the caret and declares one uchar; the bytes are 10, 20, 30 and 40.
    CustomInspector t(QByteArray::fromHex("0a141e28"),
                      "FSeek(GetCursorPos());\nuchar here;\n");
    t.Show();
    t.panel.UpdateInspector();
    EXPECT_EQ(t.panel.customCompileCount, 1);
    ASSERT_EQ(t.grid->ListCount(), 1);
    EXPECT_EQ(t.grid->GetCellText(1, 0), QStringLiteral("10"));

    // A caret move reruns the compiled template instead of compiling it again. The rerun is
    // queued, hence the event processing around the refresh.
    t.MoveTo(2);
    QApplication::processEvents();
    t.panel.UpdateInspector();
    QApplication::processEvents();
    EXPECT_EQ(t.panel.customCompileCount, 1);
    EXPECT_GE(t.grid->rerunCount, 1);
    // At offset 2 the uchar reads 1e, which is 30.
    EXPECT_EQ(t.grid->GetCellText(1, 0), QStringLiteral("30"));

    // Another page compiles it for that page.
    pagetest::Page other(QByteArray::fromHex("63"), false);
    t.env.host.current = other.page.get();
    t.panel.UpdateInspector();
    EXPECT_EQ(t.panel.customCompileCount, 2);
    EXPECT_EQ(t.grid->ListCount(), 1);
    EXPECT_EQ(t.grid->Page(), other.page.get());
    EXPECT_EQ(t.grid->GetCellText(1, 0), QStringLiteral("99"));
    t.env.host.current = t.page();
    t.panel.UpdateInspector();
    // Detaches the grid from every page; locals are destroyed in reverse order, so other goes
    // before t.
    t.grid->SetSource(nullptr, nullptr, 0);
}

TEST(Inspector, EscapeStopsALoopingCustomTemplate)
{
    // Loops everywhere but at the start of the document.
    CustomInspector t(QByteArray("abcd"),
                      "local int i = 0;\nif (GetCursorPos() > 0) { while (true) { i++; } }\nuchar b;\n");
    // Escape, as seen by the application filter, cancels the GUI progress.
    auto *filter = REscapeFilter::InstallOnApplication([] { RProgress::CancelGui(); });
    ASSERT_TRUE(filter);
    // A clock that runs fast, so the loop keeps the window alive at once.
    static Rint64 now = 0;
    RProgress::ClockFn saved = RProgress::SetClock([] { return now += 5000; });
    QObject target;
    // A timer, not a posted call: the rerun itself runs from a posted call,
    // inside which Escape arrives from the window system, not the queue.
    auto pressEscapeSoon = [&target] {
        // The 1 ms timer fires while the looping run processes events, and its key goes to target
        // through the application's filter.
        QTimer::singleShot(1, &target, [&target] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&target, &escape);
        });
    };
    // The first run on the page.
    t.MoveTo(1);
    pressEscapeSoon();
    t.panel.UpdateInspector();
    EXPECT_EQ(t.panel.customCompileCount, 1);
    // The cancelled run leaves no progress running.
    EXPECT_FALSE(RProgress::GetGui()->IsRunning());
    // A rerun that ends, then one for a caret move that loops.
    t.MoveTo(0);
    // Runs the queued rerun for offset 0, which ends on its own.
    QApplication::processEvents();
    EXPECT_EQ(t.grid->GetCellText(1, 0), QStringLiteral("97"));
    t.MoveTo(2);
    pressEscapeSoon();
    QApplication::processEvents();
    // Two reruns: offset 0, and then offset 2, which was cancelled.
    EXPECT_EQ(t.grid->rerunCount, 2);
    EXPECT_FALSE(RProgress::GetGui()->IsRunning());
    // Neither rerun compiled the template again.
    EXPECT_EQ(t.panel.customCompileCount, 1);
    RProgress::SetClock(saved);
    delete filter;
}

TEST(Inspector, ConfigurationRecordFollowsTheFileVersion)
{
    InspectorPage t(QByteArray("x"));
    // Writes a record at one version into a temporary file, rewinds it and has the panel read it
    // back as another version.
    auto write = [&](const RResultsPanelState &written, int writeVersion, int readVersion) {
        FILE *f = std::tmpfile();
        RStateBlockOf<RResultsPanelState>(written).Write(f, writeVersion);
        std::rewind(f);
        t.panel.ReadState(f, readVersion);
        std::fclose(f);
    };
    auto roundTrip = [&](int writeVersion, int readVersion) {
        // Every field is given a non-default value, so each one read can be seen landing in the
        // grid.
        RResultsPanelState written = RResultsPanelState::Make(RResultsPanelState::Inspector);
        written.columns.widths[0] = 77;
        written.columns.widths[1] = 88;
        written.columns.formats[1] = 2;
        written.selectMode = 1;
        written.wheelSelects = 1;
        write(written, writeVersion, readVersion);
    };
    // The panel binds its record to the grid: what is read lands there.
    int32_t *widths = t.grid->columnWidths;
    int32_t *formats = t.grid->columnFormats;
    ASSERT_TRUE(widths && formats && t.grid->selectBy && t.grid->wheelSelects);
    // Set to a value other than 77, so the next check proves the read wrote it.
    widths[0] = 1;
    roundTrip(RConfigVersion::kV14004, RConfigVersion::kV14004);
    EXPECT_EQ(widths[0], 77);
    EXPECT_EQ(formats[1], 2);
    // The 14004 format has no selection mode, so the written 1 is not read back.
    EXPECT_EQ(*t.grid->selectBy, 0) << "no selection mode before 14005";
    roundTrip(RConfigVersion::kV15023, RConfigVersion::kV15023);
    EXPECT_EQ(*t.grid->selectBy, 1);
    // The 15023 format has no wheel flag, so the written 1 is not read back.
    EXPECT_EQ(*t.grid->wheelSelects, 0) << "no wheel flag before 15024";
    // The record outlives the panel: later panels start from the defaults.
    write(RResultsPanelState::Make(RResultsPanelState::Inspector), RConfigVersion::kConfigVersion,
          RConfigVersion::kConfigVersion);
}
