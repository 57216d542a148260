// Window placement, stored widget state, text, combo box and painting helpers.
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetHelpers.h"
#include "ui/RWidgetState.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"

#include "TestUtil.h"
#include "base/containers/RStringList.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>

// Available geometry excludes areas the platform reserves; the KeepOnScreen test measures against
// it.
static QRect FirstScreen()
{
    return QGuiApplication::screens().first()->availableGeometry();
}

TEST(WindowPlacement, OffScreenWindowsAreCentredAndTallOnesShrunk)
{
    // Full screen geometry; the centred position expected below is computed from this rectangle.
    const QRect s = QGuiApplication::screens().first()->geometry();
    QWidget w;
    // 5000 pixels past the bottom-right corner, so FindScreenOfRect finds no screen and returns
    // -1.
    w.setGeometry(s.right() + 5000, s.bottom() + 5000, 200, 100);
    EXPECT_EQ(FindScreenOfRect(w.geometry()), -1);
    EnsureOnScreen(&w);
    // On a 1920x1080 screen at the origin, the expected position works out to ((1920-200)/2,
    // (1080-100)/2) = (860, 490).
    EXPECT_EQ(w.geometry(),
              QRect(s.left() + (s.width() - 200) / 2, s.top() + (s.height() - 100) / 2, 200, 100));

    w.setGeometry(s.right() + 5000, 0, 200, 100);
    // Returns 0 and brings the window entirely inside the first screen.
    EXPECT_EQ(KeepOnScreen(&w, false, nullptr), 0);
    EXPECT_TRUE(s.contains(w.geometry()));

    QWidget tall;
    // Twice the screen's height; CenterOnScreen cuts the height to the screen's height and aligns
    // the top with the screen's top.
    tall.setGeometry(s.left() + 10, s.top() + 10, 100, s.height() * 2);
    CenterOnScreen(&tall);
    EXPECT_EQ(tall.geometry().height(), s.height());
    EXPECT_EQ(tall.geometry().top(), s.top());
}

TEST(WindowPlacement, KeepOnScreenMovesDownAndLeftButNeverUp)
{
    const QRect a = FirstScreen();
    QWidget w;
    // Past the bottom: stays where it is.
    w.setGeometry(a.left() + 10, a.bottom() - 20, 100, 100);
    const QRect before = w.geometry();
    // Returns 0 and leaves the geometry untouched, although 80 pixels hang below the bottom.
    EXPECT_EQ(KeepOnScreen(&w, false, nullptr), 0);
    EXPECT_EQ(w.geometry(), before);
    // Above the top and past the right edge.
    w.setGeometry(a.right() - 50, a.top() - 30, 100, 100);
    KeepOnScreen(&w, false, nullptr);
    EXPECT_EQ(w.geometry().top(), a.top());
    EXPECT_EQ(w.geometry().right(), a.right());
    // Left of the left edge only moves with keep-left.
    w.setGeometry(a.left() - 40, a.top() + 10, 100, 100);
    KeepOnScreen(&w, false, nullptr);
    EXPECT_EQ(w.geometry().left(), a.left() - 40);
    // With the second argument true, the same window is moved right to the left edge.
    KeepOnScreen(&w, true, nullptr);
    EXPECT_EQ(w.geometry().left(), a.left());
}

TEST(WindowPlacement, CentreOverAReferenceAndOnTheParent)
{
    QWidget ref;
    // This rectangle's right is 500 and its bottom 400, giving a centre of (300, 250). The 101x51
    // widget's half-size of (50, 25) puts it at (250, 225).
    ref.setGeometry(100, 100, 401, 301);
    QWidget w;
    w.setGeometry(0, 0, 101, 51);
    CenterOverWidget(&w, &ref);
    EXPECT_EQ(w.pos(), QPoint((100 + 500) / 2 - 50, (100 + 400) / 2 - 25));

    QWidget parent;
    parent.resize(400, 300);
    QWidget child(&parent);
    child.setGeometry(7, 9, 100, 50);
    CenterOnParent(&child);
    // The expected point is the parent's (399/2, 299/2) = (199, 149) less the child's (99/2, 49/2)
    // = (49, 24), giving (150, 125). The child's earlier position plays no part.
    EXPECT_EQ(child.pos(), QPoint(199 - 49, 149 - 24));
}

