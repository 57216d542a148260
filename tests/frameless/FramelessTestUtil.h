#pragma once
// Windows set up for the frameless tests, and small helpers around them.
#include "frameless/CaptionButton.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/QGoodWindow.h"
#include "frameless/TitleBar.h"
#include "TestUtil.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace framelesstest {

// A widget that counts the mouse events that reach it.
class Recorder : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0, releases = 0, doubleClicks = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
    void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }
};

// A window as the program's frames set it up: title and icon hidden,
// caption buttons 46 wide, title bar 36 high.
struct Frame
{
    QGoodWindow *window = new QGoodWindow;
    QGoodCentralWidget *host = new QGoodCentralWidget(window);
    Recorder *content = new Recorder;

    explicit Frame(int width = 800, int height = 500)
    {
        host->setCentralWidget(content);
        host->setTitleVisible(false);
        host->SetIconVisibilityFlags(false);
        host->setCaptionButtonWidth(46);
        host->setTitleBarHeight(36);
        window->setCentralWidget(host);
        window->resize(width, height);
    }
    ~Frame() { delete window; }
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    TitleBar *bar() const { return host->titleBar(); }

    // Shows the window and waits for the host's mask computation.
    bool showAndSettle()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        return settle();
    }
    bool settle()
    {
        QSignalSpy spy(host, &QGoodCentralWidget::windowMaskUpdated);
        host->updateWindow();
        return spy.wait(2000);
    }
};

// A window without a title bar whose masks the test sets itself; the band is
// 36 pixels high and a recorder covers the whole window.
struct BareWindow
{
    QGoodWindow window;
    Recorder *content = new Recorder;

    BareWindow()
    {
        window.setCentralWidget(content);
        window.resize(800, 500);
        window.setTitleBarHeight(36);
        window.setMinimizeMask(QRegion(662, 0, 46, 36));
        window.setMaximizeMask(QRegion(708, 0, 46, 36));
        window.setCloseMask(QRegion(754, 0, 46, 36));
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    QPoint global(int x, int y) const { return window.mapToGlobal(QPoint(x, y)); }
    qint64 hit(int x, int y) const
    {
        const QPoint g = global(x, y);
        return window.hitTest(g.x(), g.y());
    }
};

// The caption-button states a spy recorded, in order.
inline QList<int> States(const QSignalSpy &spy)
{
    QList<int> states;
    for (const QList<QVariant> &args : spy)
        states << int(args.at(0).value<QGoodWindow::CaptionButtonState>());
    return states;
}

using orvotest::EnvGuard;

} // namespace framelesstest
