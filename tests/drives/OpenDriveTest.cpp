// The Open Drive dialog over fixture system tables, and File > Open Drive in
// the real window.
#include "../mainwindow/FileTestSupport.h"
#include "../mainwindow/MainWindowTestSupport.h"

#include "config/RStateBlocks.h"
#include "drives/TFormOpenDrive.h"
#include "platform/RDrives.h"
#include "widgets/RTabWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <memory>
#include <mutex>

using namespace mwtest;

namespace {

// Points the drive tables at fixture files under the test directory and saves the dialog's shared
// state. TearDown resets the roots, space query and file disks, so no fixture path or stub reaches
// a later test.
class OpenDriveTest : public MainWindowTest
{
protected:
    // TFormOpenDrive::State() is one block shared by every dialog; its value before the test is
    // kept here and put back in TearDown.
    ROpenDriveState savedState;
    QString root;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        savedState = TFormOpenDrive::State();
        // Cleared so a drive name or read-only flag left by an earlier test does not preselect a
        // row.
        TFormOpenDrive::State() = ROpenDriveState();
        root = dir.filePath(QStringLiteral("system"));
        RDrives::Roots roots;
        roots.mountInfo = (root + "/mountinfo").toStdString();
        roots.fileSystems = (root + "/filesystems").toStdString();
        roots.sys = (root + "/sys").toStdString();
        roots.dev = (root + "/dev").toStdString();
        // From here on RDrives reads the mount table, file-system list, block devices and device
        // nodes from these fixture paths.
        RDrives::SetRoots(roots);
        QDir().mkpath(root + "/sys/block");
        QDir().mkpath(root + "/dev");
        // proc and tmpfs are marked nodev and ext4 is not; with this list the tmpfs mount at /run
        // in the listing test stays out of Logical Drives.
        Write("filesystems", "nodev\tproc\nnodev\ttmpfs\n\text4\n");
        // An empty mount table, so tests that write no mounts see no volumes.
        Write("mountinfo", "");
    }
    void TearDown() override
    {
        RDrives::SetRoots(RDrives::Roots());
        RDrives::SetSpaceQuery(nullptr);
        RDrives::ClearFileDisks();
        TFormOpenDrive::State() = savedState;
        MainWindowTest::TearDown();
    }
    void Write(const QString &name, const QByteArray &text)
    {
        const QString path = root + "/" + name;
        // Parent folders first, so nested names such as sys/block/sda/queue/logical_block_size can
        // be written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A fatal assertion inside this void helper returns only from Write; the calling test
        // carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Disks loop0 (empty), ram0, sda and sdb (1,000,000 sectors of 512).
    void FourDisks()
    {
        // loop0 reports zero sectors and ram0 has no device node; neither is listed, yet sda and
        // sdb appear as Physical Drive 2 and 3.
        Write("sys/block/loop0/size", "0\n");
        Write("sys/block/ram0/size", "8192\n");
        Write("sys/block/sda/size", "2048\n");
        Write("sys/block/sda/queue/logical_block_size", "512\n");
        Write("sys/block/sdb/size", "1000000\n");
        Write("sys/block/sdb/queue/logical_block_size", "512\n");
        QFile a(root + "/dev/sda");
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        // 2048 sectors of 512 are 1,048,576 bytes, listed as 1.00 MB; 1,000,000 sectors are
        // 512,000,000 bytes, 488 MB after dividing by 1024 twice.
        a.resize(2048 * 512);
        QFile b(root + "/dev/sdb");
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.resize(qint64(512) * 1000000);
    }
    std::unique_ptr<TFormOpenDrive> Dialog(bool admin = false)
    {
        return std::make_unique<TFormOpenDrive>(nullptr, Qt::Dialog, admin);
    }
    static QStringList Rows(QTreeWidgetItem *group)
    {
        QStringList rows;
        for (int i = 0; i < group->childCount(); ++i)
            rows << group->child(i)->text(0);
        return rows;
    }
};

} // namespace

