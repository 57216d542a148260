// The editors of value cells: date and time masks, the colour dialog and
// the drop-down list of enum constants.
#include "ResultsTestSupport.h"

#include "config/RConfig.h"
#include "document/RUndoLog.h"
#include "lang/interp/RRowTexts.h"
#include "widgets/RToolButton.h"
#include "widgets/TFormFloatingList.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QListWidget>

using resultstest::ResultsPage;

namespace {

// The whole document is read and the requested slice is cut from it. A range running past the end
// gives fewer bytes.
QByteArray Bytes(RFile *doc, Rint64 pos, int count)
{
    return pagetest::ReadAll(doc).mid(int(pos), count);
}

// Events are processed so the grid's reaction to the new current cell has run before the test
// checks it. That reaction includes the drop-down button appearing.
void OpenValueCell(ResultsPage &r, int row)
{
    r.grid->setFocus();
    r.grid->setCurrentIndex(r.grid->model()->index(row, 1));
    QApplication::processEvents();
}

} // namespace

TEST(ResultsEditors, DateAndTimeValuesAreEditedThroughTheirMasks)
{
    // Thirty-two bytes of 0x01 are enough to back every declared variable, so the run succeeds.
    ResultsPage r("DOSDATE d;\nDOSTIME t;\nFILETIME f;\ntime_t u;\nDOSDATE days[2];\n"
                  "uint plain;\n",
                  QByteArray(32, '\x01'));
    ASSERT_EQ(r.runResult, 0);
    ASSERT_TRUE(gConfig);
    // The masks come from the configuration rather than being written out, so the test follows
    // whatever formats it holds.
    const QString date = gConfig->GetDateInputMask(), time = gConfig->GetTimeInputMask(),
                  both = gConfig->GetDateTimeInputMask();
    // Expanding days[2] brings up its element rows, so days[0] can be found below.
    r.grid->ToggleRow(r.RowNamed(QStringLiteral("days[2]")), 1, 0);
    const struct
    {
        const char *row;
        QString mask;
    } cases[] = {{"d", date},        {"t", time},       {"f", both},
                 {"u", both},        {"days[2]", {}},   {"days[0]", date},
                 {"plain", {}}};
    for (const auto &c : cases) {
        int row = r.RowNamed(QString::fromLatin1(c.row));
        if (row < 0) // elements show as "[0]" under their array
            row = r.RowNamed(QString::fromLatin1(c.row).mid(4));
        ASSERT_GE(row, 0) << c.row;
        // The unique_ptr owns the editor, so each case deletes its editor before the next one is
        // created.
        std::unique_ptr<QWidget> editor(r.grid->CreateCellEditor(r.grid->viewport(), 1, row));
        auto *edit = qobject_cast<QLineEdit *>(editor.get());
        ASSERT_TRUE(edit) << c.row;
        EXPECT_EQ(edit->inputMask(), c.mask) << c.row;
        EXPECT_FALSE(edit->hasFrame());
    }
    // Rows past the list get no editor.
    EXPECT_EQ(r.grid->CreateCellEditor(r.grid->viewport(), 1, r.grid->ListCount()), nullptr);
}

TEST(ResultsEditors, ColourValuesAreEditedInTheColourDialog)
{
    // withAlpha's 16 bytes hold "#FF000080 Red" padded with zeros. plain's 16 bytes hold "#00FF00"
    // followed by 9 zeros, so plain starts at offset 16.
    QByteArray bytes("#FF000080 Red", 13);
    bytes += QByteArray(16 - bytes.size(), '\0');
    bytes += QByteArray("#00FF00", 7) + QByteArray(9, '\0');
    ResultsPage r("char withAlpha[16] <edit=color>;\nchar plain[16] <edit=color>;\n", bytes);
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    const int alphaRow = r.RowNamed(QStringLiteral("withAlpha[16]"));
    const int plainRow = r.RowNamed(QStringLiteral("plain[16]"));
    ASSERT_GE(alphaRow, 0);
    ASSERT_GE(plainRow, 0);
    ASSERT_EQ(r.grid->GetEditKind(1, alphaRow), int(RRowTexts::EditColor));

    auto open = [&](int row) -> QColorDialog * {
        // Deferred deletions from the previous edit run first, so that edit's widgets are gone
        // before a new editor opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OpenValueCell(r, row);
        r.grid->edit(r.grid->currentIndex());
        QApplication::processEvents();
        // The new dialog is found as the visible QColorDialog among the top-level widgets. If the
        // edit opened none, the lambda returns nullptr.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QColorDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    };

    // The alpha part of the text keeps the alpha channel and comes back last.
    QColorDialog *dialog = open(alphaRow);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    // The alpha digits 80 in the text become alpha 128.
    EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0, 128));
    dialog->setCurrentColor(QColor(0x12, 0x34, 0x56, 0x40));
    dialog->accept();
    QApplication::processEvents();
    // The text is replaced whole: the ninth byte, which was the space before "Red", now ends the
    // string with a zero.
    EXPECT_EQ(Bytes(r.p->doc.get(), 0, 10), QByteArray("#12345640\0", 10));

    // Cancelled: nothing is written.
    dialog = open(plainRow);
    ASSERT_TRUE(dialog);
    // plain's text has no alpha digits, so its dialog offers no alpha channel.
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    dialog->setCurrentColor(QColor(Qt::blue));
    dialog->reject();
    QApplication::processEvents();
    EXPECT_EQ(Bytes(r.p->doc.get(), 16, 8), QByteArray("#00FF00\0", 8));

    dialog = open(plainRow);
    ASSERT_TRUE(dialog);
    dialog->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
    dialog->accept();
    QApplication::processEvents();
    // Six hex digits are written with no alpha part, because plain's text had none.
    EXPECT_EQ(Bytes(r.p->doc.get(), 16, 8), QByteArray("#ABCDEF\0", 8));
}

