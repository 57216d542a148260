/*
 * Builds and runs the shared question dialog. ShowAskMessage fills the instance from Shared with
 * icon, message, check box and up to four buttons, keeping each button's code in codes and its
 * pointer in buttons, then runs it modally with the GUI progress suspended. A click maps the
 * button back to its slot and stores that slot's code in result. While the box is checked and a
 * button is required, any other button only shows an error. reject leaves result at 1.
 */
#include "widgets/TFormAsk.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// QPointer turns null when the dialog is destroyed, so Shared makes a new one on its next call.
QPointer<TFormAsk> gAsk;

} // namespace

TFormAsk::TFormAsk(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormAsk"));
    resize(478, 100);
    ActionHelp = AddHelpAction(this, tr("Help"));

    vboxLayout = new QVBoxLayout(this);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(10);
    vboxLayout->setContentsMargins(10, 4, 10, 8);
    hboxLayout = new QHBoxLayout;
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(12);
    hboxLayout->setContentsMargins(8, 8, 8, 8);
    LabelImage = new QLabel(this);
    LabelImage->setObjectName(QStringLiteral("LabelImage"));
    LabelImage->setMinimumSize(32, 32);
    hboxLayout->addWidget(LabelImage, 0, Qt::AlignTop);
    LabelMessage = new QLabel(QStringLiteral("Message"), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    LabelMessage->setWordWrap(true);
    LabelMessage->setTextInteractionFlags(LabelMessage->textInteractionFlags() |
                                          Qt::TextSelectableByMouse);
    hboxLayout->addWidget(LabelMessage);
    vboxLayout->addLayout(hboxLayout);
    hboxLayout1 = new QHBoxLayout;
    hboxLayout1->setObjectName(QStringLiteral("hboxLayout1"));
    CheckBox = new QCheckBox(QStringLiteral("CheckBox"), this);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    hboxLayout1->addWidget(CheckBox);
    hboxLayout1->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ButtonBox = new QDialogButtonBox(this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    hboxLayout1->addWidget(ButtonBox);
    vboxLayout->addLayout(hboxLayout1);
    // Connects the on_ButtonBox_clicked slot by the object name set above, so that name must not
    // change.
    QMetaObject::connectSlotsByName(this);

    ClearWindowIcon(this);
    // Centred only here; showEvent skips the base placement, so later shows keep the position.
    CenterOnParent(this);
    setWindowTitle(QStringLiteral("Orvo Editor"));
}

TFormAsk *TFormAsk::Shared(bool create)
{
    // With create false it only reports the current instance, which may be null.
    if (!gAsk && create)
        gAsk = new TFormAsk(GetDialogFrame(), Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                  Qt::WindowCloseButtonHint);
    return gAsk;
}

void TFormAsk::on_ButtonBox_clicked(QAbstractButton *button)
{
    int slot = 0;
    // Slots are 1-based, 0 meaning the button is none of the four; null entries are skipped so
    // empty slots never match.
    for (int i = 0; i < 4; ++i)
        if (buttons[i] && buttons[i] == button)
            slot = i + 1;
    if (slot == 0)
        return;
    result = codes[slot - 1];
    // With button 2 required and the box checked, clicking button 1 stores codes[0] in result but
    // shows the error and keeps the dialog open.
    if (requiredButton == 0 || !CheckBox->isChecked() || slot == requiredButton) {
        QDialog::accept();
        return;
    }
    // If the required slot holds no button, the message names an empty caption.
    const QPushButton *required = buttons[requiredButton - 1];
    ShowError(tr("When option '%1' is enabled, the button '%2' must be clicked.")
                  .arg(CheckBox->text(), StripAmpersands(required ? required->text() : QString())));
}

void TFormAsk::on_ActionHelp_triggered(bool)
{
    ShowWidgetHelpTopic("Introduction");
}

void TFormAsk::reject()
{
    // Escape and the close button answer 1, the same value ShowAskMessage sets before exec.
    result = 1;
    QDialog::reject();
}

void TFormAsk::showEvent(QShowEvent *)
{
    // The base class is left out on purpose: it would place the dialog anew,
    // and the dialog stays where it was centred or moved by the user.
    if (buttons[0])
        buttons[0]->setFocus(Qt::OtherFocusReason);
}

void TFormAsk::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The band runs from 10 px above the button box to the bottom, with a 1 px line in another
    // theme colour at its top.
    const int y = ButtonBox->mapTo(this, QPoint(0, 0)).y() - 10;
    const RTheme &theme = RTheme::Current();
    p.fillRect(QRect(QPoint(0, y), rect().bottomRight()), theme.GetColor(216));
    p.fillRect(QRect(0, y, width(), 1), theme.GetColor(215));
}

void TFormAsk::closeEvent(QCloseEvent *event)
{
    // The running operation waits on the answer: the box stays until a
    // button is chosen.
    RProgress *progress = RProgress::GetGui();
    if (progress && progress->IsRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

int ShowAskMessage(int icon, const QString &message, const QString &checkText, int *checkState,
                   const QString &caption1, int code1, const QString &caption2, int code2,
                   const QString &caption3, int code3, const QString &caption4, int code4,
                   Qt::TextFormat format)
{
    TFormAsk *ask = TFormAsk::Shared();
    const QIcon image = ask->style()->standardIcon(
        icon == 2 ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxQuestion, nullptr, ask);
    const QSize size = image.actualSize(QSize(32, 32), QIcon::Normal, QIcon::Off);
    ask->LabelImage->setPixmap(image.pixmap(size, QIcon::Normal, QIcon::Off));

    const QString captions[4] = {caption1, caption2, caption3, caption4};
    const int codes[4] = {code1, code2, code3, code4};
    // clear deletes the previous call's buttons, and each slot's pointer is reset below, so no
    // slot keeps a deleted button.
    ask->ButtonBox->clear();
    for (int i = 0; i < 4; ++i) {
        ask->codes[i] = codes[i];
        ask->buttons[i] = nullptr;
        if (codes[i] == -1)
            continue;
        auto *button = new QPushButton(captions[i], ask);
        // A code without a button-box role still gets its button.
        const bool hasRole = codes[i] >= 0 && codes[i] < QDialogButtonBox::NRoles;
        ask->ButtonBox->addButton(button, hasRole ? QDialogButtonBox::ButtonRole(codes[i])
                                                  : QDialogButtonBox::ActionRole);
        ask->buttons[i] = button;
    }
    ask->result = 1;
    // Enter chooses the first button, which showEvent also focuses.
    if (ask->buttons[0])
        ask->buttons[0]->setDefault(true);
    ask->LabelMessage->setTextFormat(format);
    ask->LabelMessage->setText(message);

    int state = checkState ? *checkState : 0;
    ask->requiredButton = 0;
    // -2 requires button 2 and starts the box unchecked; a value below -4 requires none.
    if (state < 0) {
        ask->requiredButton = -state <= 4 ? -state : 0;
        state = 0;
    }
    ask->CheckBox->setText(checkText);
    ask->CheckBox->setChecked(state != 0);
    // No wording, no box: a caller without a choice to remember gives none.
    ask->CheckBox->setVisible(!checkText.isEmpty());

    // The dialog grows for a long message and keeps the size it reached.
    ask->layout()->activate();
    // expandedTo takes the larger size in each direction: 478x100 with a hint of 400x160 becomes
    // 478x160.
    const QSize hint = ask->sizeHint();
    if (ask->width() < hint.width() || ask->height() < hint.height())
        ask->resize(ask->size().expandedTo(hint));

    RProgress *progress = RProgress::GetGui();
    // The running operation is paused while the dialog waits and resumed once it closes.
    if (progress)
        progress->Suspend();
    ask->setEnabled(true);
    ask->exec();
    if (progress)
        progress->Resume();
    if (checkState)
        *checkState = ask->CheckBox->isChecked() ? 1 : 0;
    return ask->result;
}
