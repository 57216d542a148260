#pragma once
// One tab group of the editor area: an RTabBar above a stack of pages. Also
// a drop target for workspace-tree files and dragged tabs: while something
// is over its page area it shows where the drop would land (this group, a
// new group below, a new group to the right), and it reports the drop a
// moment later through dragTab; the main window carries it out.
#include <QBasicTimer>
#include <QByteArray>
#include <QIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTabBar>
#include <QWidget>
#include <memory>

class QRubberBand;
class QStackedWidget;
class QStyleOptionTabWidgetFrame;
class RTabBar;
class RTabWidgetPrivate;
class RTabWidgetStack;

class RTabWidget : public QWidget
{
    Q_OBJECT

public:
    // The MIME type of the workspace tree's drags.
    static const char *const WorkspaceMimeType;

    explicit RTabWidget(QWidget *parent = nullptr);
    ~RTabWidget() override;

    int addTab(QWidget *page, const QString &label);
    int addTab(QWidget *page, const QIcon &icon, const QString &label);
    int insertTab(int index, QWidget *page, const QString &label);
    int insertTab(int index, QWidget *page, const QIcon &icon, const QString &label);
    void removeTab(int index);
    int currentIndex() const;
    QWidget *currentWidget() const;
    int count() const;
    QWidget *widget(int index) const;
    int indexOf(QWidget *page) const;
    RTabBar *tabBar() const;
    void setTabBar(RTabBar *bar);

    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    QIcon tabIcon(int index) const;
    void setTabIcon(int index, const QIcon &icon);
    QString tabToolTip(int index) const;
    void setTabToolTip(int index, const QString &tip);
    QString tabWhatsThis(int index) const;
    void setTabWhatsThis(int index, const QString &text);
    bool isTabEnabled(int index) const;
    void setTabEnabled(int index, bool enabled);
    void SetTabReadOnlyMark(int index, bool on);
    void SetTabKeepTimeMark(int index, bool on);

    void setCornerWidget(QWidget *widget, Qt::Corner corner = Qt::TopRightCorner);
    QWidget *cornerWidget(Qt::Corner corner = Qt::TopRightCorner) const;
    QTabWidget::TabPosition tabPosition() const;
    void setTabPosition(QTabWidget::TabPosition position);
    QTabWidget::TabShape tabShape() const;
    void setTabShape(QTabWidget::TabShape shape);
    QSize iconSize() const;
    void setIconSize(const QSize &size);
    Qt::TextElideMode elideMode() const;
    void setElideMode(Qt::TextElideMode mode);
    bool usesScrollButtons() const;
    void setUsesScrollButtons(bool on);
    bool documentMode() const;
    void setDocumentMode(bool on);

    void SetShowCloseButton(int value);
    void SetShowListButton(int value);
    void SetAllowDragOut(int value);
    void SetShowScrollButtons(int value);
    int GetShowCloseButton() const;
    int GetShowListButton() const;
    int GetAllowDragOut() const;
    int GetShowScrollButtons() const;
    void StopScrollAnimation();

    // The tab drag controller's calls (points in group coordinates).
    void TabDragEnter(const QPoint &point, bool sameGroup, const QPixmap &pixmap);
    void TabDragMove(const QPoint &point, bool sameGroup);
    void TabDragLeave();
    bool TabDrop(const QPoint &point);
    void UpdateDropZone(const QPoint &point, bool sameGroup);
    void ShowDropZone(int zone);

    void setUpLayout(bool onlyCheck = false);
    // Lays out now when hidden (marks dirty), else once the event loop runs.
    void RequestLayout();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Moves a page within the page stack, without signals, and shows the
    // bar's current one: for a move its bar has made already.
    void MovePage(int from, int to);

    // While a tab is being removed, no group changes its current tab.
    static bool IsRemovingTab();

    int dropZone = -1;
    int splitBelowAllowed = 0;
    int splitRightAllowed = 0;
    QRubberBand *dropIndicator = nullptr;
    QBasicTimer dropTimer;
    int pendingDropKind = 0;
    int pendingDropIndex = -1;
    QByteArray pendingDropData;
    RTabWidgetStack *owningStack = nullptr;

public slots:
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget *page);

signals:
    void currentChanged(int index);
    void tabMoved(int from, int to);
    void dragTab(int kind, int index, QByteArray &data);
    void backgroundContextMenu(const QPoint &pos);

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void tabInserted(int index);
    virtual void tabRemoved(int index);
    void initStyleOption(QStyleOptionTabWidgetFrame *option) const;

private slots:
    void _q_showTab(int index);
    void _q_removeTab(int index);
    void _q_tabMoved(int from, int to);

private:
    void PostDrop(int kind, int index, const QByteArray &data);
    bool InTabBar(const QPoint &point) const;
    QTabBar::Shape BarShape() const;
    void SetShapePart(int &part, int value);
    QSize CombineSizes(const QSize &page, const QSize &bar, const QSize &lc, const QSize &rc) const;

    std::unique_ptr<RTabWidgetPrivate> d;
};
