// The Edit menu's commands, driven through the window's own actions, with
// the document's bytes, selection and status fields checked afterwards.
#include "FileTestSupport.h"

#include "document/RClipboard.h"
#include "document/RUndoLog.h"
#include "base/threads/RMessages.h"
#include "io/RIoServices.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QStandardItemModel>
#include <QTextEdit>

using mwtest::MainWindowTest;

namespace {

struct RangeAnswer
{
    int accept = 0;
    Rint64 start = 0, size = 0;
    int byteValue = 0;
    // What the dialog was offered.
    int type = 0;
    Rint64 offeredStart = -2, offeredSize = -2;
};

class EditCommandsTest : public MainWindowTest
{
protected:
    static inline RangeAnswer range;
    static inline QList<int> colorStarts;
    static inline int colorAnswer = -1;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        range = RangeAnswer();
        colorStarts.clear();
        colorAnswer = -1;
        TFormOrvoEd::RangeDialogHook = [](int type, Rint64 *start, Rint64 *size, int *byteValue) {
            range.type = type;
            range.offeredStart = *start;
            range.offeredSize = *size;
            *start = range.start;
            *size = range.size;
            *byteValue = range.byteValue;
            return range.accept;
        };
        TFormOrvoEd::PickColorHook = [](int start) {
            colorStarts << start;
            return colorAnswer;
        };
    }

    void TearDown() override
    {
        TFormOrvoEd::RangeDialogHook = nullptr;
        TFormOrvoEd::PickColorHook = nullptr;
        MainWindowTest::TearDown();
    }

    TFormEdit *OpenBytes(const QByteArray &bytes)
    {
        TFormEdit *page = Open(MakeFile(QStringLiteral("doc.bin"), bytes));
        EXPECT_TRUE(page);
        return page;
    }
};

} // namespace

// The colour format is filled from left to right: RR, GG and BB become the
// components as two uppercase hex digits; lone letters stay as they are.
TEST_F(EditCommandsTest, InsertColorWritesTheFormattedColour)
{
    TFormEdit *page = OpenBytes(QByteArray("0123456789"));
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    config.InsertColorSetting = 0x00ABCDEF;
    struct
    {
        const char *format;
        const char *text;
    } cases[] = {
        {"#RRGGBB", "#112233"}, {"0xBBGGRR", "0x332211"},           {"R-G-B RGB", "R-G-B RGB"},
        {"RRR", "11R"},         {"rgb(RR,GG,BB)", "rgb(11,22,33)"},
    };
    colorAnswer = 0x00332211; // red 11h, green 22h, blue 33h
    QByteArray model = Bytes(doc);
    for (const auto &c : cases) {
        config.InsertColorFormat = QLatin1String(c.format);
        page->SetSelection(0, 0, 0);
        page->SetCursorPosition(2, RNavReason::None);
        w->ActionEditInsertColor->trigger();
        model.insert(2, c.text);
        EXPECT_EQ(Bytes(doc), model) << c.format;
        EXPECT_EQ(doc->UndoLog()->CurrentUndoKind(), 27) << c.format;
    }
    EXPECT_EQ(colorStarts.first(), 0x00ABCDEF);
    EXPECT_EQ(config.InsertColorSetting, 0x00332211);

    colorAnswer = -1; // cancelled
    w->ActionEditInsertColor->trigger();
    EXPECT_EQ(Bytes(doc), model);
    EXPECT_EQ(colorStarts.last(), 0x00332211) << "the dialog starts at the last colour";
}

// Date and time go in with the settings' format, replacing a selection.
TEST_F(EditCommandsTest, InsertDateTimeReplacesTheSelection)
{
    TFormEdit *page = OpenBytes(QByteArray("abcdefgh"));
    ASSERT_TRUE(page);
    config.InsertDateFormat = QStringLiteral("'<'yyyy'>'");
    page->SetSelection(2, 3, 0);
    w->ActionEditInsertDateTime->trigger();
    const QByteArray year = QByteArray::number(QDate::currentDate().year());
    EXPECT_EQ(Bytes(page->GetFile()), "ab<" + year + ">fgh");
}

