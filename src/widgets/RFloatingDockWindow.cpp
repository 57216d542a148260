/*
 * Builds and runs tab-group windows outside the main window. The window wraps a content widget in
 * a frameless central widget, whose left title-bar area holds a splitter of tab-bar twins. The
 * content widget forwards visibility, geometry, title, drag-and-drop and Alt menu keys between
 * that window and the main window's tab-group host. It also filters the window's own events, so
 * each Show rebuilds the menu-letter shortcuts and Alt keys reach the main window. Splitter sizes
 * flow both ways through SyncTitleBarSplitterSizes: a content resize pushes the stack's sizes to
 * the title bar, and dragging a title-bar handle pushes them back to the stack.
 */
#include "widgets/RFloatingDockWindow.h"

#include "frameless/QGoodCentralWidget.h"
#include "syntax/RTheme.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "widgets/RWidgetResources.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

// ---------------------------------------------------------------- window

// With a parent it is a sub window of the parent's window: a tool window
// that stays above it.
RFloatingDockWindow::RFloatingDockWindow(QWidget *parent)
    : QGoodWindow(parent, QColor(), parent ? Qt::Tool : Qt::Window)
{
    InitWidgetResources();
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Keeping tool windows shown is a macOS attribute: nothing to set here.
    dockWidget = new RFloatingDockWidget(this, this);
    dockWidget->setAcceptDrops(true);
    // Qt::Widget keeps the content an embedded child of the window rather than a window of its
    // own.
    dockWidget->setWindowFlags(Qt::Widget);

    centralWidgetHolder = new QGoodCentralWidget(this);
    centralWidgetHolder->setCentralWidget(dockWidget);
    centralWidgetHolder->setTitleVisible(false);
    centralWidgetHolder->SetIconVisibilityFlags(false);
    centralWidgetHolder->setTitleBarHeight(36);
    centralWidgetHolder->setCaptionButtonWidth(46);
    // From here on, the content widget's eventFilter sees the window's events, among them the Show
    // and Alt key events it acts on.
    installEventFilter(dockWidget);
    setCentralWidget(centralWidgetHolder);
    setWindowIcon(QIcon(QStringLiteral(":/Icons/resources/") + QStringLiteral("orvo_icon_32x32") +
                        QStringLiteral(".png")));

    // The left title-bar widget is a column with a 6-pixel top spacer over a row. That row starts
    // with a 24-pixel spacer before the tab-bar splitter.
    auto *outer = new QWidget;
    auto *column = new QVBoxLayout(outer);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addItem(new QSpacerItem(6, 6, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto *inner = new QWidget(outer);
    column->addWidget(inner);
    auto *row = new QHBoxLayout(inner);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addItem(new QSpacerItem(24, 8, QSizePolicy::Fixed, QSizePolicy::Minimum));
    titleBarTabs = new RTitleBarTabs(inner);
    // Drops on the title-bar tabs reach the host as drops on the content widget.
    titleBarTabs->dropReceiver = dockWidget;
    row->addWidget(titleBarTabs);
    centralWidgetHolder->setLeftTitleBarWidget(outer);
}

void RFloatingDockWindow::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window: its documents stay open.
    event->ignore();
    // Ignoring the close keeps the window alive. After hiding it, the host is asked to activate
    // the main window.
    hide();
    if (RTabGroupHost *tabHost = GetTabGroupHost()) {
        if (QWidget *main = tabHost->MainWindow())
            tabHost->ActivateTabGroupWindow(main);
    }
}

// ---------------------------------------------------------------- content widget

RFloatingDockWidget::RFloatingDockWidget(RFloatingDockWindow *host, QWidget *parent)
    : QWidget(parent), host(host)
{
}

RTabWidgetStack *RFloatingDockWidget::GetTabWidgetStack() const
{
    // The stack is the first item of the content's layout. The result is null when there is no
    // layout, the layout is empty, or the first item is not a stack; a non-widget item gives a
    // null widget, which qobject_cast maps to null.
    QLayout *box = layout();
    if (!box || box->count() == 0)
        return nullptr;
    return qobject_cast<RTabWidgetStack *>(box->itemAt(0)->widget());
}

void RFloatingDockWidget::SetVisible(bool on)
{
    // Each of these forwards to the window and does nothing once host is null.
    if (host)
        host->setVisible(on);
}

bool RFloatingDockWidget::IsVisible() const
{
    return host && host->isVisible();
}

void RFloatingDockWidget::Show()
{
    if (host)
        host->show();
}

void RFloatingDockWidget::Hide()
{
    if (host)
        host->hide();
}

QRect RFloatingDockWidget::GetGeometry() const
{
    return host ? host->geometry() : QRect();
}

void RFloatingDockWidget::SetGeometry(const QRect &rect)
{
    if (host)
        host->setGeometry(rect);
}

void RFloatingDockWidget::SetGeometry(int x, int y, int width, int height)
{
    if (host)
        host->setGeometry(x, y, width, height);
}

void RFloatingDockWidget::UpdateTitle()
{
    // The content's title carries the floating-group suffix, while the window's title is the bare
    // name. Both gain " - " and the current tab's text of the stack's first group only. With no
    // group or no current tab they stay bare.
    QString dockTitle = QStringLiteral("Orvo Editor - Floating Tab Group");
    QString hostTitle = QStringLiteral("Orvo Editor");
    const RTabWidgetStack *stack = GetTabWidgetStack();
    const RTabWidget *first = stack ? stack->GetTabWidget(0) : nullptr;
    if (first && first->currentIndex() >= 0) {
        // Tab texts double a file name's "&" against mnemonics; titles show it once.
        QString text = first->tabText(first->currentIndex());
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
        const QString tab = QStringLiteral(" - ") + text;
        dockTitle += tab;
        hostTitle += tab;
    }
    setWindowTitle(dockTitle);
    if (host)
        host->setWindowTitle(hostTitle);
}

void RFloatingDockWidget::SetNumbered(int on)
{
    // An unchanged value returns early without retitling.
    if (numbered == on)
        return;
    numbered = on;
    UpdateTitle();
}

bool RFloatingDockWidget::event(QEvent *event)
{
    // Window activation and deactivation are reported as handled here, so QWidget::event never
    // processes them for this widget.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        return true;
    return QWidget::event(event);
}

static QMenuBar *MenuBarOf(QWidget *main)
{
    // When main is a QMainWindow with a menu widget, that widget decides: a widget that is not a
    // QMenuBar gives null, with no search. Otherwise findChild searches all of main's descendants.
    if (auto *mw = qobject_cast<QMainWindow *>(main)) {
        if (QWidget *bar = mw->menuWidget())
            return qobject_cast<QMenuBar *>(bar);
    }
    return main->findChild<QMenuBar *>();
}

bool RFloatingDockWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Without a tab-group host or main window, the filter passes every event on untouched.
    RTabGroupHost *tabHost = GetTabGroupHost();
    QWidget *main = tabHost ? tabHost->MainWindow() : nullptr;
    if (!main)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A lone Alt seen as a shortcut override is replayed to the main window as an Alt press.
        // The original event still continues to the base filter.
        if (key->key() == Qt::Key_Alt) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, QString());
            QCoreApplication::sendEvent(main, &press);
            return QWidget::eventFilter(watched, event);
        }
    } else if (event->type() == QEvent::Show && host.is(watched)) {
        UpdateMenuKeys(main);
    } else if (event->type() == QEvent::KeyRelease &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt) {
        auto *key = static_cast<QKeyEvent *>(event);
        QKeyEvent release(QEvent::KeyRelease, key->key(), key->modifiers(), key->text());
        // The matching Alt release is copied to the main window, so it sees both press and
        // release.
        QCoreApplication::sendEvent(main, &release);
    }
    return QWidget::eventFilter(watched, event);
}

