// Debugging a PNG template over a small PNG: paused at a breakpoint, the
// panels show the variables declared so far and the watches read them;
// stopping leaves the template's page as it was.
#include "DebugWindowTestSupport.h"

#include "lang/interp/RBreakpoints.h"
#include "results/RTemplateView.h"
#include "results/TFormQuickWatch.h"
#include "results/TFormVariables.h"
#include "results/TFormWatches.h"
#include "results/TFormOutput.h"
#include "document/RUndoLog.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QTimer>

namespace {

using mwtest::DebugWindowTest;
using mwtest::MainWindowTest;

// Signature, a 13-byte header chunk and the end chunk.
QByteArray SmallPng()
{
    return QByteArray::fromHex("89504e470d0a1a0a"
                               "0000000d49484452000000100000000808060000001ff3ff61"
                               "0000000049454e44ae426082");
}

QByteArray PngTemplate()
{
    QFile f(QStringLiteral(ORVO_TEST_DATA_DIR "/png.bt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DebugTemplateTest : public DebugWindowTest
{
protected:
    TFormEdit *target = nullptr;
    TFormEdit *source = nullptr;

    void SetUp() override
    {
        DebugWindowTest::SetUp();
        RTemplateView::InstallAsPageGrid();
    }

    // Opens the PNG and the template (running on it) with breakpoints on
    // the lines that hold the given texts.
    void Open(const QByteArray &png, const QByteArray &source_text, QList<QByteArray> breakAt)
    {
        target = MainWindowTest::Open(MakeFile(QStringLiteral("small.png"), png));
        ASSERT_TRUE(target);
        source = MainWindowTest::Open(MakeFile(QStringLiteral("png.bt"), source_text));
        ASSERT_TRUE(source && source->IsTemplateInterface());
        source->SetFileBarRunOnFile(target->GetFileName(), true, target);
        w->SetCurrentFile(source, true);
        const QList<QByteArray> lines = source_text.split('\n');
        for (const QByteArray &text : breakAt) {
            int line = -1;
            for (int i = 0; i < lines.size() && line < 0; ++i)
                if (lines[i].trimmed().startsWith(text))
                    line = i;
            ASSERT_GE(line, 0) << text.constData();
            w->On_BreakpointToggle(line, 1);
        }
        w->UpdateDebugActions();
    }
    int LineOf(const QByteArray &source_text, const QByteArray &text)
    {
        const QList<QByteArray> lines = source_text.split('\n');
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed().startsWith(text))
                return i;
        return -1;
    }
    // Name -> (value, type) of the top-level rows of a results view.
    static QMap<QString, QPair<QString, QString>> Rows(RTemplateView *view)
    {
        QMap<QString, QPair<QString, QString>> rows;
        for (int r = 0; r < view->ListCount(); ++r)
            rows[view->GetCellText(0, r)] = {view->GetCellText(1, r), view->GetCellText(4, r)};
        return rows;
    }
    std::string Watch(const QString &expression)
    {
        TFormWatches *panel = TFormWatches::Instance();
        panel->On_WatchAdded(expression);
        RTemplateView *grid = panel->GridWatches;
        for (int r = grid->ListCount() - 1; r >= 0; --r)
            if (grid->GetCellText(0, r) == expression)
                return grid->GetCellText(1, r).toStdString();
        return "<no row>";
    }
    // Runs Quick Watch over an expression; the modal dialog is closed from
    // inside its loop once it has evaluated.
    QString QuickWatch(const QString &expression)
    {
        QString value = QStringLiteral("<not shown>");
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TFormQuickWatch *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer.stop();
            dialog->ComboExpression->setEditText(expression);
            dialog->on_ButtonEvaluate_clicked();
            value = dialog->GridWatches->GetCellText(1, 0);
            dialog->reject();
        });
        timer.start();
        w->ActionDebugQuickWatch->trigger();
        return value;
    }
};

TEST_F(DebugTemplateTest, PausedTemplateShowsItsVariablesAndWatchesReadThem)
{
    const QByteArray text = PngTemplate();
    ASSERT_FALSE(text.isEmpty());
    config.ShowLocalVariables = 1;
    Open(SmallPng(), text, {"char type[4];", "Printf("});

    // Inside the first chunk: its length member is in scope, n counted.
    w->ActionDebugContinue->trigger();
    ASSERT_TRUE(WaitForStop(LineOf(text, "char type[4];")));
    EXPECT_EQ(Watch(QStringLiteral("length")), "13");
    EXPECT_EQ(Watch(QStringLiteral("n")), "2");
    TFormVariables *variables = w->VariablesPanel();
    ASSERT_TRUE(variables);
    variables->Refresh();
    auto rows = Rows(variables->GridVariables);
    EXPECT_TRUE(rows.contains(QStringLiteral("sig")) && rows.contains(QStringLiteral("n")))
        << QStringList(rows.keys()).join(',').toStdString();
    EXPECT_EQ(rows[QStringLiteral("n")].first.toStdString(), "2");
    EXPECT_EQ(rows[QStringLiteral("n")].second.toStdString(), "int");

    // After the array (past the struct's breakpoint for the next chunk):
    // every value is in place.
    const int printLine = LineOf(text, "Printf(");
    for (int i = 0; i < 3 && w->DebugState()->GetLine() != printLine; ++i) {
        w->ActionDebugContinue->trigger();
        ASSERT_TRUE(WaitForPause());
    }
    ASSERT_EQ(w->DebugState()->GetLine(), printLine);
    EXPECT_EQ(Watch(QStringLiteral("chunk[0].length")), "13");
    EXPECT_EQ(Watch(QStringLiteral("chunk[1].type")), "IEND");
    const QString magic = QuickWatch(QStringLiteral("sig.magic[1]"));
    EXPECT_TRUE(magic.startsWith(QStringLiteral("80")) || magic.toLower().startsWith("0x50"))
        << magic.toStdString();
    variables->Refresh();
    rows = Rows(variables->GridVariables);
    EXPECT_TRUE(rows.contains(QStringLiteral("chunk[2]")) || rows.contains(QStringLiteral("chunk")))
        << QStringList(rows.keys()).join(',').toStdString();
    // The page's own results area shows the same rows.
    auto *pageGrid = qobject_cast<RTemplateView *>(target->GridAuto);
    ASSERT_TRUE(pageGrid) << target->GridAuto;
    EXPECT_TRUE(Rows(pageGrid).contains(QStringLiteral("sig")))
        << QStringList(Rows(pageGrid).keys()).join(',').toStdString();

    // Watches only read: a name that is not there, a read past the end and
    // an assignment each say why, and the paused program is unchanged.
    EXPECT_EQ(Watch(QStringLiteral("nosuch")), "(Variable 'nosuch' is undefined.)");
    EXPECT_NE(Watch(QStringLiteral("ReadUInt(FileSize())")).find('('), std::string::npos);
    EXPECT_EQ(Watch(QStringLiteral("n = 7")), "(A watch may not change a value.)");
    EXPECT_EQ(Watch(QStringLiteral("n++")), "(A watch may not change a value.)");
    EXPECT_EQ(Watch(QStringLiteral("FileSave()")), "(A watch may not call 'FileSave'.)");
    EXPECT_EQ(Watch(QStringLiteral("n")), "2");

    // Stopping leaves the template's page as it was: clean, its undo
    // history kept, nothing to save on closing.
    const RUndoRecord *history = source->GetFile()->UndoLog() ? source->GetFile()->UndoLog()->UndoList() : nullptr;
    w->ActionDebugStop->trigger();
    WaitForEnd();
    EXPECT_FALSE(source->GetFile()->IsModified());
    EXPECT_FALSE(target->GetFile()->IsModified());
    EXPECT_EQ(source->GetFile()->UndoLog() ? source->GetFile()->UndoLog()->UndoList() : nullptr, history);
    questions.clear();
    w->CloseFile(source, false, true, 0);
    w->CloseFile(target, false, true, 0);
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
}

// A step that runs long is stopped: the run ends with a message and the
// window takes commands again.
TEST_F(DebugTemplateTest, StopDuringALongStepEndsTheRun)
{
    const QByteArray text = "void Spin() {\n"
                            "    local int i = 0;\n"
                            "    while (true)\n"
                            "        i++;\n"
                            "}\n"
                            "local int a = 1;\n"
                            "Spin();\n"
                            "Printf(\"never\\n\");\n";
    Open(SmallPng(), text, {"local int a"});
    w->ActionDebugContinue->trigger();
    ASSERT_TRUE(WaitForStop(5));
    w->ActionDebugStepOver->trigger();
    ASSERT_TRUE(WaitForStop(6));
    w->ActionDebugStepOver->trigger(); // Spin never returns
    QTest::qWait(200);
    EXPECT_FALSE(w->DebugState()->IsPaused());
    w->ActionDebugStop->trigger();
    WaitForEnd();
    EXPECT_FALSE(w->OutputPanel()->GetText().contains(QStringLiteral("never")));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Template cancelled by user."));
    EXPECT_FALSE(source->GetFile()->IsModified());
    // The window runs the next template as usual.
    w->SetCurrentFile(source, true);
    w->ActionDebugContinue->trigger();
    ASSERT_TRUE(WaitForStop(5));
    w->ActionDebugStop->trigger();
    WaitForEnd();
}

} // namespace