TEST_F(OpenDriveTest, WithoutDrivesBothGroupsSayNoneAndOpenRefuses)
{
    auto d = Dialog();
    d->FillDriveList();
    // With no drives the tree still has both group headers, each holding one italic placeholder
    // row that can be selected.
    ASSERT_EQ(d->TreeDrives->topLevelItemCount(), 2);
    for (int g = 0; g < 2; ++g) {
        QTreeWidgetItem *group = d->TreeDrives->topLevelItem(g);
        EXPECT_EQ(group->data(0, Qt::UserRole).toString(), QStringLiteral("Header"));
        EXPECT_TRUE(group->font(0).bold());
        ASSERT_EQ(group->childCount(), 1);
        EXPECT_EQ(group->child(0)->text(0),
                  QStringLiteral("(none available - may need admin access)"));
        EXPECT_TRUE(group->child(0)->font(0).italic());
        EXPECT_FALSE(group->child(0)->font(0).bold());
    }
    EXPECT_EQ(d->TreeDrives->topLevelItem(0)->text(0), QStringLiteral("Logical Drives"));
    d->TreeDrives->setCurrentItem(d->TreeDrives->topLevelItem(0)->child(0));
    d->CheckOpenReadOnly->setChecked(true);
    // Warnings are let through only around the click, so AnswerNextBox can capture the box's text
    // and press OK.
    SetNoWarningsMode(false);
    QString box;
    AnswerNextBox(QStringLiteral("&OK"), &box);
    QTest::mouseClick(d->ButtonBox->buttons().at(0), Qt::LeftButton);
    SetNoWarningsMode(true);
    EXPECT_EQ(box, QStringLiteral("Error: Please select a valid drive."));
    // The click was refused: the dialog is not accepted and the shared state keeps its empty name
    // and a read-only flag of 0, although the box was checked.
    EXPECT_EQ(d->result(), 0);
    EXPECT_TRUE(TFormOpenDrive::State().lastDriveName.isEmpty());
    EXPECT_EQ(TFormOpenDrive::State().openReadOnly, 0);
}

TEST_F(OpenDriveTest, ListsVolumesWithSizesAndDisksByTheirIndex)
{
    FourDisks();
    Write("mountinfo", "28 1 8:18 / /mnt/d rw - ext4 /dev/sdb1 rw\n"
                       "29 1 0:26 / /run rw - tmpfs tmpfs rw\n"
                       "30 1 8:19 / /mnt/e rw - ext4 /dev/sdb2 rw\n");
    // /mnt/d has 4096 × 512,000 = 2,097,152,000 bytes, 1.95 GB after dividing by 1024 three times;
    // /mnt/e reports 0 blocks and so gets no size.
    RDrives::SetSpaceQuery([](const std::string &point, RDrives::Space *s) {
        s->blockSize = 4096;
        s->totalBlocks = point == "/mnt/d" ? 512000 : 0;
        return true;
    });
    TFormOpenDrive::State().lastDriveName = QStringLiteral("Physical Drive 2:");
    auto d = Dialog();
    d->FillDriveList();
    QTreeWidgetItem *logical = d->TreeDrives->topLevelItem(0);
    QTreeWidgetItem *physical = d->TreeDrives->topLevelItem(1);
    // Sizes arrive after FillDriveList returns, so the test waits until the first volume's text
    // has gained its " - size" part.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logical->child(0)->text(0).contains(" - "); }));
    // A volume of 0 bytes keeps its text without a size.
    EXPECT_EQ(Rows(logical), (QStringList{QStringLiteral("/mnt/d (/dev/sdb1) - 1.95 GB"),
                                          QStringLiteral("/mnt/e (/dev/sdb2)")}));
    // The row's data holds the name used to open it, which differs from its display text.
    EXPECT_EQ(logical->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("Drive /mnt/d:"));
    EXPECT_EQ(Rows(physical), (QStringList{QStringLiteral("Physical Drive 2 - 1.00 MB"),
                                           QStringLiteral("Physical Drive 3 - 488 MB")}));
    EXPECT_EQ(d->TreeDrives->currentItem(), physical->child(0));

    // Enter on the remembered disk accepts it again, with the box's state.
    d->CheckOpenReadOnly->setChecked(true);
    d->TreeDrives->setFocus();
    // Return on the tree accepts the current row as OK does, storing its name and the checked box
    // as 1.
    QTest::keyClick(d->TreeDrives, Qt::Key_Return);
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(TFormOpenDrive::State().lastDriveName, QStringLiteral("Physical Drive 2:"));
    EXPECT_EQ(TFormOpenDrive::State().openReadOnly, 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(OpenDriveTest, ADeadMountNeverHoldsTheDialog)
{
    Write("mountinfo", "27 1 8:17 / /mnt/a rw - ext4 /dev/sda1 rw\n"
                       "28 1 8:18 / /mnt/stuck rw - ext4 /dev/sda2 rw\n");
    struct Gate
    {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
    };
    // Shared, so the query lambda keeps the gate alive even if its thread is still waiting when
    // the test body ends.
    auto gate = std::make_shared<Gate>();
    RDrives::SetSpaceQuery([gate](const std::string &point, RDrives::Space *s) {
        if (point == "/mnt/stuck") {
            std::unique_lock<std::mutex> lock(gate->m);
            // Blocks until the gate opens, then reports failure; this mount never gets a size.
            gate->cv.wait(lock, [&] { return gate->open; });
            return false;
        }
        s->blockSize = 1024;
        s->totalBlocks = 2048;
        return true;
    });
    auto d = Dialog();
    QElapsedTimer clock;
    clock.start();
    d->FillDriveList();
    // Filling does not wait for the space queries: it returns within a second although one never
    // answers.
    EXPECT_LT(clock.elapsed(), 1000);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 5 ms timer counts event-loop turns, showing the window keeps running meanwhile.
    timer.start(5);
    QTreeWidgetItem *logical = d->TreeDrives->topLevelItem(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logical->child(0)->text(0).contains(" - "); }));
    // The window's loop runs on while the stuck query waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 3; }));
    // /mnt/a holds 1024 × 2048 = 2,097,152 bytes, 2.00 MB; the stuck mount keeps its bare text.
    EXPECT_EQ(Rows(logical), (QStringList{QStringLiteral("/mnt/a (/dev/sda1) - 2.00 MB"),
                                          QStringLiteral("/mnt/stuck (/dev/sda2)")}));
    {
        std::lock_guard<std::mutex> g(gate->m);
        // Opening the gate releases the blocked query so its thread can end.
        gate->open = true;
    }
    gate->cv.notify_all();
}

