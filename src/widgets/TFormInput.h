#pragma once
// The shared input dialogs: one value in a line edit, or one choice out of
// up to fifteen radio buttons.
#include "base/Types.h"
#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QRadioButton;

class TFormInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFormInput(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // minimum and maximum -1, -1: no range check of integers.
    void Setup(const QString &title, const QString &caption, const QString &value,
               Rint64 minimum = -1, Rint64 maximum = -1);
    // The entered text parsed as an integer in any of the program's
    // notations; error as the parser's (negative: unusable), -4 out of range.
    Rint64 GetValue(int *error, int option = 0) const;
    // The entered text as a double; error -1 (and 0) when empty or no number.
    double GetFloatValue(int *error) const;
    QString GetText() const;

    QLabel *Caption = nullptr;
    QLineEdit *Value = nullptr;

private:
    Rint64 m_minimum = -1, m_maximum = -1;
};

class TFormInputRadio : public QDialog
{
    Q_OBJECT

public:
    enum { MaxChoices = 15 };
    explicit TFormInputRadio(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // At most fifteen choices are shown; selected is checked at first.
    void Setup(const QString &title, const QString &caption, const QStringList &choices,
               int selected);
    // Index of the checked choice, -1 when none is.
    int GetChoice() const;

    QLabel *Caption = nullptr;
    QList<QRadioButton *> Choices;
};

// The shared question dialog: icon (0 none, 1 information, 2 warning, 3
// critical, 4 question), up to four buttons with their roles (an empty text
// is no button), and a check box when checkText is not empty. Returns the
// role of the chosen button, or the role of the last button when the box is
// closed otherwise; checkState gets the check box state.
int ShowAskMessage(int icon, const QString &text, const QString &checkText, int *checkState,
                   const QString *buttons, const int *roles, const QString &title,
                   QWidget *parent = nullptr);
