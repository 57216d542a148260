// The Compare Files dialog and the Compare panel in the real window: the
// dialog's checks, the run on a worker, the records, stepping through the
// differences and merging them in either direction.
#include "ToolsTestSupport.h"

#include "analysis/RCompare.h"
#include "config/RStateBlocks.h"
#include "repository/RRepository.h"
#include "tools/TFormCompare.h"
#include "tools/TFormOutputCompare.h"
#include "widgets/RTabWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

class CompareTest : public toolstest::ToolsWindowTest
{
protected:
    QStringList infos;
    static inline CompareTest *self = nullptr;

    void SetUp() override
    {
        ToolsWindowTest::SetUp();
        self = this;
        TFormCompare::Settings() = RCompareDialogState();
        TFormOutputCompare::Settings() = ROutputGridState::Make(ROutputGridState::Compare);
        TFormOrvoEd::InfoHook = [](const QString &text) { self->infos << text; };
        frame->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        TFormOrvoEd::InfoHook = nullptr;
        ToolsWindowTest::TearDown();
    }

    TFormOutputCompare *Panel() { return TFormOutputCompare::Get(); }
    TFormCompare *Dialog() { return static_cast<TFormCompare *>(w->EnsureCompareDialog()); }

    // Runs Tools > Compare Files with the steps; waits for the run.
    int RunCompare(std::function<void(TFormCompare *)> steps)
    {
        dialogSteps = [steps](QDialog *dialog) {
            auto *d = static_cast<TFormCompare *>(dialog);
            if (steps)
                steps(d);
            d->ButtonCompare->click();
            return d->result();
        };
        w->ActionToolsCompareFiles->trigger();
        // The run may not have started yet when the dialog closes: wait for
        // its rows (or its error) too, not only for no running operation.
        // The grid holds one blank row until the first results come.
        (void)QTest::qWaitFor(
            [this] {
                for (RFile *f : RFile::LiveFiles())
                    if (f->GetRunningOperation())
                        return false;
                const QStringList rows = Rows();
                return Dialog()->result() != QDialog::Accepted || !errors.isEmpty() ||
                       (!rows.isEmpty() && !rows.first().isEmpty());
            },
            20000);
        QApplication::processEvents();
        return Dialog()->result();
    }

    QStringList Rows()
    {
        QStringList rows;
        QAbstractItemModel *m = Panel()->GridCompare->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString();
        return rows;
    }

    static QByteArray RandomBytes(int n, quint32 seed)
    {
        QByteArray b(n, '\0');
        QRandomGenerator g(seed);
        for (char &c : b)
            c = char(g.bounded(256));
        return b;
    }
};

// A file dragged from a file manager onto a file field lands on the field's
// edit, carrying the file both as URL and as text: the field takes its path.
TEST_F(CompareTest, FilesDroppedOnTheFileFieldsFillThem)
{
    TFormCompare *d = Dialog();
    d->LoadFiles(QString(), QString(), -1, -1);
    d->show();
    const QString first = dir.filePath(QStringLiteral("first.bin"));
    const QString second = dir.filePath(QStringLiteral("second.bin"));
    for (QComboBox *combo : {d->ComboFileA, d->ComboFileB}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        combo->setEditText(QString());
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        files.setText(QUrl::fromLocalFile(first).toString());
        QWidget *target = combo->lineEdit();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(combo->currentText(), first);
    }
    d->hide();
}