TEST(ResultsEditors, EnumValuesArePickedFromTheDropDownList)
{
    // The bytes give p = 1 (X), f = 5 (A | C) and n = 0.
    ResultsPage r("enum <uchar> PLAIN { X = 1, Y = 2 } p;\n"
                  "enum <uchar> FL { A = 1, B = 2, C = 4 };\nFL f <edit=flags>;\nuchar n;\n",
                  QByteArray("\x01\x05\x00", 3));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    const int p = r.RowNamed(QStringLiteral("p")), f = r.RowNamed(QStringLiteral("f")),
              n = r.RowNamed(QStringLiteral("n"));
    ASSERT_GE(p, 0);

    // Only the value cell of an enum row carries the button.
    OpenValueCell(r, n);
    // Neither the plain uchar n nor the name column of the enum row p shows the button.
    EXPECT_FALSE(r.grid->speedButton && r.grid->speedButton->isVisible());
    r.grid->setCurrentIndex(r.grid->model()->index(p, 0));
    EXPECT_FALSE(r.grid->speedButton && r.grid->speedButton->isVisible());
    OpenValueCell(r, p);
    ASSERT_TRUE(r.grid->speedButton);
    EXPECT_TRUE(r.grid->speedButton->isVisible());
    const QRect cell = r.grid->visualRect(r.grid->currentIndex());
    // The button's geometry is relative to the grid. It is shifted by the viewport's offset to
    // compare with the cell rectangle, and sits at the cell's top right.
    const QRect button = r.grid->speedButton->geometry().translated(-r.grid->viewport()->pos());
    EXPECT_EQ(button.right(), cell.right());
    EXPECT_EQ(button.top(), cell.top());

    QTest::mouseClick(r.grid->speedButton, Qt::LeftButton);
    TFormFloatingList *list = TFormFloatingList::GetFloatingList();
    ASSERT_TRUE(list->isVisible());
    // The list has one line per constant, with its value in parentheses.
    ASSERT_EQ(list->ListInspector->count(), 2);
    EXPECT_EQ(list->ListInspector->item(1)->text(), QStringLiteral("Y (2)"));
    // Row 0 is X, which is p's current value of 1.
    EXPECT_EQ(list->ListInspector->currentRow(), 0); // the current value
    list->on_ListInspector_itemClicked(list->ListInspector->item(1));
    QApplication::processEvents();
    // Picking Y writes 2 to p's byte, and the list closes.
    EXPECT_EQ(Bytes(r.p->doc.get(), 0, 1), QByteArray("\x02", 1));
    EXPECT_FALSE(list->isVisible());

    // Flags: the ticked names joined by "|"; closing unchanged writes nothing.
    OpenValueCell(r, f);
    QTest::mouseClick(r.grid->speedButton, Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    // f = 5 = A (1) | C (4), so the first and third names are ticked.
    EXPECT_EQ(list->GetCheckStates(), QStringList({"1", "0", "1"}));
    RUndoLog *log = r.p->doc->UndoLog();
    // The undo count is taken before the list is closed unchanged. A document without a log counts
    // as 0.
    const int undoCount = log ? log->UndoCount() : 0;
    list->hide();
    QApplication::processEvents();
    EXPECT_EQ(log ? log->UndoCount() : 0, undoCount);
    QTest::mouseClick(r.grid->speedButton, Qt::LeftButton);
    list->ListInspector->item(0)->setCheckState(Qt::Unchecked);
    list->ListInspector->item(1)->setCheckState(Qt::Checked);
    list->hide();
    QApplication::processEvents();
    // B and C are ticked, so the byte becomes 2 | 4 = 6.
    EXPECT_EQ(Bytes(r.p->doc.get(), 1, 1), QByteArray("\x06", 1));
}

TEST(ResultsEditors, ValuesThatOpenColouredMembersRepaintThePage)
{
    ResultsPage r("uchar a;\nuchar b;\n", QByteArray("\x05\x06", 2));
    ASSERT_EQ(r.runResult, 0);
    // The flag is set by hand so that the effect of asking for each column's text can be seen.
    r.results->FoundNodeHighlight = 1;
    r.grid->GetCellText(0, 0);
    EXPECT_EQ(r.results->FoundNodeHighlight, 1); // names do not ask
    r.grid->GetCellText(1, 0);
    EXPECT_EQ(r.results->FoundNodeHighlight, 0);
}
