// Table headers take the theme's header colours with the list colours, so
// a dark theme never leaves light header sections behind.
#include "widgets/RTableView.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

TEST(TableHeaderTheme, HeadersFollowTheThemeColoursBothWays)
{
    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    RTableView view;
    view.setModel(&model);
    view.resize(300, 150);
    view.show();
    const struct
    {
        QColor back, text;
        bool dark;
    } themes[] = {{QColor(0x3C, 0x40, 0x41), QColor(0xE0, 0xE0, 0xE0), true},
                  {QColor(0xF2, 0xF2, 0xF2), QColor(Qt::black), false},
                  {QColor(0x3C, 0x40, 0x41), QColor(0xE0, 0xE0, 0xE0), true}};
    for (const auto &t : themes) {
        QPalette list = view.palette();
        list.setColor(QPalette::Base, t.dark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white));
        view.ApplyThemeColors(list, t.back, t.text);
        QHeaderView *header = view.horizontalHeader();
        EXPECT_EQ(header->palette().color(QPalette::Button), t.back);
        EXPECT_EQ(header->palette().color(QPalette::ButtonText), t.text);
        EXPECT_EQ(view.palette().color(QPalette::Base), list.color(QPalette::Base));
        // What the user sees of a section: dark in the dark theme.
        const QImage image = header->grab().toImage();
        const QColor section = image.pixelColor(header->sectionSize(0) / 2, 2);
        EXPECT_EQ(section.value() < 128, t.dark) << section.name().toStdString();
    }
}