TEST_F(CompareTest, DialogChecksEachFieldAndLimit)
{
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(100, 'a')));
    ASSERT_TRUE(a);
    ASSERT_TRUE(w->ActionToolsCompareFiles->isEnabled());
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    struct Case
    {
        QString fileA, fileB, matchLength, lookAhead, startA;
        QString error;
    };
    const QString pathA = a->GetFile()->Name();
    const QList<Case> cases = {
        {QString(), pathA, "8", "10000", QString(), "Please enter file A."},
        {pathA, missing, "8", "10000", QString(), "File B does not exist."},
        {pathA, pathA, "0", "10000", QString(), "Invalid Min Match Length value."},
        {pathA, pathA, "8", "-1", QString(), "Invalid Max Look-a-head value."},
        {pathA, pathA, "8", QString::number(RCompare::MaxLookAhead + 1), QString(),
         "Invalid Max Look-a-head value."},
        {pathA, pathA, "8", "0", "x", "Invalid limit start for file A."},
    };
    for (const Case &c : cases) {
        errors.clear();
        TFormCompare *d = Dialog();
        d->LoadFiles(QString(), QString(), -1, -1);
        d->ComboFileA->setEditText(c.fileA);
        d->ComboFileB->setEditText(c.fileB);
        d->EditMatchLength->setText(c.matchLength);
        d->EditLookahead->setText(c.lookAhead);
        d->CheckLimitA->setChecked(!c.startA.isEmpty());
        d->EditStartA->setText(c.startA);
        EXPECT_EQ(d->Validate(), -1) << c.error.toStdString();
        EXPECT_EQ(errors, QStringList{c.error});
    }
    // Look-ahead 0 passes.
    errors.clear();
    Dialog()->EditStartA->setText(QStringLiteral("0"));
    EXPECT_EQ(Dialog()->Validate(), 0);
    EXPECT_TRUE(errors.isEmpty());

    // A start beyond the end is refused when the run begins.
    RunCompare([&](TFormCompare *d) {
        d->ComboFileB->setEditText(pathA);
        d->CheckLimitA->setChecked(true);
        d->EditStartA->setText(QStringLiteral("200"));
    });
    EXPECT_EQ(errors.value(0),
              QStringLiteral("Comparison limits for file A were beyond the end of the file."));
    EXPECT_EQ(TFormCompare::Settings().limitStartA, QStringLiteral("200"));
}

TEST_F(CompareTest, RecordsStepsAndMergesBothWays)
{
    const QByteArray bytesA = RandomBytes(64 * 1024, 11);
    QByteArray bytesB = bytesA;
    bytesB.insert(1000, char(0x5A));
    for (int i = 0; i < 16; ++i)
        bytesB[30000 + 1 + i] = char(~bytesB[30000 + 1 + i]);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), bytesA));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), bytesB));
    ASSERT_TRUE(a && b);
    w->SetCurrentFile(a, false);
    ASSERT_EQ(RunCompare([](TFormCompare *d) {
                  d->CheckSynchronizedScrolling->setChecked(true);
                  d->RadioTileHoriz->setChecked(true);
              }),
              QDialog::Accepted);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w->DockOutputCompare->isVisible());
    ASSERT_EQ(Rows(), QStringList({"Match", "Only in B", "Match", "Difference", "Match"}));
    EXPECT_EQ(Panel()->LabelCompareCount->text(), QStringLiteral("5"));
    // Tiled: A in the first group, B in the second.
    EXPECT_EQ(a->GetTabWidget(), w->MainFirstTabGroup());
    EXPECT_EQ(b->GetTabWidget(), w->NeighbourTabGroup(w->MainFirstTabGroup(), 1));
    EXPECT_TRUE(w->IsSynchronize());
    EXPECT_EQ(infos.size(), 1) << "the scrolling hint";

    // A warning of the run holds the status bar for a moment.
    (void)QTest::qWaitFor([] { return !IsStatusWarningShown(); }, 5000);

    // Down selects the next row and both ranges.
    RTableView *grid = Panel()->GridCompare;
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(b->GetSelectionStart(), 1000);
    EXPECT_EQ(b->GetSelectionSize(), 1);
    EXPECT_EQ(a->GetSelectionSize(), 0);

    // Ctrl+Right on Only in B deletes it from B; the matches join.
    QTest::keyClick(grid, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(w->GetStatusMessage().startsWith(QStringLiteral("Deleted")))
        << w->GetStatusMessage().toStdString();
    EXPECT_EQ(Rows(), QStringList({"Match", "Difference", "Match"}));
    EXPECT_EQ(Bytes(b->GetFile()).size(), bytesA.size());

    // Next difference, then Ctrl+Left copies B's bytes into A.
    w->ActionToolsCompareNextDifference->trigger();
    EXPECT_EQ(Rows().value(grid->currentIndex().row()), QStringLiteral("Difference"));
    QTest::keyClick(grid, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(w->GetStatusMessage().startsWith(QStringLiteral("Merged")));
    EXPECT_EQ(Bytes(a->GetFile()), Bytes(b->GetFile()));
    EXPECT_EQ(Rows(), QStringList({"Match"}));
    w->ActionToolsCompareNextDifference->trigger();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("No more differences found."));

    // Each page's undo restores its document.
    for (TFormEdit *page : {a, b}) {
        w->SetCurrentFile(page, false);
        w->ActionEditUndo->trigger();
    }
    EXPECT_EQ(Bytes(a->GetFile()), bytesA);
    EXPECT_EQ(Bytes(b->GetFile()), bytesB);

    // A second run with scrolling asked: the hint once more, then never.
    for (int i = 0; i < 2; ++i)
        RunCompare([](TFormCompare *d) { d->CheckSynchronizedScrolling->setChecked(true); });
    EXPECT_EQ(infos.size(), 2);

    // With B closed a merge says why and changes nothing.
    w->SetCurrentFile(b, false);
    w->ActionFileClose->trigger();
    w->SetCurrentFile(a, false);
    Panel()->RefreshIfVisible();
    grid->setCurrentIndex(grid->model()->index(1, 0));
    w->ActionToolsCompareMergeLeft->trigger();
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Could not apply edit since one file was closed."));
    EXPECT_EQ(Bytes(a->GetFile()), bytesA);
}

