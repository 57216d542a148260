// Crash recovery in the window: the manager the window makes and configures,
// keep for later on close, replay on reopening, and recovery dropped on save,
// revert and discard.
#include "FileTestSupport.h"

#include "document/RFileUnix.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RStatusLabel.h"
#include "widgets/TFormAsk.h"
#include "workspace/RRecoveryManager.h"
#include "workspace/TFormFileList.h"
#include "workspace/TFormRecovery.h"

#include <QApplication>
#include <QFile>
#include <QDateTime>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using mwtest::MainWindowTest;

namespace {

// Runs steps, one per modal window that opens, as a user at the keyboard
// would: each step sees the window now on top.
class ModalDriver
{
public:
    using Step = std::function<void(QWidget *)>;
    explicit ModalDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    bool Done() const { return m_steps.isEmpty(); }

private:
    void Poll()
    {
        QWidget *top = QApplication::activeModalWidget();
        if (!top || top == m_last || m_steps.isEmpty())
            return;
        m_last = top;
        Step step = m_steps.takeFirst();
        // Run outside the timer's slot: a box the step opens runs its own
        // loop, in which the timer must fire again.
        QTimer::singleShot(0, top, [this, step, top] {
            step(top);
            // The same window may come back on top after a box it opened.
            if (top->isVisible() && m_last == top)
                m_last = nullptr;
        });
    }
    QList<Step> m_steps;
    QTimer m_timer;
    QWidget *m_last = nullptr;
};

// Closes an error box after taking its text.
ModalDriver::Step TakeBox(QString *text)
{
    return [text](QWidget *top) {
        auto *box = qobject_cast<QMessageBox *>(top);
        ASSERT_NE(box, nullptr);
        *text = box->text();
        box->done(0);
    };
}

// Whether any pixel of the image lies near the colour.
bool HasColor(const QImage &image, QColor want)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - want.red()) + qAbs(c.green() - want.green()) +
                    qAbs(c.blue() - want.blue()) < 24)
                return true;
        }
    return false;
}

class RecoveryTest : public MainWindowTest
{
protected:
    QString recDir;
    RRecoveryManager *m = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ShowStartupAllClosed = 0;
        recDir = dir.filePath(QStringLiteral("rec"));
        config.RecoveryDirectory = recDir;
        config.Recovery = 1;
        config.RecoverySeconds = 0; // no background writes unless a test asks
        w->ConfigureRecoveryManager();
        m = w->RecoveryManager();
    }
    void TearDown() override
    {
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }
    QStringList RecoveryFiles() const
    {
        return QDir(recDir).entryList({QStringLiteral("*.recovery")}, QDir::Files);
    }
    // A document's changes left behind as a crash would leave them (type 2)
    // or kept for later (type 1); the page is closed without asking.
    void LeaveRecovery(const QString &path, const char *text, int type)
    {
        TFormEdit *page = OpenEdited(path, text);
        ASSERT_NE(page, nullptr);
        RRecoveryEntry *entry = m->GetEntryForFile(page->GetFile(), true);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(m->WriteRecoveryFile(entry, type), 0);
        EXPECT_EQ(w->CloseFile(page, true, false, 1), 1);
    }
    TFormRecovery *Dialog() const { return w->findChild<TFormRecovery *>(); }
    // Opens a file and types over its first bytes.
    TFormEdit *OpenEdited(const QString &path, const char *text)
    {
        TFormEdit *page = Open(path);
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_EQ(page->GetFile()->OverwriteBytes(0, Rint64(strlen(text)), text, -1,
                                                      RFile::UndoSingle),
                      Rint64(strlen(text)));
        }
        return page;
    }
};

