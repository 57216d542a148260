#include "RecordingSink.h"
#include "ResultsTestSupport.h"

#include "base/containers/RListUInt64.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "document/RUndoLog.h"
#include "lang/interp/RRowTexts.h"
#include "page/RPageAccess.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <cstdio>
#include <gtest/gtest.h>

using resultstest::ResultsPage;

namespace {

// Types text into the value cell's editor and commits it with Return.
void EditValue(ResultsPage &r, int row, const QString &text)
{
    // Editors closed before are deleted first, so the new one is found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QModelIndex index = r.grid->model()->index(row, 1);
    r.grid->setCurrentIndex(index);
    r.grid->edit(index);
    auto *editor = r.grid->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    // Each character as a key press that carries it, as a keyboard layout
    // with that character gives it.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(editor, ch.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(editor, &press);
        QApplication::sendEvent(editor, &release);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The refresh the write posts, and what that posts in turn, run before
    // the next edit, as they do between two edits of a user.
    QApplication::processEvents();
    QTest::qWait(0);
}

uint8_t ByteAt(RFile *doc, Rint64 pos)
{
    uint8_t b = 0;
    doc->ReadBytes(pos, 1, &b);
    return b;
}

QString Hex(Rint64 v)
{
    return FormatInteger(v, 2, true, RRowTexts::HexStyle());
}

QAction *Action(RTemplateView *grid, const char *name)
{
    return grid->findChild<QAction *>(QString::fromLatin1(name));
}

} // namespace

TEST(TemplateCells, EditingAValueWritesTheDocument)
{
    ResultsPage r("uchar a;\nuchar b;\n", QByteArray("\x05\x06", 2));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    EditValue(r, 0, QStringLiteral("300"));
    EXPECT_EQ(r.env.host.status, QStringLiteral("Invalid value '300' or out of range."));
    EXPECT_EQ(ByteAt(r.p->doc.get(), 0), 5);

    EditValue(r, 0, QStringLiteral("200"));
    EXPECT_EQ(ByteAt(r.p->doc.get(), 0), 200);
    EXPECT_EQ(r.env.host.status, QStringLiteral("Edited template variable."));
    RUndoLog *log = r.p->doc->UndoLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(RUndoLog::GetOperationName(log->CurrentUndoKind()), QStringLiteral("Template Edit"));
    EXPECT_EQ(r.grid->GetCellText(1, 0), QStringLiteral("200"));
    EXPECT_EQ(r.grid->currentIndex(), r.grid->model()->index(0, 1));

    // The same text again changes nothing and says nothing.
    r.env.host.status.clear();
    EXPECT_FALSE(r.grid->SetCellText(1, 0, QStringLiteral("200")));
    EXPECT_TRUE(r.env.host.status.isEmpty());
    // Rows past the list are empty and not editable.
    EXPECT_FALSE(r.grid->IsCellEditable(1, 5));
    EXPECT_EQ(r.grid->GetCellText(1, 5), QString());
}

