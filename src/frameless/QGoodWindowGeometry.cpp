// The compact geometry blob of a QGoodWindow: the normal geometry in logical
// pixels and the minimized, maximized and full-screen flags, 19 bytes.
#include "frameless/QGoodWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

// Four qint32 fields take 4 bytes each and three bools take 1 byte each, so 16 + 3 = 19 bytes;
// restoreGeometry accepts only a blob of exactly this length.
static constexpr int kGeometryBlobSize = 19;

QByteArray QGoodWindow::saveGeometry() const
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    const QRect g = QMainWindow::normalGeometry();
    const Qt::WindowStates state = QMainWindow::windowState();
    // The order is x, y, width, height, then the minimized, maximized and full-screen flags, and
    // restoreGeometry reads them back in this same order; the normal geometry is saved, so a
    // maximized window still records the size it restores to.
    out << qint32(g.x()) << qint32(g.y()) << qint32(g.width()) << qint32(g.height())
        << bool(state & Qt::WindowMinimized) << bool(state & Qt::WindowMaximized)
        << bool(state & Qt::WindowFullScreen);
    return blob;
}

bool QGoodWindow::restoreGeometry(const QByteArray &geometry)
{
    // Any other length, an empty array included, is rejected before anything is read.
    if (geometry.size() != kGeometryBlobSize)
        return false;
    QDataStream in(geometry);
    in.setVersion(QDataStream::Qt_5_0);
    qint32 x = 0, y = 0, w = 0, h = 0;
    bool minimized = false, maximized = false, fullScreen = false;
    in >> x >> y >> w >> h >> minimized >> maximized >> fullScreen;
    // A short read or a zero or negative size rejects the blob, and the window is left as it was.
    if (in.status() != QDataStream::Ok || w <= 0 || h <= 0)
        return false;

    // Only logical pixels: screen geometries already are.
    QRect screens;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (const QScreen *screen : all)
        screens |= screen->geometry();
    // The sums are taken in 64 bits so they cannot overflow. For example, x = 2147483000 with w =
    // 1000 passes int's maximum, so the rectangle is rebuilt at the origin and then centred on the
    // primary screen.
    const bool fits = qint64(x) + w <= std::numeric_limits<int>::max() &&
                      qint64(y) + h <= std::numeric_limits<int>::max();
    QRect r = fits ? QRect(x, y, w, h) : QRect(0, 0, w, h);
    // The screens are merged into one bounding rectangle, so a gap between two monitors still
    // counts as covered.
    if (!fits || !screens.contains(r)) {
        if (const QScreen *primary = QGuiApplication::primaryScreen()) {
            // Cut first, so the centred rectangle lies wholly on the screen.
            const QRect a = primary->availableGeometry();
            r.setSize(QSize(qMin(r.width(), a.width()), qMin(r.height(), a.height())));
            const int cx = (a.left() + a.right()) / 2, cy = (a.top() + a.bottom()) / 2;
            // With an available area of 0,0 to 1919,1039 the centre is cx = 959; an 800-wide
            // window gets left 959 - 399 = 560, spanning 560 to 1359, whose own centre is also
            // 959.
            r.moveTopLeft(QPoint(cx - (r.width() - 1) / 2, cy - (r.height() - 1) / 2));
        }
    }
    QMainWindow::setGeometry(r);
    // Only one state is applied: minimized wins over maximized, and maximized wins over full
    // screen.
    if (minimized)
        QMainWindow::setWindowState(Qt::WindowMinimized);
    else if (maximized)
        QMainWindow::setWindowState(Qt::WindowMaximized);
    else if (fullScreen)
        QMainWindow::setWindowState(Qt::WindowFullScreen);
    return true;
}
