#include "widgets/TFormInput.h"
#include "base/text/RTypedValue.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormInput::TFormInput(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    auto *layout = new QVBoxLayout(this);
    Caption = new QLabel(this);
    Value = new QLineEdit(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(Caption);
    layout->addWidget(Value);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TFormInput::Setup(const QString &title, const QString &caption, const QString &value,
                       Rint64 minimum, Rint64 maximum)
{
    setWindowTitle(title);
    Caption->setText(caption);
    Value->setText(value);
    Value->selectAll();
    m_minimum = minimum;
    m_maximum = maximum;
}

Rint64 TFormInput::GetValue(int *error, int) const
{
    int negative = 0;
    int parseError = 0;
    Rint64 value = ParseInteger(Value->text().trimmed(), 1, &parseError, true, true, &negative);
    if (parseError == 0 && !(m_minimum == -1 && m_maximum == -1) &&
        (value < m_minimum || value > m_maximum))
        parseError = -4;
    if (error)
        *error = parseError;
    return value;
}

double TFormInput::GetFloatValue(int *error) const
{
    bool ok = false;
    double value = Value->text().trimmed().toDouble(&ok);
    if (error)
        *error = ok ? 0 : -1;
    return ok ? value : 0.0;
}

QString TFormInput::GetText() const
{
    return Value->text();
}

TFormInputRadio::TFormInputRadio(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    auto *layout = new QVBoxLayout(this);
    Caption = new QLabel(this);
    layout->addWidget(Caption);
}

void TFormInputRadio::Setup(const QString &title, const QString &caption,
                            const QStringList &choices, int selected)
{
    setWindowTitle(title);
    Caption->setText(caption);
    auto *box = static_cast<QVBoxLayout *>(layout());
    for (int i = 0; i < choices.size() && i < MaxChoices; ++i) {
        auto *button = new QRadioButton(choices.at(i), this);
        button->setChecked(i == selected);
        box->addWidget(button);
        Choices.append(button);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TFormInputRadio::GetChoice() const
{
    for (int i = 0; i < Choices.size(); ++i)
        if (Choices.at(i)->isChecked())
            return i;
    return -1;
}

int ShowAskMessage(int icon, const QString &text, const QString &checkText, int *checkState,
                   const QString *buttons, const int *roles, const QString &title, QWidget *parent)
{
    QMessageBox box(parent);
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                              QMessageBox::Warning, QMessageBox::Critical,
                                              QMessageBox::Question};
    box.setIcon(icon >= 0 && icon <= 4 ? icons[icon] : QMessageBox::NoIcon);
    box.setWindowTitle(title);
    box.setText(text);
    QCheckBox *check = nullptr;
    if (!checkText.isEmpty()) {
        check = new QCheckBox(checkText, &box);
        check->setChecked(checkState && *checkState);
        box.setCheckBox(check);
    }
    QList<QPushButton *> pushed;
    int lastRole = -1;
    for (int i = 0; i < 4; ++i) {
        if (buttons[i].isEmpty()) {
            pushed.append(nullptr);
            continue;
        }
        pushed.append(box.addButton(buttons[i], QMessageBox::ActionRole));
        lastRole = roles[i];
    }
    box.exec();
    if (check && checkState)
        *checkState = check->isChecked() ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        if (pushed.at(i) && box.clickedButton() == pushed.at(i))
            return roles[i];
    return lastRole;
}
