/*
 * Builds two reusable dialogs in code: one line edit for text or numbers, and a column of up to
 * fifteen radio buttons. A caller takes the single instance from Shared, calls Setup, shows the
 * dialog and then reads GetText, GetValue, GetFloat or GetSelection. OK is routed to
 * on_ButtonBox_clicked, which checks the integer range or that a choice was made before it
 * accepts; Cancel rejects. For the line edit, Setup also picks the width and keeps any width the
 * user gave by resizing.
 */
#include "widgets/TFormInput.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// With QPointers, a deleted dialog is seen as null and Shared builds a new one.
QPointer<TFormInput> gInput;
QPointer<TFormInputRadio> gInputRadio;

// The form's width; a number with a long caption gets more.
constexpr int kFormWidth = 338;

// These flags give a title bar, a system menu and a close button.
constexpr Qt::WindowFlags kInputFlags =
    Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QLabel *MakeCaptionLabel(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("Caption"), parent);
    label->setObjectName(QStringLiteral("LabelCaption"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The caption's stretch of 1 against the edit's 2 gives the edit two thirds of the spare
    // width.
    policy.setHorizontalStretch(1);
    label->setSizePolicy(policy);
    label->setWordWrap(true);
    return label;
}

// The outer layout is handed back through the out-parameter so the caller can store it.
RFrame *MakeInputFrame(QDialog *dialog, QVBoxLayout **outer)
{
    dialog->setWindowTitle(QStringLiteral("Input"));
    *outer = new QVBoxLayout(dialog);
    (*outer)->setObjectName(QStringLiteral("vboxLayout"));
    (*outer)->setSpacing(4);
    (*outer)->setContentsMargins(4, 4, 4, 4);
    auto *frame = new RFrame(dialog);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    (*outer)->addWidget(frame);
    return frame;
}

// OK and Cancel of the dialog's own wording; OK never closes by itself.
QDialogButtonBox *MakeInputButtons(QDialog *dialog, QVBoxLayout *outer, QPushButton **ok,
                                   QPushButton **cancel)
{
    auto *box = new QDialogButtonBox(Qt::Horizontal, dialog);
    box->setObjectName(QStringLiteral("ButtonBox"));
    outer->addWidget(box);
    *ok = new QPushButton(QDialog::tr("&OK"), dialog);
    *cancel = new QPushButton(QDialog::tr("&Cancel"), dialog);
    box->addButton(*ok, QDialogButtonBox::AcceptRole);
    box->addButton(*cancel, QDialogButtonBox::RejectRole);
    // Only rejected is connected. A click on OK reaches on_ButtonBox_clicked through
    // connectSlotsByName, which matches it by the box's object name.
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    (*ok)->setDefault(true);
    return box;
}

} // namespace

// ---- TFormInput

TFormInput::TFormInput(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormInput"));
    resize(kFormWidth, 113);
    Frame = MakeInputFrame(this, &vboxLayout);
    hboxLayout = new QHBoxLayout(Frame);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(12);
    const QMargins margins = hboxLayout->contentsMargins();
    // The left and right margins become 12, while the style's top and bottom margins are kept.
    hboxLayout->setContentsMargins(12, margins.top(), 12, margins.bottom());
    LabelCaption = MakeCaptionLabel(Frame);
    hboxLayout->addWidget(LabelCaption);
    EditValue = new QLineEdit(Frame);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHorizontalStretch(2);
    EditValue->setSizePolicy(policy);
    hboxLayout->addWidget(EditValue);
    LabelCaption->setBuddy(EditValue);
    ButtonBox = MakeInputButtons(this, vboxLayout, &ButtonOk, &ButtonCancel);
    setTabOrder(EditValue, ButtonBox);
    QMetaObject::connectSlotsByName(this);
    ClearWindowIcon(this);
    CenterOnParent(this);
}

TFormInput *TFormInput::Shared(QWidget *fallbackParent)
{
    if (!gInput)
        gInput = new TFormInput(GetDialogFrame(fallbackParent), kInputFlags);
    return gInput;
}