// An edit that splits the compared records reaches the panel: its count
// and rows follow without another comparison.
TEST_F(CompareTest, AnEditInAComparedFileRefreshesThePanel)
{
    const QByteArray bytesA = RandomBytes(64 * 1024, 5);
    QByteArray bytesB = bytesA;
    bytesB.insert(1000, char(0x5A));
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), bytesA));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), bytesB));
    ASSERT_TRUE(a && b);
    w->SetCurrentFile(a, false);
    ASSERT_EQ(RunCompare(nullptr), QDialog::Accepted);
    ASSERT_EQ(Panel()->LabelCompareCount->text(), QStringLiteral("3"));

    const uint8_t byte = 0x77;
    ASSERT_EQ(a->GetFile()->InsertBytes(20000, 1, &byte, -1, RFile::UndoSingle), 1);
    QApplication::processEvents();
    EXPECT_EQ(Panel()->LabelCompareCount->text(), QStringLiteral("5"));
    EXPECT_EQ(Panel()->GridCompare->model()->rowCount(), 5);
    EXPECT_EQ(Rows(), QStringList({"Match", "Only in B", "Match", "Only in A", "Match"}));
}

// A byte typed into either compared file and undone again: the panel lists
// the files as equal once more, not the difference of the moment between.
TEST_F(CompareTest, AnEditAndItsUndoLeaveTheFilesEqualInThePanel)
{
    const QByteArray bytes = RandomBytes(0x200, 9);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), bytes));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), bytes));
    ASSERT_TRUE(a && b);
    w->SetCurrentFile(a, false);
    infos.clear();
    ASSERT_EQ(RunCompare(nullptr), QDialog::Accepted);
    ASSERT_EQ(Rows(), QStringList({"Match"}));

    for (TFormEdit *page : {a, b}) {
        SCOPED_TRACE(page == a ? "file A" : "file B");
        w->SetCurrentFile(page, false);
        const char other = char(~bytes[0x104]);
        ASSERT_EQ(page->GetFile()->OverwriteBytes(0x104, 1, &other, -1, RFile::UndoSingle), 1);
        QApplication::processEvents();
        EXPECT_EQ(Rows(), QStringList({"Match", "Difference", "Match"}));
        w->ActionEditUndo->trigger();
        QApplication::processEvents();
        EXPECT_EQ(Rows(), QStringList({"Match"}));
        EXPECT_EQ(Panel()->LabelCompareCount->text(), QStringLiteral("1"));
        // Typing the same byte again over the one there changes nothing.
        const char same = bytes[0x10];
        ASSERT_EQ(page->GetFile()->OverwriteBytes(0x10, 1, &same, -1, RFile::UndoSingle), 1);
        QApplication::processEvents();
        EXPECT_EQ(Rows(), QStringList({"Match"}));
    }
}

