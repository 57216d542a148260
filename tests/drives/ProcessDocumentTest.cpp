// A real process opened through the window: File > Open Process, the page
// at process addresses, the Process panel following the caret, and the
// refusals said once with their rule.
#include "../mainwindow/FileTestSupport.h"
#include "../mainwindow/MainWindowTestSupport.h"

#include "MemChild.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "document/RProcess.h"
#include "drives/TFormOpenProcess.h"
#include "drives/TFormOutputProcess.h"
#include "drives/TFormProperties.h"
#include "editor/REditOrvo.h"
#include "page/TFormEdit.h"
#include "platform/RProcessMemory.h"
#include "widgets/RStatusLabel.h"

#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using namespace mwtest;

namespace {

class ProcessDocumentTest : public MainWindowTest
{
protected:
    ROpenProcessState saved;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        saved = TFormOpenProcess::State();
        TFormOpenProcess::State() = ROpenProcessState();
        SetProcessPlatform(SystemProcessPlatform());
    }
    void TearDown() override
    {
        TFormOrvoEd::ExecOpenProcessHook = nullptr;
        RProcessMemory::ResetCalls();
        TFormOpenProcess::State() = saved;
        MainWindowTest::TearDown();
    }
    static QTreeWidgetItem *Row(QTreeWidget *tree, const QString &name, int pid)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            if (item->text(0) == name && item->text(1) == QString::number(pid))
                return item;
        }
        return nullptr;
    }
    // Picks the child in the dialog and presses Open.
    static void PickChild(int pid)
    {
        static int wanted;
        wanted = pid;
        TFormOrvoEd::ExecOpenProcessHook = [](QDialog *dialog) {
            auto *d = static_cast<TFormOpenProcess *>(dialog);
            QTreeWidgetItem *row = Row(d->TreeProcesses, MemChild::Name(), wanted);
            if (!row)
                return int(QDialog::Rejected);
            d->TreeProcesses->setCurrentItem(row);
            d->OpenSelected();
            return d->result();
        };
    }
};

} // namespace

TEST_F(ProcessDocumentTest, OpenProcessShowsTheChildAtItsAddresses)
{
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    frame->show();
    TFormOpenProcess::State().writeableOnly = 0;
    PickChild(child.pid);
    ASSERT_TRUE(w->ActionFileOpenProcess->isVisible());
    w->ActionFileOpenProcess->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    TFormEdit *page = gCurrentEditor;
    ASSERT_NE(page, nullptr);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->DeviceType(), RFile::DeviceProcess);
    EXPECT_EQ(doc->Name(),
              QStringLiteral("Process: orvo_memchild (") + QString::number(child.pid) + ')');
    const RProcess *p = doc->Process();
    ASSERT_NE(p, nullptr);
    // The page shows process addresses: the buffer's first byte is at its
    // own address.
    const Rint64 local = p->HeapToLocalAddress(Rint64(child.address));
    ASSERT_GE(local, 0);
    EXPECT_EQ(page->PositionToAddress(local), Rint64(child.address));
    QByteArray marker(child.marker.size(), '\0');
    ASSERT_EQ(doc->ReadBytes(local + 0x100, marker.size(), marker.data()), marker.size());
    EXPECT_EQ(marker, child.marker);

    // The Process panel lists the heaps and follows the caret.
    w->On_ShowOutput(6);
    auto *panel = qobject_cast<TFormOutputProcess *>(w->DockOutputProcess->widget());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->Model->rowCount(), p->GetHeapCount());
    const int heap = p->FindHeapByLocalAddress(local + 0x100);
    page->SetCursorPosition(local + 0x100, RNavReason::Goto);
    EXPECT_EQ(panel->GridProcess->currentIndex().row(), heap);
    const QModelIndex flags = panel->Model->index(heap, 3);
    EXPECT_EQ(flags.data().toString(), QStringLiteral("Read/Write"));
    EXPECT_EQ(panel->Model->index(heap, 5).data().toString(), QStringLiteral("Private"));
    EXPECT_EQ(panel->Model->index(heap, 0).data().toString(),
              RProcess::FormatHeapAddress(p->GetHeap(heap).start, config.HexDisplayFormat));
    // Another heap: the row follows.
    const int first = p->FindHeapByLocalAddress(0);
    page->SetCursorPosition(0, RNavReason::Goto);
    EXPECT_EQ(panel->GridProcess->currentIndex().row(), first);

    TFormPropertiesProcess props;
    props.FillProperties(doc);
    EXPECT_EQ(props.EditHeaps->text(), QString::number(p->GetHeapCount()));
    EXPECT_TRUE(props.EditProcessName->text().startsWith(MemChild::Name()));
}