void TFormInput::Setup(const QString &title, const QString &caption, const QString &value,
                       int minimumValue, int maximumValue)
{
    setWindowTitle(title);
    LabelCaption->setText(caption);
    EditValue->setText(value);
    minimum = minimumValue;
    maximum = maximumValue;
    // A width different from the one Setup set last means the user resized. For example,
    // setupWidth 338 with the current width 420 gives userWidth 420.
    if (setupWidth && width() != setupWidth)
        userWidth = width();
    // A number needs a short edit: the caption takes the room, and a long
    // one widens the dialog so that it wraps to two lines at most.
    int width = userWidth ? userWidth : kFormWidth;
    if (minimum != -1 || maximum != -1) {
        // Room for twelve digits plus 16 pixels.
        const int edit = EditValue->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 16;
        EditValue->setMaximumWidth(edit);
        const int text = LabelCaption->fontMetrics().horizontalAdvance(caption);
        const QMargins outer = vboxLayout->contentsMargins();
        const QMargins inner = hboxLayout->contentsMargins();
        // Half the caption's width lets it wrap onto two lines. For example, a caption of 500 and
        // an edit of 100, with spacing 12 and margins 24 and 8, gives 250+24+100+12+24+8 = 418.
        const int needed = text / 2 + 24 + edit + hboxLayout->spacing() + inner.left() +
                           inner.right() + outer.left() + outer.right();
        const int fitting = std::clamp(needed, kFormWidth, 2 * kFormWidth);
        // A width the user chose stays unless the caption needs more.
        width = userWidth ? std::max(userWidth, std::min(needed, 2 * kFormWidth)) : fitting;
    } else {
        EditValue->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    resize(width, height());
    // Setup stores the width it set here, so the next call can tell whether the user changed it.
    setupWidth = this->width();
}

QString TFormInput::GetText() const
{
    return EditValue->text();
}

Rint64 TFormInput::GetValue(int *error, int signAllowed) const
{
    return ParseInteger(EditValue->text(), 1, error, signAllowed != 0, true, nullptr);
}

double TFormInput::GetFloat(int *error) const
{
    const QString text = EditValue->text();
    // An empty text is rejected before IsValidDouble is asked.
    const bool ok = !text.isEmpty() && IsValidDouble(text);
    if (error)
        *error = ok ? 0 : -1;
    return ok ? StringToDouble(text) : 0.0;
}

void TFormInput::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonCancel) {
        reject();
        return;
    }
    if (button != ButtonOk)
        return;
    // With both bounds at -1, any text is accepted, including a non-number.
    if (minimum == -1 && maximum == -1) {
        accept();
        return;
    }
    // The whole 64-bit value is compared, so a wide number is never taken
    // for its low bits.
    int error = 0;
    const Rint64 value = ParseInteger(EditValue->text(), 1, &error, false, true, nullptr);
    // For example, with range 1 to 100, "250" shows the message and the dialog stays open with the
    // focus on the edit.
    if (error < 0 || value < minimum || value > maximum) {
        ShowError(
            tr("Please enter a valid integer in the range %1 to %2.").arg(minimum).arg(maximum));
        EditValue->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

void TFormInput::showEvent(QShowEvent *)
{
    // The base class would place the dialog anew between uses.
    EditValue->setFocus(Qt::OtherFocusReason);
    FitHeightToWidth(this);
}

void TFormInput::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
}

// ---- TFormInputRadio

TFormInputRadio::TFormInputRadio(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormInputRadio"));
    resize(338, 419);
    Frame = MakeInputFrame(this, &vboxLayout);
    verticalLayout = new QVBoxLayout(Frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    LabelCaption = MakeCaptionLabel(Frame);
    verticalLayout->addWidget(LabelCaption);
    // The fifteen buttons are made once; Setup then only relabels, shows or hides them.
    for (int i = 0; i < MaxChoices; ++i) {
        radios[i] = new QRadioButton(QString::number(i + 1), Frame);
        radios[i]->setObjectName(QStringLiteral("Radio%1").arg(i + 1));
        verticalLayout->addWidget(radios[i]);
    }
    // The expanding spacer keeps the radios packed at the top.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ButtonBox = MakeInputButtons(this, vboxLayout, &ButtonOk, &ButtonCancel);
    QMetaObject::connectSlotsByName(this);
    ClearWindowIcon(this);
    CenterOnParent(this);
}

TFormInputRadio *TFormInputRadio::Shared(QWidget *fallbackParent)
{
    if (!gInputRadio)
        gInputRadio = new TFormInputRadio(GetDialogFrame(fallbackParent), kInputFlags);
    return gInputRadio;
}

void TFormInputRadio::Setup(const QString &title, const QString &caption,
                            const QStringList &choices, int defaultIndex)
{
    setWindowTitle(title);
    LabelCaption->setText(caption);
    // An empty caption hides the label, so it takes no room.
    LabelCaption->setVisible(!caption.isEmpty());
    // Resetting here stops a choice from an earlier use from being read after Cancel.
    selection = -1;
    defaultChoice = defaultIndex;
    for (int i = 0; i < MaxChoices; ++i) {
        QRadioButton *radio = radios[i];
        if (i >= choices.size()) {
            radio->hide();
            continue;
        }
        radio->setText(choices.at(i));
        radio->show();
        // An exclusive radio cannot be unchecked directly.
        radio->setAutoExclusive(false);
        // A defaultIndex of -1 or beyond the choices leaves every shown radio unchecked, so the
        // user must pick one.
        radio->setChecked(i == defaultIndex);
        radio->setAutoExclusive(true);
    }
}

void TFormInputRadio::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonCancel) {
        reject();
        return;
    }
    if (button != ButtonOk)
        return;
    selection = -1;
    for (int i = 0; i < MaxChoices; ++i) {
        // Hidden radios keep whatever check state an earlier Setup left, so they are skipped here.
        if (!radios[i]->isHidden() && radios[i]->isChecked()) {
            selection = i;
            accept();
            return;
        }
    }
    // With no choice made, the dialog stays open.
    ShowError(tr("Please select one of the choices."));
}

void TFormInputRadio::showEvent(QShowEvent *)
{
    // An out-of-range default puts the focus on the first radio.
    const int index = defaultChoice >= 0 && defaultChoice < MaxChoices ? defaultChoice : 0;
    radios[index]->setFocus(Qt::OtherFocusReason);
    FitHeightToWidth(this);
}

void TFormInputRadio::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
}
