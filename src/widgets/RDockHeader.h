#pragma once
// The title strip of dock panels (dock kind: title centred, close and menu
// buttons at the left) and of page areas such as the file bar (page kind:
// title at the left, close button at the right, optional menu and refresh
// buttons after the title). Every command leaves as a signal.
#include "widgets/RToolButton.h"

#include <QLabel>

class QMenu;

class RDockHeader : public QLabel, public RHoverHighlightOwner
{
    Q_OBJECT

public:
    explicit RDockHeader(QWidget *parent = nullptr, int dockKind = 0);

    void UpdateColors(const QColor &color);
    virtual void UpdateLayout();
    void SetCloseButtonVisible(bool visible);
    void SetShowRefresh(int show);
    void SetShowMenuButton(int show);
    void SetHovered(int on);
    // Marks a page header whose results were run from an offset.
    void SetOffsetIndicator(int on);
    void ClearHoverHighlight() override { SetHovered(0); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    RToolButton *closeButton = nullptr;
    RToolButton *menuButton = nullptr;
    QMenu *menu = nullptr;
    int lineColor = -1;
    int dockKind = 0;
    int showRefresh = 0;
    RToolButton *refreshButton = nullptr;
    int hovered = 0;
    int darkRefreshIcon = 0;
    int nativeLook = 0;
    int showMenuButton = 0;
    int offsetIndicator = 0;

signals:
    void closeButtonClicked();
    void refreshButtonClicked();
    void hideClicked();
    void floatClicked();
    void resetClicked();
    void changeOffsetClicked();
    void clearOffsetClicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
