#pragma once
// The program's own tab strip: the bar of every tab group and its twin in a
// window's title bar. One row of tabs that scrolls when they do not fit
// (Scroll Left, Scroll Right, a List Tabs menu, the wheel), close crosses
// and read-only / keep-time marks, tabs dragged within the bar with
// animated neighbours or out of it (RTabDragController), and a drop target
// for tabs dragged from elsewhere.
//
// Layout is lazy: changes mark the bar dirty, and painting, tabRect, tabAt,
// the size hints and the input handlers lay it out when they need it.
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QTabBar>
#include <QVariant>
#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class RStyleOptionTab;
class RTabBarPrivate;
class RTabDragController;
class RToolButton;

class RTabBar : public QWidget
{
    Q_OBJECT

public:
    explicit RTabBar(QWidget *parent = nullptr);
    ~RTabBar() override;

    int addTab(const QString &text);
    int addTab(const QIcon &icon, const QString &text);
    int insertTab(int index, const QString &text);
    int insertTab(int index, const QIcon &icon, const QString &text);
    void removeTab(int index);
    void moveTab(int from, int to);
    int count() const;
    int currentIndex() const;

    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    QIcon tabIcon(int index) const;
    void setTabIcon(int index, const QIcon &icon);
    QColor tabTextColor(int index) const;
    void setTabTextColor(int index, const QColor &color);
    QString tabToolTip(int index) const;
    void setTabToolTip(int index, const QString &tip);
    QString tabWhatsThis(int index) const;
    void setTabWhatsThis(int index, const QString &text);
    QVariant tabData(int index) const;
    void setTabData(int index, const QVariant &data);
    bool isTabEnabled(int index) const;
    void setTabEnabled(int index, bool enabled);
    void SetTabReadOnly(int index, bool on);
    void SetTabKeepTime(int index, bool on);
    bool IsTabReadOnly(int index) const;
    bool IsTabKeepTime(int index) const;

    QRect tabRect(int index) const;
    int tabAt(const QPoint &point) const;
    QSize iconSize() const;
    void setIconSize(const QSize &size);
    QTabBar::Shape shape() const;
    void setShape(QTabBar::Shape shape);
    bool drawBase() const;
    void setDrawBase(bool on);
    bool documentMode() const;
    void setDocumentMode(bool on);
    Qt::TextElideMode elideMode() const;
    void setElideMode(Qt::TextElideMode mode);
    bool usesScrollButtons() const;
    void setUsesScrollButtons(bool on);
    bool isMovable() const;
    void setMovable(bool on);
    void SetActive(bool on);

    // Title-bar twins show the widgets behind them outside their tabs.
    void UpdateTitleMask();
    void ClearTitleMask();
    // Restores the title mask once no tab animation runs (checked every 20 ms).
    void StartAnimationCheck();
    static int TitleBarTabHeight(QStyle *style, const QFont &font, QWidget *widget);
    void StopScrollAnimation();

    // Drop target for a tab dragged from elsewhere (bar coordinates).
    void SetDragPixmap(const QPixmap &pixmap);
    void DragEnter(const QPoint &point, const QPixmap &pixmap);
    void DragMove(const QPoint &point);
    void DragLeave();
    bool Drop(const QPoint &point);
    void SetDropIndex(int index);
    void UpdateDropPosition(const QPoint &point);

    // Painting.
    void initStyleOption(RStyleOptionTab *option, int index) const;
    void DrawTabExtras(QPainter &painter, const RStyleOptionTab &option, bool isCurrent,
                       bool closeHover, bool showClose) const;
    QRect CloseButtonRect(const RStyleOptionTab &option, bool isCurrent) const;
    bool IsOverCloseButton(const QPoint &point, int index) const;
    // The tab as the drag shows it: the tab and its extras on a transparent
    // picture, widened by the style's tab overlap on both sides.
    QPixmap MakeTabPicture(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    virtual QSize tabSizeHint(int index) const;
    QSize minimumTabSizeHint(int index) const;

    // Lays out a dirty bar now (and scrolls to the current tab when asked).
    void EnsureLayout() const;
    // Width of the button area (52, 32, 16 or 0).
    int ButtonAreaWidth() const;
    RToolButton *ScrollLeftButton() const;
    RToolButton *ScrollRightButton() const;
    RToolButton *ListTabsButton() const;
    QMenu *ListMenu() const;
    RTabBarPrivate *Private() const { return d.get(); }

    // Own fields (the owner writes the options directly).
    QPoint hoverPos{-1, -1};
    QPoint dropPos;
    QPixmap dragPixmap;
    int dragPixmapWidth = 0;
    int dragPixmapX = 0;
    int hasDragPixmap = 0;
    QIcon closeIcon, closeDisabledIcon, closeHighlightIcon, tabArrowIcon, readOnlyIcon, keepTimeIcon;
    int pressCurrentIndex = -1;
    int dropIndex = -1;
    int closeHover = 0;
    int closeButtons = 0;
    int listButton = 0;
    int scrollButtons = 1;
    int allowDragOut = 0;
    int active = 0;
    RTabBar *linkedBar = nullptr;
    int inTitleBar = 0;
    // Set by a group that lays its bar across its whole width: a new title
    // then changes no geometry outside the bar.
    int fillsGroupWidth = 0;
    std::unique_ptr<RTabDragController> dragController;
    QPoint pressPos;
    // Where the pressed tab sat at the press: Escape puts it back there.
    int pressIndexAtStart = -1;
    // Escape during a drag: the tab goes back to its place, and a drag out
    // of the bar ends with nothing dropped or torn off.
    void CancelDrag();
    int pendingDropIndex = -1;

public slots:
    void setCurrentIndex(int index);
    void PopupMenuAboutToShow();
    void PopupMenuAboutToHide();
    void PopupMenuTriggered(QAction *action);
    void _q_scrollTabs();
    void CheckAutoScroll(const QPoint &point);
    void CheckDragTab(const QPoint &point);

signals:
    void currentChanged(int index);
    void tabMoved(int from, int to);
    void closeTab(int index);
    void tabContextMenu(const QPoint &pos);
    void titleMaskChanged();
    void dragTab(int kind, int index, QByteArray &data);
    void tabHovered(int index);

protected:
    bool event(QEvent *event) override;
    // Watches the keys for Escape while a tab is held (the focus stays on
    // the page, so the bar sees no key itself).
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void tabInserted(int index);
    virtual void tabRemoved(int index);
    virtual void tabLayoutChange();

private:
    friend class RTabBarPrivate;
    std::unique_ptr<RTabBarPrivate> d;
};
