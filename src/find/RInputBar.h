#pragma once
// The body the goto and select bars share: a top line over a header that
// starts with the close button and a bold caption and ends with the Format,
// Options and Help buttons; Alt+N for the options while shown; value boxes
// whose Up and Down keys step their history; Escape and the close button to
// hide; and the auto-hide timer.
#include <QTimer>
#include <QWidget>

#include <initializer_list>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class RLineEditPopup;
class RToolButton;
struct RBarPlacer;

class RInputBar : public QWidget
{
    Q_OBJECT

public:
    void HideBar();
    void ApplyThemeColors();
    int IdleMs() const { return m_idleMs; }

    QFrame *LineBar;
    QWidget *DockHeader;
    RToolButton *ButtonClose, *ButtonFormat = nullptr, *ButtonOptions = nullptr,
                              *ButtonHelp = nullptr;
    QLabel *Caption = nullptr;
    QAction *ActionOptions;

public slots:
    void on_ButtonClose_clicked();
    void on_ButtonOptions_pressed();
    void on_ButtonHelp_clicked();
    void On_Timer_timeout();

protected:
    RInputBar(QWidget *parent, const char *name, const char *optionsActionName,
              const QString &helpTopic);

    // The bold caption after the close button.
    QLabel *MakeCaption(const char *name, const QString &text);
    // Format, Options and Help, made after the bar's own controls so that
    // Tab reaches them last.
    void AddTrailingButtons(const QString &formatText, const QString &helpTip);
    // Its arrow takes the theme and its Up and Down keys step its history.
    void WatchValueBox(RLineEditPopup *box);
    // Placing the bar before it shows: above or below the editor as the
    // settings say, arrows pointing the way the popups open.
    void PlaceForShow(std::initializer_list<RToolButton *> arrows);
    // Focus and all text of the box, the controls laid out, idle time reset.
    void FinishShow(RLineEditPopup *focus);
    // Returns the font height; the placer stands past the caption.
    int PlaceHeader(RBarPlacer &placer);
    // Format and Options next, Help at the right end.
    void PlaceTrailing(RBarPlacer &placer, int h, int top);
    void FocusPage();

    virtual void LayoutBar() = 0;
    virtual void OpenOptions() = 0;
    virtual void StepValueHistory(RLineEditPopup *box, int step) = 0;
    virtual QWidget *OptionsWidget() const = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // 1 while the bars are below the editor: the popups open upward.
    int m_barsBelow = 1;
    int m_idleMs = 0;
    QTimer m_timer;

private:
    QString m_helpTopic;
    std::vector<RLineEditPopup *> m_valueBoxes;
};
