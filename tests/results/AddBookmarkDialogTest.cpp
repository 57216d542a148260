// The Add/Edit Bookmark dialog driven as a user drives it: what it shows
// for a selection, the caret or a bookmark, what Add stores, its errors,
// its remembered settings and the bookmark painted afterwards.
#include "BookmarkTestSupport.h"

#include "config/RStateBlocks.h"
#include "lang/builtins/RBuiltinTable.h"
#include "results/RTemplateView.h"
#include "syntax/RTheme.h"
#include "widgets/RColorPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace bookmarktest;

namespace {

// The remembered settings start at their defaults for every test.
struct Dialog
{
    // Member initialisers run before the constructor body, so saved holds the settings as the test
    // found them, before the body resets them to defaults.
    RAddBookmarkState saved = TFormAddBookmark::Settings();
    std::unique_ptr<TFormAddBookmark> d;
    Dialog()
    {
        TFormAddBookmark::Settings() = RAddBookmarkState();
        d = std::make_unique<TFormAddBookmark>();
    }
    ~Dialog()
    {
        // The dialog goes first and the restore comes last, so the restored settings win over
        // anything written while the dialog is destroyed.
        d.reset();
        TFormAddBookmark::Settings() = saved;
    }
    TFormAddBookmark *operator->() { return d.get(); }
    // A size of 0 means the caret alone, as the caret test shows. processEvents lets the shown
    // dialog handle its pending events before the test looks at its widgets.
    void Open(Rint64 start, Rint64 size)
    {
        d->Prepare(start, size);
        d->show();
        QApplication::processEvents();
    }
    // Selecting all and deleting empties the combo's edit, so the typed text replaces the old
    // array size instead of being appended to it.
    void TypeArraySize(const QString &text)
    {
        QLineEdit *edit = d->ComboArraySize->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

QColor CellColor(const QImage &image, REditOrvo *v, Rint64 address)
{
    const int bpl = v->bytesPerLine;
    Rint64 row = 0;
    v->FindRowOfLine(address / bpl, 0, &row);
    const int x = int(v->addressAreaWidth + v->leftCellX[address % bpl] - v->horizontalOffset) + 1;
    return image.pixelColor(x, v->RowToY(row) + 1);
}

} // namespace

TEST(AddBookmarkDialog, SelectionGivesArraySizeAndRangeOfTheRememberedType)
{
    BookmarkPage b;
    Dialog dialog;
    // Set before Open so that the dialog starts on the remembered type.
    TFormAddBookmark::Settings().lastType = QStringLiteral("Signed Int");
    b.page()->SetSelection(32, 12, 1);
    dialog.Open(32, 12);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Bookmark"));
    EXPECT_EQ(dialog->ButtonAdd->text(), QStringLiteral("&Add"));
    EXPECT_EQ(dialog->ComboType->currentText(), QStringLiteral("Signed Int"));
    // Twelve selected bytes of a 4-byte Signed Int give 12 / 4 = 3 elements. The size and start
    // show decimal with hex in brackets: 12 is Ch and 32 is 20h.
    EXPECT_EQ(dialog->ComboArraySize->currentText(), QStringLiteral("3"));
    EXPECT_EQ(dialog->EditSize->text(), QStringLiteral("12 [Ch]"));
    EXPECT_EQ(dialog->EditStartAddress->text(), QStringLiteral("32 [20h]"));
    // The selection is left as it was because 12 bytes hold a whole number of elements.
    EXPECT_EQ(b.page()->GetSelectionStart(), 32);
    EXPECT_EQ(b.page()->GetSelectionSize(), 12);

    // Another type recomputes the array size from the selection.
    dialog->ComboType->setCurrentIndex(2); // Signed Short
    // Signed Short is 2 bytes, so the same 12 bytes now give 6 elements, and the byte size does
    // not change.
    EXPECT_EQ(dialog->ComboArraySize->currentText(), QStringLiteral("6"));
    EXPECT_EQ(dialog->EditSize->text(), QStringLiteral("12 [Ch]"));
}

TEST(AddBookmarkDialog, CaretAloneSelectsOneElementAndAddStoresNoArray)
{
    BookmarkPage b;
    Dialog dialog;
    TFormAddBookmark::Settings().lastType = QStringLiteral("Signed Int");
    b.page()->SetCursorPosition(8, RNavReason::Plain);
    // With no selection, the dialog takes one element: "(none)" as the array size and 4 bytes for
    // one Signed Int. The page's selection then grows to cover bytes 8 to 11.
    dialog.Open(8, 0);
    EXPECT_EQ(dialog->ComboArraySize->currentText(), QStringLiteral("(none)"));
    EXPECT_EQ(dialog->EditSize->text(), QStringLiteral("4 [4h]"));
    EXPECT_EQ(b.page()->GetSelectionStart(), 8);
    EXPECT_EQ(b.page()->GetSelectionSize(), 4);
    QTest::keyClicks(dialog->EditName, QStringLiteral("len"));
    dialog->ButtonAdd->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.NameAt(0), QStringLiteral("len"));
    // An array size of "(none)" is stored as ArrayCount -1.
    EXPECT_EQ(b.At(0)->ArrayCount, -1);
    EXPECT_EQ(b.At(0)->Size, 4);
    EXPECT_EQ(b.sink.status.last(), QStringLiteral("Added bookmark 'len'."));
    // The array size text that was used is remembered at the front of the list.
    EXPECT_EQ(TFormAddBookmark::Settings().arraySizes.value(0), QStringLiteral("(none)"));
}

TEST(AddBookmarkDialog, InvalidArraySizeKeepsTheDialogOpen)
{
    BookmarkPage b;
    Dialog dialog;
    TFormAddBookmark::Settings().lastType = QStringLiteral("Signed Int");
    dialog.Open(0, 0);
    // The last: four bytes each run past 2^63.
    for (const char *text : {"0", "-3", "x1", "99999999999999999999", "4611686018427387904"}) {
        dialog.TypeArraySize(QString::fromLatin1(text));
        dialog->ButtonAdd->click();
        EXPECT_TRUE(dialog->isVisible()) << text;
        ASSERT_FALSE(b.sink.boxes.isEmpty());
        EXPECT_TRUE(b.sink.boxes.last().endsWith(QStringLiteral(": Invalidate array size.")))
            << text;
    }
    // None of the rejected inputs stored a bookmark. An array size of 2 then gives 2 × 4 = 8
    // bytes.
    EXPECT_EQ(b.Count(), 0);
    dialog.TypeArraySize(QStringLiteral("2"));
    EXPECT_EQ(dialog->EditSize->text(), QStringLiteral("8 [8h]"));
    dialog->ButtonAdd->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.At(0)->ArrayCount, 2);
}

