// The window's questions with buttons of its own, shown for real and
// dismissed as a user who wants none of the answers: by Escape and by the
// window's close button. Each leaves everything as it was, and the buttons
// show in the order the question names them.
#include "DismissBox.h"
#include "FileTestSupport.h"

#include <QDockWidget>

#include <functional>
#include <vector>

using boxtest::Dismiss;
using boxtest::SeenBox;
using mwtest::MainWindowTest;

namespace {

class QuestionEscapeTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Boxes are shown for real: every file the window writes must be
        // writable.
        config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
        config.ConfigFileName = dir.filePath(QStringLiteral("orvo.cfg"));
        // Real boxes through the window's own sink.
        TFormOrvoEd::QuestionHook = nullptr;
        SetNoWarningsMode(false);
        frame->show();
    }

    QString TabText(TFormEdit *page) const
    {
        RTabWidget *group = page->GetTabWidget();
        return group ? group->tabText(group->indexOf(page)) : QString();
    }

    // A page whose document was edited and not saved.
    TFormEdit *ModifiedPage(const QString &name, QByteArray *onDisk)
    {
        *onDisk = QByteArray("hello, world\n");
        TFormEdit *page = Open(MakeFile(name, *onDisk));
        if (page)
            EXPECT_EQ(page->GetFile()->InsertBytes(0, 1, "X", -1, RFile::UndoSingle), 1);
        return page;
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    struct Question
    {
        const char *name;
        QStringList buttons; // as they must show
        // Sets up, asks (the box is dismissed meanwhile) and checks that
        // nothing changed.
        std::function<void()> ask;
    };
};

} // namespace

TEST_F(QuestionEscapeTest, EscapeAndCloseChangeNothing)
{
    const std::vector<Question> questions = {
        {"close a modified page",
         {QStringLiteral("&Save"), QStringLiteral("&Discard"), QStringLiteral("&Cancel")},
         [&] {
             QByteArray disk;
             TFormEdit *page = ModifiedPage(QStringLiteral("close.txt"), &disk);
             ASSERT_TRUE(page);
             EXPECT_EQ(w->QueryClose(page, false), -1);
             EXPECT_TRUE(page->GetFile()->IsModified());
             EXPECT_TRUE(TabText(page).contains(QLatin1Char('*')));
             EXPECT_EQ(ReadFile(page->GetFile()->Name()), disk);
             EXPECT_EQ(Bytes(page->GetFile()), "X" + disk);
         }},
        {"revert a modified page",
         {QStringLiteral("&Discard"), QStringLiteral("&Cancel")},
         [&] {
             QByteArray disk;
             TFormEdit *page = ModifiedPage(QStringLiteral("revert.txt"), &disk);
             ASSERT_TRUE(page);
             w->RevertFile(page->GetFile(), false, true);
             EXPECT_TRUE(page->GetFile()->IsModified());
             EXPECT_EQ(Bytes(page->GetFile()), "X" + disk);
         }},
        {"rename a modified page",
         {QStringLiteral("&Save"), QStringLiteral("&Cancel")},
         [&] {
             QByteArray disk;
             TFormEdit *page = ModifiedPage(QStringLiteral("rename.txt"), &disk);
             ASSERT_TRUE(page);
             const QString name = page->GetFile()->Name();
             w->ActionFileRenameFile->trigger();
             EXPECT_EQ(page->GetFile()->Name(), name);
             EXPECT_TRUE(page->GetFile()->IsModified());
             EXPECT_EQ(ReadFile(name), disk);
         }},
        {"clear all bookmarks",
         {QStringLiteral("C&lear"), QStringLiteral("&Cancel")},
         [&] {
             // A file of its own each time: its bookmarks are remembered.
             static int round = 0;
             TFormEdit *page = Open(MakeFile(QStringLiteral("marks%1.bin").arg(++round),
                                             QByteArray(64, 'a')));
             ASSERT_TRUE(page);
             page->SetSelection(8, 0, 1);
             page->SetCursorPosition(8, RNavReason::Plain);
             w->ToggleBookmarkCommand();
             ASSERT_TRUE(page->HasBookmarks());
             w->ClearAllBookmarksCommand();
             EXPECT_TRUE(page->HasBookmarks());
         }},
        {"clear the recent files",
         {QStringLiteral("&Clear"), QStringLiteral("Can&cel")},
         [&] {
             config.RecentFiles.Add(MakeFile(QStringLiteral("recent.bin"), "r"));
             const int count = config.RecentFiles.GetCount();
             w->ClearRecentFiles();
             EXPECT_EQ(config.RecentFiles.GetCount(), count);
         }},
        {"clear the recent projects",
         {QStringLiteral("&Clear"), QStringLiteral("Can&cel")},
         [&] {
             config.RecentProjects.Add(dir.filePath(QStringLiteral("p.1pj")));
             const int count = config.RecentProjects.GetCount();
             w->ClearRecentProjects();
             EXPECT_EQ(config.RecentProjects.GetCount(), count);
         }},
        {"reset every dock",
         {QStringLiteral("&Reset"), QStringLiteral("&Cancel")},
         [&] {
             const QByteArray layout = w->saveState();
             w->On_DockPanelResetAllClicked();
             EXPECT_EQ(w->saveState(), layout);
         }},
    };
    for (const Question &q : questions) {
        for (const Dismiss how : {Dismiss::Escape, Dismiss::Close}) {
            SCOPED_TRACE(std::string(q.name) + " by " + boxtest::DismissName(how));
            auto seen = std::make_shared<SeenBox>();
            boxtest::DismissNextBox(how, seen);
            q.ask();
            EXPECT_TRUE(seen->shown);
            EXPECT_EQ(seen->buttons, q.buttons);
            // Pages of the case close unasked: their edits are thrown away.
            for (int left = PageCount(); gCurrentEditor && left > 0; --left)
                w->CloseFile(gCurrentEditor, false, false, 1);
            errors.clear();
        }
    }
}
