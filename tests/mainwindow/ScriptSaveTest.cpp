// A script that edits its file and saves it, in place or under a new name,
// leaves the page clean: not modified, no "modified by script" status, and
// closing it asks nothing. Edits after the save still count.
#include "FileTestSupport.h"

#include "document/RUndoLog.h"
#include "lang/interp/RCompileThread.h"

#include <QFile>

namespace {

using mwtest::MainWindowTest;

class ScriptSaveTest : public MainWindowTest
{
protected:
    // Runs the script text on the page; the run ends before this returns.
    void RunOn(TFormEdit *page, const QByteArray &script)
    {
        static int n = 0;
        const QString name = MakeFile(QStringLiteral("save%1.1sc").arg(++n), script);
        ASSERT_EQ(w->RunScriptOrTemplate(1, page, name, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
    }
    static QByteArray Disk(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ScriptSaveTest, SavingInPlaceOrByNameLeavesACleanPage)
{
    const QString copy = dir.filePath(QStringLiteral("copy.bin"));
    const struct
    {
        const char *what;
        QByteArray script;
        QString savedTo;
        QByteArray onDisk;
    } cases[] = {
        {"in place", "WriteByte(0, 'X');\nFileSave();\n", QString(), "Xbcdef"},
        {"by name",
         "WriteByte(1, 'Y');\nFileSave(\"" + copy.toUtf8() + "\");\n", copy, "aYcdef"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        const QString data = MakeFile(QStringLiteral("data.bin"), "abcdef");
        TFormEdit *page = Open(data);
        ASSERT_TRUE(page);
        RunOn(page, t.script);
        const QString saved = t.savedTo.isEmpty() ? data : t.savedTo;
        EXPECT_EQ(Disk(saved), t.onDisk);
        EXPECT_EQ(page->GetFileName(), saved);
        EXPECT_FALSE(page->GetFile()->IsModified());
        EXPECT_FALSE(w->GetStatusMessage().contains(QStringLiteral("modified by script")))
            << w->GetStatusMessage().toStdString();
        // The edit stays undoable; closing asks nothing.
        ASSERT_TRUE(page->GetFile()->UndoLog());
        EXPECT_NE(page->GetFile()->UndoLog()->UndoList(), nullptr);
        questions.clear();
        w->CloseFile(page, false, true, 0);
        EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
        EXPECT_EQ(PageCount(), 0);
        QFile::remove(copy);
    }
}

TEST_F(ScriptSaveTest, AnEditAfterTheSaveStillMarksThePage)
{
    const QString data = MakeFile(QStringLiteral("data.bin"), "abcdef");
    TFormEdit *page = Open(data);
    ASSERT_TRUE(page);
    RunOn(page, "WriteByte(0, 'X');\nFileSave();\nWriteByte(1, 'Z');\n");
    EXPECT_EQ(Disk(data), QByteArray("Xbcdef"));
    EXPECT_TRUE(page->GetFile()->IsModified());
    EXPECT_TRUE(w->GetStatusMessage().contains(QStringLiteral("modified by script")))
        << w->GetStatusMessage().toStdString();
    questions.clear();
    answers = {{0, 0}}; // do not save
    w->CloseFile(page, false, true, 0);
    EXPECT_EQ(questions.size(), 1);
}

} // namespace