TEST_F(RecoveryTest, WindowInstallsAndConfiguresTheManager)
{
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(RRecoveryService::Get(), static_cast<RRecoveryService *>(m));
    EXPECT_EQ(m->GetRecoveryDir(), recDir + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(recDir).isDir());
    // An edit waits for its auto-recovery write only while it is on.
    const auto pendsAfterAnEdit = [&](const char *name) {
        TFormEdit *page = OpenEdited(MakeFile(QLatin1String(name), QByteArray(8, 'a')), "x");
        QCoreApplication::processEvents();
        return page && m->GetState(page->GetFile()) == 1;
    };
    EXPECT_FALSE(pendsAfterAnEdit("off.bin"));
    config.RecoverySeconds = 7;
    w->ConfigureRecoveryManager();
    EXPECT_TRUE(pendsAfterAnEdit("on.bin"));
    config.Recovery = 0;
    w->ConfigureRecoveryManager();
    EXPECT_FALSE(pendsAfterAnEdit("off-again.bin"));
    ASSERT_NE(TFormOrvoEd::KeepForLaterWriter.Write, nullptr);
    EXPECT_EQ(TFormOrvoEd::KeepForLaterWriter.Folder(), m->GetRecoveryDir());

    // A second window after this one is gone finds nothing of it installed.
    delete frame;
    frame = nullptr;
    EXPECT_NE(RRecoveryService::Get(), static_cast<RRecoveryService *>(m));
    EXPECT_EQ(TFormOrvoEd::KeepForLaterWriter.Write, nullptr);
    frame = new TFormOrvoEdWindow;
    w = frame->MainWindow();
    EXPECT_NE(w->RecoveryManager(), nullptr);
}

// An edit in any page asks the manager for an auto-recovery write; the
// status indicator's tool tip is the manager's text for the current file.
TEST_F(RecoveryTest, EditsTriggerAutoRecoveryAndTheToolTipFollows)
{
    config.RecoverySeconds = 1;
    w->ConfigureRecoveryManager();
    const QString path = MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'));
    TFormEdit *page = OpenEdited(path, "xy");
    QCoreApplication::processEvents();
    EXPECT_EQ(m->GetState(page->GetFile()), 1);
    // The write lands once the second has passed.
    QDeadlineTimer deadline(10000);
    while (m->GetState(page->GetFile()) != 2 && !deadline.hasExpired())
        QTest::qWait(50);
    EXPECT_EQ(m->GetState(page->GetFile()), 2);
    EXPECT_EQ(RecoveryFiles().size(), 1);
    emit w->StatusField(12)->toolTipAboutToShow();
    EXPECT_TRUE(w->StatusField(12)->toolTip().startsWith(QStringLiteral("Auto-Recovery: ")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->StatusField(12)->pixmap().isNull());

    // Saving drops it: no file once the save's flush has ended, the
    // indicator goes once the save is done, and the text says so.
    EXPECT_EQ(w->SaveFileAs(page, 0, 0, 0), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return RecoveryFiles().isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->StatusField(12)->pixmap().isNull());
    emit w->StatusField(12)->toolTipAboutToShow();
    EXPECT_TRUE(w->StatusField(12)->toolTip().endsWith(QStringLiteral("None Active")))
        << w->StatusField(12)->toolTip().toStdString();
}

// A save returns before its flush has reached the disk: the document's
// recovery file stays until the flush has ended, so that a power cut in
// between still finds the changes, and a failed flush keeps it for the next
// start. The indicator and the entry go with the save as before.
TEST_F(RecoveryTest, ASavesRecoveryFileOutlivesItsFlush)
{
    const QString path = MakeFile(QStringLiteral("f.bin"), QByteArray(64, 'a'));
    for (const bool flushFails : {false, true}) {
        SCOPED_TRACE(flushFails ? "failed flush" : "flush");
        TFormEdit *page = OpenEdited(path, flushFails ? "zz" : "xy");
        ASSERT_NE(page, nullptr);
        RFile *doc = page->GetFile();
        RRecoveryEntry *entry = m->GetEntryForFile(doc, true);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(m->WriteRecoveryFile(entry, 2), 0);
        ASSERT_EQ(RecoveryFiles().size(), 1);

        QSemaphore started, release;
        RFileUnix::SetFlushHook([&] {
            started.release();
            release.acquire();
            return !flushFails;
        });
        EXPECT_EQ(w->SaveFileAs(page, 0, 0, 0), 0);
        ASSERT_TRUE(started.tryAcquire(1, 10000)) << "the save handed off no flush";
        // Saved: the bytes are the file's, the page is unmodified and has
        // no recovery state, but the file stays while the flush runs.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(2), QByteArray(flushFails ? "zz" : "xy"));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(m->GetState(doc), -1);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(RecoveryFiles().size(), 1);

        release.release();
        RFileUnix::WaitForFlushes();
        RFileUnix::SetFlushHook({});
        if (flushFails) {
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(RecoveryFiles().size(), 1);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return RecoveryFiles().isEmpty(); }, 10000));
        }
        EXPECT_EQ(w->CloseFile(page, true, false, 1), 1);
    }
}

