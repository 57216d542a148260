// The properties dialogs of files, volumes, disks and processes, run from
// the real window's Edit > Properties.
#include "../mainwindow/FileTestSupport.h"
#include "../mainwindow/MainWindowTestSupport.h"

#include "drives/TFormProperties.h"
#include "platform/RDrives.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "widgets/RSmallWidgets.h"

#include <sys/stat.h>

using namespace mwtest;

namespace {

// Each test runs Edit > Properties against a fake system tree under the test directory, and a hook
// stands in for the dialog's modal loop so nothing waits for a person.
class PropertiesTest : public MainWindowTest
{
protected:
    QString root;
    // These are static because the hook below is a lambda that captures nothing and can reach only
    // static members.
    static inline QDialog *shown = nullptr;
    static inline std::function<void(QDialog *)> onShow;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        shown = nullptr;
        onShow = nullptr;
        // The hook records the dialog, lets onShow act on it, and returns whatever result the
        // dialog already holds, so a click on OK or Cancel inside onShow decides the outcome.
        TFormOrvoEd::ExecPropertiesHook = [](QDialog *d) {
            shown = d;
            if (onShow)
                onShow(d);
            return d->result();
        };
        root = dir.filePath(QStringLiteral("system"));
        RDrives::Roots roots;
        // All four roots point into the test's own directory, so RDrives reads only the files
        // written here.
        roots.mountInfo = (root + "/mountinfo").toStdString();
        roots.fileSystems = (root + "/filesystems").toStdString();
        roots.sys = (root + "/sys").toStdString();
        roots.dev = (root + "/dev").toStdString();
        RDrives::SetRoots(roots);
        QDir().mkpath(root + "/sys/block");
        QDir().mkpath(root + "/dev");
        // One filesystem type marked nodev and one block-device type, the only types the fake
        // system knows.
        WriteSystem("filesystems", "nodev\ttmpfs\n\text4\n");
        // An empty mountinfo means no volume is mounted until a test writes one.
        WriteSystem("mountinfo", "");
    }
    void TearDown() override
    {
        TFormOrvoEd::ExecPropertiesHook = nullptr;
        onShow = nullptr;
        // A default Roots value, together with the cleared space query and file disks, keeps later
        // tests from reading this test's fake system.
        RDrives::SetRoots(RDrives::Roots());
        RDrives::SetSpaceQuery(nullptr);
        RDrives::ClearFileDisks();
        MainWindowTest::TearDown();
    }
    void WriteSystem(const QString &name, const QByteArray &text)
    {
        QFile f(root + "/" + name);
        // An ASSERT inside a void helper returns only from the helper; the calling test goes on
        // running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Runs Edit > Properties on the current page; the hook sees the dialog.
    template<typename D> D *RunProperties(std::function<void(D *)> act = nullptr)
    {
        shown = nullptr;
        // The typed callback is wrapped so the hook, which knows only QDialog, can hand the dialog
        // on to it.
        if (act)
            onShow = [act](QDialog *d) { act(static_cast<D *>(d)); };
        // The trigger runs the dialog to completion through the hook before it returns.
        w->ActionEditProperties->trigger();
        // Cleared at once so a later dialog does not run this test's callback.
        onShow = nullptr;
        // dynamic_cast gives null when no dialog was shown or it was of another type.
        return dynamic_cast<D *>(shown);
    }
    static mode_t ModeOf(const QString &path)
    {
        struct stat st;
        EXPECT_EQ(stat(path.toUtf8().constData(), &st), 0);
        // The mask keeps the permission bits together with the set-user-id, set-group-id and
        // sticky bits, and drops the file-type bits.
        return st.st_mode & 07777;
    }
};

} // namespace

