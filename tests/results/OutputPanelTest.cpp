// The Output panel: when output brings it into view, error lines that a
// double click follows, the text the bridge's requests see, escaping of
// messages, theme colours and files it reads and writes.
#include "../page/PageTestSupport.h"

#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileThread.h"
#include "results/RDialogConnect.h"
#include "results/TFormOutput.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"

#include <QClipboard>
#include <QEventLoop>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Records what the panel asks of the window.
struct Host : ROutputPanelHost
{
    int shown = 0;
    int hidden = 0;
    QStringList loads; // "path type"
    TFormEdit *loadResult = nullptr;
    QString exportName;
    void ShowOutputPanel() override { ++shown; }
    void HideOutputPanel() override { ++hidden; }
    TFormEdit *LoadFile(const QString &path, int type) override
    {
        loads << path + QLatin1Char(' ') + QString::number(type);
        return loadResult;
    }
    QString GetExportFileName(const QString &) override { return exportName; }
};

// Boxes answered with their first button; the texts are kept.
struct FirstButtonUi : RHeadlessUi
{
    QStringList boxes;
    int ShowMessageBox(int, const QString &text, const RMessageButton *buttons,
                       const QString &) override
    {
        boxes << text;
        return buttons[0].Value;
    }
};

class OutputPanelTest : public ::testing::Test
{
protected:
    pagetest::Environment env;
    Host host;
    FirstButtonUi ui;
    std::unique_ptr<TFormOutput> panel;

    void SetUp() override
    {
        SetNoWarningsMode(false);
        RUiHooks::Install(&ui, &ui);
        TFormOutput::SetHost(&host);
        panel = std::make_unique<TFormOutput>();
        panel->resize(700, 300);
    }
    void TearDown() override
    {
        panel.reset();
        TFormOutput::SetHost(nullptr);
        RUiHooks::Uninstall();
    }

    // Double-clicks the first line of the panel that starts with text.
    void DoubleClickLine(const QString &text)
    {
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ROutputEdit *edit = panel->Edit();
        const int at = edit->toPlainText().indexOf(text);
        ASSERT_GE(at, 0) << text.toStdString();
        // The caret starts elsewhere: the click puts it on the line.
        edit->moveCursor(QTextCursor::End);
        QTextCursor cursor(edit->document());
        cursor.setPosition(at + 2);
        const QPoint point = edit->cursorRect(cursor).center();
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QApplication::processEvents();
    }

    // An error line as the interpreter writes it.
    void LogErrorLine(const QString &body)
    {
        panel->On_LogOutput(QStringLiteral("<span style=\"background-color:#800000;\"><font "
                                           "color=\"#ff6060\">") +
                                body.toHtmlEscaped() + QStringLiteral("</font></span> <br>\n"),
                            0, 1, 1, 0);
    }
};

TEST_F(OutputPanelTest, OnlyTheFirstOutputOfARunBringsThePanelForward)
{
    struct Case
    {
        const char *what;
        int autoScripts, autoTemplates, suppressed;
        int script;
        QList<int> shows;      // show argument of each output
        QList<int> keep;       // keepAutoShow of each output (empty: all 0)
        int expectedRaises;
    };
    const Case cases[] = {
        {"script setting off", 0, 1, 0, 1, {0, 0, 0}, {}, 0},
        {"script setting on: first only", 1, 0, 0, 1, {0, 0, 0}, {}, 1},
        {"template setting decides for templates", 1, 0, 0, 0, {0, 0}, {}, 0},
        {"template setting on", 0, 1, 0, 0, {0, 0}, {}, 1},
        {"-1 never raises and counts as output", 1, 1, 0, 1, {-1, 0}, {}, 0},
        {"a positive show always raises", 0, 0, 0, 1, {1, 1}, {}, 2},
        {"suppressed never raises", 1, 1, 1, 1, {0, 1}, {}, 0},
        {"keepAutoShow lets the next one raise", 1, 1, 0, 1, {0, 0, 0}, {1, 0, 0}, 2},
    };
    for (const Case &c : cases) {
        env.config.ShowOutputScript = c.autoScripts;
        env.config.ShowOutputTemplate = c.autoTemplates;
        panel->SetAutoShowSuppressed(c.suppressed);
        host.shown = 0;
        panel->BeginRun();
        for (int i = 0; i < c.shows.size(); ++i)
            panel->On_LogOutput(QStringLiteral("x\n"), c.shows[i], 0, c.script,
                                c.keep.isEmpty() ? 0 : c.keep[i]);
        EXPECT_EQ(host.shown, c.expectedRaises) << c.what;
        // The next run may raise again.
        host.shown = 0;
        panel->BeginRun();
        panel->On_LogOutput(QStringLiteral("x\n"), 0, 0, c.script, 0);
        const int setting = c.script ? c.autoScripts : c.autoTemplates;
        EXPECT_EQ(host.shown, !c.suppressed && setting ? 1 : 0) << c.what;
    }
}