void RFloatingDockWidget::UpdateMenuKeys(QWidget *main)
{
    // Alt and a menu's letter open that menu of the main window, as they do
    // there. Window shortcuts take the key before any page of this window
    // sees it: it is never typed, however late the main window activates.
    for (QShortcut *old : host->findChildren<QShortcut *>(QStringLiteral("MenuMnemonic")))
        delete old;
    // A sub window is a tool window of the main window: the main window's
    // own keys, its menu letters among them, reach it already, and a second
    // shortcut for a letter would leave both unanswered.
    if (host->windowType() == Qt::Tool)
        return;
    QMenuBar *menuBar = MenuBarOf(main);
    if (!menuBar)
        return;
    QString letters;
    for (QAction *action : menuBar->actions()) {
        if (!action->menu() || !action->isVisible())
            continue;
        const QString title = action->menu()->title();
        const int amp = title.indexOf(QLatin1Char('&'));
        // Titles without "&", or ending in "&", give no letter. For example, "&File" gives F, and
        // toUpper makes "f" and "F" the same letter.
        if (amp < 0 || amp + 1 >= title.size())
            continue;
        const QChar letter = title.at(amp + 1).toUpper();
        // The first menu of a letter takes it, as the menu bar's own keys do.
        if (letter.isSpace() || letters.contains(letter))
            continue;
        letters += letter;
        // Alt plus the letter's code forms the key sequence. The shortcut is parented to the
        // window, so it goes when the window goes.
        auto *shortcut = new QShortcut(QKeySequence(int(Qt::AltModifier) | int(letter.unicode())),
                                       host);
        shortcut->setObjectName(QStringLiteral("MenuMnemonic"));
        shortcut->setContext(Qt::WindowShortcut);
        // Guarded pointers make the lambda do nothing once the menu bar, its action or the main
        // window has been destroyed.
        QPointer<QMenuBar> bar(menuBar);
        QPointer<QAction> menu(action);
        QPointer<QWidget> window(main);
        connect(shortcut, &QShortcut::activated, this, [bar, menu, window] {
            if (!bar || !menu || !window)
                return;
            // Activates the main window, gives its menu bar focus and highlights that menu's
            // action there.
            window->activateWindow();
            bar->setFocus(Qt::OtherFocusReason);
            bar->setActiveAction(menu);
        });
    }
}

void RFloatingDockWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const RTheme &theme = RTheme::Current();
    // Fills the whole widget with one theme colour and a 2-pixel strip along the top edge with
    // another.
    p.fillRect(rect(), theme.GetColor(0));
    p.fillRect(QRect(0, 0, width(), 2), theme.GetColor(64));
}

void RFloatingDockWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize records the window's size for SetNextFloatingWindowSize. It then lines the
    // title-bar strips up with the stack's groups.
    if (host)
        SetNextFloatingWindowSize(host->size());
    RTabWidgetStack *stack = GetTabWidgetStack();
    if (stack && stack->titleBarTabs)
        SyncTitleBarSplitterSizes(stack->titleBarTabs, stack, true);
}

void RFloatingDockWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Drag and drop are decided by the tab-group host; without a host these handlers do nothing.
    if (RTabGroupHost *tabHost = GetTabGroupHost())
        tabHost->WindowDragEnter(event);
}

void RFloatingDockWidget::dropEvent(QDropEvent *event)
{
    if (RTabGroupHost *tabHost = GetTabGroupHost())
        tabHost->WindowDrop(event, this);
}

void RFloatingDockWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // hidden is emitted after the base handling on every hide, including the one closeEvent
    // performs.
    emit hidden();
}

// ---------------------------------------------------------------- title-bar tabs

RTitleBarTabs::RTitleBarTabs(QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    setAcceptDrops(true);
    // Moving a title-bar handle by hand pushes the title-bar sizes back to the linked stack.
    connect(this, &QSplitter::splitterMoved, this, &RTitleBarTabs::On_SplitterMoved);
}

void RTitleBarTabs::InsertTabBar(int index, QWidget *bar)
{
    insertWidget(index, bar);
}

void RTitleBarTabs::UpdateTitleMasks(QSplitter *splitter, bool on)
{
    if (!splitter)
        return;
    for (int i = 0; i < splitter->count(); ++i) {
        auto *bar = qobject_cast<RTabBar *>(splitter->widget(i));
        if (!bar)
            continue;
        // On restarts each tab bar's StartAnimationCheck, and off clears its mask. Splitter
        // widgets that are not tab bars are skipped.
        if (on)
            bar->StartAnimationCheck();
        else
            bar->ClearTitleMask();
    }
}

void RTitleBarTabs::On_SplitterMoved(int, int)
{
    // Nothing is synced until a stack is linked.
    if (linkedStack)
        SyncTitleBarSplitterSizes(this, linkedStack, false);
}

void RTitleBarTabs::dragEnterEvent(QDragEnterEvent *event)
{
    if (RTabGroupHost *tabHost = GetTabGroupHost())
        tabHost->WindowDragEnter(event);
}

void RTitleBarTabs::dropEvent(QDropEvent *event)
{
    // Title-bar drops go to the host as drops onto dropReceiver, which the window constructor sets
    // to the content widget.
    if (RTabGroupHost *tabHost = GetTabGroupHost())
        tabHost->WindowDrop(event, dropReceiver);
}

// ---------------------------------------------------------------- free functions

RFloatingDockWidget *GetFloatingDockWidget(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    // Only the widget's top-level window is checked, so any window that is not a floating dock
    // window gives null.
    auto *window = qobject_cast<RFloatingDockWindow *>(widget->window());
    return window ? window->dockWidget : nullptr;
}

void UpdateFloatingWindowTitle(const QWidget *widget)
{
    if (RFloatingDockWidget *dock = GetFloatingDockWidget(widget))
        dock->UpdateTitle();
}

void SyncTitleBarSplitterSizes(QSplitter *titleBar, RTabWidgetStack *stack, bool fromStack)
{
    if (!titleBar || !stack)
        return;
    QSplitter *source = fromStack ? stack->splitter : titleBar;
    QSplitter *target = fromStack ? titleBar : stack->splitter;
    QList<int> sizes = source->sizes();
    // A single section has nothing to align.
    if (sizes.size() <= 1)
        return;
    // The first strip ends where its group ends on screen.
    sizes[0] += source->mapToGlobal(QPoint(0, 0)).x() - target->mapToGlobal(QPoint(0, 0)).x();
    // All but the last section keep their sizes plus one handle each. The last takes what remains
    // of the target's width, so the sections fill it exactly. For example, sizes {200, 300} in a
    // 600-wide target with 5-pixel handles give {200, 395}.
    int others = 0;
    for (int i = 0; i + 1 < sizes.size(); ++i)
        others += sizes[i] + target->handleWidth();
    sizes.last() = target->width() - others;
    target->setSizes(sizes);
}