// Edit > Properties on a process page: a total of nothing reads "0 bytes"
// (no region here is unallocated) and every caption shows whole.
TEST_F(ProcessDocumentTest, PropertiesShowZeroTotalsAndWholeCaptions)
{
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    frame->show();
    PickChild(child.pid);
    w->ActionFileOpenProcess->trigger();
    ASSERT_NE(gCurrentEditor, nullptr);
    ASSERT_EQ(gCurrentEditor->GetFile()->DeviceType(), RFile::DeviceProcess);

    static QStringList seen;
    seen.clear();
    TFormOrvoEd::ExecPropertiesHook = [](QDialog *dialog) {
        dialog->show();
        QTest::qWaitForWindowExposed(dialog);
        for (QLabel *l : dialog->findChildren<QLabel *>()) {
            if (!l->objectName().startsWith(QLatin1String("Label")))
                continue;
            if (l->width() < l->fontMetrics().horizontalAdvance(l->text()))
                seen << QStringLiteral("cut: ") + l->text();
        }
        seen << dialog->findChild<QLabel *>(QStringLiteral("EditUnallocatedBytes"))->text();
        dialog->close();
        return int(QDialog::Accepted);
    };
    w->ActionEditProperties->trigger();
    TFormOrvoEd::ExecPropertiesHook = nullptr;
    EXPECT_EQ(seen, QStringList{QStringLiteral("0 bytes")});
}

// Opening only the writeable bytes leaves the read-only mappings out of the
// document; the panel and Properties still show them as readable.
TEST_F(ProcessDocumentTest, HeapsLeftOutKeepTheirAccess)
{
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    frame->show();
    TFormOpenProcess::State().writeableOnly = 1;
    PickChild(child.pid);
    w->ActionFileOpenProcess->trigger();
    ASSERT_NE(gCurrentEditor, nullptr);
    const RProcess *p = gCurrentEditor->GetFile()->Process();
    ASSERT_NE(p, nullptr);

    // A read-only private mapping of the child, as the system lists it.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(child.pid));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    Rint64 readOnlyStart = -1, readOnlyBytes = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields[1] != "r--p")
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const Rint64 start = range[0].toLongLong(nullptr, 16);
        readOnlyBytes += range[1].toLongLong(nullptr, 16) - start;
        if (readOnlyStart < 0)
            readOnlyStart = start;
    }
    ASSERT_GE(readOnlyStart, 0);
    int row = -1;
    for (int i = 0; i < p->GetHeapCount() && row < 0; ++i)
        if (p->GetHeap(i).start == readOnlyStart)
            row = i;
    ASSERT_GE(row, 0);

    w->On_ShowOutput(6);
    auto *panel = qobject_cast<TFormOutputProcess *>(w->DockOutputProcess->widget());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Model->index(row, 2).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(panel->Model->index(row, 3).data().toString(), QStringLiteral("Read"));

    static QString readOnly;
    readOnly.clear();
    TFormOrvoEd::ExecPropertiesHook = [](QDialog *dialog) {
        readOnly = dialog->findChild<QLabel *>(QStringLiteral("EditReadOnlyBytes"))->text();
        return int(QDialog::Accepted);
    };
    w->ActionEditProperties->trigger();
    TFormOrvoEd::ExecPropertiesHook = nullptr;
    // At least the private read-only mappings; shared ones count as well.
    const QStringList parts = readOnly.split(QLatin1Char(' '));
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_GE(parts.first().toLongLong(), readOnlyBytes) << readOnly.toStdString();
}