// Output of a worker waits for the GUI thread and arrives in order; the
// run's first piece raises the panel once however many follow.
TEST_F(OutputPanelTest, WorkerOutputArrivesInOrderAndRaisesOnce)
{
    env.config.ShowOutputScript = 1;
    panel->Clear();
    panel->BeginRun();
    const qint64 before = panel->LoggedCount();
    QThread *worker = QThread::create([this] {
        for (int i = 0; i < 500; ++i)
            panel->LogOutput(QString::number(i) + QLatin1Char('\n'), 0, false, 1, false);
        panel->LogOutput(QStringLiteral("<b>bold</b><br>\n"), 0, true, 1, false);
    });
    worker->start();
    worker->wait();
    EXPECT_EQ(panel->LoggedCount(), before + 501) << "counted when taken";
    // Nothing is written until the GUI thread gets to it.
    EXPECT_FALSE(panel->GetText().contains(QStringLiteral("499")));
    panel->On_FlushOutput();
    const QStringList lines = panel->GetText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 501);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(lines[i], QString::number(i));
    EXPECT_TRUE(lines[500].startsWith(QStringLiteral("bold")));
    EXPECT_EQ(host.shown, 1);
    delete worker;
}

TEST_F(OutputPanelTest, DoubleClickingAnErrorLineOpensTheFileItNames)
{
    // A document of 20 lines that the load opens.
    QByteArray text;
    for (int i = 1; i <= 20; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    pagetest::Page page(text, true);
    host.loadResult = page.page.get();
    panel->SetRunFile(QStringLiteral("/work/run.1sc"), 1);
    LogErrorLine(QStringLiteral("*ERROR (inc.bt) Line 12(3): x < y"));
    DoubleClickLine(QStringLiteral("*ERROR (inc.bt)"));
    EXPECT_EQ(host.loads, QStringList{QStringLiteral("inc.bt 2")});
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0], QStringLiteral("An error occurred in the file 'inc.bt'. Would you "
                                          "like to load this file?"));
    // Line 12, column -1: the start of the line.
    EXPECT_EQ(page.page->CurrentView()->caretPos, text.indexOf("line 12\n"));
}