// A calculator page is a scratch pad: its edits ask for no copy, while a
// file opened beside it still does.
TEST_F(RecoveryTest, CalculatorEditsAskForNoRecovery)
{
    config.RecoverySeconds = 1;
    w->ConfigureRecoveryManager();
    TFormEdit *calculator = w->OpenCalculator();
    ASSERT_NE(calculator, nullptr);
    EXPECT_EQ(calculator->GetFile()->InsertBytes(0, 4, "1+2;", -1, RFile::UndoSingle), 4);
    TFormEdit *page = OpenEdited(MakeFile(QStringLiteral("c.bin"), QByteArray(16, 'c')), "xy");
    QCoreApplication::processEvents();
    EXPECT_EQ(m->GetState(calculator->GetFile()), -1);
    EXPECT_EQ(m->GetState(page->GetFile()), 1);
}

// "&Keep For Later" writes a type-1 file; reopening replays it at once
// without a question.
TEST_F(RecoveryTest, KeepForLaterIsReplayedOnReopening)
{
    const QByteArray original(256, 'o');
    const QString path = MakeFile(QStringLiteral("k.bin"), original);
    TFormEdit *page = OpenEdited(path, "KEPT");
    QByteArray edited = original;
    edited.replace(0, 4, "KEPT");
    answers = {{0, 0}};
    EXPECT_EQ(w->CloseFile(page, true, true, 1), 1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Save changes to '") + path + QStringLiteral("'?"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(PageCount(), 0);
    ASSERT_EQ(RecoveryFiles().size(), 1);
    ASSERT_EQ(m->GetEntryCount(), 1);
    EXPECT_EQ(m->GetEntry(0)->type, RRecoveryEntry::TypeKeep);
    // The file on disk is untouched.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);

    questions.clear();
    page = Open(path);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Bytes(page->GetFile()), edited);
    EXPECT_TRUE(page->GetFile()->IsModified());
}

// A keep that cannot be written shows why and leaves the page open; the
// edits stay in the document.
TEST_F(RecoveryTest, FailedKeepLeavesThePageOpen)
{
    const QString path = MakeFile(QStringLiteral("f.bin"), QByteArray(32, 'f'));
    TFormEdit *page = OpenEdited(path, "zz");
    // A plain file where the folder should be: nothing can be written.
    const QString blocked = MakeFile(QStringLiteral("blocked"), "x");
    config.RecoveryDirectory = blocked;
    w->ConfigureRecoveryManager();
    answers = {{0, 0}};
    EXPECT_EQ(w->CloseFile(page, true, true, 1), -1);
    EXPECT_EQ(PageCount(), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("The recovery disk may be full.")))
        << errors[0].toStdString();
    EXPECT_EQ(Bytes(page->GetFile()).left(2), QByteArray("zz"));
    EXPECT_TRUE(page->GetFile()->IsModified());
}