TEST_F(PropertiesTest, FileSizesNamesAndTimes)
{
    // Each case pairs a size with its exact text (decimal, then hex) and its brief text; for
    // example 1,234,567 / 1,048,576 ≈ 1.177, shown as "1.18 MB", and size 0 has no brief text.
    const struct
    {
        int size;
        const char *exact, *brief;
    } cases[] = {{0, "0 [0h] bytes", ""},
                 {1024, "1,024 [400h] bytes", "1.00 kB"},
                 {1234567, "1,234,567 [12D687h] bytes", "1.18 MB"}};
    for (const auto &c : cases) {
        // A distinct name per size makes each case open a new file rather than reuse the last
        // page.
        const QString name = QStringLiteral("f%1.bin").arg(c.size);
        const QString path = MakeFile(name, QByteArray(c.size, 'a'));
        ASSERT_NE(Open(path), nullptr);
        auto *d = RunProperties<TFormPropertiesFile>();
        ASSERT_NE(d, nullptr) << c.size;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("File Properties"));
        EXPECT_EQ(d->EditFile->text(), name);
        EXPECT_EQ(d->EditLocation->text(), dir.path() + QLatin1Char('/'));
        EXPECT_EQ(d->EditSize->text(), QLatin1String(c.exact));
        EXPECT_EQ(d->EditSizeShort->text(), QLatin1String(c.brief));
        EXPECT_FALSE(d->EditModified->text().isEmpty());
        // The access time shows a date only, so it must contain no colon.
        EXPECT_FALSE(d->EditAccessed->text().contains(QLatin1Char(':'))) << "date only";
        EXPECT_EQ(d->StackAttributes->currentIndex(), 1);
        EXPECT_FALSE(d->CheckReadOnly->isEnabled());
    }
}

