/*
 * Checks that FitHeightToWidth keeps a 120-pixel width and sets the height to heightForWidth(120)
 * for wrapped text. Also checks that ClearWindowIcon leaves a null window icon.
 */
#include "ui/RWidgetText.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

TEST(WidgetText, FitHeightToWidthFollowsWrappedText)
{
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    auto *label = new QLabel(QString(400, QLatin1Char('x')).replace(QLatin1Char('x'), "word "));
    label->setWordWrap(true);
    layout->addWidget(label);
    w.resize(120, 10);
    FitHeightToWidth(&w);
    EXPECT_EQ(w.width(), 120);
    EXPECT_EQ(w.height(), w.heightForWidth(120));
    EXPECT_GT(w.height(), 40);

    w.setWindowIcon(QIcon(QPixmap(8, 8)));
    ClearWindowIcon(&w);
    EXPECT_TRUE(w.windowIcon().isNull());
}