// Cut, paste, undo and redo through the actions, and Delete of a selection.
TEST_F(EditCommandsTest, ClipboardUndoAndDeleteCommands)
{
    const QByteArray original("0123456789ABCDEF");
    TFormEdit *page = OpenBytes(original);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();

    w->SetInsertMode(1, true);
    page->SetSelection(4, 4, 0);
    w->ActionEditCut->trigger();
    EXPECT_EQ(Bytes(doc), QByteArray("012389ABCDEF"));
    page->SetCursorPosition(4, RNavReason::None);
    w->ActionEditPaste->trigger();
    EXPECT_EQ(Bytes(doc), original);

    page->SetSelection(0, 2, 0);
    w->ActionEditDelete->trigger();
    EXPECT_EQ(Bytes(doc), original.mid(2));

    w->ActionEditUndo->trigger();
    EXPECT_EQ(Bytes(doc), original);
    w->ActionEditUndo->trigger();
    w->ActionEditUndo->trigger();
    EXPECT_EQ(Bytes(doc), original) << "paste, then cut undone";
    EXPECT_FALSE(w->ActionEditUndo->isEnabled());
    EXPECT_FALSE(doc->IsModified());
    w->ActionEditRedo->trigger();
    EXPECT_EQ(Bytes(doc), QByteArray("012389ABCDEF"));
    EXPECT_TRUE(w->ActionEditRedo->isEnabled());
}

// Pasting Intel HEX whose seventh record has a bad checksum: the bytes go
// in and the decoder's warning stays in the status bar beside the count.
TEST_F(EditCommandsTest, PasteFromIntelKeepsTheChecksumWarningInView)
{
    RImportExportService *before = RImportExportService::Get();
    RIoImportExportService io;
    RImportExportService::Install(&io);
    QByteArray text;
    for (int i = 0; i < 7; ++i) {
        const int b = 'A' + i;
        const int check = i == 6 ? 0 : (-(1 + i + b)) & 0xFF;
        text += QString::asprintf(":0100%02X00%02X%02X\n", i, b, check).toLatin1();
    }
    text += ":00000001FF\n";
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));

    TFormEdit *page = OpenBytes(QByteArray());
    ASSERT_TRUE(page);
    w->ActionEditPasteFromIntel->trigger();
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("ABCDEFG"));
    RStatusLabel *field = w->StatusField(0);
    EXPECT_EQ(field->text(), QStringLiteral("Inserted: 7 bytes. Invalid checksum detected on "
                                            "line 7 of clipboard data."));
    EXPECT_TRUE(IsStatusWarningShown());

    RImportExportService::Install(before);
}

// Select All covers the document with the caret at its end; the marks make
// a selection and the go-to commands land on its edges.
TEST_F(EditCommandsTest, SelectAllMarksAndSelectionEdges)
{
    TFormEdit *page = OpenBytes(QByteArray(40, 'x'));
    ASSERT_TRUE(page);
    w->ActionSelectAll->trigger();
    EXPECT_EQ(page->GetSelectionStart(), 0);
    EXPECT_EQ(page->GetSelectionSize(), 40);
    EXPECT_EQ(page->GetCursorPosition(), 40);

    page->SetSelection(0, 0, 0);
    page->SetCursorPosition(5, RNavReason::None);
    w->ActionSelectMarkStart->trigger();
    page->SetCursorPosition(12, RNavReason::None);
    w->ActionSelectMarkEnd->trigger();
    EXPECT_EQ(page->GetSelectionStart(), 5);
    EXPECT_EQ(page->GetSelectionSize(), 7);
    w->ActionSelectGotoStart->trigger();
    EXPECT_EQ(page->GetCursorPosition(), 5);
    w->ActionSelectGotoEnd->trigger();
    EXPECT_EQ(page->GetCursorPosition(), 12);
}

// Select Line on a hex page takes the caret's row; each further press adds
// the next row, and the last row ends at the document's end.
TEST_F(EditCommandsTest, SelectLineExtendsByHexRows)
{
    TFormEdit *page = OpenBytes(QByteArray(40, 'x'));
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->IsTextMode());
    const Rint64 row = page->GetBytesPerRow();
    ASSERT_EQ(row, 16);
    page->SetCursorPosition(5, RNavReason::None);
    const Rint64 ends[] = {16, 32, 40, 40};
    for (const Rint64 end : ends) {
        w->ActionSelectLine->trigger();
        EXPECT_EQ(page->GetSelectionStart(), 0);
        EXPECT_EQ(page->GetSelectionSize(), end);
    }
}