TEST(TemplateCells, StructsAreNotEditable)
{
    ResultsPage r("struct S { uchar x; } s;\n", QByteArray("\x01", 1));
    ASSERT_EQ(r.runResult, 0);
    EXPECT_FALSE(r.grid->model()->flags(r.grid->model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(r.grid->SetCellText(1, 0, QStringLiteral("3")));
    EXPECT_EQ(ByteAt(r.p->doc.get(), 0), 1);
}

TEST(TemplateCells, RefreshDuringAnEditRunsOnceAfterIt)
{
    ResultsPage r("uchar a;\n", QByteArray("\x05", 1));
    QSignalSpy resets(r.grid->model(), &QAbstractItemModel::modelReset);
    r.grid->applyingEdit = 1;
    r.grid->Refresh();
    r.grid->Refresh();
    EXPECT_EQ(resets.count(), 0);
    r.grid->applyingEdit = 0;
    QApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
}

TEST(TemplateCells, WatchModeRowCounts)
{
    struct Case
    {
        int variables;
        int rows;
    } cases[] = {{3, 10}, {12, 13}};
    for (const Case &c : cases) {
        QByteArray source;
        for (int i = 0; i < c.variables; ++i)
            source += "uchar v" + QByteArray::number(i) + ";\n";
        ResultsPage r(source, QByteArray(16, '\0'));
        r.grid->watchMode = 1;
        r.grid->Refresh();
        EXPECT_EQ(r.grid->model()->rowCount(), c.rows) << c.variables;
        EXPECT_EQ(r.grid->GetCellText(1, c.variables), QString());
    }
}

TEST(TemplateCells, CheckValuesAndColourTexts)
{
    struct Case
    {
        const char *text;
        int value;
    } checks[] = {{"On (1)", 1}, {"0", 0}, {"Off (0)", 0}, {"1 extra", 1}};
    for (const Case &c : checks)
        EXPECT_EQ(RTemplateView::ParseCheckValue(QString::fromLatin1(c.text)), c.value) << c.text;

    QColor color;
    bool alpha = false;
    QString rest;
    RTemplateView::ParseColorText(QStringLiteral("#FF000080 Red"), color, alpha, rest);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(color, QColor(255, 0, 0, 128));
    EXPECT_EQ(rest.trimmed(), QStringLiteral("Red"));
    RTemplateView::ParseColorText(QStringLiteral("#00FF00"), color, alpha, rest);
    EXPECT_FALSE(alpha);
    EXPECT_EQ(color, QColor(0, 255, 0));
    RTemplateView::ParseColorText(QStringLiteral("nonsense"), color, alpha, rest);
    EXPECT_FALSE(color.isValid());
}

TEST(TemplateCells, ColourSwatchIsOpaqueWithItsAlphaPercent)
{
    ResultsPage r("uchar a;\n", QByteArray("\x05", 1));
    auto *delegate = qobject_cast<RTemplateItemDelegate *>(r.grid->itemDelegate());
    ASSERT_TRUE(delegate);
    QImage image(120, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QString text = QStringLiteral("#FF000080 Red");
    int x = 0;
    {
        QPainter painter(&image);
        x = delegate->PaintColorSwatch(&painter, QRect(0, 0, 120, 24), text);
    }
    EXPECT_EQ(text, QStringLiteral("Red"));
    // Swatch from (1,1) to (3*23-9, 20); its fill is opaque red.
    EXPECT_EQ(x, 3 * 23 - 9 + 4);
    EXPECT_EQ(image.pixelColor(4, 4), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 10), QColor(0xB0, 0xB0, 0xB0));
    // "50%" is written in it (white on the dark swatch is not: red's value is 255).
    int dark = 0;
    for (int yy = 2; yy < 20; ++yy)
        for (int xx = 2; xx < 3 * 23 - 9; ++xx)
            dark += image.pixelColor(xx, yy).red() < 128;
    EXPECT_GT(dark, 10);

    // Without an alpha part no percentage is written.
    image.fill(Qt::white);
    text = QStringLiteral("#00FF00");
    {
        QPainter painter(&image);
        delegate->PaintColorSwatch(&painter, QRect(0, 0, 120, 24), text);
    }
    int other = 0;
    for (int yy = 2; yy < 20; ++yy)
        for (int xx = 2; xx < 3 * 23 - 9; ++xx)
            other += image.pixelColor(xx, yy) != QColor(0, 255, 0);
    EXPECT_EQ(other, 0);
}

TEST(TemplateFormats, HiddenBitAndStartModes)
{
    ResultsPage r("uchar pad[0x100];\nstruct S { uchar x[0x20]; uchar m; } s;\n",
                  QByteArray(0x140, '\0'));
    ASSERT_EQ(r.runResult, 0);
    int32_t widths[7] = {250, 120, 80, 80, 105, 62, 0};
    int32_t formats[7] = {10001, 0, 0x8002, 2, 0, -1, 0x8000};
    int32_t mode = 1;
    r.grid->SetColumnState(7, widths, formats, &mode, nullptr, nullptr, nullptr);
    EXPECT_TRUE(r.grid->isColumnHidden(2));
    EXPECT_TRUE(r.grid->isColumnHidden(6));
    EXPECT_FALSE(r.grid->isColumnHidden(5));
    r.grid->ToggleRow(1, 1, 0);
    const int m = r.RowNamed("m");
    ASSERT_GE(m, 0);
    EXPECT_EQ(r.grid->GetCellText(2, m), Hex(0x20));
    EXPECT_EQ(r.grid->GetCellText(2, 1), Hex(0x100)); // top level: unchanged
    mode = 0;
    EXPECT_EQ(r.grid->GetCellText(2, m), Hex(0x120));
    formats[2] = 1;
    EXPECT_EQ(r.grid->GetCellText(2, m), QStringLiteral("288"));

    // Showing the Comment column stored at width 0 gives it 100 pixels,
    // and every other view following the signal re-applies it.
    QSignalSpy all(r.grid, &RResultsGrid::OnUpdateAllTemplateResults);
    r.grid->GetDisplayFormatMenu();
    Action(r.grid, "ActionFormatCol7Show")->trigger();
    EXPECT_FALSE(r.grid->isColumnHidden(6));
    EXPECT_EQ(r.grid->horizontalHeader()->sectionSize(6), 100);
    EXPECT_EQ(formats[6], 0);
    EXPECT_EQ(all.count(), 1);

    // Hex for an unset Color format stores 2 and keeps it shown; start
    // modes change no other view.
    formats[3] = -1;
    Action(r.grid, "ActionFormatCol4Hex")->trigger();
    EXPECT_EQ(formats[3], 2);
    EXPECT_FALSE(r.grid->isColumnHidden(3));
    Action(r.grid, "ActionStartAddressesOffset")->trigger();
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(all.count(), 2);
    r.grid->UpdateFormatActions();
    EXPECT_TRUE(Action(r.grid, "ActionFormatCol4Hex")->isChecked());
    EXPECT_TRUE(Action(r.grid, "ActionStartAddressesOffset")->isChecked());
    EXPECT_FALSE(Action(r.grid, "ActionStartAddressesLocal")->isChecked());
}

TEST(TemplateFormats, ColumnStateRecordsByVersion)
{
    pagetest::Environment env;
    RPageResultsState *layout = TFormEdit::ResultsLayout();
    const RPageResultsState saved = *layout;
    struct Case
    {
        int version;
        int count;
        int extra; // ints after the start-address mode
    } cases[] = {{14005, 7, 1}, {14001, 6, 0}};
    for (const Case &c : cases) {
        FILE *f = tmpfile();
        ASSERT_TRUE(f);
        for (int i = 0; i < c.count; ++i) {
            int32_t w = 300 + i;
            fwrite(&w, 4, 1, f);
        }
        for (int i = 0; i < c.count; ++i) {
            int32_t fm = i == 0 ? 10000 : 1;
            fwrite(&fm, 4, 1, f);
        }
        int32_t tail[2] = {2, 1};
        fwrite(tail, 4, size_t(1 + c.extra), f);
        rewind(f);
        ASSERT_TRUE(RStateBlocks::Get(19));
        RStateBlocks::Get(19)->Read(f, c.version);
        EXPECT_EQ(ftell(f), long(4 * (2 * c.count + 1 + c.extra))) << c.version;
        fclose(f);
        EXPECT_EQ(layout->columns.widths[4], 304);
        EXPECT_EQ(layout->columns.widths[5], 62) << c.version;
        EXPECT_EQ(layout->startMode, 2);
        if (c.version == 14001) {
            EXPECT_EQ(layout->columns.formats[0], 10001);
        } else {
            EXPECT_EQ(layout->columns.widths[6], 306);
            EXPECT_EQ(layout->columns.formats[0], 10000);
            EXPECT_EQ(layout->selectMode, 1);
        }
    }
    // Writing always gives seven and seven and the three ints.
    FILE *f = tmpfile();
    RStateBlocks::Get(19)->Write(f, RConfigVersion::kConfigVersion);
    EXPECT_EQ(ftell(f), long(4 * 17));
    fclose(f);
    *layout = saved;
}

TEST(PageResults, HintOfADeepVariable)
{
    QByteArray source;
    for (int i = 6; i >= 1; --i)
        source += "struct L" + QByteArray::number(i) + " { " +
                  (i == 6 ? QByteArray("uchar v;") : "L" + QByteArray::number(i + 1) + " n;") +
                  " };\n";
    source += "uchar lead;\nL1 top;\n";
    ResultsPage r(source, QByteArray("\x00\x2a", 2));
    ASSERT_EQ(r.runResult, 0);
    QString hint = QStringLiteral("unchanged");
    r.page()->EditorTemplateHint(1, 0, hint);
    const QStringList lines = hint.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6) << hint.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("..."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("   n"))) << lines[1].toStdString();
    EXPECT_FALSE(lines[1].startsWith(QStringLiteral("    ")));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("               v = "))) << hint.toStdString();
    // A shallow variable starts at depth 0 without dots.
    hint.clear();
    r.page()->EditorTemplateHint(0, 0, hint);
    EXPECT_TRUE(hint.startsWith(QStringLiteral("lead = "))) << hint.toStdString();
    // Nothing at the position: the hint stays.
    hint = QStringLiteral("kept");
    r.page()->EditorTemplateHint(5, 0, hint);
    EXPECT_EQ(hint, QStringLiteral("kept"));
}