TEST_F(OutputPanelTest, ErrorLinesNameTheirFileOrTheRunFile)
{
    struct Case
    {
        const char *line;
        const char *runFile;
        int runIsScript;
        const char *load; // expected "path type", null for nothing
    };
    const Case cases[] = {
        {"*ERROR Line 7: y", "/w/run.1sc", 1, "/w/run.1sc 1"},
        {"*WARNING Line 3: z", "/w/t.bt", 0, "/w/t.bt 2"},
        {"*WARNING (lib/a b.bt) Line 9: w", "/w/run.1sc", 1, "lib/a b.bt 2"},
        // The extension decides before the run kind, without case.
        {"*ERROR (INC.BT) Line 2: e", "/w/run.1sc", 1, "INC.BT 2"},
        {"*ERROR (x.1SC) Line 2: e", "/w/t.bt", 0, "x.1SC 1"},
        {"*ERROR (data.txt) Line 2: e", "/w/run.1sc", 1, "data.txt 1"},
        {"*ERROR (data.txt) Line 2: e", "/w/t.bt", 0, "data.txt 2"},
        // Not an error line, or no line number.
        {"*NOTE Line 4: n", "/w/run.1sc", 1, nullptr},
        {"*ERROR (a.bt) Lines: n", "/w/run.1sc", 1, nullptr},
        {"*ERROR (a.bt Line 4: n", "/w/run.1sc", 1, nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        host.loads.clear();
        panel->Clear();
        panel->SetRunFile(QString::fromUtf8(c.runFile), c.runIsScript);
        // Each case's line sits lower, so its click is no triple click of
        // the last case's.
        panel->On_LogOutput(QStringLiteral("before\n").repeated(++n), 0, 0, 1, 0);
        LogErrorLine(QString::fromUtf8(c.line));
        panel->On_LogOutput(QStringLiteral("after\n"), 0, 0, 1, 0);
        DoubleClickLine(QString::fromUtf8(c.line).left(6));
        EXPECT_EQ(host.loads, c.load ? QStringList{QString::fromUtf8(c.load)} : QStringList())
            << c.line;
    }
}

TEST_F(OutputPanelTest, AnOpenFileIsShownAtTheLineWithoutQuestions)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 1; i <= 9; ++i)
        text += "row " + QByteArray::number(i) + "\n";
    pagetest::Page page(pagetest::OpenedDoc(dir, text), pagetest::MakeInterface(true),
                        CHARSET_ANSI);
    const QString name = page.page->GetFileName();
    env.host.current = nullptr;
    // A run that failed in that file asks nothing and debugs nothing while
    // debugging is off in the window.
    int debug = 0;
    panel->On_ShowErrorLine(0, 1, name, 0, 1, 4, -1, 0, &debug, 0);
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_TRUE(host.loads.isEmpty());
    EXPECT_EQ(env.host.current, page.page.get());
    EXPECT_EQ(page.page->CurrentView()->caretPos, text.indexOf("row 4\n"));
    EXPECT_EQ(debug, 0);
    EXPECT_EQ(host.shown, 1);
    // noShow keeps the panel where it is.
    panel->On_ShowErrorLine(0, 1, name, 1, 1, 2, -1, 0, nullptr, 0);
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(page.page->CurrentView()->caretPos, text.indexOf("row 2\n"));
    // A file neither open nor loaded leaves everything as it was.
    panel->On_ShowErrorLine(0, 1, dir.filePath(QStringLiteral("gone.bt")), 1, 1, 2, -1, 0,
                            nullptr, 0);
    EXPECT_TRUE(ui.boxes.isEmpty()) << "no question with noShow";
}

// Messages quote program text; the interpreter's HTML lines escape it so
// that the panel shows it as written.
TEST_F(OutputPanelTest, MessagesWithMarkupShowAsWritten)
{
    InstallLanguageBuiltins();
    ROutputSink::Install(panel.get());
    QTemporaryDir dir;
    struct Case
    {
        const char *source;
        const char *shown;
    };
    const Case cases[] = {
        {"#error a <b> & c\n", "*ERROR Line 1: Error: a <b> & c"},
        {"#warning keep <i>this</i>\nreturn 0;\n", "*WARNING Line 1: keep <i>this</i>"},
        {"int x = 1;\nAssert(0, \"x <y>\");\n", "Assertion Failed: x <y>"},
    };
    for (const Case &c : cases) {
        panel->Clear();
        const QString path = dir.filePath(QStringLiteral("m.1sc"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.source);
        f.close();
        RCompile compile;
        if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                            0) == 0)
            compile.Run();
        panel->On_FlushOutput();
        EXPECT_TRUE(panel->GetText().contains(QString::fromUtf8(c.shown)))
            << c.source << "\n"
            << panel->GetText().toStdString();
    }
    ROutputSink::Install(nullptr);
}

