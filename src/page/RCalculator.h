#pragma once
// The calculator pad in the lower pane of a calculator page: its buttons
// type into the page's document at the caret, and Run and "=" ask the page
// to evaluate the current block.
#include <QKeySequence>
#include <QWidget>

class QFrame;
class QGridLayout;
class QToolButton;
class QVBoxLayout;
class TFormEdit;

class RCalculator : public QWidget
{
    Q_OBJECT

public:
    explicit RCalculator(TFormEdit *page);

    // "Run", or "Run (" + the shortcut + ")".
    void SetRunShortcut(const QKeySequence &sequence);
    TFormEdit *Page() const { return m_page; }
    // The form's captions and tool tips (Run reads plain "Run").
    void RetranslateUi();

    QVBoxLayout *vboxLayout;
    QGridLayout *gridLayout;
    QToolButton *ButtonA, *ButtonD, *Button7, *Button8, *Button9, *ButtonPlus, *ButtonAnd,
        *ButtonMod, *ButtonSin, *ButtonExp, *ButtonBackspace;
    QToolButton *ButtonB, *ButtonE, *Button4, *Button5, *Button6, *ButtonMinus, *ButtonOr,
        *ButtonShiftLeft, *ButtonCos, *ButtonLog, *ButtonClear;
    QToolButton *ButtonC, *ButtonF, *Button1, *Button2, *Button3, *ButtonMultiply, *ButtonInvert,
        *ButtonShiftRight, *ButtonTan, *ButtonAbs, *ButtonCopy;
    QToolButton *ButtonLeftBracket, *ButtonRightBracket, *ButtonH, *Button0, *ButtonEqual,
        *ButtonDivide, *ButtonXor, *ButtonPeriod, *ButtonSqrt, *ButtonPow, *ButtonRun;
    QFrame *FrameEmpty2, *FrameEmpty3, *FrameEmpty4;

public slots:
    void On_ButtonClicked();
    void On_ButtonAndClicked();
    void On_ButtonFunctionClicked();
    void On_ButtonBackspaceClicked();
    void On_ButtonClearClicked();
    void On_ButtonCopyClicked();
    void On_ButtonRunClicked();

private:
    void Type(const QByteArray &text);

    TFormEdit *m_page;
};
