// The Open Process dialog over an injected process list.
#include "../mainwindow/FileTestSupport.h"
#include "../mainwindow/MainWindowTestSupport.h"

#include "config/RStateBlocks.h"
#include "document/RProcess.h"
#include "drives/TFormOpenProcess.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

using namespace mwtest;

namespace {

// Saves and resets the Open Process dialog's shared state before each test; TearDown restores that
// state and the system process platform that tests replace.
class OpenProcessTest : public MainWindowTest
{
protected:
    ROpenProcessState saved;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        saved = TFormOpenProcess::State();
        TFormOpenProcess::State() = ROpenProcessState();
    }
    void TearDown() override
    {
        SetProcessPlatform(SystemProcessPlatform());
        TFormOpenProcess::State() = saved;
        MainWindowTest::TearDown();
    }
    // Processes 9 "editor", 10 "Zeta", 2 "alpha"; editor has a read-only
    // and a writeable heap.
    static void ThreeProcesses()
    {
        // Three processes, listed unsorted, with heaps only for process 9; any other id yields
        // none, and Zeta is then labelled "Could not read process".
        RProcessPlatform platform;
        platform.listProcesses = [] {
            return std::vector<RProcessPlatform::Listed>{{QStringLiteral("editor"), 9},
                                                         {QStringLiteral("Zeta"), 10},
                                                         {QStringLiteral("alpha"), 2}};
        };
        platform.readHeaps = [](int32_t id) {
            if (id != 9)
                return std::vector<RProcessHeap>();
            // Each heap is start, size and flags: 1000h readable bytes at 1000h and 3000h
            // read/write bytes at 4000h, 4000h bytes in all.
            return std::vector<RProcessHeap>{{0x1000, 0x1000, HeapRead | HeapCommitted},
                                             {0x4000, 0x3000, HeapRead | HeapWrite}};
        };
        SetProcessPlatform(platform);
    }
    static QStringList Column(QTreeWidget *tree, int column)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(column);
        return texts;
    }
};

} // namespace

TEST_F(OpenProcessTest, NoProcessesLeavesTheStoredBlockAlone)
{
    // An empty platform lists no processes, so the command reports an error and the stored block,
    // startText included, stays as it was.
    SetProcessPlatform(RProcessPlatform());
    TFormOpenProcess::State().startText = QStringLiteral("kept");
    const ROpenProcessState before = TFormOpenProcess::State();
    w->ActionFileOpenProcess->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("No processes could be located.")});
    EXPECT_TRUE(TFormOpenProcess::State() == before);
}

TEST_F(OpenProcessTest, DefaultsSortingAndTheLastProcess)
{
    ThreeProcesses();
    TFormOpenProcess d(nullptr, Qt::Dialog);
    ASSERT_EQ(d.FillProcessList(), 0);
    // Defaults: writeable only, Heaps tab, options collapsed.
    EXPECT_TRUE(d.CheckWriteableBytes->isChecked());
    EXPECT_FALSE(d.CheckReadOnly->isChecked());
    EXPECT_FALSE(d.CheckCustomRange->isChecked());
    EXPECT_EQ(d.Tabs->currentIndex(), 0);
    // By name, case-sensitive: "Zeta" before "alpha".
    EXPECT_EQ(Column(d.TreeProcesses, 0),
              (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"),
                           QStringLiteral("editor")}));
    // No stored process: the first row of the sorted list.
    EXPECT_EQ(d.LabelProcess->text(), QStringLiteral("Zeta: (Could not read process)"));
    // The PID column sorts by number, 2, 9, 10, not in the text order 10, 2, 9.
    d.TreeProcesses->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(Column(d.TreeProcesses, 1),
              (QStringList{QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("10")}));

    // With a stored id the refill selects process 9 and lists its two heaps.
    TFormOpenProcess::State().lastProcessId = 9;
    ASSERT_EQ(d.FillProcessList(), 0);
    EXPECT_EQ(d.LabelProcess->text(), QStringLiteral("editor: 2 heaps, 0 modules"));
    EXPECT_EQ(Column(d.TreeHeaps, 2), (QStringList{QStringLiteral("Read"),
                                                   QStringLiteral("Read/Write")}));
    EXPECT_EQ(d.TreeHeaps->topLevelItem(1)->text(1), QStringLiteral("3000h"));
}