// A running program's clear, copy and save requests see all output it
// wrote before them, through the panel.
TEST_F(OutputPanelTest, BridgeRequestsSeeTheOutputWrittenBeforeThem)
{
    QTemporaryDir dir;
    InstallLanguageBuiltins();
    const QString path = dir.filePath(QStringLiteral("p.1sc"));
    const QString saved = dir.filePath(QStringLiteral("out.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("OutputPaneClear();\nPrintf(\"first <b>\\n\");\n"
                              "int a = OutputPaneSave(\"%1\");\n"
                              "int b = OutputPaneSave(\"%2\");\n"
                              "OutputPaneCopy();\n"
                              "OutputPaneClear();\nreturn a * 10 + b;")
                   .arg(saved, dir.filePath(QStringLiteral("missing/out.txt")))
                   .toUtf8());
    file.close();
    panel->On_LogOutput(QStringLiteral("earlier\n"), 0, 0, 1, 0);
    ROutputSink::Install(panel.get());
    auto *base = new RDialogConnect;
    base->Output = panel.get();
    RCompileThread thread(base);
    RCompile compile;
    int result =
        compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
    compile.Connect = thread.connect;
    ASSERT_EQ(result, 0);
    thread.body = [&] { result = compile.Run(); };
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread.start();
    loop.exec();
    thread.wait();
    ROutputSink::Install(nullptr);
    char text[64] = {};
    compile.GetReturnText(text, sizeof text);
    delete thread.connect;
    delete base;
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(QByteArray(text).startsWith("-1")) << text;
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("first <b>\n"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first <b>\n"));
    // The last clear took the earlier output; only the run's result follows.
    panel->On_FlushOutput();
    EXPECT_FALSE(panel->GetText().contains(QStringLiteral("first")));
}

TEST_F(OutputPanelTest, ThemeBackgroundPaintsTheEdit)
{
    RTheme &theme = RTheme::Current();
    const int32_t savedBg = theme.GetSlot(THEME_OUTPUT_BG);
    const int32_t savedFg = theme.GetSlot(THEME_OUTPUT_FG);
    theme.SetSlot(THEME_OUTPUT_BG, 0x00563412);
    theme.SetSlot(THEME_OUTPUT_FG, 0x00F0E0D0);
    panel->ApplyThemeColors();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    const QImage image = panel->Edit()->viewport()->grab().toImage();
    const QColor expected = theme.GetColor(THEME_OUTPUT_BG);
    EXPECT_EQ(expected, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(QColor(image.pixel(image.width() - 4, image.height() - 4)), expected);
    EXPECT_EQ(panel->Edit()->palette().color(QPalette::Inactive, QPalette::Text),
              QColor(0xD0, 0xE0, 0xF0));
    theme.SetSlot(THEME_OUTPUT_BG, savedBg);
    theme.SetSlot(THEME_OUTPUT_FG, savedFg);
}

TEST_F(OutputPanelTest, ExportAndTextFilesKeepEveryCharacter)
{
    QTemporaryDir dir;
    // A character split across two reads of 4096 bytes comes out whole.
    const QString source = dir.filePath(QStringLiteral("tree.txt"));
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(QByteArray(4095, 'a') + "\xC3\xA9" + "end\n");
    in.close();
    panel->ShowTextFile(QStringLiteral("Syntax Tree"), source);
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(panel->GetText(), QStringLiteral("Syntax Tree\n") + QString(4095, QLatin1Char('a')) +
                                    QStringLiteral("\u00E9end\n"));
    // A file that cannot be opened adds nothing after the title.
    panel->ShowTextFile(QStringLiteral("T"), dir.filePath(QStringLiteral("none.txt")));
    EXPECT_EQ(panel->GetText(), QStringLiteral("T\n"));

    panel->On_LogOutput(QStringLiteral("caf\u00E9 \u2713\n"), 0, 0, 1, 0);
    host.exportName = dir.filePath(QStringLiteral("Output.txt"));
    panel->ActionExportText->trigger();
    QFile out(host.exportName);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QStringLiteral("T\ncaf\u00E9 \u2713\n").toUtf8());
    // A name that cannot be written is reported.
    host.exportName = dir.filePath(QStringLiteral("missing/Output.txt"));
    panel->ActionExportText->trigger();
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_TRUE(ui.boxes[0].endsWith(QStringLiteral("Could not write to file '") +
                                     host.exportName + QStringLiteral("'.")))
        << ui.boxes[0].toStdString();
    // A cancelled dialog does nothing.
    host.exportName.clear();
    panel->ActionExportText->trigger();
    EXPECT_EQ(ui.boxes.size(), 1);
}

TEST_F(OutputPanelTest, ClearCommandsAndEscape)
{
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    EXPECT_TRUE(panel->GetText().startsWith(
        QStringLiteral("(This panel displays the results from running a script or template)")));
    // The context menu's Clear empties the edit only.
    panel->ActionClearOutput->trigger();
    EXPECT_EQ(panel->GetText(), QString());
    panel->On_LogOutput(QStringLiteral("abc\n"), 0, 0, 1, 0);
    panel->ActionCopyAll->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc\n"));
    // Escape hides the dock through the window; other keys do nothing.
    QTest::keyClick(panel->Edit(), Qt::Key_Escape);
    EXPECT_EQ(host.hidden, 1);
    QTest::keyClick(panel->Edit(), Qt::Key_A);
    EXPECT_EQ(panel->GetText(), QStringLiteral("abc\n"));
}

} // namespace
