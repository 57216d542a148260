#pragma once
// Tab groups outside the main window: a frameless top-level window whose
// content is a tab-group stack, and the title-bar splitter that holds the
// groups' tab-bar twins of any window in step with its stack.
#include "frameless/QGoodWindow.h"

#include <QSplitter>
#include <QWidget>

class QGoodCentralWidget;
class RFloatingDockWidget;
class RTabWidgetStack;
class RTitleBarTabs;

class RFloatingDockWindow : public QGoodWindow
{
    Q_OBJECT

public:
    explicit RFloatingDockWindow(QWidget *parent = nullptr);

    QGoodCentralWidget *centralWidgetHolder = nullptr;
    RFloatingDockWidget *dockWidget = nullptr;
    RTitleBarTabs *titleBarTabs = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The content of a floating window: a layout around the stack; speaks for
// the window to the main window.
class RFloatingDockWidget : public QWidget
{
    Q_OBJECT

public:
    RFloatingDockWidget(RFloatingDockWindow *host, QWidget *parent);

    RTabWidgetStack *GetTabWidgetStack() const;
    void SetVisible(bool on);
    bool IsVisible() const;
    void Show();
    void Hide();
    QRect GetGeometry() const;
    void SetGeometry(const QRect &rect);
    void SetGeometry(int x, int y, int width, int height);
    void UpdateTitle();
    void SetNumbered(int numbered);

    int windowNumber = -1;
    int numbered = 0;
    // Null once the window's destruction has begun: the content goes with
    // it and must not reach it half-destroyed.
    QGoodPointer<RFloatingDockWindow> host;

signals:
    void hidden();
    void activated();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The main window's menu letters as this window's keys.
    void UpdateMenuKeys(QWidget *main);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

class RTitleBarTabs : public QSplitter
{
    Q_OBJECT

public:
    explicit RTitleBarTabs(QWidget *parent = nullptr);

    void InsertTabBar(int index, QWidget *bar);
    // Every tab bar of the splitter restores its mask 20 ms later (on) or
    // drops it (off): a tab drag may end over any part of a title bar.
    static void UpdateTitleMasks(QSplitter *splitter, bool on);

    RTabWidgetStack *linkedStack = nullptr;
    QWidget *dropReceiver = nullptr;

public slots:
    void On_SplitterMoved(int pos, int index);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// The content widget of the floating window that holds the widget; null in
// the main window.
RFloatingDockWidget *GetFloatingDockWidget(const QWidget *widget);
void UpdateFloatingWindowTitle(const QWidget *widget);
// Copies the section sizes of the stack to the title-bar splitter
// (fromStack) or back, so each title-bar strip ends where its group ends.
void SyncTitleBarSplitterSizes(QSplitter *titleBar, RTabWidgetStack *stack, bool fromStack);
