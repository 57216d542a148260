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

#include <functional>

using namespace printtest;

TEST_F(PrintTest, PasteSpecialListsTheTypesAndTakesTheDoubleClickedOne)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("t.txt"), QByteArray("x")));
    ASSERT_NE(page, nullptr);
    // The clipboard takes ownership of the QMimeData passed to setMimeData, so the test does not
    // delete it.
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), "plain");
    mime->setData(QStringLiteral("text/html"), "<b>html</b>");
    mime->setData(QStringLiteral("application/x-orvo-test"), "custom");
    QGuiApplication::clipboard()->setMimeData(mime);

    TFormPasteSpecial *shown = nullptr;
    int rows = -1;
    QString first;
    // The zero-delay timer fires once the event loop spins, inside the modal loop that the Paste
    // Special action starts. The lambda finds the visible dialog among the top-level widgets.
    QTimer::singleShot(0, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFormPasteSpecial *>(top); d && d->isVisible())
                shown = d;
        if (!shown)
            return;
        rows = shown->ListSpecial->count();
        first = shown->ListSpecial->currentItem() ? shown->ListSpecial->currentItem()->text()
                                                  : QString();
        // The row is looked up through formatIds, so the test does not depend on the order of the
        // listed types.
        const int html = shown->formatIds.indexOf(QStringLiteral("text/html"));
        QListWidgetItem *item = shown->ListSpecial->item(html);
        shown->ListSpecial->setCurrentItem(item);
        // Emitting activated on the current index stands in for the double click.
        emit shown->ListSpecial->activated(shown->ListSpecial->currentIndex());
    });
    w->ActionEditPasteSpecial->trigger();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(first, shown->formatIds.value(0));
    EXPECT_EQ(shown->selectedFormat, QStringLiteral("text/html"));
    // The choice is held only for this paste, so no pending paste type is left for the next one.
    EXPECT_TRUE(TakeNextPasteType().isEmpty()) << "the choice applies to that paste only";
}

// The X11 selection protocol's own targets (a clipboard owner such as
// xclip lists them) are no kind of data: they are not offered.
TEST_F(PrintTest, PasteSpecialLeavesOutTheSelectionProtocolTargets)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("t.txt"), QByteArray("x")));
    ASSERT_NE(page, nullptr);
    auto *mime = new QMimeData;
    // The protocol targets are mixed in with one real type, so the list must keep text/plain
    // alone.
    mime->setData(QStringLiteral("TARGETS"), QByteArray(8, '\0'));
    mime->setData(QStringLiteral("text/plain"), "plain");
    mime->setData(QStringLiteral("MULTIPLE"), QByteArray());
    mime->setData(QStringLiteral("TIMESTAMP"), QByteArray(4, '\0'));
    mime->setData(QStringLiteral("SAVE_TARGETS"), QByteArray());
    QGuiApplication::clipboard()->setMimeData(mime);

    QStringList offered;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFormPasteSpecial *>(top); d && d->isVisible()) {
                shown = true;
                for (int i = 0; i < d->ListSpecial->count(); ++i)
                    offered << d->ListSpecial->item(i)->text();
                d->reject();
            }
    });
    w->ActionEditPasteSpecial->trigger();
    // Runs any timer still pending if the action returned without entering a modal loop.
    QApplication::processEvents();
    ASSERT_TRUE(shown);
    EXPECT_EQ(offered, QStringList{QStringLiteral("text/plain")});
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
    // With an empty clipboard no modal loop runs, so the timer fires here. It must find no dialog,
    // and only the error text is recorded.
    QApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(errors, QStringList{QStringLiteral("No data on the clipboard to paste.")});
}

namespace {

// Runs Paste Special and double-clicks `type` in its list; `beforePick` runs
// while the dialog is up.
void PasteSpecialPick(TFormOrvoEd *w, const QString &type,
                      const std::function<void()> &beforePick = {})
{
    QTimer::singleShot(0, [type, beforePick] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFormPasteSpecial *>(top); d && d->isVisible()) {
                // A type missing from the list rejects the dialog, so the action returns instead
                // of waiting on a modal dialog.
                const int row = d->formatIds.indexOf(type);
                if (row < 0) {
                    d->reject();
                    return;
                }
                // beforePick runs after the dialog is up but before the choice, which lets a
                // caller change the clipboard under it.
                if (beforePick)
                    beforePick();
                QListWidgetItem *item = d->ListSpecial->item(row);
                d->ListSpecial->setCurrentItem(item);
                emit d->ListSpecial->activated(d->ListSpecial->currentIndex());
            }
    });
    w->ActionEditPasteSpecial->trigger();
    QApplication::processEvents();
}

void PasteSpecialOffer(const QByteArray &binary)
{
    // Offers the two text types plus the custom type carrying the given binary payload.
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), "plain");
    mime->setData(QStringLiteral("text/html"), "<b>html</b>");
    mime->setData(QStringLiteral("application/x-orvo-test"), binary);
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace

// The chosen type's own bytes land at the caret, a binary type byte for byte
// even on a text page, and the status bar says how many.
TEST_F(PrintTest, PasteSpecialPastesTheChosenTypesBytes)
{
    // The length is passed explicitly because the data holds a zero byte that would otherwise end
    // the string.
    const QByteArray binary("\x00\x01\xff\x7f\xc3", 5);
    const struct
    {
        const char *file;
        QString type;
        QByteArray expected;
    } cases[] = {
        {"html.txt", QStringLiteral("text/html"), QByteArray("<b>html</b>")},
        {"plain.txt", QStringLiteral("text/plain"), QByteArray("plain")},
        {"binary.txt", QStringLiteral("application/x-orvo-test"), binary},
        {"binary.bin", QStringLiteral("application/x-orvo-test"), binary},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Each case opens a fresh empty file, so the pasted bytes are the whole file. The .txt and
        // .bin binary rows both expect the bytes unchanged.
        TFormEdit *page = Open(MakeFile(QString::fromLatin1(c.file), QByteArray()));
        ASSERT_NE(page, nullptr);
        PasteSpecialOffer(binary);
        PasteSpecialPick(w, c.type);
        EXPECT_EQ(Bytes(page->GetFile()), c.expected);
        const QString inserted = QStringLiteral("Inserted");
        // The status text is built with the same size formatter from "Inserted" and the pasted
        // byte count.
        EXPECT_EQ(w->GetStatusMessage().toStdString(),
                  RFile::FormatSizeText(&inserted, c.expected.size(), 0).toStdString());
    }
}

// A type that left the clipboard while the dialog was up pastes nothing and
// says so.
TEST_F(PrintTest, PasteSpecialOfATypeNoLongerOnTheClipboardSaysWhy)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("t.txt"), QByteArray("keep")));
    ASSERT_NE(page, nullptr);
    PasteSpecialOffer("bin");
    // Before the pick, the clipboard is replaced by one holding only text/plain, so the chosen
    // text/html is gone when the paste runs.
    PasteSpecialPick(w, QStringLiteral("text/html"), [] {
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("text/plain"), "other");
        QGuiApplication::clipboard()->setMimeData(mime);
    });
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("keep"));
    EXPECT_EQ(w->GetStatusMessage().toStdString(), "No data could be read from the clipboard.");
}