TEST(WidgetState, DocksHeadersSplittersAndSort)
{
    QMainWindow main;
    auto *dock = new QDockWidget(&main);
    auto *panel = new QWidget;
    dock->setWidget(panel);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    // Called on the dock's content widget, SetDockable(false) floats the enclosing dock and allows
    // it no dock areas.
    SetDockable(panel, false);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_EQ(dock->allowedAreas(), Qt::NoDockWidgetArea);
    QAction dockable, onTop;
    dockable.setCheckable(true);
    onTop.setCheckable(true);
    dockable.setChecked(true);
    // The dockable action follows the dock's state, so it is unchecked even though it was checked
    // before the call.
    UpdateDockActions(panel, &dockable, &onTop);
    EXPECT_FALSE(dockable.isChecked());

    QStandardItemModel model(3, 3);
    QTableView view;
    view.setModel(&model);
    QHeaderView *h = view.horizontalHeader();
    h->setStretchLastSection(false);
    // A -1 entry takes the rest of the width: 200 - (50 + 60) - 20 = 70 pixels.
    const int32_t sizes[3] = {50, -1, 60};
    SetHeaderSectionSizes(h, sizes, 200, 3);
    EXPECT_EQ(h->sectionSize(0), 50);
    EXPECT_EQ(h->sectionSize(1), 200 - 110 - 20);
    EXPECT_EQ(h->sectionSize(2), 60);
    // Less than 20 pixels left: that section stays.
    const int keep = h->sectionSize(1);
    // With a total of 125, only 125 - 110 = 15 pixels remain, so section 1 keeps its 70.
    SetHeaderSectionSizes(h, sizes, 125, 3);
    EXPECT_EQ(h->sectionSize(1), keep);
    int32_t got[5] = {-7, -7, -7, -7, -7};
    // Only three sections exist, so only the first three of the five slots are written, and got[3]
    // keeps its -7.
    GetHeaderSectionSizes(h, got, 5);
    EXPECT_EQ(got[0], 50);
    EXPECT_EQ(got[3], -7);

    h->setSortIndicatorShown(true);
    view.setSortingEnabled(true);
    // Column 2 is combined with the 0x1000 bit; the packed value must come back unchanged from
    // GetSortState.
    SetSortState(&view, 2 | 0x1000);
    int32_t sort = -1;
    GetSortState(&view, sort);
    EXPECT_EQ(sort, 2 | 0x1000);
    h->setSortIndicatorShown(false);
    sort = 77;
    // With the sort indicator hidden, GetSortState leaves its output alone, so 77 survives.
    GetSortState(&view, sort);
    EXPECT_EQ(sort, 77);

    QSplitter splitter;
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(400, 100);
    splitter.show();
    const int32_t panes[2] = {100, -1};
    // The -1 pane receives the rest of the 400 pixels after the fixed pane and the handle: 400 -
    // 100 - handleWidth.
    SetSplitterSizes(&splitter, panes, 400, 2);
    int32_t back[2] = {0, 0};
    GetSplitterSizes(&splitter, back, 2);
    EXPECT_EQ(back[0], 100);
    EXPECT_EQ(back[1], 400 - 100 - splitter.handleWidth());
}