TEST_F(ProcessDocumentTest, ARefusalIsSaidOnceWithItsRule)
{
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    RProcessMemory::Calls calls;
    calls.readv = [](pid_t, const iovec *, unsigned long, const iovec *, unsigned long,
                     unsigned long) -> ssize_t {
        errno = EPERM;
        return -1;
    };
    calls.ptraceScope = [] { return 2; };
    calls.privileged = [] { return false; };
    RProcessMemory::SetCalls(calls);
    const QString rule = QStringLiteral(
        "Yama's ptrace_scope (/proc/sys/kernel/yama/ptrace_scope) is 2: only root or a holder of "
        "CAP_SYS_PTRACE may read another process's memory. Run the editor as root, or lower the "
        "setting with \"sudo sysctl kernel.yama.ptrace_scope=0\".");

    // The dialog: the row says it could not be read, Open says why.
    TFormOpenProcess d(nullptr, Qt::Dialog);
    ASSERT_EQ(d.FillProcessList(), 0);
    QTreeWidgetItem *row = Row(d.TreeProcesses, MemChild::Name(), child.pid);
    ASSERT_NE(row, nullptr);
    d.TreeProcesses->setCurrentItem(row);
    EXPECT_EQ(d.LabelProcess->text(), QStringLiteral("orvo_memchild: (Could not read process)"));
    EXPECT_EQ(d.TreeHeaps->topLevelItemCount(), 0); // nothing half-read
    SetNoWarningsMode(false);
    QString box;
    AnswerNextBox(QStringLiteral("&OK"), &box);
    d.OpenSelected();
    SetNoWarningsMode(true);
    EXPECT_EQ(box,
              QStringLiteral("Error: The process 'orvo_memchild' could not be read.\n") + rule);
    EXPECT_NE(d.result(), QDialog::Accepted);

    // The command line and the scripts' path: one error, no page.
    errors.clear();
    TFormEdit *page = nullptr;
    EXPECT_LT(w->OpenProcess(true, QString(), child.pid, QString(), false, true, false, -1, -1, -1,
                             -1, true, &page),
              0);
    EXPECT_EQ(page, nullptr);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Could not read data from process orvo_memchild (") +
                             QString::number(child.pid) + QStringLiteral(").\n") + rule);
}

namespace {

// How strongly a cell is inked: the farthest any of its pixels lies from
// its most common colour, the background (summed over the three channels).
struct CellInk
{
    int strongest = 0;
};

CellInk InkOf(const QImage &shot, const QRect &cell)
{
    CellInk ink;
    const QImage pixels = shot.copy(cell);
    QHash<QRgb, int> counts;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            ++counts[pixels.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QRgb c = it.key();
        ink.strongest = std::max(ink.strongest, std::abs(qRed(c) - qRed(background)) +
                                                    std::abs(qGreen(c) - qGreen(background)) +
                                                    std::abs(qBlue(c) - qBlue(background)));
    }
    return ink;
}

} // namespace

