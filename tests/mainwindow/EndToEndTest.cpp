// The editor end to end, as a user meets it: the window the program makes
// at start-up opens the file of its command line, typing edits it, undo
// takes the typing back, Ctrl+S saves, closing asks about the unsaved digit,
// and a template chosen for the reopened file shows its values.
#include "FileTestSupport.h"

#include "app/RAppShell.h"
#include "app/RMainFrameHost.h"
#include "app/RMainWindowHost.h"
#include "app/RStartup.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileThread.h"
#include "results/RTemplateView.h"
#include "widgets/RStatusLabel.h"
#include "VariableTreeText.h"

#include <QApplication>
#include <QFile>

namespace {

using mwtest::MainWindowTest;

class EndToEndTest : public MainWindowTest
{
protected:
    RMainWindowHost *host = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The window is the one the program makes at start-up.
        delete frame;
        host = CreateMainFrameHost();
        frame = static_cast<RMainFrameHost *>(host)->Window();
        w = frame->MainWindow();
        frame->resize(1100, 700);
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        delete host;
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(EndToEndTest, OpenEditSaveCloseAndRunATemplate)
{
    QByteArray original(64, '\0');
    for (int i = 0; i < 64; ++i)
        original[i] = char(i);
    const QString file = MakeFile(QStringLiteral("FILE"), original);
    const QString bt = MakeFile(QStringLiteral("h.bt"), "struct H { uchar a; uchar b; } h;\n");

    ProcessCommandLine(host, {QStringLiteral("orvoeditor"), file});
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::setActiveWindow(frame);

    // The file's page is current, its hex view focused at 0, overwriting.
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetFileName(), file);
    RFile *doc = page->GetFile();
    QCoreApplication::processEvents();
    QWidget *view = QApplication::focusWidget();
    ASSERT_TRUE(view);
    EXPECT_TRUE(page->isAncestorOf(view)) << view->metaObject()->className();
    EXPECT_TRUE(page->IsHexMode());
    EXPECT_EQ(page->GetCursorPosition(), 0);
    w->UpdateAllStatusFields();
    EXPECT_EQ(w->StatusField(14)->text(), QStringLiteral("OVR"));

    // Typing, then undo until nothing is left to undo.
    QTest::keyClicks(view, QStringLiteral("4142"));
    QByteArray typed = original;
    typed[0] = 0x41;
    typed[1] = 0x42;
    EXPECT_EQ(Bytes(doc), typed);
    for (int presses = 0; w->ActionEditUndo->isEnabled() && presses < 10; ++presses)
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(w->ActionEditUndo->isEnabled());
    EXPECT_EQ(Bytes(doc), original);

    // Typed again and saved with Ctrl+S.
    QTest::keyClicks(view, QStringLiteral("4142"));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(file), typed);
    EXPECT_FALSE(doc->IsModified());

    // One more digit; closing asks once and "&Discard" keeps the saved bytes.
    QTest::keyClicks(view, QStringLiteral("7"));
    EXPECT_TRUE(doc->IsModified());
    questions.clear();
    answers = {{2, 0}};
    w->ActionFileClose->trigger();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Save changes to '") + file +
                                     QStringLiteral("'?")});
    EXPECT_EQ(PageCount(), 0);
    EXPECT_EQ(ReadFile(file), typed);

    // Reopened, Run Template with the chooser answering h.bt.
    page = Open(file);
    ASSERT_TRUE(page);
    static QString chosen;
    chosen = bt;
    TFormOrvoEd::ChooseTemplateHook = [](TFormEdit *) { return chosen; };
    w->ActionTemplateRun->trigger();
    RCompileThread *thread = w->EnsureRunThread();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !thread->isRunning() && w->RunQueueCount() == 0; }, 20000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->templateResults);
    const QStringList tree = VariableTreeLines(*page->templateResults);
    EXPECT_TRUE(tree.contains(QStringLiteral("  a uchar 0 1 65"))) << tree.join('\n').toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("  b uchar 1 1 66"))) << tree.join('\n').toStdString();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Template executed successfully."));
    // The results show beside the editor.
    RTemplateView *results = w->VariablesResultsView();
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->isVisible());
    EXPECT_EQ(results->Results(), page->templateResults);
    results->ExpandAllNodes();
    QStringList rows;
    for (int i = 0; i < results->ListCount(); ++i)
        rows << results->GetCellText(0, i) + QLatin1Char('=') + results->GetCellText(1, i);
    EXPECT_TRUE(rows.contains(QStringLiteral("a=65")) && rows.contains(QStringLiteral("b=66")))
        << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// "-exitnoerrors" after a script that ends with Exit(-1) leaves the window
// open; after Exit(0) it quits.
TEST_F(EndToEndTest, ExitNoErrorsStaysOpenAfterANegativeExit)
{
    const QString file = MakeFile(QStringLiteral("d1.bin"), "abcd");
    const QString failing = MakeFile(QStringLiteral("exm1.1sc"), "Exit(-1);\n");
    const QString passing = MakeFile(QStringLiteral("ex0.1sc"), "Exit(0);\n");
    SetQuitRequested(false);
    ProcessCommandLine(host, {QStringLiteral("orvoeditor"), file,
                              QStringLiteral("-script:") + failing,
                              QStringLiteral("-exitnoerrors")});
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_TRUE(w->HasRunError());
    EXPECT_NE(w->GetStatusMessage(), QStringLiteral("Script executed successfully."));

    w->SetRunError(false);
    ProcessCommandLine(host, {QStringLiteral("orvoeditor"), QStringLiteral("-script:") + passing,
                              QStringLiteral("-exitnoerrors")});
    EXPECT_TRUE(IsQuitRequested());
    SetQuitRequested(false);
    SetExitCode(0);
}

} // namespace