TEST(WidgetText, ElideAndTruncate)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    const QString path = QStringLiteral("/home/user/projects/alpha/beta/gamma/file.bin");
    // The path comes back whole both at 24 pixels and at 100000 pixels.
    EXPECT_EQ(ElidePath(path, font, 24, 0), path);
    EXPECT_EQ(ElidePath(path, font, 100000, 0), path);
    const QFontMetrics fm(font);
    // The width fits "/home/.../file.bin" plus 2 pixels. The result must contain three dots, keep
    // the file name, and measure no wider than that.
    const int width = fm.horizontalAdvance(QStringLiteral("/home/.../file.bin")) + 2;
    const QString short1 = ElidePath(path, font, width, 0);
    EXPECT_TRUE(short1.contains(QLatin1String("...")));
    EXPECT_TRUE(short1.endsWith(QLatin1String("file.bin")));
    EXPECT_LE(fm.horizontalAdvance(short1), width);
    // Without "/": only cut after a ":" at index 5 or later.
    EXPECT_EQ(ElidePath(QStringLiteral("Drive:abcdefghijklmnopqrstuvwxyz"), font, 30, 0),
              QStringLiteral("Drive:..."));
    // Here the colon sits at index 3, below 5, so the text is returned uncut although it is wider
    // than 30 pixels.
    EXPECT_EQ(ElidePath(QStringLiteral("Dri:abcdefghijklmnopqrstuvwxyz"), font, 30, 0),
              QStringLiteral("Dri:abcdefghijklmnopqrstuvwxyz"));

    EXPECT_EQ(ElideText(QStringLiteral("abc"), font, 1000), QStringLiteral("abc"));
    // At exactly the width of "abc" plus an ellipsis, that is the result; ElideText uses the
    // single U+2026 character, not the three dots ElidePath uses.
    const QString e = ElideText(QStringLiteral("abcdefghij"), font,
                                fm.horizontalAdvance(QStringLiteral("abc\u2026")));
    EXPECT_EQ(e, QStringLiteral("abc\u2026"));
    // The bare ellipsis is returned even at a width of 1 pixel, where it cannot fit.
    EXPECT_EQ(ElideText(QStringLiteral("abcdefghij"), font, 1), QStringLiteral("\u2026"));
    // At every width: the longest start that fits with the ellipsis.
    const QString longText = QStringLiteral("instr[1234567] mov rbp, rsp ; WWW iii");
    // Brute-force reference for every width from 0 to one past the full width. It uses the whole
    // text if it fits, else the longest prefix of at least one character plus an ellipsis that
    // fits, else the ellipsis alone.
    for (int w = 0; w <= fm.horizontalAdvance(longText) + 1; ++w) {
        QString expected = QStringLiteral("\u2026");
        if (fm.horizontalAdvance(longText) <= w)
            expected = longText;
        else
            for (int n = int(longText.size()) - 1; n >= 1; --n)
                if (fm.horizontalAdvance(longText.left(n) + QChar(0x2026)) <= w) {
                    expected = longText.left(n) + QChar(0x2026);
                    break;
                }
        EXPECT_EQ(ElideText(longText, font, w), expected) << w;
    }
}

TEST(WidgetText, CharClassesAndLineReferences)
{
    // Without the flag: word characters, including underscore and accented letters, are 0; digits
    // of any script are 1; spaces are 2, including no-break space, next line and vertical tab;
    // punctuation is 3. With the flag, word characters and digits both give 4, while space stays
    // 2.
    EXPECT_EQ(GetCharClass(u'_', false), 0);
    EXPECT_EQ(GetCharClass(u'\u00e9', false), 0);
    EXPECT_EQ(GetCharClass(u'7', false), 1);
    EXPECT_EQ(GetCharClass(u'\u0663', false), 1);
    EXPECT_EQ(GetCharClass(u'\u00a0', false), 2);
    EXPECT_EQ(GetCharClass(u'\u0085', false), 2);
    EXPECT_EQ(GetCharClass(u'\v', false), 2);
    EXPECT_EQ(GetCharClass(u'+', false), 3);
    EXPECT_EQ(GetCharClass(u'_', true), 4);
    EXPECT_EQ(GetCharClass(u'7', true), 4);
    EXPECT_EQ(GetCharClass(u' ', true), 2);

    int err = -9;
    int64_t second = -9;
    // The parenthesised number is the result and the first number goes to second. Without
    // parentheses, the result is -1 and second is still filled.
    EXPECT_EQ(ParseLineReference(QStringLiteral("Line 12 (34)"), &err, &second), 34);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(second, 12);
    EXPECT_EQ(ParseLineReference(QStringLiteral("Line 12"), &err, &second), -1);
    EXPECT_EQ(second, 12);
    // A leading bare number is returned as is, with second set to 0.
    EXPECT_EQ(ParseLineReference(QStringLiteral("1234 more words"), &err, &second), 1234);
    EXPECT_EQ(second, 0);
    // Non-numeric text in the parentheses returns 0 and sets err non-zero.
    EXPECT_EQ(ParseLineReference(QStringLiteral("Line 5 (x)"), &err, &second), 0);
    EXPECT_NE(err, 0);
}

