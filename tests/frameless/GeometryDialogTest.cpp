// The geometry blob of a frameless window and the modal dialog runner.
#include "FramelessTestUtil.h"
#include "frameless/QGoodDialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <limits>

using namespace framelesstest;

namespace {

// Builds the bytes saveGeometry is expected to write: x, y, width and height as qint32, then the
// minimized, maximized and full-screen flags as one byte each, 19 bytes in all, most significant
// byte first as QDataStream writes by default.
QByteArray Blob(qint32 x, qint32 y, qint32 w, qint32 h, bool minimized = false,
                bool maximized = false, bool fullScreen = false)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    // Pinning the stream version keeps the expected bytes independent of the Qt the tests are
    // built with.
    out.setVersion(QDataStream::Qt_5_0);
    out << x << y << w << h << minimized << maximized << fullScreen;
    return blob;
}

} // namespace

TEST(GeometryBlob, RoundTripsBigEndianWithTheNormalGeometry)
{
    QGoodWindow window;
    window.setGeometry(100, 120, 640, 360);
    const QByteArray blob = window.saveGeometry();
    ASSERT_EQ(blob, Blob(100, 120, 640, 360));
    // 100 is 0x64, so a big-endian x starts the blob with 00 00 00 64, where a little-endian
    // writer would start with 64 00 00 00.
    EXPECT_EQ(blob.left(4), QByteArray::fromHex("00000064"));

    QGoodWindow other;
    ASSERT_TRUE(other.restoreGeometry(blob));
    EXPECT_EQ(other.geometry(), QRect(100, 120, 640, 360));

    // A maximized window stores the geometry it returns to.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    // Waiting until the geometry has really changed makes sure the blob below is taken after
    // maximizing, so it proves the stored rectangle is the normal one and not the maximized one.
    QTRY_VERIFY(window.geometry() != QRect(100, 120, 640, 360));
    EXPECT_EQ(window.saveGeometry(), Blob(100, 120, 640, 360, false, true));
    QGoodWindow third;
    // The third window was never shown, yet the maximized flag in the blob still sets its state.
    ASSERT_TRUE(third.restoreGeometry(window.saveGeometry()));
    EXPECT_TRUE(third.windowState() & Qt::WindowMaximized);
}

TEST(GeometryBlob, BadBlobsLeaveTheWindowAlone)
{
    QGoodWindow window;
    window.setGeometry(30, 40, 300, 200);
    const QByteArray good = Blob(100, 100, 400, 300);
    // Measured against the 19-byte good blob: one byte short, one byte extra, empty, zero width
    // and negative height; each must be refused without moving the window.
    const QByteArray bad[] = {good.left(18), good + '\0', QByteArray(), Blob(10, 10, 0, 300),
                              Blob(10, 10, 400, -1)};
    for (const QByteArray &blob : bad) {
        EXPECT_FALSE(window.restoreGeometry(blob)) << blob.toHex().constData();
        EXPECT_EQ(window.geometry(), QRect(30, 40, 300, 200));
    }
}

TEST(GeometryBlob, OffScreenPlacesAreCentredAndCut)
{
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    // Right and bottom are inclusive, so an area 800 pixels wide starting at 0 has its centre at
    // 399.
    const QPoint centre((a.left() + a.right()) / 2, (a.top() + a.bottom()) / 2);
    const struct
    {
        QByteArray blob;
        QSize size;
    } cases[] = {
        {Blob(5000, 5000, 400, 300), QSize(400, 300)},
        {Blob(-9000, 20, 400, 300), QSize(400, 300)},
        {Blob(5000, 5000, 4000, 3000), a.size()},
        {Blob(std::numeric_limits<qint32>::max(), 0, 400, 300), QSize(400, 300)},
    };
    // The last case puts x at the largest qint32, which must still count as off screen and end up
    // centred like the others.
    for (const auto &c : cases) {
        QGoodWindow window;
        ASSERT_TRUE(window.restoreGeometry(c.blob));
        // A width w centred on that point starts at centre minus (w-1)/2, e.g. 399 - 199 = 200 for
        // width 400, covering 200 to 599; in the oversized case the size is cut to the available
        // area, so the left becomes the area's own left.
        const QRect expected(centre.x() - (c.size.width() - 1) / 2,
                             centre.y() - (c.size.height() - 1) / 2, c.size.width(),
                             c.size.height());
        EXPECT_EQ(window.geometry(), expected);
        EXPECT_TRUE(a.contains(window.geometry()));
    }
}