TEST_F(OpenDriveTest, CancelKeepsTheStoredChoiceAndAdminShowsItsLevel)
{
    auto plain = Dialog(false);
    // The constructor's admin flag decides the label text and whether Restart is enabled.
    EXPECT_EQ(plain->LabelAdminStatus->text(), QStringLiteral("Standard User"));
    EXPECT_TRUE(plain->ButtonRestart->isEnabled());
    auto admin = Dialog(true);
    EXPECT_EQ(admin->LabelAdminStatus->text(), QStringLiteral("Administrator"));
    EXPECT_FALSE(admin->ButtonRestart->isEnabled());

    TFormOpenDrive::State().openReadOnly = 1;
    plain->FillDriveList();
    // FillDriveList copies the stored read-only flag into the check box.
    EXPECT_TRUE(plain->CheckOpenReadOnly->isChecked());
    plain->CheckOpenReadOnly->setChecked(false);
    QTest::mouseClick(plain->ButtonBox->buttons().at(1), Qt::LeftButton);
    EXPECT_EQ(plain->result(), int(QDialog::Rejected));
    // Cancel leaves the stored flag at 1 although the box was unchecked.
    EXPECT_EQ(TFormOpenDrive::State().openReadOnly, 1);
    EXPECT_FALSE(plain->RestartRequested);
    QTest::mouseClick(plain->ButtonRestart, Qt::LeftButton);
    EXPECT_TRUE(plain->RestartRequested);
    plain->FillDriveList();
    // Filling the list again clears an earlier restart request.
    EXPECT_FALSE(plain->RestartRequested);
}