TEST(AddBookmarkDialog, OnABookmarkItEditsAndKeepsTheRememberedColours)
{
    BookmarkPage b;
    Dialog dialog;
    TFormAddBookmark::Settings().customColors = RColor(0x111111, 0x222222);
    // Makes a bookmark at 16 named "old". The checks below show that it is an array of 2, floating
    // and big endian, with 0x00FFFF as its background. A return of 0 means it was created.
    ASSERT_EQ(b.ops->CreateBookmark(b.page(), 16, QStringLiteral("old"), BookmarkPage::IntType(),
                                    2, 1, 0x0000FF, 0x00FFFF, 1),
              0);
    // Offset 20 lies inside that bookmark's 8 bytes, 16 to 23. So the dialog opens in edit mode
    // and takes the bookmark's own start, 16, instead of 20.
    dialog.Open(20, 0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Bookmark"));
    EXPECT_EQ(dialog->ButtonAdd->text(), QStringLiteral("&Update"));
    EXPECT_EQ(dialog->EditName->text(), QStringLiteral("old"));
    EXPECT_EQ(dialog->ComboType->currentText(), QStringLiteral("Signed Int"));
    EXPECT_EQ(dialog->ComboArraySize->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(dialog->CheckFloating->isChecked());
    EXPECT_TRUE(dialog->RadioBig->isChecked());
    EXPECT_FALSE(dialog->RadioLittle->isChecked());
    EXPECT_TRUE(dialog->CheckUseCustomColor->isChecked());
    EXPECT_EQ(dialog->ColorBack->colour, 0x00FFFF);
    EXPECT_EQ(dialog->start, 16);

    dialog->EditName->setText(QStringLiteral("new"));
    dialog->ComboType->setCurrentIndex(1); // Unsigned Byte
    // The stored size is still 8 bytes after the type changes to a one-byte type, and the start
    // stays at 16.
    dialog->ButtonAdd->click();
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.NameAt(0), QStringLiteral("new"));
    EXPECT_EQ(b.At(0)->Start, 16);
    EXPECT_EQ(b.At(0)->Size, 8);
    EXPECT_EQ(b.sink.status.last(), QStringLiteral("Edited bookmark 'new'."));
    // The colours of an edited bookmark are not written back to the remembered custom colours.
    EXPECT_EQ(TFormAddBookmark::Settings().customColors, RColor(0x111111, 0x222222));
}

TEST(AddBookmarkDialog, UncheckedCustomColoursStoreTheThemeColours)
{
    BookmarkPage b;
    Dialog dialog;
    dialog.Open(0, 4);
    EXPECT_FALSE(dialog->CheckUseCustomColor->isChecked());
    EXPECT_FALSE(dialog->ColorBack->isEnabled());
    dialog->CheckUseCustomColor->click();
    EXPECT_TRUE(dialog->ColorBack->isEnabled());
    // 0xFFFFC4 is the background of a default RAddBookmarkState, which is checked at the end of
    // this file.
    EXPECT_EQ(dialog->ColorBack->colour, int32_t(0xFFFFC4)) << "the remembered default";
    // Unchecked again before Add, so the stored colours must be the current theme's bookmark
    // colours and not the picker's.
    dialog->CheckUseCustomColor->click();
    dialog->ButtonAdd->click();
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.At(0)->Rare().Colors, RBookmarksFile::CurrentBookmarkColors());
}

