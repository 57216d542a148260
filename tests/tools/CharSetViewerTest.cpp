// The character chart and the Insert Symbol dialog built on it.
#include "DataToolsTestSupport.h"

#include "base/text/RCharSetIds.h"
#include "tools/RCharSetViewer.h"
#include "tools/TFormInsertSymbol.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace dttools;

namespace {

class CharSetViewerTest : public DataToolsWindowTest
{
protected:
    // Fetches a character set by its CHARSET_ id through the test support's GetCharSet, always
    // passing true as the second argument.
    RCharSet *Set(int id) { return GetCharSet(id, true); }

    // Whether the image holds a pixel of the colour (within antialiasing).
    static bool HasColour(const QImage &image, const QRect &area, const QColor &colour)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                // Pixels outside the image are skipped, so an area widened by one pixel at the
                // widget's edge does not read past the grab.
                if (!image.rect().contains(x, y))
                    continue;
                const QColor c = image.pixelColor(x, y);
                // Antialiasing is allowed as a sum of channel distances up to 40: for the outline
                // colour (119, 176, 234), a pixel (130, 180, 240) differs by 11 + 4 + 6 = 21 and
                // counts.
                if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                        qAbs(c.blue() - colour.blue()) <= 40)
                    return true;
            }
        return false;
    }
};

TEST_F(CharSetViewerTest, CellsLabelsAndToolTips)
{
    RCharSetViewerArea area;
    area.resize(444, 400);
    area.show();
    area.SetCharSet(Set(CHARSET_ASCII));
    RCharSetViewer *v = area.Viewer;
    EXPECT_FALSE(v->IsUnicodeSet());
    EXPECT_TRUE(area.FrameBottom->isHidden()) << "one page only";
    // ASCII has a single page, so asking for page 3 leaves the chart on page 0.
    area.SetPage(3);
    EXPECT_EQ(area.GetPage(), 0);
    // 0x7F and the upper half of a 7-bit set show as dots.
    EXPECT_TRUE(v->ToolTipText(0x7F).startsWith(QStringLiteral("(unprintable)<br>0x7F (127)")));
    EXPECT_TRUE(v->ToolTipText(0x41).contains(QStringLiteral("0x41 (65)<br>U+0041")));

    area.SetCharSet(Set(CHARSET_UNICODE));
    EXPECT_TRUE(v->IsUnicodeSet());
    EXPECT_FALSE(area.FrameBottom->isHidden());
    // A Unicode set's tip shows the enlarged glyph and the code point only, without the byte line
    // that the ASCII tip carries.
    EXPECT_EQ(v->ToolTipText(0x41), QStringLiteral("<font size='+4'>A</font><br>U+0041"));
    // A code splits into page and cell by its high and low byte: 0x1234 goes to page 0x12, cell
    // 0x34.
    area.SelectCode(0x1234);
    EXPECT_EQ(area.GetPage(), 0x12);
    EXPECT_EQ(area.GetViewerValue(), 0x34);
    EXPECT_EQ(area.GetSelectedChar(), 0x1234);
    EXPECT_EQ(area.ScrollBarBottom->value(), 0x12) << "the page bar follows at once";
}

TEST_F(CharSetViewerTest, ShortChartsScrollAndHoverOutlinesACell)
{
    RCharSetViewerArea area;
    // At 120 pixels high the chart does not fit and the right scroll bar shows; at 600 it fits,
    // the bar hides and the scroll returns to 0.
    area.resize(444, 120);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.SetCharSet(Set(CHARSET_UNICODE));
    EXPECT_FALSE(area.ScrollBarRight->isHidden());
    area.resize(444, 600);
    // Lets the resize be handled before the bar's visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.ScrollBarRight->isHidden());
    EXPECT_EQ(area.Viewer->GetScroll(), 0);

    RCharSetViewer *v = area.Viewer;
    const QRect cell = v->CellRect(0x21);
    const QColor outline(119, 176, 234);
    // The cell is widened by one pixel on each side because the hover outline is drawn around it.
    EXPECT_FALSE(HasColour(v->grab().toImage(), cell.adjusted(-1, -1, 1, 1), outline));
    v->UpdateHover(cell.center());
    EXPECT_TRUE(HasColour(v->grab().toImage(), cell.adjusted(-1, -1, 1, 1), outline));
    // Off every cell: the outline goes.
    v->UpdateHover(QPoint(1, 1));
    EXPECT_FALSE(HasColour(v->grab().toImage(), cell.adjusted(-1, -1, 1, 1), outline));
}

