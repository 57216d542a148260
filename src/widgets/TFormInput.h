#pragma once
// The shared input dialogs: one value in a line edit (text, integer with an
// optional range, or floating point), or one choice out of up to fifteen
// radio buttons. One instance of each serves the whole program.
#include "base/Types.h"
#include <QDialog>
#include <QStringList>

class QAbstractButton;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class RFrame;

class TFormInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFormInput(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The shared instance, made on the first call as a child of the main
    // window frame (fallback while there is none).
    static TFormInput *Shared(QWidget *fallbackParent = nullptr);

    // minimum and maximum -1, -1: OK closes without a range check.
    void Setup(const QString &title, const QString &caption, const QString &value, int minimum = -1,
               int maximum = -1);
    QString GetText() const;
    // The text as a decimal-default integer in the program's notations;
    // error 0, or negative when it does not parse.
    Rint64 GetValue(int *error = nullptr, int signAllowed = 0) const;
    // error 0, or -1 (and 0) when empty or not a number.
    double GetFloat(int *error = nullptr) const;

    QVBoxLayout *vboxLayout;
    RFrame *Frame;
    QHBoxLayout *hboxLayout;
    QLabel *LabelCaption;
    QLineEdit *EditValue;
    QDialogButtonBox *ButtonBox;

    int minimum = -1;
    int maximum = -1;
    // The width Setup gave last, and a width the user gave since (0: none);
    // the user's width is kept between uses.
    int setupWidth = 0;
    int userWidth = 0;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

class TFormInputRadio : public QDialog
{
    Q_OBJECT

public:
    enum { MaxChoices = 15 };
    explicit TFormInputRadio(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    static TFormInputRadio *Shared(QWidget *fallbackParent = nullptr);

    // Choices beyond the fifteenth are left out; defaultChoice is 0-based.
    void Setup(const QString &title, const QString &caption, const QStringList &choices,
               int defaultChoice);
    // The chosen index after OK, -1 for none.
    int GetSelection() const { return selection; }

    QVBoxLayout *vboxLayout;
    RFrame *Frame;
    QVBoxLayout *verticalLayout;
    QLabel *LabelCaption;
    QDialogButtonBox *ButtonBox;

    int selection = -1;
    int defaultChoice = -1;
    QRadioButton *radios[MaxChoices];
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
