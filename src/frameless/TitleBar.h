#pragma once
// The drawn title bar of a frameless window: one row with a spacer for
// native caption buttons, the icon's slot, three places for the program's
// widgets (left, center, right) and the four caption buttons, with the title
// text laid over the whole row. It paints the states the window reports for
// the caption buttons and turns their clicks into its four signals.
#include "frameless/QGoodWindow.h"

#include <QFrame>
#include <QPointer>

class CaptionButton;
class IconWidget;
class QGoodCentralWidget;
class QSpacerItem;
class TitleWidget;

class TitleBar : public QFrame
{
    Q_OBJECT

public:
    TitleBar(QGoodWindow *window, QGoodCentralWidget *host, QWidget *parent = nullptr);
    ~TitleBar() override;

    QGoodWindow *ownerWindow() const { return m_window; }
    // The host's icon visibility (IconAtLeft without a host).
    int iconVisibility() const;
    QWidget *nativeButtonSpacer() const { return m_nativeSpacer; }
    IconWidget *iconWidget() const { return m_iconWidget; }
    TitleWidget *titleWidget() const { return m_titleWidget; }
    QWidget *captionButtonContainer() const { return m_buttonContainer; }
    CaptionButton *closeButton() const { return m_closeButton; }
    QWidget *leftContainer() const { return m_leftContainer; }
    QWidget *rightContainer() const { return m_rightContainer; }
    QWidget *centerContainer() const { return m_centerContainer; }
    QColor titleBarColor() const { return m_titleBarColor; }
    void setTitleBarColor(const QColor &color) { m_titleBarColor = color; }

signals:
    void showMinimized();
    void showNormal();
    void showMaximized();
    void closeWindow();

public slots:
    void setTitle(const QString &title);
    void setIcon(const QPixmap &icon);
    void setActive(bool active);
    void setTitleAlignment(Qt::Alignment alignment);
    Qt::Alignment titleAlignment() const;
    void setMaximized(bool maximized);
    void setTheme();
    void setThemeColors(const QColor *colors, const QPalette &palette);
    void setLeftTitleBarWidget(QWidget *widget);
    void setRightTitleBarWidget(QWidget *widget);
    void setCenterTitleBarWidget(QWidget *widget);
    void setCaptionButtonWidth(int width);
    int captionButtonsWidth() const;
    int leftWidth() const;
    int rightWidth() const;
    int layoutSpacing() const { return m_layoutSpacing; }
    bool isMinimizedButtonEnabled() const;
    bool isMaximizeButtonEnabled() const;
    bool isCloseButtonEnabled() const;
    QRect minimizeButtonRect() const;
    QRect maximizeButtonRect() const;
    QRect closeButtonRect() const;
    void updateIconState();
    void updateWindow() { updateIconState(); }
    void captionButtonStateChanged(QGoodWindow::CaptionButtonState state);

private:
    void showInitialButtons();
    void setActiveOnChildren();
    void scheduleTranslucencyCheck();
    void placeWidget(QWidget *container, QPointer<QWidget> &slot, QWidget *widget);
    bool windowHasFlag(Qt::WindowType hint) const;

    QGoodPointer<QGoodWindow> m_window;
    QGoodPointer<QGoodCentralWidget> m_host;
    QWidget *m_nativeSpacer = nullptr;
    IconWidget *m_iconWidget = nullptr;
    TitleWidget *m_titleWidget = nullptr;
    QWidget *m_buttonContainer = nullptr;
    CaptionButton *m_minimizeButton = nullptr;
    CaptionButton *m_restoreButton = nullptr;
    CaptionButton *m_maximizeButton = nullptr;
    CaptionButton *m_closeButton = nullptr;
    QPointer<QWidget> m_leftWidget;
    QPointer<QWidget> m_rightWidget;
    QPointer<QWidget> m_centerWidget;
    QPointer<QWidget> m_iconSlot;
    QPointer<QWidget> m_leftContainer;
    QPointer<QWidget> m_rightContainer;
    QPointer<QWidget> m_centerContainer;
    QSpacerItem *m_leftSpacer = nullptr;
    QSpacerItem *m_rightSpacer = nullptr;
    int m_layoutSpacing = 0;
    bool m_active = true;
    bool m_maximized = false;
    QColor m_titleBarColor;
};
