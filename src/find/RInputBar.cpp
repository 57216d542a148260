/*
 * Builds the shared body of the goto and select bars and handles their keys, timer and layout
 * pieces. The constructor makes the line, header, close button and the Alt+N options action. The
 * subclass then adds its caption, value boxes and trailing buttons through MakeCaption,
 * WatchValueBox and AddTrailingButtons, and shows itself with PlaceForShow followed by FinishShow.
 * While the bar is shown, a one-second timer passes the idle count to TickBarAutoHide and the
 * options action stays enabled; hiding undoes both. Key presses on the bar or a watched box reach
 * eventFilter, and the subclass's LayoutBar places controls with PlaceHeader and PlaceTrailing.
 */
#include "find/RInputBar.h"

#include "config/RConfig.h"
#include "find/RBarWidgets.h"
#include "find/TFormFindBar.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include <algorithm>

// ButtonFormat, ButtonOptions, ButtonHelp and Caption stay null until the subclass calls
// MakeCaption and AddTrailingButtons. PlaceForShow, PlaceHeader and PlaceTrailing dereference
// them, so those calls must come first.
RInputBar::RInputBar(QWidget *parent, const char *name, const char *optionsActionName,
                     const QString &helpTopic)
    : QWidget(parent), m_helpTopic(helpTopic)
{
    setObjectName(QLatin1String(name));
    LineBar = new QFrame(this);
    LineBar->setObjectName(QStringLiteral("LineBar"));
    LineBar->setFrameShape(QFrame::HLine);
    LineBar->setFrameShadow(QFrame::Plain);
    LineBar->setLineWidth(1);
    DockHeader = new QWidget(this);
    DockHeader->setObjectName(QStringLiteral("DockHeader"));
    ButtonClose = MakeBarButton(DockHeader, "ButtonClose");
    ButtonClose->closeCross = 1;
    ButtonClose->resize(21, ButtonClose->height());

    ActionOptions = new QAction(this);
    ActionOptions->setObjectName(QLatin1String(optionsActionName));
    // The action starts disabled and is enabled only between showEvent and hideEvent. With the
    // application-wide context, Alt+N opens the options from anywhere in the application, but only
    // while the bar is visible.
    ActionOptions->setShortcut(QKeySequence(Qt::ALT | Qt::Key_N));
    ActionOptions->setShortcutContext(Qt::ApplicationShortcut);
    ActionOptions->setEnabled(false);
    addAction(ActionOptions);
    connect(ActionOptions, &QAction::triggered, this, &RInputBar::on_ButtonOptions_pressed);
    connect(ButtonClose, &QToolButton::clicked, this, &RInputBar::on_ButtonClose_clicked);
    // The timer is started in showEvent and stopped in hideEvent, so idle time is counted only
    // while the bar is on screen.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &RInputBar::On_Timer_timeout);
    // The bar filters its own events as well, so Up, Down and Escape pressed while the bar itself
    // has focus also reach eventFilter.
    installEventFilter(this);
}

QLabel *RInputBar::MakeCaption(const char *name, const QString &text)
{
    // Kept in the member so PlaceHeader can measure and place it.
    Caption = new QLabel(text, DockHeader);
    Caption->setObjectName(QLatin1String(name));
    QFont bold = Caption->font();
    bold.setWeight(QFont::Bold);
    Caption->setFont(bold);
    Caption->setAlignment(Qt::AlignCenter);
    return Caption;
}

void RInputBar::AddTrailingButtons(const QString &formatText, const QString &helpTip)
{
    ButtonFormat = MakeBarButton(DockHeader, "ButtonFormat", formatText);
    MarkBarPopupButton(ButtonFormat);
    ButtonOptions = MakeBarButton(DockHeader, "ButtonOptions", QStringLiteral("Optio&ns"));
    MarkBarPopupButton(ButtonOptions);
    ButtonHelp = MakeBarButton(DockHeader, "ButtonHelp", QStringLiteral("?"), nullptr, helpTip);
    ButtonHelp->resize(21, ButtonHelp->height());
    // The Options button and the Alt+N action both lead to on_ButtonOptions_pressed and from there
    // to the subclass's OpenOptions.
    connect(ButtonOptions, &QToolButton::pressed, this, &RInputBar::on_ButtonOptions_pressed);
    connect(ButtonHelp, &QToolButton::clicked, this, &RInputBar::on_ButtonHelp_clicked);
}

void RInputBar::WatchValueBox(RLineEditPopup *box)
{
    // Registering the box lets eventFilter recognise its key presses and lets ApplyThemeColors
    // colour its arrow button.
    m_valueBoxes.push_back(box);
    box->installEventFilter(this);
}

// ---------------------------------------------------------------- showing