// One document compared with itself, stretch A against stretch B: typing
// into either stretch splits that stretch's records, and bytes added before
// B's stretch move its rows in the panel.
TEST_F(CompareTest, ADocumentComparedWithItselfFollowsEditsInBothStretches)
{
    const QByteArray half = RandomBytes(100, 9);
    QByteArray bytes = half + half;
    bytes[150] = char(~bytes[150]);
    TFormEdit *a = Open(MakeFile(QStringLiteral("self.bin"), bytes));
    ASSERT_TRUE(a);
    w->SetCurrentFile(a, false);
    TFormOutputCompare::Settings().formats[1] = 1; // addresses in decimal
    TFormOutputCompare::Settings().formats[3] = 1;
    const QString path = a->GetFile()->Name();
    ASSERT_EQ(RunCompare([&](TFormCompare *d) {
                  d->ComboFileA->setEditText(path);
                  d->ComboFileB->setEditText(path);
                  d->CheckLimitA->setChecked(true);
                  d->EditStartA->setText(QStringLiteral("0"));
                  d->EditSizeA->setText(QStringLiteral("100"));
                  d->CheckLimitB->setChecked(true);
                  d->EditStartB->setText(QStringLiteral("100"));
                  d->EditSizeB->setText(QStringLiteral("100"));
              }),
              QDialog::Accepted);
    ASSERT_EQ(Rows(), QStringList({"Match", "Difference", "Match"}));
    QAbstractItemModel *m = Panel()->GridCompare->model();
    auto cell = [m](int row, int column) { return m->index(row, column).data().toString(); };
    ASSERT_EQ(cell(1, 1), QStringLiteral("50"));
    ASSERT_EQ(cell(1, 3), QStringLiteral("150"));

    // A byte typed in stretch A: A's match splits, B's rows move by one.
    const uint8_t byte = 0x77;
    ASSERT_EQ(a->GetFile()->InsertBytes(20, 1, &byte, -1, RFile::UndoSingle), 1);
    QApplication::processEvents();
    EXPECT_EQ(Rows(), QStringList({"Match", "Only in A", "Match", "Difference", "Match"}));
    EXPECT_EQ(cell(3, 1), QStringLiteral("51"));
    EXPECT_EQ(cell(3, 3), QStringLiteral("151"));
    EXPECT_EQ(cell(4, 3), QStringLiteral("152"));

    // A byte typed in stretch B splits B's last match.
    ASSERT_EQ(a->GetFile()->InsertBytes(181, 1, &byte, -1, RFile::UndoSingle), 1);
    QApplication::processEvents();
    EXPECT_EQ(Rows(), QStringList({"Match", "Only in A", "Match", "Difference", "Match",
                                   "Only in B", "Match"}));
    EXPECT_EQ(cell(5, 3), QStringLiteral("181"));
    EXPECT_EQ(cell(6, 3), QStringLiteral("182"));

    // An overwrite in stretch A repaints its partner byte in stretch B.
    std::vector<std::pair<Rint64, Rint64>> repaints;
    QObject::connect(a, &TFormEdit::onInvalidateRange,
                     [&](Rint64 from, Rint64 to, int) { repaints.emplace_back(from, to); });
    const uint8_t other = uint8_t(~uint8_t(bytes[5]));
    ASSERT_EQ(a->GetFile()->OverwriteBytes(5, 1, &other, -1, RFile::UndoSingle), 1);
    QApplication::processEvents();
    EXPECT_EQ(Rows().mid(0, 3), QStringList({"Match", "Difference", "Match"}));
    EXPECT_EQ(cell(1, 3), QStringLiteral("106"));
    EXPECT_TRUE(std::any_of(repaints.begin(), repaints.end(),
                            [](const auto &r) { return r.first <= 106 && r.second >= 107; }));
}

// Bytes typed before a compared stretch move its rows in the panel and add
// none; bytes typed after it change nothing.
TEST_F(CompareTest, EditsOutsideAComparedStretchOnlyMoveItsRows)
{
    const QByteArray bytesA = RandomBytes(300, 21);
    QByteArray bytesB = bytesA.mid(100, 100);
    bytesB[50] = char(~bytesB[50]);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), bytesA));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), bytesB));
    ASSERT_TRUE(a && b);
    w->SetCurrentFile(a, false);
    TFormOutputCompare::Settings().formats[1] = 1; // addresses in decimal
    ASSERT_EQ(RunCompare([&](TFormCompare *d) {
                  d->ComboFileA->setEditText(a->GetFile()->Name());
                  d->ComboFileB->setEditText(b->GetFile()->Name());
                  d->CheckLimitA->setChecked(true);
                  d->EditStartA->setText(QStringLiteral("100"));
                  d->EditSizeA->setText(QStringLiteral("100"));
              }),
              QDialog::Accepted);
    ASSERT_EQ(Rows(), QStringList({"Match", "Difference", "Match"}));
    QAbstractItemModel *m = Panel()->GridCompare->model();
    ASSERT_EQ(m->index(1, 1).data().toString(), QStringLiteral("150"));

    const uint8_t bytes[2] = {0x11, 0x22};
    ASSERT_EQ(a->GetFile()->InsertBytes(10, 2, bytes, -1, RFile::UndoSingle), 2);
    QApplication::processEvents();
    EXPECT_EQ(Rows(), QStringList({"Match", "Difference", "Match"}));
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("152"));
    ASSERT_EQ(a->GetFile()->InsertBytes(250, 2, bytes, -1, RFile::UndoSingle), 2);
    QApplication::processEvents();
    EXPECT_EQ(Rows(), QStringList({"Match", "Difference", "Match"}));
    EXPECT_EQ(m->index(2, 1).data().toString(), QStringLiteral("153"));
}