TEST(WidgetText, FileHashes)
{
    orvotest::TempDir dir;
    QFile f(dir.file(QStringLiteral("a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    // The digest comes back as lower-case hex, and FileHashEquals accepts the same digits in upper
    // case.
    EXPECT_EQ(FileSha1Hex(f.fileName()),
              QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_TRUE(
        FileHashEquals(f.fileName(), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D")));
    // A file that cannot be read gives an empty string.
    EXPECT_EQ(FileSha1Hex(dir.file(QStringLiteral("none"))), QString());
    // A file that cannot be read matches no text, not even an empty one.
    EXPECT_FALSE(FileHashEquals(dir.file(QStringLiteral("none")), QString()));
}

TEST(PaintHelpers, BoxesAndFills)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Colours are packed with red in the low byte and blue in the third byte, as the expected
    // QColor values show.
    SetBoxShadowColors(0x000000C8); // red 200
    // The box runs from (2,2) to (12,12), with the outline one pixel wide inside it. The final
    // true adds the shadow columns at x = 12 and 13, which are checked below.
    DrawBox(p, 2, 2, 12, 12, 0x00FF0000 /* blue */, 0x0000FF00 /* green */, true);
    FillBox(p, 15, 15, 18, 18, 0x000000FF);
    p.end();
    EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 255, 0));   // outline
    EXPECT_EQ(img.pixelColor(11, 11), QColor(0, 255, 0)); // outline reaches right - 1
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(0, 0, 255));  // fill
    EXPECT_EQ(img.pixelColor(12, 5), QColor(150, 0, 0)); // first shadow line
    EXPECT_EQ(img.pixelColor(13, 6), QColor(180, 0, 0)); // second shadow line
    EXPECT_EQ(img.pixelColor(15, 15), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(17, 17), QColor(255, 0, 0));
    // FillBox covers 15 to 17 inclusive; its right and bottom coordinates are exclusive, so
    // (18,18) stays white.
    EXPECT_EQ(img.pixelColor(18, 18), QColor(Qt::white));

    QImage arrows(40, 40, QImage::Format_RGB32);
    arrows.fill(Qt::white);
    QPainter q(&arrows);
    q.setPen(Qt::red);
    DrawArrow(q, 20, QRect(0, 0, 20, 20), 0, false, 1, 3, true);
    // DrawArrow must restore the painter's pen, and DrawDoubleArrow must leave no transform
    // behind.
    EXPECT_EQ(q.pen().color(), QColor(Qt::red)); // restored
    DrawDoubleArrow(q, QRect(20, 20, 20, 20), 0, 2);
    EXPECT_TRUE(q.transform().isIdentity());
    q.end();
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            dark += arrows.pixelColor(x, y).lightness() < 128;
    // More than 10 pixels below half lightness shows that the arrows actually drew.
    EXPECT_GT(dark, 10);
}

TEST(WidgetHelpers, FillComboBoxKeepsTypedText)
{
    // Three entries are added into a history of capacity 10; they come out newest first, so "one"
    // becomes item 0.
    RHistoryList H(10);
    for (const char *entry : {"three", "two", "one"})
        H.Add(QString::fromLatin1(entry));
    QComboBox Box;
    Box.setEditable(true);
    Box.addItem(QStringLiteral("stale"));
    Box.lineEdit()->setText(QStringLiteral("xyz"));
    // With true, the typed text "xyz" survives while the stale item is replaced by the three
    // history entries.
    FillComboBox(&Box, H, true);
    ASSERT_EQ(Box.count(), 3);
    EXPECT_EQ(Box.itemText(0), QStringLiteral("one"));
    EXPECT_EQ(Box.itemText(2), QStringLiteral("three"));
    EXPECT_EQ(Box.lineEdit()->text(), QStringLiteral("xyz"));

    FillComboBox(&Box, H, false);
    EXPECT_EQ(Box.count(), 3);
    // With false, the edit text is set to the first entry.
    EXPECT_EQ(Box.lineEdit()->text(), QStringLiteral("one"));

    QComboBox Fixed; // not editable: nothing to keep, no line edit touched
    // A non-editable box has no line edit, yet it is still filled with all three entries.
    FillComboBox(&Fixed, H, true);
    EXPECT_EQ(Fixed.count(), 3);
}