// Discarding on close and reverting drop the document's recovery file.
TEST_F(RecoveryTest, DiscardAndRevertDropRecovery)
{
    const QString a = MakeFile(QStringLiteral("d1.bin"), QByteArray(32, '1'));
    const QString b = MakeFile(QStringLiteral("d2.bin"), QByteArray(32, '2'));
    TFormEdit *pa = OpenEdited(a, "aa");
    TFormEdit *pb = OpenEdited(b, "bb");
    ASSERT_EQ(m->KeepChangesForLater(pa->GetFile()), 0);
    ASSERT_EQ(m->KeepChangesForLater(pb->GetFile()), 0);
    ASSERT_EQ(RecoveryFiles().size(), 2);

    answers = {{2, 0}};
    EXPECT_EQ(w->CloseFile(pa, true, true, 1), 1);
    EXPECT_EQ(RecoveryFiles().size(), 1);
    EXPECT_EQ(w->RevertFile(pb->GetFile(), true, true), 1);
    EXPECT_TRUE(RecoveryFiles().isEmpty());
    EXPECT_EQ(m->GetState(pb->GetFile()), -1);
}

// Kept changes of a file that changed on disk since are offered in Recover
// Changes with the warnings; a choice of none is refused; recovering the
// checked row replays it.
TEST_F(RecoveryTest, RecoverChangesAfterTheFileChanged)
{
    const QString path = MakeFile(QStringLiteral("t.bin"), QByteArray(64, 't'));
    LeaveRecovery(path, "KEEP", RRecoveryEntry::TypeKeep);
    // Touched: one byte more on disk.
    MakeFile(QStringLiteral("t.bin"), QByteArray(65, 't'));
    SetNoWarningsMode(false);
    QString error;
    bool shown = false;
    ModalDriver driver({[&](QWidget *top) {
                            auto *d = qobject_cast<TFormRecovery *>(top);
                            ASSERT_NE(d, nullptr);
                            shown = true;
                            EXPECT_EQ(d->windowTitle(), QStringLiteral("Recover Changes"));
                            ASSERT_EQ(d->TreeFiles->topLevelItemCount(), 1);
                            QTreeWidgetItem *row = d->TreeFiles->topLevelItem(0);
                            EXPECT_EQ(row->text(0), QStringLiteral("t.bin"));
                            EXPECT_EQ(row->text(1), QStringLiteral("Keep Changes for Later"));
                            EXPECT_FALSE(row->icon(0).isNull());
                            EXPECT_TRUE(d->FrameWarningTop->isVisible());
                            EXPECT_TRUE(d->FrameWarning->isVisible());
                            EXPECT_TRUE(d->LabelWarningTop->text().contains(
                                QStringLiteral("<font color='%1'>Warning: Some files")
                                    .arg(TFormRecovery::WarningColor())))
                                << d->LabelWarningTop->text().toStdString();
                            EXPECT_EQ(d->LabelMessage->text(),
                                      QStringLiteral("Changes marked as 'Keep for Later' are "
                                                     "being recovered."));
                            EXPECT_TRUE(d->LabelSizeValue->text().startsWith(
                                QStringLiteral("64 bytes -> 65 bytes")))
                                << d->LabelSizeValue->text().toStdString();
                            EXPECT_EQ(d->LabelUndoHistoryValue->fullText,
                                      QStringLiteral("Available (Use undo/redo to step through "
                                                     "changes)"));
                            if (qEnvironmentVariableIsSet("SHOT"))
                                d->grab().save(QStringLiteral("/tmp/g15ui-recover.png"));
                            row->setCheckState(0, Qt::Unchecked);
                            EXPECT_EQ(d->LabelUndoHistoryValue->fullText, QStringLiteral("Discard"));
                            d->ButtonRecover->click();
                        },
                        TakeBox(&error),
                        [&](QWidget *top) {
                            auto *d = qobject_cast<TFormRecovery *>(top);
                            ASSERT_NE(d, nullptr);
                            // Double-clicking checks the row again.
                            QTreeWidgetItem *row = d->TreeFiles->topLevelItem(0);
                            emit d->TreeFiles->itemDoubleClicked(row, 0);
                            EXPECT_EQ(row->checkState(0), Qt::Checked);
                            d->ButtonRecover->click();
                        }});
    TFormEdit *page = Open(path);
    SetNoWarningsMode(true);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(error, QStringLiteral("Error: No files were chosen to recover."));
    ASSERT_NE(page, nullptr);
    QByteArray want(65, 't');
    want.replace(0, 4, "KEEP");
    EXPECT_EQ(Bytes(page->GetFile()), want);
}

