// PNG icons decoded when first shown: what a button or a menu shows is the
// same as with Qt's own engine.
#include "ui/RLazyIcons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Writes a solid-colour ARGB PNG of the given size and returns its path. A failed save is reported
// through EXPECT_TRUE, but the path is still returned. Writing the same name again replaces the
// file, and the first test relies on that to swap an icon's bytes.
QString WritePng(const QTemporaryDir &dir, const QString &name, QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// Renders the widget offscreen and samples its middle pixel. With a 16x16 icon in a 40x40 button,
// the sample falls inside the icon.
QRgb CentrePixel(QWidget *widget)
{
    const QImage shot = widget->grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2);
}

class LazyIcons : public ::testing::Test
{
protected:
    // InstallLazyIcons runs before every test, so every QIcon built from a file path in these
    // tests goes through the lazy engine.
    void SetUp() override { InstallLazyIcons(); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(LazyIcons, AButtonShowsTheFileAsItIsWhenFirstPainted)
{
    const QString path = WritePng(m_dir, QStringLiteral("a.png"), {16, 16}, Qt::red);
    QIcon icon(path);
    // The icon is already non-null even though its file has not been decoded.
    EXPECT_FALSE(icon.isNull());
    // Replaced before anything drew or measured the icon: the new bytes show.
    WritePng(m_dir, QStringLiteral("a.png"), {16, 16}, Qt::blue);

    QToolButton button;
    button.setIcon(icon);
    button.setIconSize({16, 16});
    button.resize(40, 40);
    button.show();
    // Blue, not red, shows that decoding happened at the first paint, after the second write.
    EXPECT_EQ(CentrePixel(&button), QColor(Qt::blue).rgb());
    // Size queries report the decoded 16x16 image, and asking for 64x64 does not enlarge it.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(icon.actualSize({64, 64}), QSize(16, 16));

    // Decoded once: later changes to the file no longer reach it.
    WritePng(m_dir, QStringLiteral("a.png"), {16, 16}, Qt::green);
    // Repaints after the third write; the pixel stays blue because the decoded image is kept.
    button.update();
    EXPECT_EQ(CentrePixel(&button), QColor(Qt::blue).rgb());
}

TEST_F(LazyIcons, SizesModesAndCopiesPickAsQtDoes)
{
    QIcon icon;
    icon.addFile(WritePng(m_dir, QStringLiteral("8.png"), {8, 8}, Qt::red));
    icon.addFile(WritePng(m_dir, QStringLiteral("16.png"), {16, 16}, Qt::green));
    icon.addFile(WritePng(m_dir, QStringLiteral("32.png"), {32, 32}, Qt::blue));
    icon.addFile(WritePng(m_dir, QStringLiteral("on.png"), {16, 16}, Qt::yellow), QSize(),
                 QIcon::Normal, QIcon::On);
    // The cases below query the copy, so the first decode happens through an engine shared with
    // the original.
    const QIcon copy = icon; // shares the undecoded engine

    struct Case
    {
        // The size passed to pixmap(); size and color are what comes back. The 24x24 row expects
        // the 32x32 file scaled to 24x24.
        QSize asked;
        QIcon::State state;
        QSize size;
        QColor color;
    } const cases[] = {
        {{8, 8}, QIcon::Off, {8, 8}, Qt::red},
        {{16, 16}, QIcon::Off, {16, 16}, Qt::green},
        {{24, 24}, QIcon::Off, {24, 24}, Qt::blue}, // the next larger, scaled down
        {{64, 64}, QIcon::Off, {32, 32}, Qt::blue},
        {{16, 16}, QIcon::On, {16, 16}, Qt::yellow},
    };
    for (const Case &c : cases) {
        const QPixmap pixmap = copy.pixmap(c.asked, QIcon::Normal, c.state);
        EXPECT_EQ(pixmap.size(), c.size) << c.asked.width();
        EXPECT_EQ(pixmap.toImage().pixel(c.size.width() / 2, c.size.height() / 2),
                  c.color.rgb())
            << c.asked.width();
    }
    // A disabled icon is drawn greyed, as from Qt's own engine.
    const QImage disabled = icon.pixmap({16, 16}, QIcon::Disabled).toImage();
    // The file is yellow at 16x16; greying must leave the red, green and blue channels equal.
    const QRgb grey = disabled.pixel(8, 8);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
}

TEST_F(LazyIcons, AMissingFileDrawsNothingInItsMenuRow)
{
    QIcon missing(m_dir.filePath(QStringLiteral("none.png")));
    // A file that does not exist yields a null pixmap rather than failing.
    EXPECT_TRUE(missing.pixmap(16, 16).isNull());

    QIcon shown(WritePng(m_dir, QStringLiteral("m.png"), {16, 16}, Qt::red));
    QMenu menu;
    menu.addAction(shown, QStringLiteral("Red"));
    menu.addAction(missing, QStringLiteral("None"));
    menu.show();
    const QImage shot = menu.grab().toImage();
    const QRect red = menu.actionGeometry(menu.actions()[0]);
    const QRect none = menu.actionGeometry(menu.actions()[1]);
    // Counts pure-red pixels in the left 40 columns of one menu row. A 16x16 red icon has 256 such
    // pixels, so at least 100 are required; the row whose icon is missing must have none.
    auto countRed = [&](const QRect &row) {
        int n = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x < row.left() + 40; ++x)
                n += shot.pixel(x, y) == QColor(Qt::red).rgb();
        return n;
    };
    EXPECT_GE(countRed(red), 100);
    EXPECT_EQ(countRed(none), 0);
}