void RInputBar::PlaceForShow(std::initializer_list<RToolButton *> arrows)
{
    // Alt+N comes from the options action, not the mnemonic.
    ButtonOptions->setText(QStringLiteral("Optio&ns"));
    ButtonOptions->setShortcut(QKeySequence());
    // First, so that placing the bar puts it on the right side.
    m_barsBelow = gConfig && gConfig->BarsAbove ? 0 : 1;
    PointBarArrows(arrows, m_barsBelow);
    TFormFindBar::Host()->PlaceBar(this, m_barsBelow == 0);
}

void RInputBar::FinishShow(RLineEditPopup *focus)
{
    // The window is activated before the focus is set, so the focus lands in the bar's window.
    // Resetting the idle count restarts the auto-hide countdown.
    activateWindow();
    focus->setFocus(Qt::OtherFocusReason);
    focus->selectAll();
    LayoutBar();
    m_idleMs = 0;
}

void RInputBar::HideBar()
{
    // Hiding the focused bar hands the keys on along the focus chain, which
    // can lead into another group's page and make that page current: the
    // page current before takes them back.
    QPointer<TFormEdit> page = BarCurrentPage();
    hide();
    if (page)
        page->FocusEditor();
}

void RInputBar::FocusPage()
{
    if (TFormEdit *page = BarCurrentPage())
        page->FocusEditor();
}

void RInputBar::on_ButtonClose_clicked()
{
    HideBar();
}

void RInputBar::on_ButtonOptions_pressed()
{
    OpenOptions();
}

void RInputBar::on_ButtonHelp_clicked()
{
    ShowBarHelp(m_helpTopic);
}

void RInputBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Counting and Alt+N are tied to visibility; hideEvent reverses both steps.
    m_timer.start();
    ActionOptions->setEnabled(true);
}

void RInputBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
    ActionOptions->setEnabled(false);
}

void RInputBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutBar();
}

bool RInputBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled here; every other event goes to the base class unchanged.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto box = std::find(m_valueBoxes.begin(), m_valueBoxes.end(), watched);
    // Objects other than the bar and its registered boxes are passed on.
    if (watched != this && box == m_valueBoxes.end())
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        // Keys on the bar itself step the last box's history.
        StepValueHistory(box != m_valueBoxes.end() ? *box : m_valueBoxes.back(),
                         key == Qt::Key_Down ? 1 : -1);
        // The key is consumed, so the line edit never sees Up or Down.
        return true;
    }
    if (key == Qt::Key_Escape) {
        HideBar();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- timer, layout, colours

void RInputBar::On_Timer_timeout()
{
    // Each one-second tick hands the bar's idle count, its options widget and the timer to
    // TickBarAutoHide.
    TickBarAutoHide(this, m_idleMs, OptionsWidget(), m_timer);
}

int RInputBar::PlaceHeader(RBarPlacer &placer)
{
    // Both header controls take the full header height of h + 9 from y 0; with a 16-pixel font
    // that is 25 pixels.
    const int h = SetBarFrame(this, LineBar, DockHeader);
    placer.Place(ButtonClose, ButtonClose->width(), 0, h + 9);
    placer.Place(Caption, BarTextWidth(Caption, Caption->text()) + 12, 0, h + 9);
    return h;
}

void RInputBar::PlaceTrailing(RBarPlacer &placer, int h, int top)
{
    // Each trailing button is 32 pixels wider than its text, which leaves room for the popup
    // arrow; a 50-pixel text gives an 82-pixel button.
    placer.Place(ButtonFormat, BarTextWidth(ButtonFormat, ButtonFormat->text()) + 32, top, h + 8);
    placer.Place(ButtonOptions, BarTextWidth(ButtonOptions, ButtonOptions->text()) + 32, top,
                 h + 8);
    // Help is pinned to the right edge unless the controls already reach past that point. With a
    // width of 600 and a 21-pixel Help button, right is 579; a placer at 400 jumps to 579, while a
    // placer at 590 stays there.
    const int right = width() - ButtonHelp->width();
    if (right > placer.x)
        placer.x = right;
    placer.Place(ButtonHelp, ButtonHelp->width(), top, h + 8);
}

void RInputBar::ApplyThemeColors()
{
    const RTheme &theme = RTheme::Current();
    QPalette line = LineBar->palette();
    // The line takes its colour from the theme through WindowText, and each watched box's arrow
    // button takes its colour through Mid.
    line.setBrush(QPalette::All, QPalette::WindowText, theme.GetColor(71));
    LineBar->setPalette(line);
    for (RLineEditPopup *box : m_valueBoxes) {
        QPalette p = box->button->palette();
        p.setBrush(QPalette::All, QPalette::Mid, theme.GetColor(70));
        box->button->setPalette(p);
    }
}
