// Project > Save Workspace as the user reaches it: the menu command, its
// file dialog, and the bytes of the workspace file it writes.
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"
#include "widgets/RTabBar.h"

#include <QRegularExpression>

namespace {

class WorkspaceSave : public mwtest::MainWindowTest
{
protected:
    // Saves through the menu command, answering its dialog with the path,
    // and reads the file's records back.
    QStringList SaveWorkspace(const QString &path)
    {
        orvotest::FileDialogAnswers dialogs;
        dialogs.Pick(path);
        w->ActionProjectSaveWorkspace->trigger();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each record as "name" or "name*" when it is the selected one.
        QStringList records;
        static const QRegularExpression file(
            QStringLiteral("<file selected=\"(true|false)\"[^>]*>\\s*\"([^\"]*)\""));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = file.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            records << QFileInfo(m.captured(2)).fileName() +
                           (m.captured(1) == QLatin1String("true") ? QStringLiteral("*")
                                                                   : QString());
        }
        return records;
    }
};

} // namespace

// A new untitled page is not written; when it is the current page the
// record written just before it is the selected one, and none when it
// comes first.
TEST_F(WorkspaceSave, ACurrentUntitledPageSelectsTheRecordBeforeIt)
{
    Open(MakeFile(QStringLiteral("a.bin"), "aaaa"));
    Open(MakeFile(QStringLiteral("b.bin"), "bbbb"));
    w->ActionFileNew->trigger();
    ASSERT_EQ(PageCount(), 3);
    ASSERT_TRUE(gCurrentEditor && gCurrentEditor->GetFile()->IsUntitled());
    EXPECT_EQ(SaveWorkspace(dir.filePath(QStringLiteral("one.1wk"))),
              QStringList({QStringLiteral("a.bin"), QStringLiteral("b.bin*")}));

    // The untitled page moved to the front: nothing before it, none selected.
    RTabWidget *group = gCurrentEditor->GetTabWidget();
    group->tabBar()->moveTab(group->indexOf(gCurrentEditor), 0);
    ASSERT_EQ(group->widget(0), gCurrentEditor);
    EXPECT_EQ(SaveWorkspace(dir.filePath(QStringLiteral("two.1wk"))),
              QStringList({QStringLiteral("a.bin"), QStringLiteral("b.bin")}));
}