TEST(PageResults, HighlightVariableGivesMemberStructAndBoundaries)
{
    ResultsPage r("uint lead;\nstruct S { ushort a; uchar b; uint c; } s;\n",
                  QByteArray(16, '\0'));
    ASSERT_EQ(r.runResult, 0);
    Rint64 start, end, sStart, sEnd;
    RListUInt64 bounds;
    r.page()->EditorGetHighlightVariable(6, 1, start, end, 1, sStart, sEnd, &bounds);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(sStart, 4);
    EXPECT_EQ(sEnd, 11);
    std::vector<uint64_t> got;
    for (int i = 0; i < bounds.Count; ++i)
        got.push_back(bounds.Items[i]);
    EXPECT_EQ(got, (std::vector<uint64_t>{4, 6, 7, 11}));
    // Hovering the struct itself: no single-variable range.
    r.page()->EditorGetHighlightVariable(4, 1, start, end, 1, sStart, sEnd, &bounds);
    EXPECT_EQ(start, 4); // the member a covers position 4
    r.page()->EditorGetHighlightVariable(1, 1, start, end, 1, sStart, sEnd, &bounds);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(sStart, -1);
    r.page()->EditorGetHighlightVariable(14, 1, start, end, 1, sStart, sEnd, &bounds);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(sEnd, -1);
}