// File > Open Drive opens the chosen disk read-only; a restart the user
// refuses to close for leaves the program running with no restart set.
TEST_F(OpenDriveTest, TheCommandOpensTheChoiceOrAsksToRestart)
{
    const QString disk = MakeFile(QStringLiteral("disk.img"), QByteArray(8 * 512, 'x'));
    // Physical Drive 0 reads this 8 × 512 = 4096-byte image as 512-byte sectors.
    RDrives::SetFileDisk(0, disk.toStdString(), 512);
    TFormOpenDrive::State().lastDriveName = QStringLiteral("Physical Drive 0:");
    TFormOpenDrive::State().openReadOnly = 1;
    EXPECT_TRUE(w->ActionFileOpenDrive->isEnabled());
    // Queued with zero delay, this runs once the action's modal dialog is running and presses OK
    // on the preselected drive.
    QTimer::singleShot(0, [&] {
        TFormOpenDrive *d = w->OpenDriveDialog();
        QTest::mouseClick(d->ButtonBox->buttons().at(0), Qt::LeftButton);
    });
    w->ActionFileOpenDrive->trigger();
    ASSERT_EQ(PageCount(), 1);
    EXPECT_EQ(gCurrentEditor->GetFile()->Name(), QStringLiteral("Physical Drive 0:"));
    EXPECT_TRUE(gCurrentEditor->GetFile()->IsReadOnly());
    EXPECT_EQ(gCurrentEditor->GetFile()->Size(), 8 * 512);

    // A modified document whose close is cancelled keeps the program.
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray("abc")));
    ASSERT_NE(page, nullptr);
    const uint8_t byte = 'z';
    page->GetFile()->OverwriteBytes(0, 1, &byte, -1, RFile::UndoSingle);
    answers = {{1, 0}}; // Cancel
    // The restart button's own click is tested above; here the dialog ends
    // as it does (the test may run with administrator rights).
    QTimer::singleShot(0, [&] {
        // Set directly as if Restart had been clicked, then the dialog is rejected; the program
        // asks about the modified page, the close is refused, so no restart mode is set and both
        // pages remain.
        w->OpenDriveDialog()->RestartRequested = true;
        w->OpenDriveDialog()->reject();
    });
    w->ActionFileOpenDrive->trigger();
    EXPECT_FALSE(questions.isEmpty());
    EXPECT_EQ(GetRestartMode(), 0);
    EXPECT_EQ(PageCount(), 2);
}

// A drive's page says in its title which device it reads; the tab keeps
// the short name, and a second view and unsaved edits still show.
TEST_F(OpenDriveTest, ADrivePageTitleNamesItsDevice)
{
    const QString disk = MakeFile(QStringLiteral("titled.img"), QByteArray(8 * 512, 't'));
    RDrives::SetFileDisk(0, disk.toStdString(), 512);
    TFormEdit *page = Open(QStringLiteral("Physical Drive 0:"));
    ASSERT_TRUE(page);
    RTabWidget *group = page->GetTabWidget();
    ASSERT_TRUE(group);
    const int at = group->indexOf(page);
    // The title adds the backing path in parentheses and a trailing space; the tooltip repeats it
    // while the tab keeps only the drive name.
    const QString described = QStringLiteral("Physical Drive 0: (") + disk + QStringLiteral(") ");
    EXPECT_EQ(page->GetTitle(), described);
    EXPECT_EQ(group->tabToolTip(at), described);
    EXPECT_EQ(group->tabText(at), QStringLiteral("Physical Drive 0:"));

    const uint8_t byte = 'z';
    ASSERT_EQ(page->GetFile()->OverwriteBytes(0, 1, &byte, -1, RFile::UndoSingle), 1);
    // After one overwritten byte the title ends in '*' and the tab text gains " *".
    EXPECT_EQ(page->GetTitle(), described + QLatin1Char('*'));
    EXPECT_EQ(group->tabText(group->indexOf(page)), QStringLiteral("Physical Drive 0: *"));
}

// Saving a drive that another holder has locked says so in the system's
// words and writes nothing; freed, the same save writes.
TEST_F(OpenDriveTest, SavingADriveHeldElsewhereSaysWhyAndWritesNothing)
{
    const QString disk = MakeFile(QStringLiteral("held.img"), QByteArray(8 * 512, 'h'));
    RDrives::SetFileDisk(0, disk.toStdString(), 512);
    TFormEdit *page = Open(QStringLiteral("Physical Drive 0:"));
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->GetFile()->IsReadOnly());
    const uint8_t byte = 'z';
    ASSERT_EQ(page->GetFile()->OverwriteBytes(3, 1, &byte, -1, RFile::UndoSingle), 1);

    // A second descriptor takes an exclusive non-blocking flock on the image, as another holder of
    // the drive would.
    const int holder = open(disk.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    w->ActionFileSave->trigger();
    // The error quotes strerror(EWOULDBLOCK); the page stays modified and the image keeps its
    // eight 'h' bytes.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Could not lock the drive volume for writing. "
                                                 "The system reports: ") +
                                  QString::fromLocal8Bit(strerror(EWOULDBLOCK)) +
                                  QLatin1Char('.')});
    EXPECT_TRUE(page->GetFile()->IsModified());
    QFile f(disk);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(8), QByteArray("hhhhhhhh"));

    // Closing the descriptor drops its lock, so the same save now writes 'z' at offset 3.
    close(holder);
    errors.clear();
    w->ActionFileSave->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    f.seek(0);
    EXPECT_EQ(f.read(8), QByteArray("hhhzhhhh"));
}