TEST_F(CharSetViewerTest, CustomMappedBytesAreOrange)
{
    RCharSet custom(99, QStringLiteral("Custom"), QStringLiteral("Windows-1252"),
                    QStringLiteral("CUS"), RCharSetRecord::KindCustom, 0, 0);
    // Only the one entry is set, 0x41 to 0x5A, so 0x41 must be drawn orange and its neighbour 0x42
    // must not.
    custom.ResetTable();
    custom.SetTableEntry(0x41, 0x5A);
    RCharSetViewerArea area;
    area.resize(444, 600);
    area.show();
    area.SetCharSet(&custom);
    RCharSetViewer *v = area.Viewer;
    const QImage image = v->grab().toImage();
    EXPECT_TRUE(HasColour(image, v->CellRect(0x41), QColor(250, 107, 0)));
    EXPECT_FALSE(HasColour(image, v->CellRect(0x42), QColor(250, 107, 0)));
}

TEST_F(CharSetViewerTest, InsertSymbolPicksByCodeOrChartAndRefusesNothing)
{
    TFormInsertSymbol dialog(w->window());
    // With these arguments the dialog opens as Change Symbol, with the drag label hidden, Unicode
    // chosen and the code field enabled.
    dialog.Setup(101, QFont(), &config.CharSets);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change Symbol"));
    EXPECT_TRUE(dialog.LabelDrag->isHidden());
    EXPECT_EQ(dialog.ComboCharSet->currentText(), QStringLiteral("Unicode"));
    EXPECT_TRUE(dialog.EditCode->isEnabled());

    dialog.SetSelectedCell(-1);
    // Nothing is selected and no code is typed, so Select shows the message, which lands in boxes,
    // and the dialog is not accepted.
    dialog.ButtonSelect->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Please selected a symbol by clicking on the chart "
                                                "or entering a Unicode code point.")});
    EXPECT_EQ(dialog.result(), 0);

    for (const char *typed : {"U+263A", "u+263a", "263A"}) {
        dialog.SetSelectedCell(-1);
        dialog.EditCode->setText(QLatin1String(typed));
        // setText does not emit textEdited, so the signal is invoked by hand to run the dialog's
        // handler; all three spellings lead to page 0x26, cell 0x3A.
        QMetaObject::invokeMethod(dialog.EditCode, "textEdited", Q_ARG(QString, QLatin1String(typed)));
        EXPECT_EQ(dialog.CharSetViewer->GetPage(), 0x26) << typed;
        EXPECT_EQ(dialog.CharSetViewer->GetViewerValue(), 0x3A) << typed;
        EXPECT_EQ(dialog.GetSelectedChar(), 0x263A) << typed;
    }
    // Past the chart's pages nothing is selected: Select cannot return
    // another character than the one typed.
    dialog.EditCode->setText(QStringLiteral("1F600"));
    QMetaObject::invokeMethod(dialog.EditCode, "textEdited", Q_ARG(QString, QStringLiteral("1F600")));
    // 0x1F600 lies above the 0xFFFF pages, so both the selected character and the cell are -1.
    EXPECT_EQ(dialog.GetSelectedChar(), -1);
    EXPECT_EQ(dialog.CharSetViewer->GetViewerValue(), -1);

    // Reset accepts the dialog and sets resetFlag to 1.
    dialog.ButtonReset->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.resetFlag, 1);

    // A set that is not Unicode takes no code; a second Setup keeps it.
    const int ascii = dialog.ComboCharSet->findText(QStringLiteral("ASCII"));
    // Asserted because setCurrentIndex(-1) would clear the combo instead of choosing ASCII.
    ASSERT_GE(ascii, 0);
    dialog.ComboCharSet->setCurrentIndex(ascii);
    EXPECT_FALSE(dialog.EditCode->isEnabled());
    // The repeated Setup keeps the chosen ASCII set but clears resetFlag back to 0.
    dialog.Setup(101, QFont(), &config.CharSets);
    EXPECT_EQ(dialog.ComboCharSet->currentText(), QStringLiteral("ASCII"));
    EXPECT_EQ(dialog.resetFlag, 0);
}

} // namespace
