#pragma once
// The goto bar's options popup: the direction of the typed text, written as
// the first character of the bar's edit, and the two after-goto settings.
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QRadioButton;
class RToolButton;
class TFormGotoBar;

class TFormGotoBarOptions : public QWidget
{
    Q_OBJECT

public:
    explicit TFormGotoBarOptions(TFormGotoBar *bar);

    void ShowOptions(RToolButton *anchorButton, int barsBelow, const QRect &anchorRect,
                     TFormGotoBar *owner, int relativeKind);

    QFrame *Frame;
    QGroupBox *GroupDirection;
    QRadioButton *RadioFromStart, *RadioFromCurrent, *RadioFromEnd;
    QCheckBox *CheckHideAfterGoto, *CheckFocusAfterGoto;

public slots:
    void on_RadioFromStart_clicked(bool checked);
    void on_RadioFromCurrent_clicked(bool checked);
    void on_RadioFromEnd_clicked(bool checked);
    void on_CheckHideAfterGoto_clicked(bool checked);
    void on_CheckFocusAfterGoto_clicked(bool checked);

protected:
    bool event(QEvent *event) override;

private:
    void Direction(int kind);

    QPointer<TFormGotoBar> m_owner;
    QPointer<RToolButton> m_anchor;
};
