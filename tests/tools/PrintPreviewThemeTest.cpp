// The print preview's page and zoom symbols stand out from its tool bar on
// every built-in theme, switched while the dialog lives, once a click on
// Next Page has enabled the buttons on both sides of the page number.
#include "PrintTestSupport.h"

#include "base/streams/RColor.h"
#include "base/streams/RColorContrast.h"
#include "PixelContrast.h"
#include "syntax/RTheme.h"
#include "syntax/RThemeTables.h"

#include <QHash>
#include <QToolButton>

using namespace printtest;

TEST_F(PrintTest, PreviewSymbolsStandOutFromTheToolBarOnEveryTheme)
{
    ASSERT_NE(OpenHex(QStringLiteral("pages.bin"), 46 * 8), nullptr);
    RTheme saved;
    saved.Assign(RTheme::Current());
    TFormPrintPreview *preview = PrintPreviewDialog();
    preview->resize(656, 516);
    ASSERT_EQ(preview->PreparePages(), 0);
    ASSERT_GE(preview->pageCount, 3);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    QTest::mouseClick(preview->ButtonNextPage, Qt::LeftButton);
    ASSERT_EQ(preview->page, 1);
    ASSERT_TRUE(preview->ButtonFirstPage->isEnabled());
    ASSERT_TRUE(preview->ButtonLastPage->isEnabled());
    QToolButton *const symbols[] = {preview->ButtonFirstPage, preview->ButtonPrevPage,
                                    preview->ButtonNextPage,  preview->ButtonLastPage,
                                    preview->ButtonZoomIn,    preview->ButtonZoomOut};
    for (const RThemeTables::BuiltInTheme &theme : RThemeTables::BuiltIns) {
        w->SwitchTheme(QString::fromUtf8(theme.name));
        QApplication::processEvents();
        const QImage bar = preview->FrameTop->grab().toImage();
        for (QToolButton *button : symbols) {
            if (!button->isEnabled())
                continue;
            const QRect icon(button->geometry().center() - QPoint(8, 8), QSize(16, 16));
            EXPECT_GE(AreaTextContrast(bar, icon), 4.5)
                << theme.name << ": " << button->objectName().toStdString();
        }
    }
    preview->reject();
    RTheme::Current().Assign(saved);
    w->ApplyThemeColors(true);
}
