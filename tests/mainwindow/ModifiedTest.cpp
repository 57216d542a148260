// Documents whose files change on disk: the question for one, the Reload
// Modified Files list for several, the choices kept per document, the
// watch that reloads the always-reload ones, and the manage list. Unsaved
// edits are never dropped without the user's word.
#include "FileTestSupport.h"

#include "widgets/RStatusLabel.h"
#include "workspace/TFormModified.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <utime.h>

using mwtest::MainWindowTest;

namespace {

// Runs one step on the next modal dialog that opens, as the user would.
class NextModal
{
public:
    explicit NextModal(std::function<void(QWidget *)> step) : m_step(std::move(step))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *top = QApplication::activeModalWidget();
            if (!top || !m_step)
                return;
            auto step = std::move(m_step);
            m_step = nullptr;
            QTimer::singleShot(0, top, [step, top] { step(top); });
        });
        m_timer.start(20);
    }
    bool Done() const { return !m_step; }

private:
    std::function<void(QWidget *)> m_step;
    QTimer m_timer;
};

class ModifiedTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ShowStartupAllClosed = 0;
    }
    void TearDown() override
    {
        SetNoWarningsMode(true);
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }
    // Another program rewrites the file in place; its time moves on so the
    // change shows within the same second.
    void ChangeOnDisk(const QString &path, const QByteArray &bytes, int secondsLater = 10)
    {
        const qint64 before = QFileInfo(path).lastModified().toSecsSinceEpoch();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(bytes);
        f.close();
        utimbuf times{time_t(before), time_t(before + secondsLater)};
        ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
    }
    TFormModified *Dialog(QWidget *top)
    {
        auto *d = qobject_cast<TFormModified *>(top);
        EXPECT_NE(d, nullptr);
        return d;
    }
    // Two open files, both changed on disk; A also carries an unsaved edit
    // over all of its bytes when edited is set.
    void TwoChanged(bool edited = false)
    {
        a = MakeFile(QStringLiteral("a.bin"), "aaaaaaaa");
        b = MakeFile(QStringLiteral("b.bin"), "bbbbbbbb");
        pa = Open(a);
        pb = Open(b);
        ASSERT_TRUE(pa && pb);
        if (edited)
            ASSERT_EQ(pa->GetFile()->OverwriteBytes(0, 8, "EDITEDAA", -1, RFile::UndoSingle), 8);
        ChangeOnDisk(a, "AAAAAAAA");
        ChangeOnDisk(b, "BBBBBBBB");
    }
    QString a, b;
    TFormEdit *pa = nullptr, *pb = nullptr;
};

// Leaving and coming back to the program asks about both files in one
// list; "&Reload" reloads the ticked one and keeps its "Always" choice.
TEST_F(ModifiedTest, ReloadChoicesFromTheListOnActivation)
{
    TwoChanged();
    SetNoWarningsMode(false);
    NextModal step([&](QWidget *top) {
        TFormModified *d = Dialog(top);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Reload Modified Files"));
        ASSERT_EQ(d->TreeFiles->topLevelItemCount(), 2);
        EXPECT_EQ(d->TreeFiles->topLevelItem(0)->data(0, Qt::UserRole).toString(), a);
        EXPECT_FALSE(d->LabelWarning->isVisible());
        d->TreeFiles->topLevelItem(0)->setCheckState(2, Qt::Checked);
        d->TreeFiles->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        d->ButtonFirst->click();
    });
    w->OnApplicationDeactivated();
    w->OnApplicationActivated();
    EXPECT_TRUE(step.Done());
    EXPECT_EQ(Bytes(pa->GetFile()), QByteArray("AAAAAAAA"));
    EXPECT_EQ(pa->GetFile()->ReloadPolicy(), 1);
    EXPECT_EQ(pb->GetFile()->ReloadPolicy(), 0);
    EXPECT_FALSE(w->StatusField(11)->pixmap().isNull());
    EXPECT_TRUE(questions.isEmpty());
    // Each change is asked about once.
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_TRUE(questions.isEmpty());

    // From now on A follows its file at the watch's tick without a question.
    ChangeOnDisk(a, "12345678", 20);
    w->CheckAlwaysReloadFiles();
    EXPECT_EQ(Bytes(pa->GetFile()), QByteArray("12345678"));
    EXPECT_TRUE(questions.isEmpty());
    // Closing the last document with a kept choice stops the watch.
    EXPECT_EQ(w->CloseFile(pa, true, false, 1), 1);
    w->CheckAlwaysReloadFiles();
    EXPECT_TRUE(w->StatusField(11)->pixmap().isNull());
}

// "&Ignore All" reloads nothing; a row with only "Always" ticked is
// ignored from now on, and the manage list can drop that choice again.
TEST_F(ModifiedTest, IgnoreAllKeepsEveryByteAndTheManageListDropsTheChoice)
{
    TwoChanged(true);
    SetNoWarningsMode(false);
    NextModal step([&](QWidget *top) {
        TFormModified *d = Dialog(top);
        ASSERT_NE(d, nullptr);
        d->TreeFiles->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        d->TreeFiles->topLevelItem(0)->setCheckState(2, Qt::Checked);
        d->ButtonLast->click();
    });
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_TRUE(step.Done());
    EXPECT_EQ(Bytes(pa->GetFile()), QByteArray("EDITEDAA"));
    EXPECT_TRUE(pa->GetFile()->IsModified());
    EXPECT_EQ(pb->GetFile()->ReloadPolicy(), 0);
    EXPECT_EQ(pa->GetFile()->ReloadPolicy(), 2);
    EXPECT_FALSE(w->StatusField(11)->pixmap().isNull()) << "the reload watch runs";
    // Always ignored: a further change asks nothing.
    ChangeOnDisk(a, "XXXXXXXX", 20);
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_TRUE(questions.isEmpty());

    NextModal manage([&](QWidget *top) {
        TFormModified *d = Dialog(top);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Manage Reloading Modified Files"));
        ASSERT_EQ(d->TreeFiles->topLevelItemCount(), 1);
        EXPECT_EQ(d->TreeFiles->topLevelItem(0)->text(2), QStringLiteral("Always Ignore"));
        d->TreeFiles->topLevelItem(0)->setCheckState(2, Qt::Unchecked);
        d->ButtonFirst->click();
    });
    w->On_StatusBar_ReloadClicked(QPoint());
    EXPECT_TRUE(manage.Done());
    EXPECT_EQ(pa->GetFile()->ReloadPolicy(), 0);
    w->CheckAlwaysReloadFiles();
    EXPECT_TRUE(w->StatusField(11)->pixmap().isNull()) << "the reload watch stopped";
    EXPECT_EQ(Bytes(pa->GetFile()), QByteArray("EDITEDAA"));
}

// A ticked document with unsaved edits is reloaded only when the user
// agrees to drop them; keeping them also drops its "Always Reload".
TEST_F(ModifiedTest, UnsavedEditsAreDroppedOnlyOnTheUsersWord)
{
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        TwoChanged(true);
        SetNoWarningsMode(false);
        answers = {{answer, 0}};
        NextModal step([&](QWidget *top) {
            TFormModified *d = Dialog(top);
            ASSERT_NE(d, nullptr);
            d->TreeFiles->topLevelItem(0)->setCheckState(2, Qt::Checked);
            d->ButtonFirst->click();
        });
        EXPECT_EQ(w->CheckModifiedFiles(), 0);
        EXPECT_TRUE(step.Done());
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], QStringLiteral("Reloading file '") + a +
                                    QStringLiteral("'. Discard changes?"));
        if (answer == 1) { // Cancel: the edits stay
            EXPECT_EQ(Bytes(pa->GetFile()), QByteArray("EDITEDAA"));
            EXPECT_TRUE(pa->GetFile()->IsModified());
            EXPECT_EQ(pa->GetFile()->ReloadPolicy(), 0);
        } else {
            EXPECT_EQ(Bytes(pa->GetFile()), QByteArray("AAAAAAAA"));
            EXPECT_FALSE(pa->GetFile()->IsModified());
            EXPECT_EQ(pa->GetFile()->ReloadPolicy(), 1);
        }
        // B had no edits of its own and is reloaded without a question.
        EXPECT_EQ(Bytes(pb->GetFile()), QByteArray("BBBBBBBB"));
        SetNoWarningsMode(true);
        w->CloseAllFiles(false, false);
        questions.clear();
    }
}

// One changed document gets the question box; its four answers.
TEST_F(ModifiedTest, OneChangedFileAsksTheQuestion)
{
    const QString path = MakeFile(QStringLiteral("one.bin"), "11111111");
    TFormEdit *page = Open(path);
    ASSERT_NE(page, nullptr);
    RFile *doc = page->GetFile();
    // "&Ignore" (also Escape) keeps the bytes; the change is not asked again.
    ChangeOnDisk(path, "22222222", 10);
    answers = {{1, 0}};
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Warning: File '") + path +
                                QStringLiteral("' has been modified on disk.\n\nDo you wish to "
                                               "reload the file?"));
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_EQ(questions.size(), 1);
    // "&Reload".
    ChangeOnDisk(path, "33333333", 20);
    answers = {{0, 0}};
    EXPECT_EQ(w->CheckModifiedFiles(), 1);
    EXPECT_EQ(Bytes(doc), QByteArray("33333333"));
    EXPECT_EQ(doc->ReloadPolicy(), 0);
    // " A&lways Ignore ".
    ChangeOnDisk(path, "44444444", 30);
    answers = {{6, 0}};
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_EQ(doc->ReloadPolicy(), 2);
    EXPECT_FALSE(w->StatusField(11)->pixmap().isNull()) << "the reload watch runs";
    EXPECT_EQ(Bytes(doc), QByteArray("44444444")); // read through from the file
    // An always-ignored document asks nothing on the page's own check.
    EXPECT_EQ(w->AskReloadModifiedFile(doc, 0), -1);
    EXPECT_EQ(w->AskReloadModifiedFile(nullptr, 1), -1);
    EXPECT_EQ(questions.size(), 3);
}

} // namespace