TEST(GeometryBlob, MinimizedWinsOverMaximized)
{
    QGoodWindow window;
    // Both minimized and maximized are set in the blob, and the minimized state is the one
    // expected.
    ASSERT_TRUE(window.restoreGeometry(Blob(10, 10, 300, 200, true, true, false)));
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    QGoodWindow full;
    ASSERT_TRUE(full.restoreGeometry(Blob(10, 10, 300, 200, false, false, true)));
    EXPECT_TRUE(full.windowState() & Qt::WindowFullScreen);
    // Full screen keeps the blob's rectangle as the normal geometry to return to.
    EXPECT_EQ(full.normalGeometry(), QRect(10, 10, 300, 200));
}

namespace {

// Runs the dialog framed over the parent; during it, calls the probe with
// the dialog window, then closes the dialog with accept.
int RunFramed(QDialog *dialog, QGoodWindow *parent,
              const std::function<void(QGoodWindow *)> &probe)
{
    // The timer fires inside runFramedDialog's run, since that call only returns the result after
    // the dialog ends; giving the dialog as context drops the timer if the dialog is gone first.
    QTimer::singleShot(50, dialog, [dialog, probe] {
        auto *window = qobject_cast<QGoodWindow *>(dialog->window());
        // If the dialog's window is not a QGoodWindow the probe is skipped, but accept still runs
        // so the run always ends.
        if (window && probe)
            probe(window);
        dialog->accept();
    });
    return QGoodCentralWidget::runFramedDialog(dialog, parent, nullptr, nullptr, nullptr, true,
                                               false);
}

} // namespace

TEST(DialogRunner, RunsOnceAtATimeAndGivesTheDialogBack)
{
    QGoodWindow parent;
    parent.setWindowTitle(QStringLiteral("Parent"));
    parent.setGeometry(100, 100, 500, 400);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Question")));
    // Starts at -1 so the later check for 0 proves the nested exec did run and return.
    int second = -1;
    QString title;
    qint64 iconKey = 0;
    Qt::WindowModality otherDuring = Qt::NonModal;
    const int result = RunFramed(&dialog, &parent, [&](QGoodWindow *window) {
        EXPECT_TRUE(QGoodDialog::isRunning());
        QDialog inner;
        QGoodWindow innerWindow;
        // A second framed dialog started while one is running returns 0 instead of opening.
        second = QGoodDialog(&inner, &innerWindow, &parent).exec();
        title = window->windowTitle();
        iconKey = window->windowIcon().cacheKey();
        // Taken during the run: the other top-level window is made window-modal while the dialog
        // runs and is set back to non-modal afterwards.
        otherDuring = other.windowHandle()->modality();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(parent.geometry().contains(window->geometry().center()));
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(second, 0);
    // The dialog has no title of its own, so its frame shows the default title, and its icon is
    // the parent's.
    EXPECT_EQ(title, QStringLiteral("Orvo Editor"));
    EXPECT_EQ(iconKey, parent.windowIcon().cacheKey());
    EXPECT_EQ(otherDuring, Qt::WindowModal);
    EXPECT_EQ(other.windowHandle()->modality(), Qt::NonModal);
    EXPECT_FALSE(QGoodDialog::isRunning());
    // The dialog window is deleted on close; the dialog stays the caller's.
    EXPECT_EQ(dialog.parent(), nullptr);
    EXPECT_EQ(QGoodCentralWidget::runFramedDialog(nullptr, &parent), 0);
}

TEST(DialogRunner, SizesAndPlacesTheDialogWindow)
{
    QGoodWindow parent;
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    // The parent sticks out past the right edge of the available area, so a box centred on it
    // would too; the run must pull the box back until its right edge meets the area's.
    parent.setGeometry(a.right() - 250, 100, 400, 300); // partly off the right edge
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    QMessageBox box(QMessageBox::Information, QStringLiteral("Box"), QStringLiteral("Text"));
    QRect boxGeometry;
    QSize boxMin, boxMax;
    RunFramed(&box, &parent, [&](QGoodWindow *window) {
        boxGeometry = window->geometry();
        boxMin = window->minimumSize();
        boxMax = window->maximumSize();
    });
    EXPECT_EQ(boxMin, boxMax) << "a message box gets a fixed size";
    EXPECT_EQ(boxGeometry.right(), a.right());

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Resizable"));
    dialog.setMinimumSize(200, 150);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Content")));
    QSize minimum, maximum;
    QString title;
    RunFramed(&dialog, &parent, [&](QGoodWindow *window) {
        minimum = window->minimumSize();
        maximum = window->maximumSize();
        title = window->windowTitle();
    });
    EXPECT_EQ(title, QStringLiteral("Resizable"));
    // The frame's minimum is at least the dialog's own, and a dialog without a fixed size keeps an
    // unlimited maximum.
    EXPECT_GE(minimum.width(), 200);
    EXPECT_GE(minimum.height(), 150);
    EXPECT_EQ(maximum, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}