// The settings' hex notation reaches the results' Start and Size cells and
// hex values, as it reaches the status bar: "0xFF" puts the marker in front,
// "FF" leaves it out.
TEST(TemplateCells, TheHexNotationSettingReachesTheCells)
{
    ResultsPage r("uchar a;\nuchar b <format=hex>;\n", QByteArray("\x05\xAB", 2));
    ASSERT_EQ(r.runResult, 0);
    int lowercase = 0, notation = 0;
    RFormatOptions::SetSource(&lowercase, &notation);
    struct Case
    {
        int notation;
        const char *start, *size, *value;
    };
    const Case cases[] = {{0, "1h", "1h", "ABh"}, {1, "0x1", "0x1", "0xAB"}, {2, "1", "1", "AB"}};
    for (const Case &c : cases) {
        notation = c.notation;
        r.grid->Refresh();
        EXPECT_EQ(r.grid->GetCellText(2, 1), QLatin1String(c.start)) << c.notation;
        EXPECT_EQ(r.grid->GetCellText(3, 1), QLatin1String(c.size)) << c.notation;
        EXPECT_EQ(r.grid->GetCellText(1, 1), QLatin1String(c.value)) << c.notation;
    }
    RFormatOptions::SetSource(nullptr, nullptr);
}

// A variable with a write function takes a typed value through it: the
// function decides the bytes.
TEST(TemplateCells, AWriteFunctionTurnsTheTypedTextIntoTheBytes)
{
    ResultsPage r("void wr(int &v, string s) { v = Atoi(s) * 2; }\n"
                  "int v <write=wr>;\n"
                  "uchar after;\n",
                  QByteArray(5, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    const int row = r.RowNamed(QStringLiteral("v"));
    ASSERT_GE(row, 0);
    EditValue(r, row, QStringLiteral("5"));
    EXPECT_EQ(pagetest::ReadAll(r.p->doc.get()), QByteArray("\x0A\x00\x00\x00\x00", 5));
    EXPECT_EQ(r.grid->GetCellText(1, row), QStringLiteral("10"));
    // "(error)" is what a failing read shows, never a value to write.
    EXPECT_FALSE(r.grid->SetCellText(1, row, QStringLiteral("(error)")));
    EXPECT_EQ(pagetest::ReadAll(r.p->doc.get()), QByteArray("\x0A\x00\x00\x00\x00", 5));
}

// A write function that refuses the text says why on the status bar; the
// view's own out-of-range warning must not take its place.
TEST(TemplateCells, AWriteFunctionsOwnWarningStaysOnTheStatusBar)
{
    ResultsPage r("int refuse(int &v, string s) { return -2; }\n"
                  "string wrong(int &v, string s) { return \"no\"; }\n"
                  "int a <write=refuse>;\n"
                  "int b <write=wrong>;\n",
                  QByteArray(8, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    struct Case
    {
        const char *row;
        const char *warning;
    } cases[] = {{"a", "Write function 'refuse' returned an error code (-2)."},
                 {"b", "Write function 'wrong' should be void or return an int."}};
    for (const Case &c : cases) {
        orvotest::RecordingSink sink;
        r.env.host.calls.clear();
        const int row = r.RowNamed(QString::fromLatin1(c.row));
        ASSERT_GE(row, 0);
        EditValue(r, row, QStringLiteral("5"));
        EXPECT_EQ(sink.status, QStringList{QString::fromLatin1(c.warning)}) << c.row;
        const QString shown = r.env.host.calls.join(QLatin1Char('|'));
        EXPECT_FALSE(shown.contains(QStringLiteral("Invalid value"))) << shown.toStdString();
    }
    EXPECT_EQ(pagetest::ReadAll(r.p->doc.get()), QByteArray(8, '\0'));
}

// read=NULL on a variable takes away the read function its type brought:
// the row shows its own number.
TEST(TemplateCells, ReadNullShowsThePlainValue)
{
    ResultsPage r("string rd(int &v) { return \"READ\"; }\n"
                  "typedef int T <read=rd>;\n"
                  "T x1;\n"
                  "T x2 <read=NULL>;\n",
                  QByteArray("\x01\x00\x00\x00\x07\x00\x00\x00", 8));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    EXPECT_EQ(r.grid->GetCellText(1, r.RowNamed(QStringLiteral("x1"))), QStringLiteral("READ"));
    EXPECT_EQ(r.grid->GetCellText(1, r.RowNamed(QStringLiteral("x2"))), QStringLiteral("7"));
}

// Opening an on-demand structure runs its body: the row's size becomes what
// the body read, not what the size attribute gave.
TEST(TemplateCells, OpeningAnOnDemandStructureShowsTheSizeItsBodyRead)
{
    ResultsPage r("struct R { uint x; uint y; };\n"
                  "int sz(R &r) { return 16; }\n"
                  "R r <size=sz>;\n"
                  "uchar after;\n",
                  QByteArray(20, '\x01'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    const int row = r.RowNamed(QStringLiteral("r"));
    ASSERT_GE(row, 0);
    ASSERT_EQ(r.grid->GetCellText(3, row), Hex(16));
    r.grid->ToggleRow(row, 1, 0);
    ASSERT_EQ(r.grid->GetCellText(0, row + 2), QStringLiteral("y"));
    EXPECT_EQ(r.grid->GetCellText(3, row), Hex(8));
    EXPECT_EQ(r.grid->GetCellText(2, r.RowNamed(QStringLiteral("after"))), Hex(16));
}

// An 8-bit string reads and writes in the page's character set.
TEST(TemplateCells, EightBitStringsFollowThePageCharacterSet)
{
    ResultsPage r("char s[4];\n", QByteArray("\x80\xC0Z\0", 4));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    EXPECT_EQ(r.grid->GetCellText(1, 0), QString::fromUtf8("\u20AC\u00C0Z"));
    EditValue(r, 0, QString::fromUtf8("\u20AC\u00E9"));
    EXPECT_EQ(pagetest::ReadAll(r.p->doc.get()), QByteArray("\x80\xE9\0\0", 4));

    // The same bytes under another set of the page read in it.
    r.page()->SetCharSet(CHARSET_CYRILLIC);
    EXPECT_EQ(r.grid->GetCellText(1, 0), QString::fromUtf8("\u0402\u0439"));
}

// What a template's read, name and comment functions return as an 8-bit
// string shows in the page's character set, as the row's own bytes do.
TEST(TemplateCells, FunctionTextsShowInThePageCharacterSet)
{
    // The pages answer for their own sets, as in the window.
    RPageAccess pages;
    RPageServices::Install(&pages);
    {
        ResultsPage r("string rd(uchar &v) { return \"v\\x80\"; }\n"
                      "string nm(uchar &v) { return \"n\\x80\"; }\n"
                      "string cm(uchar &v) { return \"c\\x80\"; }\n"
                      "uchar b <read=rd, name=nm, comment=cm>;\n",
                      QByteArray(4, '\0'));
        ASSERT_EQ(r.runResult, 0);
        r.Show();
        const auto shown = [&](int column) {
            return r.grid->model()->index(0, column).data().toString();
        };
        EXPECT_EQ(shown(1), QString::fromUtf8("v\u20AC"));
        EXPECT_EQ(shown(0), QString::fromUtf8("n\u20AC"));
        EXPECT_EQ(shown(6), QString::fromUtf8("c\u20AC"));
        r.page()->SetCharSet(CHARSET_CYRILLIC);
        EXPECT_EQ(shown(1), QString::fromUtf8("v\u0402"));
        EXPECT_EQ(shown(0), QString::fromUtf8("n\u0402"));
        EXPECT_EQ(shown(6), QString::fromUtf8("c\u0402"));
        // A UTF-16 page reads 8-bit strings as ANSI.
        r.page()->SetCharSet(CHARSET_UNICODE);
        EXPECT_EQ(shown(1), QString::fromUtf8("v\u20AC"));
    }
    RPageServices::Install(nullptr);
}

// A string cell edited twice under a page set other than ANSI: each edit is
// encoded in that set, the second replaces the first whole, and the saved
// file holds the second.
TEST(TemplateCells, ASecondStringEditKeepsThePageCharacterSet)
{
    struct Case
    {
        int charSet;
        const char *first, *second;
        QByteArray firstBytes, secondBytes;
    } cases[] = {
        {CHARSET_ANSI, "ABCD", "xy", QByteArray("ABCD\0\0", 6), QByteArray("xy\0\0\0\0", 6)},
        {CHARSET_EBCDIC, "ABCD", "xy", QByteArray("\xC1\xC2\xC3\xC4\0\0", 6),
         QByteArray("\xA7\xA8\0\0\0\0", 6)},
        {CHARSET_CYRILLIC, "\u0416\u0430\u0440", "\u042F", QByteArray("\xC6\xE0\xF0\0\0\0", 6),
         QByteArray("\xDF\0\0\0\0\0", 6)},
        {CHARSET_UNICODE, "\u20AC\u00E9\u00FC", "\u017D", QByteArray("\x80\xE9\xFC\0\0\0", 6),
         QByteArray("\x8E\0\0\0\0\0", 6)},
    };
    for (const Case &c : cases) {
        ResultsPage r("char s[6];\nuchar after;\n", QByteArray("zzzzzz!", 7));
        ASSERT_EQ(r.runResult, 0);
        r.page()->SetCharSet(c.charSet);
        r.Show();
        EditValue(r, 0, QString::fromUtf8(c.first));
        EXPECT_EQ(pagetest::ReadAll(r.p->doc.get()), c.firstBytes + "!") << c.charSet;
        EXPECT_EQ(r.grid->GetCellText(1, 0), QString::fromUtf8(c.first)) << c.charSet;
        EditValue(r, 0, QString::fromUtf8(c.second));
        EXPECT_EQ(r.grid->GetCellText(1, 0), QString::fromUtf8(c.second)) << c.charSet;
        const QString saved = r.dir.filePath(QStringLiteral("saved.bin"));
        ASSERT_GE(r.p->doc->SaveAs(saved, nullptr), 0);
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.secondBytes + "!") << c.charSet;
    }
}