TEST(AddBookmarkDialog, AddedBookmarkIsPaintedInItsBackgroundColour)
{
    BookmarkPage b;
    Dialog dialog;
    // The view must be shown so that grab() captures painted cells.
    b.p->Show();
    b.page()->SetSelection(16, 4, 1);
    dialog.Open(16, 4);
    dialog->CheckUseCustomColor->click();
    dialog->ColorBack->SetColor(0x3366CC, false, 0, true);
    dialog->ButtonAdd->click();
    ASSERT_EQ(b.Count(), 1);
    // Off the bookmark and with nothing selected, its own colour shows.
    b.page()->SetSelection(100, 0, 1);
    b.page()->SetCursorPosition(100, RNavReason::Plain);
    QApplication::processEvents();
    const QImage image = b.p->View()->grab().toImage();
    // Bytes 16 and 19 are the first and last bytes of the 4-byte bookmark. Byte 20, just past it,
    // must not have the bookmark's colour.
    for (Rint64 at : {16, 19})
        EXPECT_EQ(CellColor(image, b.p->View(), at), ColorToQColor(0x3366CC)) << at;
    EXPECT_NE(CellColor(image, b.p->View(), 20), ColorToQColor(0x3366CC));
}

TEST(AddBookmarkDialog, UserStructTypeShowsUnknownSizeUntilMapped)
{
    BookmarkPage b(64);
    // The grid factory and the language builtins must be installed before the template is compiled
    // and run.
    RTemplateView::InstallAsPageGrid();
    InstallLanguageBuiltins();
    const QString path = b.dir.filePath(QStringLiteral("t.bt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // HDR is an int and a short, 4 + 2 = 6 bytes, which is the size the bookmark gets once it is
    // mapped.
    f.write("typedef struct { int a; short b; } HDR;\nHDR h;\n");
    f.close();
    RCompile *results = b.page()->PrepareTemplateResults();
    ASSERT_EQ(results->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                               false, 0),
              0);
    // The run needs the document to map the template over its bytes.
    results->File = b.p->doc.get();
    ASSERT_EQ(results->Run(), 0);
    Dialog dialog;
    dialog.Open(4, 0);
    const int item = dialog->ComboType->findText(QStringLiteral("HDR"));
    // The template's HDR comes after the types the combo already lists, at item 18.
    ASSERT_EQ(item, 18);
    dialog->ComboType->setCurrentIndex(item);
    EXPECT_EQ(dialog->EditSize->text(), QStringLiteral("???"));
    // The combo item is turned into the type's index in the template results.
    EXPECT_EQ(dialog->GetTypeIndex(item), results->FindType("HDR", false));
    dialog->ButtonAdd->click();
    ASSERT_EQ(b.Count(), 1);
    EXPECT_TRUE(b.At(0)->Flags & VF_STRUCT);
    EXPECT_EQ(b.At(0)->Size, 6) << "mapped over the document";
    EXPECT_EQ(TFormAddBookmark::Settings().lastType, QStringLiteral("HDR"));
    // Both are cleared so that later tests do not see this run or the grid factory.
    b.page()->ClearTemplateResults();
    RResultsGrid::InstallFactory(nullptr);
}

TEST(AddBookmarkDialog, SettingsBlockBefore8015KeepsLaterFieldsAtDefaults)
{
    RAddBookmarkState &s = TFormAddBookmark::Settings();
    const RAddBookmarkState saved = s;
    // Each version writes the settings block into a memory stream and reads it back.
    for (int version : {8014, 8015}) {
        s = RAddBookmarkState();
        s.lastType = QStringLiteral("Float");
        s.arraySizes = QStringList({"4", "(none)"});
        s.customColors = RColor(1, 2);
        s.useCustomColors = 1;
        s.width = 400;
        s.height = 300;
        s.optionsExpanded = 1;
        char *buffer = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&buffer, &size);
        TFormAddBookmark::WriteState(out, version);
        fclose(out);
        // The settings are reset before reading, so fields that the block does not hold keep their
        // defaults.
        s = RAddBookmarkState();
        FILE *in = fmemopen(buffer, size, "rb");
        TFormAddBookmark::ReadState(in, version);
        fclose(in);
        free(buffer);
        EXPECT_EQ(s.lastType, QStringLiteral("Float"));
        EXPECT_EQ(s.arraySizes.size(), 2);
        EXPECT_EQ(s.customColors, RColor(1, 2));
        // The 8014 block holds no useCustomColors, width or optionsExpanded, so these read back as
        // 0. The 8015 block keeps them.
        const bool later = version >= 8015;
        EXPECT_EQ(s.useCustomColors, later ? 1 : 0) << version;
        EXPECT_EQ(s.width, later ? 400 : 0) << version;
        EXPECT_EQ(s.optionsExpanded, later ? 1 : 0) << version;
    }
    // The defaults themselves.
    const RAddBookmarkState fresh;
    EXPECT_EQ(fresh.customColors, RColor(-1, int32_t(0xFFFFC4)));
    // Puts back the settings the test found at the start.
    s = saved;
}
