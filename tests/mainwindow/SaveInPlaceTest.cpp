// Saving in place through the window, repeatedly: the file, the document's
// bytes and its history stay right across saves (the reopen after a save),
// and the status area is left clean whether the save wrote or refused.
#include "FileTestSupport.h"

#include "document/RUndoLog.h"
#include "editor/REditOrvo.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RTabWidget.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormWorkspace.h"

#include <QApplication>
#include <QLineEdit>

using mwtest::MainWindowTest;

namespace {

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SaveInPlaceTest : public MainWindowTest
{
};

} // namespace

TEST_F(SaveInPlaceTest, RepeatedSavesKeepFileDocumentAndHistory)
{
    QByteArray original(300000, '\0');
    for (int i = 0; i < original.size(); ++i)
        original[i] = char(i * 13 + i / 509);
    const QString path = MakeFile(QStringLiteral("data.bin"), original);
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    QByteArray model = original;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Rint64 at = 1000 + round * 100000;
        ASSERT_EQ(doc->OverwriteBytes(at, 3, "xyz", -1, RFile::UndoSingle), 3);
        model.replace(int(at), 3, "xyz");
        w->ShowStatusMessageThrottled(QStringLiteral("Overwrote: 3 bytes"), 0);
        ASSERT_EQ(w->SaveFile(page, path, 0, 0, 0), 0);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(FileBytes(path), model);
        EXPECT_EQ(Bytes(doc), model);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(w->GetStatusMessage(), QString());
        EXPECT_EQ(w->StatusField(0)->text(), QString());
    }
    // Every edit can still be undone: the history kept the bytes the saves
    // overwrote.
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 3);
    for (int i = 0; i < 3; ++i)
        doc->UndoLog()->Undo();
    EXPECT_EQ(Bytes(doc), original);
    ASSERT_EQ(w->SaveFile(page, path, 0, 0, 0), 0);
    EXPECT_EQ(FileBytes(path), original);
}

// A refused save writes nothing and leaves no "Saving" text behind.
TEST_F(SaveInPlaceTest, ARefusedSaveLeavesNoStepText)
{
    const QString path = MakeFile(QStringLiteral("a.bin"), "aaaa");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->OverwriteBytes(0, 1, "X", -1, RFile::UndoSingle), 1);
    doc->SetReadOnly(true);
    EXPECT_EQ(w->SaveFile(page, path, 0, 0, 0), -1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("File '") + path +
                                  QStringLiteral("' is marked as read only.")});
    EXPECT_EQ(FileBytes(path), QByteArray("aaaa"));
    EXPECT_FALSE(w->StatusField(0)->text().startsWith(QLatin1String("Saving")));
}

// The save clears the modified mark in the tab, the window title and the
// workspace's open files (its row still tall enough for its text), and
// gives the focus back to the page only when something else took it.
TEST_F(SaveInPlaceTest, SaveRetitlesAndRestoresTheFocus)
{
    frame->show();
    QApplication::setActiveWindow(frame);
    const QString path = MakeFile(QStringLiteral("f.bin"), QByteArray(64, 'a'));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    RTabWidget *group = page->GetTabWidget();
    ASSERT_TRUE(group);
    QLineEdit elsewhere(frame);
    elsewhere.show();
    for (bool focusMoved : {true, false}) {
        SCOPED_TRACE(focusMoved);
        ASSERT_EQ(doc->OverwriteBytes(0, 1, "x", -1, RFile::UndoSingle), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(group->tabText(group->indexOf(page)), QStringLiteral("f.bin*"));
        if (focusMoved)
            elsewhere.setFocus();
        else
            page->CurrentView()->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(w->SaveFile(page, path, 0, 0, 0), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(group->tabText(group->indexOf(page)), QStringLiteral("f.bin"));
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("f.bin - Orvo Editor"));
        EXPECT_EQ(QApplication::focusWidget(), page->CurrentView());
        if (TFormWorkspace *panel = w->WorkspacePanel()) {
            RTreeWorkspace *tree = panel->Tree();
            QTreeWidgetItem *open = tree->Header(1);
            ASSERT_TRUE(open && page->workspaceIndex >= 0 &&
                        page->workspaceIndex < open->childCount());
            QTreeWidgetItem *row = open->child(page->workspaceIndex);
            EXPECT_EQ(row->text(0), path);
            EXPECT_GE(tree->visualItemRect(row).height(), tree->fontMetrics().height());
        }
    }
}

// The workspace's recent list hides open files: a save under the same name
// leaves it as it was, a save under a new name shows the old name again.
TEST_F(SaveInPlaceTest, RecentListFollowsOnlyNameChanges)
{
    TFormWorkspace *panel = w->WorkspacePanel();
    if (!panel)
        GTEST_SKIP() << "no workspace panel";
    const QString path = MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'));
    const QString other = MakeFile(QStringLiteral("c.bin"), QByteArray(8, 'c'));
    const QString renamed = dir.filePath(QStringLiteral("b.bin"));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    config.RecentFiles.Add(other);
    config.RecentFiles.Add(path);
    w->RefreshRecentFileViews();
    QTreeWidgetItem *recent = panel->Tree()->Header(3);
    ASSERT_TRUE(recent);
    auto shown = [recent] {
        QStringList names;
        for (int i = 0; i < recent->childCount(); ++i)
            names << recent->child(i)->text(0);
        return names;
    };
    ASSERT_EQ(shown(), QStringList{other});
    QTreeWidgetItem *const kept = recent->child(0);

    ASSERT_EQ(page->GetFile()->OverwriteBytes(0, 1, "x", -1, RFile::UndoSingle), 1);
    ASSERT_EQ(w->SaveFile(page, path, 0, 0, 0), 0);
    EXPECT_EQ(shown(), QStringList{other});
    EXPECT_EQ(recent->child(0), kept);

    ASSERT_EQ(w->SaveFile(page, renamed, 1, 0, 0), 0);
    EXPECT_EQ(page->GetFile()->Name(), renamed);
    QStringList now = shown();
    now.sort();
    QStringList expected{path, other};
    expected.sort();
    EXPECT_EQ(now, expected);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