// Changes from a crash are never applied unasked; "&Discard All" ends the
// dialog with 50 and deletes their files; Escape keeps them.
TEST_F(RecoveryTest, DiscardAllAndEscape)
{
    const QString a = MakeFile(QStringLiteral("c1.bin"), QByteArray(16, 'a'));
    const QString b = MakeFile(QStringLiteral("c2.bin"), QByteArray(16, 'b'));
    LeaveRecovery(a, "AA", RRecoveryEntry::TypeAuto);
    LeaveRecovery(b, "BB", RRecoveryEntry::TypeAuto);
    ASSERT_EQ(RecoveryFiles().size(), 2);

    int result = -1;
    QString message;
    ModalDriver escape({[&](QWidget *top) {
        auto *d = qobject_cast<TFormRecovery *>(top);
        ASSERT_NE(d, nullptr);
        message = d->LabelMessage->text();
        EXPECT_FALSE(d->FrameWarningTop->isVisible());
        EXPECT_FALSE(d->GroupCache->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    }});
    TFormEdit *pa = Open(a);
    EXPECT_TRUE(escape.Done());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Orvo Editor appears to have closed unexpectedly.")));
    EXPECT_EQ(Bytes(pa->GetFile()), QByteArray(16, 'a'));
    EXPECT_EQ(RecoveryFiles().size(), 2);

    ModalDriver discard({[&](QWidget *top) {
        auto *d = qobject_cast<TFormRecovery *>(top);
        ASSERT_NE(d, nullptr);
        QObject::connect(d, &QDialog::finished, [&](int r) { result = r; });
        d->ButtonDiscard->click();
    }});
    TFormEdit *pb = Open(b);
    EXPECT_TRUE(discard.Done());
    EXPECT_EQ(result, 50);
    EXPECT_EQ(Bytes(pb->GetFile()), QByteArray(16, 'b'));
    EXPECT_EQ(RecoveryFiles().size(), 1);
}

// Manage Recovery Files: the auto view lists type 2 only, the view box
// switches; deleting two rows deletes their files and entries.
TEST_F(RecoveryTest, ManageRecoveryFiles)
{
    LeaveRecovery(MakeFile(QStringLiteral("m1.bin"), QByteArray(8, '1')), "k", 1);
    LeaveRecovery(MakeFile(QStringLiteral("m2.bin"), QByteArray(8, '2')), "a", 2);
    LeaveRecovery(MakeFile(QStringLiteral("m3.bin"), QByteArray(8, '3')), "b", 2);
    ASSERT_EQ(RecoveryFiles().size(), 3);

    QStringList autoRows;
    ModalDriver autoView({[&](QWidget *top) {
        auto *d = qobject_cast<TFormRecovery *>(top);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Manage Recovery Files"));
        EXPECT_EQ(d->ComboView->currentText(), QStringLiteral("Auto-Recovery"));
        for (int i = 0; i < d->TreeFiles->topLevelItemCount(); ++i)
            autoRows << d->TreeFiles->topLevelItem(i)->text(1);
        d->ComboView->setCurrentIndex(0);
        EXPECT_EQ(d->TreeFiles->topLevelItemCount(), 3);
        d->ButtonRecover->click(); // "&Close"
    }});
    w->ShowManageRecoveryDialog(TFormRecovery::ManageAuto);
    EXPECT_TRUE(autoView.Done());
    EXPECT_EQ(autoRows, QStringList({QStringLiteral("Auto-Recovery"), QStringLiteral("Auto-Recovery")}));

    QString keepCache;
    ModalDriver remove({[&](QWidget *top) {
        auto *d = qobject_cast<TFormRecovery *>(top);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ButtonDiscard->text(), QStringLiteral("&Delete Selected"));
        EXPECT_TRUE(d->GroupCache->isVisible());
        ASSERT_EQ(d->TreeFiles->topLevelItemCount(), 3);
        d->TreeFiles->clearSelection();
        for (QTreeWidgetItem *row : {d->TreeFiles->topLevelItem(1), d->TreeFiles->topLevelItem(2)})
            row->setSelected(true);
        if (qEnvironmentVariableIsSet("SHOT"))
            d->grab().save(QStringLiteral("/tmp/g15ui-manage.png"));
        d->ButtonDiscard->click();
        EXPECT_EQ(d->TreeFiles->topLevelItemCount(), 1);
        keepCache = d->LabelCacheAutoValue->fullText;
        d->ButtonRecover->click();
    }});
    w->ActionFileManageRecovery->trigger();
    EXPECT_TRUE(remove.Done());
    EXPECT_EQ(RecoveryFiles().size(), 1);
    EXPECT_EQ(m->GetEntryCount(), 1);
    EXPECT_TRUE(keepCache.endsWith(QStringLiteral("(%1 Files)").arg(m->GetEntryCount() - 1)))
        << keepCache.toStdString();
}

