#pragma once
// The central widget of a QGoodWindow: the drawn title bar above (or, in
// unified mode, over) the program's own central widget. It holds every
// title-bar setting and keeps the window's title-bar data (height, icon
// width, title-bar and caption-button masks) in step with the widgets: each
// change starts a zero-interval timer whose run updates the title bar and
// computes the masks 100 ms later, once layouts have settled.
#include "frameless/QGoodWindow.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QTimer;
class TitleBar;

class QGoodCentralWidget : public QWidget
{
    Q_OBJECT

public:
    enum CaptionButtonsType : int {
        NoCaptionButtons = 1,
        CustomCaptionButtons = 2,
        NativeCaptionButtons = 3
    };
    Q_ENUM(CaptionButtonsType)
    enum IconVisibilityType : int { IconHidden = 2, IconAtLeft = 3, IconBesideTitle = 4 };
    Q_ENUM(IconVisibilityType)

    explicit QGoodCentralWidget(QGoodWindow *window);
    ~QGoodCentralWidget() override;

    // false: icon hidden; true: icon at the left.
    void SetIconVisibilityFlags(bool visible);
    TitleBar *titleBar() const { return m_titleBar; }

    // Shows the dialog inside a new frameless window over parentWindow, set
    // up like templateHost when one is given; the dialog's result.
    static int runFramedDialog(QDialog *dialog, QGoodWindow *parentWindow,
                               QGoodCentralWidget *templateHost = nullptr,
                               QWidget *leftWidget = nullptr, QWidget *rightWidget = nullptr,
                               bool titleVisible = true, bool nativeButtons = true);

    void setIconWidth(int width);
    int iconWidth() const;
    bool isIconVisible() const;

public slots:
    void setCentralWidget(QWidget *widget);
    QWidget *setLeftTitleBarWidget(QWidget *widget, bool transparentForMouse = false);
    QWidget *setRightTitleBarWidget(QWidget *widget, bool transparentForMouse = false);
    QWidget *setCenterTitleBarWidget(QWidget *widget, bool transparentForMouse = false);
    void setCaptionButtonsType(QGoodCentralWidget::CaptionButtonsType type);
    void setTitleBarVisible(bool visible);
    void setCaptionButtonsVisible(bool visible);
    void setTitleVisible(bool visible);
    void setIconVisibility(QGoodCentralWidget::IconVisibilityType type);
    void setTitleBarMask(const QRegion &mask);
    void setTitleBarHeight(int height);
    void setCaptionButtonWidth(int width);
    void setTitleAlignment(Qt::Alignment alignment);
    void setTitleBarColor(const QColor &color);
    // colors: the six-colour title-bar set (entry 0 the bar's colour).
    void setTitleBarColors(const QColor *colors, const QPalette &palette);
    void setActiveBorderColor(const QColor &color);
    void setUnifiedTitleBarAndCentralWidget(bool unified);
    void updateWindow();
    void updateWindowMask();

    CaptionButtonsType captionButtonsType() const { return m_captionButtonsType; }
    IconVisibilityType iconVisibility() const { return m_iconVisibility; }
    bool isCaptionButtonsVisible() const { return m_captionButtonsVisible; }
    bool isTitleVisible() const { return m_titleVisible; }
    int captionButtonWidth() const { return m_captionButtonWidth; }
    QColor titleBarColor() const { return m_titleBarColor; }
    QColor activeBorderColor() const { return m_activeBorderColor; }
    bool isUnifiedTitleBarAndCentralWidget() const { return m_unified; }
    QWidget *leftTitleBarWidget() const { return m_leftWidget; }
    QWidget *rightTitleBarWidget() const { return m_rightWidget; }
    QWidget *centerTitleBarWidget() const { return m_centerWidget; }
    QWidget *centralWidget() const { return m_centralWidget; }
    Qt::Alignment titleAlignment() const;
    int titleBarHeight() const;
    bool isTitleBarVisible() const;

signals:
    // After each computation of the window's title-bar data.
    void windowMaskUpdated();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void applyWindowState();
    void applyCaptionButtonsType();

private:
    void releaseWindow();
    void startUpdate();
    void updateButtonMasks();
    QWidget *replaceTitleBarWidget(QPointer<QWidget> &slot, bool &transparent, QWidget *widget,
                                   bool transparentForMouse, void (TitleBar::*place)(QWidget *));
    QRegion leftRegion() const;
    QRegion sideRegion(QWidget *titleBarWidget, bool transparent, QWidget *container) const;

    QGoodPointer<QGoodWindow> m_window;
    QPointer<QWidget> m_centralContainer;
    QPointer<QWidget> m_centralWidget;
    QPointer<QTimer> m_updateTimer;
    bool m_unified = false;
    QRegion m_titleBarMask;
    bool m_leftTransparent = false;
    bool m_rightTransparent = false;
    bool m_centerTransparent = false;
    int m_captionButtonWidth = 36;
    QFrame *m_frame = nullptr;
    TitleBar *m_titleBar = nullptr;
    QPointer<QWidget> m_leftWidget;
    QPointer<QWidget> m_rightWidget;
    QPointer<QWidget> m_centerWidget;
    QColor m_titleBarColor;
    QColor m_activeBorderColor;
    bool m_titleBarVisible = true;
    bool m_captionButtonsVisible = true;
    bool m_titleVisible = true;
    IconVisibilityType m_iconVisibility = IconAtLeft;
    CaptionButtonsType m_captionButtonsType = NativeCaptionButtons;
};