// Insert Bytes offers the caret; Overwrite Bytes offers the selection, or
// the caret and an empty size. A cancelled or empty answer changes nothing.
TEST_F(EditCommandsTest, InsertAndOverwriteBytesThroughTheRangeDialog)
{
    const QByteArray original("0123456789");
    TFormEdit *page = OpenBytes(original);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();

    page->SetCursorPosition(3, RNavReason::None);
    w->ActionEditInsertBytes->trigger(); // cancelled
    EXPECT_EQ(range.type, 1);
    EXPECT_EQ(range.offeredStart, 3);
    EXPECT_EQ(range.offeredSize, -1);
    EXPECT_EQ(Bytes(doc), original);

    range.accept = 1;
    range.start = 3;
    range.size = 2;
    range.byteValue = 0x2A;
    w->ActionEditInsertBytes->trigger();
    EXPECT_EQ(Bytes(doc), QByteArray("012**3456789"));
    EXPECT_EQ(doc->UndoLog()->CurrentUndoKind(), 7);

    page->SetSelection(6, 3, 0);
    range.start = 0;
    range.size = 4;
    range.byteValue = 0x2D;
    w->ActionEditOverwriteBytes->trigger();
    EXPECT_EQ(range.type, 2);
    EXPECT_EQ(range.offeredStart, 6);
    EXPECT_EQ(range.offeredSize, 3);
    EXPECT_EQ(Bytes(doc), QByteArray("----*3456789"));
    EXPECT_EQ(doc->UndoLog()->CurrentUndoKind(), 9);
    EXPECT_EQ(page->GetSelectionStart(), 0);
    EXPECT_EQ(page->GetSelectionSize(), 4);
    EXPECT_EQ(page->GetCursorPosition(), 0);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Overwrote: 4 bytes"));

    page->SetSelection(0, 0, 0);
    page->SetCursorPosition(8, RNavReason::None);
    range.size = 0;
    w->ActionEditOverwriteBytes->trigger();
    EXPECT_EQ(range.offeredStart, 8);
    EXPECT_EQ(range.offeredSize, -1);
    EXPECT_EQ(Bytes(doc), QByteArray("----*3456789"));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Overwrote: 4 bytes"));
}

// Choosing a clipboard needs no page: the slot, its check mark and the
// status field follow.
TEST_F(EditCommandsTest, ChoosingAClipboardWithoutAPage)
{
    ASSERT_EQ(gCurrentEditor, nullptr);
    w->ActionEditClipboard3->trigger();
    EXPECT_EQ(w->Clipboard()->CurrentSlot(), 3);
    EXPECT_EQ(w->StatusField(13)->text(), QStringLiteral("3"));
    EXPECT_TRUE(w->ActionEditClipboard3->isChecked());
    w->ActionEditClipboardWindows->trigger();
    EXPECT_EQ(w->Clipboard()->CurrentSlot(), 0);
    EXPECT_FALSE(w->ActionEditClipboard3->isChecked());
}

// Copy and Select All act on a result table or a text box that has the
// focus, not on the document.
TEST_F(EditCommandsTest, CopyAndSelectAllFollowTheFocusedWidget)
{
    TFormEdit *page = OpenBytes(QByteArray("abcdef"));
    ASSERT_TRUE(page);
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    QStandardItemModel model(1, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("cell")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("other")));
    auto *table = new RTableView(w);
    table->setModel(&model);
    table->show();
    table->setCurrentIndex(model.index(0, 0));
    table->selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
    table->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), table);
    page->SetSelection(0, 3, 0);
    w->ActionEditCopy->trigger();
    // A table unbound to a panel's settings selects and copies by rows.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("cell\tother"));

    auto *edit = new QTextEdit(w);
    edit->setPlainText(QStringLiteral("some text"));
    edit->show();
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    w->ActionSelectAll->trigger();
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("some text"));
    EXPECT_EQ(page->GetSelectionSize(), 3) << "the document's selection stays";
    w->ActionEditCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("some text"));
    delete edit;
    delete table;

    page->FocusEditor();
    w->ActionEditCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toLatin1(), QByteArray("abc"));
}

// Typed digits are taken back with the Undo key until Undo is disabled, and
// come again with the Redo key.
TEST_F(EditCommandsTest, UndoAndRedoKeysReachTheCommands)
{
    const QByteArray original(16, '\0');
    const QString path = MakeFile(QStringLiteral("keys.bin"), original);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    w->HandleArgument(path);
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    page->FocusEditor();
    QWidget *view = QApplication::focusWidget();
    ASSERT_TRUE(view);
    QTest::keyClicks(view, QStringLiteral("4142"));
    const QByteArray typed = Bytes(doc);
    EXPECT_EQ(typed.left(2), QByteArray("AB"));
    ASSERT_TRUE(w->ActionEditUndo->isEnabled());

    int presses = 0;
    while (w->ActionEditUndo->isEnabled() && presses < 10) {
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        ++presses;
    }
    EXPECT_EQ(Bytes(doc), original);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(w->ActionEditRedo->isEnabled());
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Redo).mid(0, 1))
        for (int i = 0; i < presses; ++i)
            QTest::keySequence(view, key);
    EXPECT_EQ(Bytes(doc), typed);
}
