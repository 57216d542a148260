#pragma once
// The program's one question box whose answer can be remembered: an icon,
// a message, a check box and up to four buttons whose captions and result
// codes the caller chooses. The callers store the remembered answer.
#include <QDialog>

class QAbstractButton;
class QAction;
class QCheckBox;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TFormAsk : public QDialog
{
    Q_OBJECT

public:
    explicit TFormAsk(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The shared instance, made on the first call as a child of the main
    // window frame; null while none was made.
    static TFormAsk *Shared(bool create = true);

    QAction *ActionHelp;
    QVBoxLayout *vboxLayout;
    QHBoxLayout *hboxLayout;
    QLabel *LabelImage;
    QLabel *LabelMessage;
    QHBoxLayout *hboxLayout1;
    QCheckBox *CheckBox;
    QDialogButtonBox *ButtonBox;

    int codes[4] = {-1, -1, -1, -1};
    int result = 1;
    QPushButton *buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    // 1 to 4: the button that must be clicked while the box is checked.
    int requiredButton = 0;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered(bool checked);
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// icon 2 warning, anything else a question. checkState in and out (may be
// null): negative -n requires button n while the box is checked. A code of
// -1 leaves its slot empty. Messages of scripts and templates come as plain
// text; the program's own keep the label's automatic format.
int ShowAskMessage(int icon, const QString &message, const QString &checkText, int *checkState,
                   const QString &caption1, int code1, const QString &caption2 = QString(),
                   int code2 = -1, const QString &caption3 = QString(), int code3 = -1,
                   const QString &caption4 = QString(), int code4 = -1,
                   Qt::TextFormat format = Qt::AutoText);