// Recover Changes for a file changed on disk since its changes were kept
// shows both of its modified times, whole, beside "Original Modified:".
TEST_F(RecoveryTest, BothModifiedTimesShowWhole)
{
    const QString path = MakeFile(QStringLiteral("dates.bin"), QByteArray(8, 'd'));
    LeaveRecovery(path, "x", RRecoveryEntry::TypeKeep);
    {
        QFile touched(path);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addDays(1),
                                        QFileDevice::FileModificationTime));
    }
    QString full, shown;
    int room = 0, needed = 0;
    ModalDriver driver({[&](QWidget *top) {
        auto *d = qobject_cast<TFormRecovery *>(top);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->TreeFiles->topLevelItemCount(), 1);
        d->TreeFiles->setCurrentItem(d->TreeFiles->topLevelItem(0));
        QApplication::processEvents();
        RLabelElide *label = d->LabelModifiedValue;
        full = label->fullText;
        shown = label->text();
        room = label->contentsRect().width();
        needed = label->fontMetrics().horizontalAdvance(full);
        d->ButtonRecover->click();
    }});
    SetNoWarningsMode(false);
    TFormEdit *page = Open(path);
    SetNoWarningsMode(true);
    EXPECT_TRUE(driver.Done());
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(full.count(QStringLiteral(" -> ")), 1) << full.toStdString();
    EXPECT_EQ(shown.toStdString(), full.toStdString());
    EXPECT_GE(room, needed);
}

// The top warning is amber on light themes and a brighter amber on dark.
TEST_F(RecoveryTest, WarningColourFollowsTheTheme)
{
    RTheme &theme = RTheme::Current();
    RTheme saved;
    saved.Assign(theme);
    TFormRecovery dialog;
    dialog.resize(551, 490);
    for (const bool dark : {false, true}) {
        RTheme built;
        built.Build(dark ? QStringLiteral("Vurevi Vir") : QStringLiteral("Bright Sky"), 1, 0);
        theme.Assign(built);
        ASSERT_EQ(theme.IsDark(), dark);
        dialog.Load(TFormRecovery::Recover, m, nullptr);
        dialog.FrameWarningTop->show();
        dialog.FrameWarningTop->resize(500, 60);
        const QColor want = dark ? QColor(0xff, 0xab, 0x00) : QColor(0xc3, 0x83, 0x00);
        const QColor other(0xff, 0xab, 0x00);
        const QImage image = dialog.LabelWarningTop->grab().toImage();
        EXPECT_TRUE(HasColor(image, want)) << dark;
        // Anti-aliased #ffab00 over a dark ground passes through #c38300, so
        // only the light grab can show the other colour is absent.
        if (!dark)
            EXPECT_FALSE(HasColor(image, other));
    }
    theme.Assign(saved);
}

