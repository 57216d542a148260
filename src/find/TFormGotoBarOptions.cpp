/*
 * Builds the goto bar's popup: three direction radios and two after-goto check boxes inside a
 * framed panel. Each ShowOptions call binds the owning bar and its anchor button, selects the
 * radio that matches the edit's prefix, loads the boxes from the bar's shared state, and places
 * the popup beside the anchor. A radio click writes the prefix back through the owner's
 * SetRelativePrefix and closes the popup. A box click writes straight into the shared state. Any
 * hide clears the anchor's open look and returns focus to the bar's edit.
 */
#include "find/TFormGotoBarOptions.h"

#include "ui/RWidgetHelpers.h"
#include "ui/RWindowPlacement.h"
#include "config/RStateBlocks.h"
#include "find/TFormGotoBar.h"
#include "widgets/RToolButton.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

// Qt::Popup makes the widget close on a click outside it, and that click arrives as a Hide event.
TFormGotoBarOptions::TFormGotoBarOptions(TFormGotoBar *bar) : QWidget(bar, Qt::Popup)
{
    setObjectName(QStringLiteral("FormGotoBarOptions"));
    setWindowTitle(QStringLiteral("Dialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Frame = new QFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Sunken);
    outer->addWidget(Frame);
    auto *inner = new QVBoxLayout(Frame);
    inner->setContentsMargins(4, 4, 4, 4);
    GroupDirection = new QGroupBox(QStringLiteral("Direction"), Frame);
    GroupDirection->setObjectName(QStringLiteral("GroupDirection"));
    auto *group = new QVBoxLayout(GroupDirection);
    const auto radio = [this, group](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, GroupDirection);
        r->setObjectName(QLatin1String(name));
        group->addWidget(r);
        return r;
    };
    RadioFromStart = radio("RadioFromStart", QStringLiteral("From &Beginning of File"));
    RadioFromCurrent = radio("RadioFromCurrent", QStringLiteral("From Current &Position"));
    RadioFromEnd = radio("RadioFromEnd", QStringLiteral("From &End of File"));
    // This is only a default; ShowOptions sets the radios again each time the popup opens.
    RadioFromStart->setChecked(true);
    inner->addWidget(GroupDirection);
    CheckHideAfterGoto = new QCheckBox(QStringLiteral("Hide Goto Bar after Goto"), Frame);
    CheckHideAfterGoto->setObjectName(QStringLiteral("CheckHideAfterGoto"));
    CheckFocusAfterGoto = new QCheckBox(QStringLiteral("Focus Editor after Goto"), Frame);
    CheckFocusAfterGoto->setObjectName(QStringLiteral("CheckFocusAfterGoto"));
    inner->addWidget(CheckHideAfterGoto);
    inner->addWidget(CheckFocusAfterGoto);
    resize(224, 165);
    connect(RadioFromStart, &QRadioButton::clicked, this,
            &TFormGotoBarOptions::on_RadioFromStart_clicked);
    connect(RadioFromCurrent, &QRadioButton::clicked, this,
            &TFormGotoBarOptions::on_RadioFromCurrent_clicked);
    connect(RadioFromEnd, &QRadioButton::clicked, this,
            &TFormGotoBarOptions::on_RadioFromEnd_clicked);
    connect(CheckHideAfterGoto, &QCheckBox::clicked, this,
            &TFormGotoBarOptions::on_CheckHideAfterGoto_clicked);
    connect(CheckFocusAfterGoto, &QCheckBox::clicked, this,
            &TFormGotoBarOptions::on_CheckFocusAfterGoto_clicked);
}

void TFormGotoBarOptions::ShowOptions(RToolButton *anchorButton, int barsBelow,
                                      const QRect &anchorRect, TFormGotoBar *owner,
                                      int relativeKind)
{
    m_owner = owner;
    m_anchor = anchorButton;
    // The anchor button keeps its open look until the Hide handler in event clears it.
    if (anchorButton)
        anchorButton->SetPopupOpen(1);
    RadioFromStart->setChecked(relativeKind == 0);
    // Both '+' and '-' select From Current. Clicking it sends kind 1, and SetRelativePrefix then
    // keeps an existing '-'.
    RadioFromCurrent->setChecked(relativeKind == 1 || relativeKind == 2);
    RadioFromEnd->setChecked(relativeKind == 3);
    const RGotoBarState &s = TFormGotoBar::State();
    CheckHideAfterGoto->setChecked(s.hideAfterGoto != 0);
    CheckFocusAfterGoto->setChecked(s.focusAfterGoto != 0);
    // Fit to the contents, beside the anchor and on screen.
    layout()->activate();
    resize(layout()->sizeHint().expandedTo(layout()->minimumSize()));
    // When the bars sit at the bottom of the window, the popup opens above the anchor; otherwise
    // it opens just below it.
    const int top = barsBelow ? anchorRect.top() - height() : anchorRect.bottom() + 1;
    move(anchorRect.left(), top);
    KeepOnScreen(this, true, nullptr);
    show();
}

void TFormGotoBarOptions::Direction(int kind)
{
    if (m_owner)
        m_owner->SetRelativePrefix(kind);
    // Hiding runs the Hide branch of event, which hands focus back to the bar's edit.
    hide();
}

void TFormGotoBarOptions::on_RadioFromStart_clicked(bool)
{
    Direction(0);
}

void TFormGotoBarOptions::on_RadioFromCurrent_clicked(bool)
{
    Direction(1);
}

void TFormGotoBarOptions::on_RadioFromEnd_clicked(bool)
{
    Direction(3);
}

void TFormGotoBarOptions::on_CheckHideAfterGoto_clicked(bool checked)
{
    TFormGotoBar::State().hideAfterGoto = checked ? 1 : 0;
}

void TFormGotoBarOptions::on_CheckFocusAfterGoto_clicked(bool checked)
{
    TFormGotoBar::State().focusAfterGoto = checked ? 1 : 0;
}

bool TFormGotoBarOptions::event(QEvent *event)
{
    // A second click on Options closes the popup instead of reopening it.
    if (event->type() == QEvent::MouseButtonPress && m_anchor &&
        HidePopupOnWidgetClick(this, static_cast<QMouseEvent *>(event), m_anchor))
        return true;
    // The anchor is dropped on hide, so a later mouse press no longer checks against a button from
    // an earlier show.
    if (event->type() == QEvent::Hide) {
        if (m_anchor)
            m_anchor->SetPopupOpen(0);
        m_anchor = nullptr;
        if (m_owner)
            m_owner->FocusEdit();
    }
    return QWidget::event(event);
}