TEST_F(PropertiesTest, PermissionsChangeOnlyWhatTheBoxesChange)
{
    const QString path = MakeFile(QStringLiteral("p.bin"), QByteArray("abc"));
    // Mode 04754 is set-user-id with owner rwx, group r-x and others r--; the boxes are indexed
    // [owner, group, others][read, write, execute].
    ASSERT_EQ(chmod(path.toUtf8().constData(), 04754), 0);
    ASSERT_NE(Open(path), nullptr);

    // OK with the boxes as loaded changes nothing on disk, not even the
    // change time.
    struct stat before, after;
    ASSERT_EQ(stat(path.toUtf8().constData(), &before), 0);
    auto *d = RunProperties<TFormPropertiesFile>([](TFormPropertiesFile *d) {
        EXPECT_TRUE(d->CheckPermission[0][0]->isChecked());
        EXPECT_FALSE(d->CheckPermission[1][1]->isChecked());
        EXPECT_TRUE(d->CheckPermission[1][2]->isChecked());
        EXPECT_FALSE(d->CheckPermission[2][2]->isChecked());
        QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    ASSERT_EQ(stat(path.toUtf8().constData(), &after), 0);
    // An unchanged change time shows that no chmod was made when the boxes matched the file.
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(ModeOf(path), mode_t(04754));

    // Unticking the owner's read clears 0400 and, as any change does, the
    // set-user-id bit that no box shows.
    RunProperties<TFormPropertiesFile>([](TFormPropertiesFile *d) {
        QCheckBox *box = d->CheckPermission[0][0];
        // The click at x = 6 lands on the box's indicator, near its left edge, rather than on the
        // middle of its text.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_FALSE(box->isChecked());
        QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    });
    // 04754 loses 0400 for the box and 04000 for the set-user-id bit: 04754 − 0400 − 04000 = 0354.
    EXPECT_EQ(ModeOf(path), mode_t(0354));

    // Cancel writes nothing.
    RunProperties<TFormPropertiesFile>([](TFormPropertiesFile *d) {
        d->CheckPermission[2][0]->setChecked(false);
        // Clicking the second button of the box must leave the mode at 0354, so others' read
        // (0004) is still set although its box was cleared.
        d->ButtonBox->buttons().at(1)->click();
    });
    EXPECT_EQ(ModeOf(path), mode_t(0354));
}

TEST_F(PropertiesTest, AnUntitledDocumentTouchesNoFileOfItsName)
{
    w->ActionFileNew->trigger();
    ASSERT_NE(gCurrentEditor, nullptr);
    const QString name = gCurrentEditor->GetFile()->Name();
    ASSERT_TRUE(gCurrentEditor->GetFile()->IsUntitled());
    // A real file with the untitled page's name in the test directory, which the current directory
    // is set to below, so a name resolved against the current directory would find it.
    const QString twin = MakeFile(name, QByteArray("x"));
    ASSERT_EQ(chmod(twin.toUtf8().constData(), 0600), 0);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    auto *d = RunProperties<TFormPropertiesFile>([](TFormPropertiesFile *d) {
        // Ticking every box would give 0777 if anything were written; the mode staying 0600 proves
        // the file was not touched.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                d->CheckPermission[r][c]->setChecked(true);
        QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    });
    // The directory is restored before any assert that might end the test.
    QDir::setCurrent(saved);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->EditFile->text(), name);
    for (QLabel *l : {d->EditLocation, d->EditSize, d->EditSizeShort, d->EditCreated,
                      d->EditModified, d->EditAccessed})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    EXPECT_EQ(ModeOf(twin), mode_t(0600));
}

// Percentages are truncated; the chart's slice, top and edge take their
// colours; a share of 0.5 % or less draws the line instead of a slice.
TEST_F(PropertiesTest, VolumeUsageTextAndChart)
{
    // One ext4 volume mounted at /mnt/d, the only mount the dialog can find.
    WriteSystem("mountinfo", "28 1 8:18 / /mnt/d rw - ext4 /dev/sdb1 rw\n");
    // Static so the capture-less lambda can read the value each case sets.
    static int64_t usedPerMille = 0;
    RDrives::SetSpaceQuery([](const std::string &, RDrives::Space *s) {
        s->blockSize = 4096;
        // A negative value gives zero total blocks, so the percentage must be worked out without
        // dividing by zero.
        s->totalBlocks = usedPerMille < 0 ? 0 : 100000;
        // For 400 per mille: 100,000 − 100,000 × 400 / 1000 = 60,000 free blocks, so 40 % used.
        s->freeBlocks = s->totalBlocks - s->totalBlocks * usedPerMille / 1000;
        return true;
    });
    TFormPropertiesLogical d;
    const QColor yellow(254, 248, 0), top(5, 5, 224), edge(5, 5, 180);
    const struct
    {
        int64_t perMille;
        const char *text;
        bool slice;
    } cases[] = {{400, "40% Full", true},
                 {15, "1% Full", true},
                 {5, "0% Full", false},
                 {0, "0% Full", false},
                 {-1, "0% Full", false}};
    for (const auto &c : cases) {
        usedPerMille = c.perMille;
        d.FillVolume(QStringLiteral("Drive /mnt/d:"), QStringLiteral("/mnt/d"));
        EXPECT_EQ(d.EditPercentFull->text(), QLatin1String(c.text)) << c.perMille;
        EXPECT_EQ(d.EditLogicalDrive->text(), QStringLiteral("Drive /mnt/d:"));
        EXPECT_EQ(d.EditFileSystem->text(), QStringLiteral("ext4"));
        EXPECT_TRUE(d.EditSerialNumber->text().isEmpty());
        const QImage chart = d.PaintBoxLogical->grab().toImage();
        // Above the centre on the left, inside the slice at 40 %.
        const bool yellowSeen = chart.pixelColor(30, 20) == yellow;
        // Only the 40 % case reaches the point (30, 20) with the yellow slice.
        EXPECT_EQ(yellowSeen, c.perMille == 400) << c.perMille;
        EXPECT_EQ(chart.pixelColor(140, 35), top) << c.perMille;
        EXPECT_EQ(chart.pixelColor(75, 83), edge) << c.perMille;
        Q_UNUSED(c.slice);
    }
    usedPerMille = 400;
    d.FillVolume(QStringLiteral("Drive /mnt/d:"), QStringLiteral("/mnt/d"));
    // 4,096 × 100,000 bytes in all and 4,096 × 40,000 used; 409,600,000 / 1,048,576 ≈ 390.6, shown
    // as "390 MB".
    EXPECT_EQ(d.EditTotalBytes->text(), QStringLiteral("409,600,000"));
    EXPECT_EQ(d.EditUsedSpace->text(), QStringLiteral("163,840,000"));
    EXPECT_EQ(d.EditBytesPerCluster->text(), QStringLiteral("4,096"));
    EXPECT_EQ(d.EditTotalClusters->text(), QStringLiteral("100,000"));
    EXPECT_EQ(d.EditTotalBytesShort->text(), QStringLiteral("390 MB"));

    // A volume gone since: its name, empty fields, no division.
    d.FillVolume(QStringLiteral("Drive /mnt/gone:"), QStringLiteral("/mnt/gone"));
    EXPECT_EQ(d.EditLogicalDrive->text(), QStringLiteral("Drive /mnt/gone:"));
    EXPECT_TRUE(d.EditTotalBytes->text().isEmpty());
    EXPECT_EQ(d.EditPercentFull->text(), QStringLiteral("0% Full"));
}

TEST_F(PropertiesTest, DiskNumbersAndANameWithoutRecord)
{
    QFile disk(dir.filePath(QStringLiteral("disk3.img")));
    ASSERT_TRUE(disk.open(QIODevice::WriteOnly));
    // 512 × 1,000,000 bytes, matching the 512-byte sectors registered next and the 1,000,000
    // sectors expected.
    ASSERT_TRUE(disk.resize(qint64(512) * 1000000));
    disk.close();
    // The image file is registered as disk 3 with 512-byte sectors, so "Physical Drive 3:" opens
    // it.
    RDrives::SetFileDisk(3, disk.fileName().toStdString(), 512);
    QString diskName = QStringLiteral("Physical Drive 3:");
    ASSERT_GE(w->OpenFile(true, diskName, nullptr, true), 0);
    ASSERT_NE(gCurrentEditor, nullptr);
    // Device type 2 is what this disk page must report before its properties can be checked.
    ASSERT_EQ(gCurrentEditor->GetFile()->DeviceType(), 2);

    auto *d = RunProperties<TFormPropertiesPhysical>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Physical Drive Properties"));
    EXPECT_EQ(d->EditPhysicalDrive->text(), disk.fileName());
    EXPECT_EQ(d->EditBytesPerSectorPhysical->text(), QStringLiteral("512"));
    EXPECT_EQ(d->EditTotalSectorsPhysical->text(), QStringLiteral("1,000,000"));
    EXPECT_EQ(d->EditTotalBytesPhysical->text(), QStringLiteral("512,000,000"));
    // 512,000,000 / 1,048,576 ≈ 488.3, shown as "488 MB".
    EXPECT_EQ(d->EditTotalBytesPhysicalShort->text(), QStringLiteral("488 MB"));
    for (QLabel *l : {d->EditSectorsPerTrack, d->EditTotalTracks, d->EditTracksPerCylinder,
                      d->EditTotalCylinders})
        EXPECT_TRUE(l->text().isEmpty());

    // The disk gone: the name without "Physical " and ":", empty values.
    RDrives::ClearFileDisks();
    // Refilling after the disk record is cleared takes the path where no record is found for the
    // name.
    d->FillProperties(gCurrentEditor->GetFile());
    EXPECT_EQ(d->EditPhysicalDrive->text(), QStringLiteral("Drive 3"));
    EXPECT_TRUE(d->EditTotalBytesPhysical->text().isEmpty());
    EXPECT_TRUE(d->EditBytesPerSectorPhysical->text().isEmpty());
}

TEST_F(PropertiesTest, TheProcessDialogKeepsItsPlaceholdersWithoutAProcess)
{
    TFormPropertiesProcess d;
    // With a null process no field is filled, so every label keeps its "(value)" text.
    d.FillProperties(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Process Properties"));
    for (QLabel *l : {d.EditProcessName, d.EditHeaps, d.EditModules, d.EditUnallocatedBytes,
                      d.EditNoAccessBytes, d.EditReadOnlyBytes, d.EditReadWriteBytes,
                      d.EditTotalProcess})
        EXPECT_EQ(l->text(), QStringLiteral("(value)"));
    EXPECT_EQ(d.ButtonBox->buttons().size(), 2);
}

// Every properties dialog answers F1 through its "Help" action.
TEST_F(PropertiesTest, EachDialogHasAHelpActionOnF1)
{
    TFormPropertiesFile file;
    TFormPropertiesLogical logical;
    TFormPropertiesPhysical physical;
    TFormPropertiesProcess process;
    for (QDialog *d : std::initializer_list<QDialog *>{&file, &logical, &physical, &process}) {
        SCOPED_TRACE(d->objectName().toStdString());
        auto *help = d->findChild<QAction *>(QStringLiteral("ActionHelp"));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->text(), QStringLiteral("Help"));
        EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
        // The action must belong to the dialog itself for its F1 shortcut to work while the dialog
        // has focus.
        EXPECT_TRUE(d->actions().contains(help));
    }
}