TEST_F(CompareTest, ClosingFileBDuringARunStopsItFirst)
{
    // The run reads B too: B's page may not free its document under it.
    TFormEdit *pages[2] = {};
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(i ? QStringLiteral("b.bin") : QStringLiteral("a.bin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Rint64(256) << 20));
        f.close();
        pages[i] = Open(path);
        ASSERT_TRUE(pages[i]);
    }
    TFormEdit *a = pages[0], *b = pages[1];
    w->SetCurrentFile(a, false);
    dialogSteps = [](QDialog *dialog) {
        auto *d = static_cast<TFormCompare *>(dialog);
        d->ButtonCompare->click();
        return d->result();
    };
    w->ActionToolsCompareFiles->trigger();
    ASSERT_TRUE(a->GetFile()->GetRunningOperation()) << "the run is still going";
    EXPECT_TRUE(b->GetFile()->IsEditBlocked(-1));
    w->SetCurrentFile(b, false);
    w->ActionFileClose->trigger();
    EXPECT_EQ(PageCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([a] { return !a->GetFile()->GetRunningOperation(); }, 20000));
    QApplication::processEvents();
    EXPECT_FALSE(a->GetFile()->IsEditBlocked(-1));
}

TEST_F(CompareTest, NextDifferenceFollowsTheSortOrder)
{
    QByteArray bytesA = RandomBytes(8192, 5);
    QByteArray bytesB = bytesA;
    // Differences of 4, 32 and 12 bytes, in that address order.
    const int at[3] = {1000, 3000, 6000}, len[3] = {4, 32, 12};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < len[k]; ++i)
            bytesB[at[k] + i] = char(~bytesB[at[k] + i]);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), bytesA));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), bytesB));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(RunCompare([&](TFormCompare *d) {
                  d->ComboFileA->setEditText(a->GetFile()->Name());
                  d->ComboFileB->setEditText(b->GetFile()->Name());
                  d->RadioNoTile->setChecked(true);
              }),
              QDialog::Accepted);
    RTableView *grid = Panel()->GridCompare;
    grid->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    EXPECT_EQ(TFormOutputCompare::Settings().sortState, 0x1002) << "kept for the next start";
    grid->setCurrentIndex(QModelIndex());
    QList<Rint64> sizes;
    for (int i = 0; i < 3; ++i) {
        w->ActionToolsCompareNextDifference->trigger();
        RCompareRecord r;
        ASSERT_TRUE(Panel()->RowRecord(grid->currentIndex().row(), &r));
        EXPECT_EQ(r.type, COMPARE_DIFFERENCE);
        sizes << r.sizeA;
    }
    EXPECT_EQ(sizes, (QList<Rint64>{32, 12, 4}));
    grid->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    EXPECT_EQ(TFormOutputCompare::Settings().sortState, 1);
}

TEST_F(CompareTest, TooManyRecordsKeepsThoseFound)
{
    QByteArray bytesA = RandomBytes(4096, 9), bytesB = bytesA;
    for (int k = 0; k < 20; ++k)
        bytesB[100 + k * 150] = char(~bytesB[100 + k * 150]);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), bytesA));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), bytesB));
    ASSERT_TRUE(a && b);
    RunCompare([&](TFormCompare *d) {
        d->ComboFileA->setEditText(a->GetFile()->Name());
        d->ComboFileB->setEditText(b->GetFile()->Name());
        d->RadioByteByByte->setChecked(true);
        d->EditMaxOutputRows->setText(QStringLiteral("5"));
    });
    EXPECT_EQ(errors.value(0), QStringLiteral("Too many differences found. Increase maximum "
                                              "output rows or use simple comparison."));
    ASSERT_TRUE(a->compare);
    EXPECT_GT(a->compare->GetRecordCount(), 0) << "-2 keeps its records";
}