// File > Close on a modified file asks with "Always Keep for Later": while
// the box is ticked only Keep For Later answers, so Save is refused with the
// rule's message and the file on disk stays as it was; Keep For Later then
// keeps the changes and remembers the choice.
TEST_F(RecoveryTest, TickedKeepForLaterTakesOnlyItsOwnButton)
{
    const QByteArray original(64, 'o');
    const QString path = MakeFile(QStringLiteral("q.bin"), original);
    ASSERT_NE(OpenEdited(path, "EDIT"), nullptr);
    TFormOrvoEd::QuestionHook = nullptr;
    SetNoWarningsMode(false);
    const auto button = [](TFormAsk *ask, const QString &text) -> QPushButton * {
        for (QPushButton *b : ask->buttons)
            if (b && b->text() == text)
                return b;
        return nullptr;
    };
    QString question, error;
    bool openAfterSave = false;
    ModalDriver driver({[&](QWidget *top) {
                            auto *ask = qobject_cast<TFormAsk *>(top);
                            ASSERT_NE(ask, nullptr);
                            question = ask->LabelMessage->text();
                            EXPECT_EQ(ask->CheckBox->text(),
                                      QStringLiteral("Always Keep for Later"));
                            EXPECT_FALSE(ask->CheckBox->isChecked());
                            QTest::mouseClick(ask->CheckBox, Qt::LeftButton);
                            QPushButton *save = button(ask, QStringLiteral("&Save"));
                            ASSERT_NE(save, nullptr);
                            QTest::mouseClick(save, Qt::LeftButton);
                        },
                        TakeBox(&error),
                        [&](QWidget *top) {
                            auto *ask = qobject_cast<TFormAsk *>(top);
                            ASSERT_NE(ask, nullptr);
                            openAfterSave = ask->isVisible() && ask->CheckBox->isChecked();
                            // The test's settings have no file to be written to.
                            SetNoWarningsMode(true);
                            QPushButton *keep = button(ask, QStringLiteral("&Keep For Later"));
                            ASSERT_NE(keep, nullptr);
                            QTest::mouseClick(keep, Qt::LeftButton);
                        }});
    w->ActionFileClose->trigger();
    SetNoWarningsMode(true);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(question, QStringLiteral("Save changes to '") + path + QStringLiteral("'?"));
    EXPECT_EQ(error, QStringLiteral("Error: When option 'Always Keep for Later' is enabled, the "
                                    "button 'Keep For Later' must be clicked."));
    EXPECT_TRUE(openAfterSave);
    EXPECT_EQ(PageCount(), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    ASSERT_EQ(RecoveryFiles().size(), 1);
    EXPECT_EQ(m->GetEntry(0)->type, RRecoveryEntry::TypeKeep);
    EXPECT_EQ(config.KeepForLater, 1);
}

// Closing several modified files asks once, in the Save Changes list.
TEST_F(RecoveryTest, SaveChangesListKeepsAllForLater)
{
    const QString a = MakeFile(QStringLiteral("s1.bin"), QByteArray(8, '1'));
    const QString b = MakeFile(QStringLiteral("s2.bin"), QByteArray(8, '2'));
    OpenEdited(a, "A");
    OpenEdited(b, "B");
    SetNoWarningsMode(false);
    QString error;
    ModalDriver driver({[&](QWidget *top) {
                            auto *d = qobject_cast<TFormFileList *>(top);
                            ASSERT_NE(d, nullptr);
                            EXPECT_EQ(d->windowTitle(), QStringLiteral("Save Changes"));
                            ASSERT_EQ(d->TreeFiles->topLevelItemCount(), 2);
                            EXPECT_EQ(d->TreeFiles->topLevelItem(0)->text(0), QStringLiteral("s1.bin"));
                            EXPECT_EQ(d->CheckOption->text(), QStringLiteral("Always Keep for Later"));
                            EXPECT_TRUE(d->ButtonKeep->isVisible());
                            EXPECT_EQ(d->ButtonDiscard->text(), QStringLiteral("&Discard All"));
                            EXPECT_EQ(d->ButtonLast->text(), QStringLiteral("&Cancel"));
                            if (qEnvironmentVariableIsSet("SHOT"))
                                d->grab().save(QStringLiteral("/tmp/g15ui-filelist.png"));
                            d->CheckOption->setChecked(true);
                            d->ButtonFirst->click();
                        },
                        TakeBox(&error),
                        [&](QWidget *top) {
                            auto *d = qobject_cast<TFormFileList *>(top);
                            ASSERT_NE(d, nullptr);
                            // The test's settings have no file to be written to.
                            SetNoWarningsMode(true);
                            d->ButtonKeep->click();
                        }});
    EXPECT_EQ(w->QueryCloseModifiedFiles(), 0);
    SetNoWarningsMode(true);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(error, QStringLiteral("Error: When option 'Always Keep for Later' is enabled, the "
                                    "button 'Keep All for Later' must be clicked."));
    EXPECT_EQ(RecoveryFiles().size(), 2);
    for (int i = 0; i < m->GetEntryCount(); ++i)
        EXPECT_EQ(m->GetEntry(i)->type, RRecoveryEntry::TypeKeep);
    EXPECT_EQ(config.KeepForLater, 1);
    // With the option on nothing is asked and every file is kept again.
    EXPECT_EQ(w->QueryCloseModifiedFiles(), 0);
    EXPECT_TRUE(questions.isEmpty());
}

// Save saves the ticked files only; none ticked is refused; Cancel cancels.
TEST_F(RecoveryTest, SaveChangesListSavesTheTickedFiles)
{
    const QString a = MakeFile(QStringLiteral("u1.bin"), QByteArray(8, '1'));
    const QString b = MakeFile(QStringLiteral("u2.bin"), QByteArray(8, '2'));
    TFormEdit *pa = OpenEdited(a, "A");
    TFormEdit *pb = OpenEdited(b, "B");
    SetNoWarningsMode(false);
    QString error;
    QString selected;
    ModalDriver driver({[&](QWidget *top) {
                            auto *d = qobject_cast<TFormFileList *>(top);
                            ASSERT_NE(d, nullptr);
                            QObject::connect(d, &TFormFileList::fileSelected,
                                             [&](const QString &p) { selected = p; });
                            d->CheckAll->click();
                            EXPECT_EQ(d->TreeFiles->topLevelItem(1)->checkState(0), Qt::Unchecked);
                            d->ButtonFirst->click();
                        },
                        TakeBox(&error),
                        [&](QWidget *top) {
                            auto *d = qobject_cast<TFormFileList *>(top);
                            ASSERT_NE(d, nullptr);
                            QTreeWidgetItem *second = d->TreeFiles->topLevelItem(1);
                            emit d->TreeFiles->itemClicked(second, 0);
                            emit d->TreeFiles->itemDoubleClicked(second, 0);
                            d->ButtonFirst->click();
                        }});
    EXPECT_EQ(w->QueryCloseModifiedFiles(), 0);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(error, QStringLiteral("Error: No files were chosen to save."));
    EXPECT_EQ(selected, b);
    EXPECT_TRUE(pa->GetFile()->IsModified());
    EXPECT_FALSE(pb->GetFile()->IsModified());
    QFile f(b);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("B2222222"));

    OpenEdited(b, "C");
    ModalDriver cancel({[&](QWidget *top) {
        auto *d = qobject_cast<TFormFileList *>(top);
        ASSERT_NE(d, nullptr);
        d->ButtonLast->click();
    }});
    EXPECT_EQ(w->QueryCloseModifiedFiles(), -1);
    SetNoWarningsMode(true);
    EXPECT_TRUE(cancel.Done());
}

} // namespace
