// Edit > Paste Special in a real window: one row per clipboard type, a
// double click chooses, and an empty clipboard says so without a dialog.
#include "PrintTestSupport.h"

#include "document/RClipboard.h"
#include "page/RPasteType.h"
#include "tools/TFormPasteSpecial.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QTimer>

using namespace printtest;

TEST_F(PrintTest, PasteSpecialListsTheTypesAndTakesTheDoubleClickedOne)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("t.txt"), QByteArray("x")));
    ASSERT_NE(page, nullptr);
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), "plain");
    mime->setData(QStringLiteral("text/html"), "<b>html</b>");
    mime->setData(QStringLiteral("application/x-orvo-test"), "custom");
    QGuiApplication::clipboard()->setMimeData(mime);

    TFormPasteSpecial *shown = nullptr;
    int rows = -1;
    QString first;
    QTimer::singleShot(0, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFormPasteSpecial *>(top); d && d->isVisible())
                shown = d;
        if (!shown)
            return;
        rows = shown->ListSpecial->count();
        first = shown->ListSpecial->currentItem() ? shown->ListSpecial->currentItem()->text()
                                                  : QString();
        const int html = shown->formatIds.indexOf(QStringLiteral("text/html"));
        QListWidgetItem *item = shown->ListSpecial->item(html);
        shown->ListSpecial->setCurrentItem(item);
        emit shown->ListSpecial->activated(shown->ListSpecial->currentIndex());
    });
    w->ActionEditPasteSpecial->trigger();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(first, shown->formatIds.value(0));
    EXPECT_EQ(shown->selectedFormat, QStringLiteral("text/html"));
    EXPECT_TRUE(TakeNextPasteType().isEmpty()) << "the choice applies to that paste only";
}

TEST_F(PrintTest, PasteSpecialWithAnEmptyClipboardShowsNoDialog)
{
    ASSERT_NE(Open(MakeFile(QStringLiteral("t.txt"), QByteArray("x"))), nullptr);
    QGuiApplication::clipboard()->clear();
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFormPasteSpecial *>(top); d && d->isVisible()) {
                dialogShown = true;
                d->reject();
            }
    });
    w->ActionEditPasteSpecial->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(errors, QStringList{QStringLiteral("No data on the clipboard to paste.")});
}
