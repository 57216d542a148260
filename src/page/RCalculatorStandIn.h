#pragma once
// The calculator bar of a calculator page: a plain bar with Run and Copy.
// Stand-in until the data tools' calculator bar lands; it keeps only what
// the page needs of that bar (its parent page, the run shortcut text and
// the Copy button).
#include <QWidget>

class QLabel;
class QToolButton;
class TFormEdit;

class RCalculatorStandIn : public QWidget
{
    Q_OBJECT

public:
    explicit RCalculatorStandIn(TFormEdit *page);

    // The shortcut of the run command, shown beside Run ("Ctrl+F5" and the
    // like); empty hides the hint.
    void SetShortcutText(const QString &text);

    QToolButton *ButtonRun = nullptr;
    QToolButton *ButtonCopy = nullptr;
    QLabel *LabelHint = nullptr;

private:
    TFormEdit *m_page;
};