TEST_F(OpenProcessTest, CustomRangeChecksAndOptionStates)
{
    ThreeProcesses();
    TFormOpenProcess::State().lastProcessId = 9;
    TFormOpenProcess d(nullptr, Qt::Dialog);
    ASSERT_EQ(d.FillProcessList(), 0);
    EXPECT_FALSE(d.ComboStart->isEnabled());
    // Custom range enables the start field and disables the selected-heaps choice.
    d.CheckCustomRange->click();
    EXPECT_TRUE(d.ComboStart->isEnabled());
    EXPECT_FALSE(d.CheckSelectedHeaps->isEnabled());
    // The start takes hex with either a 0x prefix or an h suffix, so both give 4096; the size "16"
    // reads as 16.
    for (const char *text : {"0x1000", "1000h"}) {
        d.ComboStart->setEditText(QLatin1String(text));
        d.ComboSize->setEditText(QStringLiteral("16"));
        EXPECT_EQ(d.RangeStart(), 4096) << text;
        EXPECT_EQ(d.RangeSize(), 16) << text;
    }
    const struct
    {
        const char *start, *size, *error;
    } bad[] = {{"-5", "16", "Invalid custom range start."},
               {"x", "16", "Invalid custom range start."},
               {"0", "0", "Invalid custom range size."},
               {"0", "", "Invalid custom range size."}};
    // Each bad pair shows its own error box, leaves the dialog unaccepted and stores no start
    // text.
    for (const auto &c : bad) {
        d.ComboStart->setEditText(QLatin1String(c.start));
        d.ComboSize->setEditText(QLatin1String(c.size));
        SetNoWarningsMode(false);
        QString box;
        AnswerNextBox(QStringLiteral("&OK"), &box);
        d.OpenSelected();
        SetNoWarningsMode(true);
        EXPECT_EQ(box, QStringLiteral("Error: ") + QLatin1String(c.error)) << c.start;
        EXPECT_EQ(d.result(), 0);
        EXPECT_TRUE(TFormOpenProcess::State().startText.isEmpty()) << "nothing stored";
    }
    // A range over the writeable heap opens.
    d.ComboStart->setEditText(QStringLiteral("4800h"));
    d.ComboSize->setEditText(QStringLiteral("256"));
    d.OpenSelected();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The test takes the returned process and deletes it itself.
    RProcess *p = d.TakeResultProcess();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ReadableSize(), 256);
    delete p;
    // Only a range that opened is added to the start history.
    EXPECT_EQ(TFormOpenProcess::State().startHistory, QStringList{QStringLiteral("4800h")});
}

TEST_F(OpenProcessTest, TheMapMarksWriteableHeaps)
{
    ThreeProcesses();
    TFormOpenProcess::State().lastProcessId = 9;
    TFormOpenProcess d(nullptr, Qt::Dialog);
    ASSERT_EQ(d.FillProcessList(), 0);
    d.PaintBox->setFixedSize(80, 108);
    const QImage map = d.PaintBox->grab().toImage();
    const RTheme &theme = RTheme::Current();
    // 100 rows for 0x4000 bytes: the read heap fills the first quarter, the
    // writeable one the rest.
    EXPECT_EQ(map.pixelColor(40, 15), theme.GetColor(101));
    EXPECT_EQ(map.pixelColor(40, 70), theme.GetColor(102));
    // In a map only 8 pixels wide the sampled pixel is not drawn in colour 102.
    d.PaintBox->setFixedSize(8, 100);
    const QImage tiny = d.PaintBox->grab().toImage();
    EXPECT_NE(tiny.pixelColor(5, 50), theme.GetColor(102));
}