TEST_F(CompareTest, APageComparedAgainLetsItsEarlierComparisonGo)
{
    // Page a takes part in a second comparison from the other side; the
    // first one, which only a still held, goes with it (the sanitizer run
    // sees what is left behind).
    const QByteArray bytes = RandomBytes(2048, 3);
    QByteArray other = bytes;
    other[700] = char(~other[700]);
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), bytes));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), other));
    TFormEdit *c = Open(MakeFile(QStringLiteral("c.bin"), other));
    ASSERT_TRUE(a && b && c);
    auto compare = [&](TFormEdit *x, TFormEdit *y) {
        return RunCompare([&](TFormCompare *d) {
            d->ComboFileA->setEditText(x->GetFile()->Name());
            d->ComboFileB->setEditText(y->GetFile()->Name());
            d->RadioNoTile->setChecked(true);
        });
    };
    ASSERT_EQ(compare(a, b), QDialog::Accepted);
    ASSERT_TRUE(a->compare);
    EXPECT_EQ(b->compare, a->compare);
    ASSERT_EQ(compare(c, a), QDialog::Accepted);
    EXPECT_EQ(b->compare, nullptr);
    ASSERT_TRUE(c->compare);
    EXPECT_EQ(a->compare, c->compare);
    EXPECT_EQ(c->compare->pageA, c);
    EXPECT_EQ(c->compare->pageB, a);
    EXPECT_GT(c->compare->GetRecordCount(), 0);
}

// "Repository: NAME (vVERSION)" names a version the repository keeps: the
// comparison reads its private copy; a version the index lacks names none.
TEST(CompareRepository, AVersionTextNamesItsPrivateCopy)
{
    QTemporaryDir dir;
    RRepository repo;
    repo.SetFolders(dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("data")));
    const QByteArray bytes = "int version3;\n";
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    const QString index = repo.GetIndexFileName(true);
    QDir().mkpath(QFileInfo(index).absolutePath());
    QFile f(index);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template><id>1</id><filename>A.bt"
            "</filename><version>3</version><hash>" +
            hash + "</hash></template>\n");
    f.close();
    repo.LoadIndex();
    QDir().mkpath(repo.GetLocalDirectory());
    QFile version(repo.GetLocalDirectory() +
                  RRepository::GetVersionFileName(QStringLiteral("A.bt"), QStringLiteral("3")));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write(bytes);
    version.close();

    RRepository *saved = gRepository;
    gRepository = &repo;
    const QString copy = TFormCompare::RepositoryVersionFile(QStringLiteral("Repository: A.bt (v3)"));
    const QString missing =
        TFormCompare::RepositoryVersionFile(QStringLiteral("Repository: A.bt (v4)"));
    gRepository = saved;
    EXPECT_TRUE(copy.startsWith(repo.GetTempDirectory(true))) << copy.toStdString();
    QFile read(copy);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), bytes);
    read.close();
    QFile::remove(copy);
    EXPECT_TRUE(missing.isEmpty());
}

// The panel's four buttons keep their own tool tips, and the grid's menu
// names the merges by the file they copy into.
TEST_F(CompareTest, ButtonsAndMenuNameWhatTheyDo)
{
    w->On_ShowOutput(3);
    QApplication::processEvents();
    ASSERT_TRUE(Panel());
    const struct
    {
        QToolButton *button;
        const char *tip;
    } buttons[] = {{Panel()->ButtonNext, "Next Difference"},
                   {Panel()->ButtonPrevious, "Previous Difference"},
                   {Panel()->ButtonMergeLeft, "Copy Difference to File A"},
                   {Panel()->ButtonMergeRight, "Copy Difference to File B"}};
    // The window adds an action's shortcut to its tip.
    for (const auto &b : buttons)
        EXPECT_TRUE(b.button->toolTip().startsWith(QLatin1String(b.tip)))
            << b.button->toolTip().toStdString();
    // Enabling and disabling the window's actions must not undo that.
    w->ActionToolsCompareMergeLeft->setEnabled(false);
    w->ActionToolsCompareMergeLeft->setEnabled(true);
    EXPECT_TRUE(
        Panel()->ButtonMergeLeft->toolTip().startsWith(QStringLiteral("Copy Difference to File A")));

    RTableView *grid = Panel()->GridCompare;
    emit grid->customContextMenuRequested(QPoint(4, 4));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    menu->close();
    EXPECT_TRUE(texts.contains(QStringLiteral("Merge Difference to File &A")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Merge Difference to File &B")));
}

} // namespace