TEST_F(ProcessDocumentTest, BytesGoneAfterTheOpenShowAsUnreadableNeverAsZeros)
{
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    frame->show();
    TFormOpenProcess::State().writeableOnly = 0;
    PickChild(child.pid);
    w->ActionFileOpenProcess->trigger();
    TFormEdit *page = gCurrentEditor;
    ASSERT_NE(page, nullptr);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->DeviceType(), RFile::DeviceProcess);
    const Rint64 local = doc->Process()->HeapToLocalAddress(Rint64(child.address));
    ASSERT_GE(local, 0);

    // Four pages deep in the buffer go back to the system after the open,
    // before the page has read them.
    const quint64 gone = 0x80000, goneSize = 0x4000;
    ASSERT_TRUE(child.Unmap(gone, goneSize));
    const QString why = QStringLiteral("Error: Could not read data from process orvo_memchild (") +
                        QString::number(child.pid) + QStringLiteral(").");
    // The boxes: the one the page's failed read queues, then the copy's.
    SetNoWarningsMode(false);
    QString box;
    auto answered = [&box] {
        for (int i = 0; i < 250 && box.isEmpty(); ++i)
            QTest::qWait(20);
        return !box.isEmpty();
    };
    AnswerNextBox(QStringLiteral("&OK"), &box);
    REditOrvo *view = page->MainView();
    const int bpl = view->bytesPerLine;
    const Rint64 first = local + Rint64(gone); // a row's first byte: regions are whole pages
    ASSERT_EQ(first % bpl, 0);
    // The caret a few rows above, so that the rows compared are plain ones.
    page->SetCursorPosition(first - 3 * bpl, 0, 0, RCaretScroll::JumpCentre, RNavReason::Goto);
    QApplication::processEvents();
    const QImage shot = view->grab().toImage();
    // One box says why.
    ASSERT_TRUE(answered());
    EXPECT_EQ(box, why);

    // The status bar has no value for the caret's byte, which is in the gap.
    page->SetCursorPosition(first, 0, 0, RCaretScroll::Stay, RNavReason::Goto);
    w->UpdateStatusValue();
    EXPECT_EQ(w->StatusField(2)->text(), QStringLiteral("Val: ??"));

    // The cells as the page writes them out: the row before the gap with its
    // bytes, the gap's rows as question marks.
    auto rowText = [&](Rint64 position) {
        char text[1024] = {0};
        EXPECT_GT(page->ExportAreaText(position, bpl, 0, 0, text, sizeof text, nullptr), 0);
        return QString::fromLatin1(text).remove(QLatin1Char(' '));
    };
    QString before;
    for (int i = 0; i < bpl; ++i)
        before += QString::asprintf("%02X", MemChild::Pattern(gone - quint64(bpl) + quint64(i)));
    EXPECT_EQ(rowText(first - bpl), before);
    EXPECT_EQ(rowText(first), QString(2 * bpl, QLatin1Char('?')));
    EXPECT_EQ(rowText(first + Rint64(goneSize) - bpl), QString(2 * bpl, QLatin1Char('?')));

    // On screen: the gap's cells all look alike and are drawn fainter than
    // the bytes that were read; zeros would be inked as strongly as those.
    auto cellRect = [&](Rint64 position) {
        Rint64 row = -1;
        EXPECT_TRUE(view->FindRowOfLine(position / bpl, 0, &row)) << position;
        const double x =
            view->addressAreaWidth + view->leftCellX[position % bpl] - view->horizontalOffset;
        // The digits' own box, clear of the group lines between the cells.
        return QRect(int(x) + 1, view->RowToY(int(row)) + 1, int(2 * view->digitWidth) - 1,
                     view->rowHeight - 2);
    };
    const QRect probe = cellRect(first);
    ASSERT_TRUE(shot.rect().contains(probe)) << "the gap's first row is not on screen";
    int readStrongest = 0;
    for (int i = 0; i < bpl; ++i)
        readStrongest = std::max(readStrongest, InkOf(shot, cellRect(first - bpl + i)).strongest);
    int seen = 0;
    for (int i = 0; i < bpl; ++i) {
        if (!shot.rect().contains(cellRect(first + i)))
            continue; // right of the view
        ++seen;
        const int gap = InkOf(shot, cellRect(first + i)).strongest;
        EXPECT_GT(gap, 0) << i; // something is drawn there
        EXPECT_LT(gap * 4, readStrongest * 3) << i;
    }
    EXPECT_GE(seen, 4);

    // Copying across the gap's edge fails and says why; no zeros reach the
    // clipboard as if they had been read.
    QGuiApplication::clipboard()->clear();
    page->SetSelection(first - 4, 8, 0);
    box.clear();
    AnswerNextBox(QStringLiteral("&OK"), &box);
    EXPECT_EQ(page->Copy(-1), -1);
    EXPECT_TRUE(answered());
    SetNoWarningsMode(true);
    EXPECT_EQ(box, why);
    if (const QMimeData *copied = QGuiApplication::clipboard()->mimeData()) {
        for (const QString &format : copied->formats()) {
            EXPECT_FALSE(copied->data(format).contains(QByteArray(4, '\0')))
                << format.toStdString();
        }
    }
}
