#pragma once
// The private data of RTabBar: the tab records, layout and scroll state, the
// in-bar drag and the tab animations. Included by the bar's sources and by
// tests that look at its state.
#include "widgets/RTabBar.h"

#include <QBasicTimer>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <memory>
#include <vector>

class QMenu;
class RTabBarPrivate;
class RToolButton;

// The picture of a tab dragged within the bar.
class RMovableTabWidget : public QWidget
{
public:
    explicit RMovableTabWidget(QWidget *parent) : QWidget(parent) {}
    void SetPixmap(const QPixmap &pixmap);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};

class RTabBarPrivate
{
public:
    struct Tab;

    // Slides a tab's drag offset back to 0.
    class TabBarAnimation : public QVariantAnimation
    {
    public:
        TabBarAnimation(Tab *tab, RTabBarPrivate *priv) : tab(tab), priv(priv) {}

    protected:
        void updateCurrentValue(const QVariant &current) override;
        void updateState(State newState, State oldState) override;

    private:
        Tab *tab;
        RTabBarPrivate *priv;
    };

    struct Tab
    {
        bool enabled = true;
        int shortcutId = 0;
        QString text;
        QString toolTip;
        QString whatsThis;
        QIcon icon;
        QRect rect, minRect, maxRect;
        QColor textColor;
        QVariant data;
        int dragOffset = 0;
        int dropShift = 0;
        std::unique_ptr<TabBarAnimation> animation;
        bool readOnly = false;
        bool keepTime = false;

        // Style part of the size hint, for the full text and for the text
        // the minimum measures (the style is asked once per text).
        struct HintCache
        {
            int generation = -1;
            QString text;
            QSize size;
        };
        HintCache hintCache[2];

        void StartAnimation(RTabBarPrivate *priv, int duration);
    };

    explicit RTabBarPrivate(RTabBar *bar);
    ~RTabBarPrivate();

    void Init();
    bool ValidIndex(int index) const { return index >= 0 && index < int(tabList.size()); }
    bool Vertical() const;
    // The bar's width along the tabs (height for vertical shapes).
    int Extent() const;
    int TabArea() const { return Extent() - q->ButtonAreaWidth(); }
    // Lay out, make the current tab visible, repaint (or only mark dirty
    // while hidden).
    // geometry false: the parent need not lay the bar out again.
    void Refresh(bool geometry = true);
    void LayoutTabs();
    void LayoutButtons();
    void MakeVisible(int index);
    void ScrollOneTab(bool right);
    void ScrollBy(int delta);
    int IndexAtPos(const QPoint &point) const;
    bool IsOverButtons(const QPoint &point) const;
    void UpdateHover(const QPoint &point);
    void ClearHover();
    void SetHoveredIndex(int index);
    void UpdateCloseHover();
    void MoveTabFinished(int index);
    void Slide(int from, int to);
    void StartTabAnimation(int index, int duration);
    void FinishDrag();
    void SetupMovableTab();
    int CalculateNewPosition(int from, int to, int index) const;
    int TabStart(const QRect &r) const { return Vertical() ? r.top() : r.left(); }
    int TabEnd(const QRect &r) const { return Vertical() ? r.bottom() : r.right(); }
    int TabLength(const QRect &r) const { return Vertical() ? r.height() : r.width(); }
    // The style part of a tab's size hint for the text it carries now.
    QSize StyleTabSize(int index) const;
    bool AnyAnimationRunning() const;
    void InvalidateHints() { ++hintGeneration; }

    RTabBar *q;
    int currentIndex = -1;
    int pressedIndex = -1;
    QTabBar::Shape shape = QTabBar::RoundedNorth;
    mutable bool layoutDirty = false;
    bool drawBase = true;
    int targetScrollOffset = 0;
    int scrollOffset = 0;
    int scrollStep = 20;
    QBasicTimer scrollTimer;
    QBasicTimer animationTimer;
    QMenu *listMenu = nullptr;
    int hoveredIndex = -1;
    std::vector<std::unique_ptr<Tab>> tabList;
    RToolButton *rightB = nullptr;
    RToolButton *leftB = nullptr;
    RToolButton *listB = nullptr;
    QRect hoverRect;
    QPoint dragStartPosition;
    QPoint lastDragPosition;
    bool paintWithOffsets = true;
    bool movable = true;
    bool dragInProgress = false;
    bool documentMode = false;
    QPointer<RMovableTabWidget> movingTab;
    QSize iconSize{-1, -1};
    Qt::TextElideMode elideMode = Qt::ElideNone;
    bool useScrollButtons = true;

    // The current tab is to be made visible once the layout is redone.
    mutable bool makeVisiblePending = false;
    int hintGeneration = 0;
};
