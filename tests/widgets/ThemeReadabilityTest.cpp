// Text reads on every built-in theme: a dock panel's title stands clear of
// its header's close and menu buttons and out from the header, and the
// labels of a dialog's group boxes out from the box behind them.
#include "TabTestSupport.h"
#include "base/streams/RColor.h"
#include "base/streams/RColorContrast.h"
#include "PixelContrast.h"
#include "syntax/RTheme.h"
#include "syntax/RThemeTables.h"
#include "widgets/RDockHeader.h"
#include "widgets/RStyle.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// Converts both Qt colours to the project's colour type and returns ContrastRatio of the pair, the
// value the 4.5 thresholds below are held to.
double Contrast(const QColor &a, const QColor &b)
{
    return ContrastRatio(ColorFromQColor(a), ColorFromQColor(b));
}

// Each instance takes one integer parameter, an index into RThemeTables::BuiltIns, so every
// built-in theme runs both tests below.
class ThemeReadability : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // The named theme is built afresh and assigned into the guard's theme before each test
        // body runs.
        RTheme built;
        built.Build(QString::fromUtf8(Theme().name), 1, 0);
        guard.theme().Assign(built);
    }
    static const RThemeTables::BuiltInTheme &Theme() { return RThemeTables::BuiltIns[GetParam()]; }

    ThemeGuard guard;
};

TEST_P(ThemeReadability, DockTitleClearsTheHeaderButtonsAndStandsOut)
{
    QWidget window;
    auto *header = new RDockHeader(&window, 1);
    header->UpdateColors(QColor());
    header->setGeometry(0, 0, 260, 24);
    window.resize(260, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The header is grabbed once without text and once with it; the pixels that differ between the
    // two grabs are taken as the title.
    const QImage bare = header->grab().toImage();
    header->setText(QStringLiteral("Workspace"));
    const QImage titled = header->grab().toImage();

    // The title is what the text changed; none of it lies under the buttons.
    const int buttons = header->menuButton->geometry().right() + 1;
    // The bounding box of every changed pixel; buttons, set just above, is the first column right
    // of the menu button, so with a button spanning x 0 to 23 the title must start at x 24 or
    // later.
    QRect title;
    for (int y = 0; y < titled.height(); ++y)
        for (int x = 0; x < titled.width(); ++x)
            if (titled.pixel(x, y) != bare.pixel(x, y))
                title |= QRect(x, y, 1, 1);
    ASSERT_FALSE(title.isEmpty()) << Theme().name;
    EXPECT_GE(title.left(), buttons) << Theme().name;
    // best starts at 1, the lowest ratio any two colours give; only the strongest changed pixel
    // must reach 4.5 against the bare header at the same spot, so faint anti-aliased edges do not
    // fail the check.
    double best = 1;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            best = std::max(best, Contrast(titled.pixelColor(x, y), bare.pixelColor(x, y)));
    EXPECT_GE(best, 4.5) << Theme().name;
}

TEST_P(ThemeReadability, GroupBoxLabelsStandOutFromTheBox)
{
    RStyle style;
    QDialog dialog;
    dialog.setPalette(RTheme::Current().GetApplicationPalette());
    auto *box = new QGroupBox(QStringLiteral("Startup"), &dialog);
    auto *label = new QLabel(QStringLiteral("Startup Action:"), box);
    auto *check = new QCheckBox(QStringLiteral("Hide Splash Screen"), box);
    auto *inside = new QVBoxLayout(box);
    inside->addWidget(label);
    inside->addWidget(check);
    auto *outside = new QVBoxLayout(&dialog);
    outside->addWidget(box);
    // QWidget::setStyle does not pass down to child widgets, so the style is set on the dialog and
    // on each child one by one.
    for (QWidget *w : std::initializer_list<QWidget *>{&dialog, box, label, check})
        w->setStyle(&style);
    dialog.resize(300, 140);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    // The label's rectangle is mapped into dialog coordinates because the image is a grab of the
    // whole dialog.
    EXPECT_GE(AreaTextContrast(image, QRect(label->mapTo(&dialog, QPoint(0, 0)), label->size())), 4.5)
        << Theme().name << ": the label in the box";
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The title rectangle comes from the same RStyle with an option filled from the box, so
    // contrast is read where this style lays out the title; the rectangle is in box coordinates,
    // hence the shift by the box's position.
    const QRect title =
        style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    EXPECT_GE(AreaTextContrast(image, title.translated(box->pos())), 4.5)
        << Theme().name << ": the box's title";
}

// Each test is named after its theme with all but letters and digits dropped, as gtest parameter
// names allow only those and underscores, so a name such as "Bright Sky" becomes "BrightSky"; the
// cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(BuiltIn, ThemeReadability,
                         ::testing::Range(0, RThemeTables::BuiltInCount),
                         [](const ::testing::TestParamInfo<int> &info) {
                             std::string name;
                             for (const char *c = RThemeTables::BuiltIns[info.param].name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace
