/*
 * Runs a dialog modally inside its frameless window. exec installs filters on both, copies the
 * title and icon, posts showDialog, then spins a local event loop until the window closes.
 * showDialog sizes the window from the dialog's hints and centres it over the parent, kept on one
 * screen. The event filter blocks other top-level windows when the window shows, keeps fixed-size
 * dialogs fitted to their hint, and on close quits the loop, restores modalities and detaches the
 * dialog. A static flag allows one run at a time.
 */
#include "frameless/QGoodDialog.h"

#include "frameless/QGoodWindow.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// Shared by all instances; runFramedDialog reads it through isRunning before building a window.
static bool sRunnerActive = false;

QGoodDialog::QGoodDialog(QDialog *dialog, QGoodWindow *dialogWindow, QGoodWindow *parentWindow)
    : m_dialog(dialog), m_dialogWindow(dialogWindow), m_parentWindow(parentWindow)
{
}

QGoodDialog::~QGoodDialog()
{
    // Restores saved modalities if the object dies while windows are still blocked; after Close
    // the list is already empty.
    releaseBlockedWindows();
}

bool QGoodDialog::isRunning()
{
    return sRunnerActive;
}

int QGoodDialog::exec()
{
    // A refused run returns 0 and changes nothing.
    if (!m_dialog || !m_dialogWindow || !m_parentWindow || sRunnerActive)
        return 0;
    sRunnerActive = true;
    m_dialogWindow->installEventFilter(this);
    m_dialog->installEventFilter(this);
    m_dialogWindow->setWindowModality(Qt::ApplicationModal);
    // Message boxes and input dialogs are always fitted to their hint; other dialogs become fixed
    // in showDialog only when their minimum and maximum sizes match.
    m_fixedSize = qobject_cast<QMessageBox *>(m_dialog) || qobject_cast<QInputDialog *>(m_dialog);

    const QString title = m_dialog->windowTitle();
    m_dialogWindow->setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    const QIcon icon = m_dialog->windowIcon();
    m_dialogWindow->setWindowIcon(icon.isNull() ? m_parentWindow->windowIcon() : icon);
    if (m_parentWindow->isMinimized())
        m_parentWindow->showNormal();

    // Posted with the window as context, so showDialog runs inside the loop below and is dropped
    // if the window is destroyed first.
    QTimer::singleShot(0, m_dialogWindow, [this] { showDialog(); });
    // Blocks here until the Close handler in eventFilter quits the loop.
    m_loop.exec();

    int result = 0;
    // The window may already be deleted on close, so each pointer is checked; the dialog is
    // detached so it outlives the run.
    if (m_dialog) {
        result = m_dialog->result();
        m_dialog->removeEventFilter(this);
        m_dialog->setParent(nullptr);
    }
    if (m_dialogWindow) {
        m_dialogWindow->removeEventFilter(this);
        m_dialogWindow->setParent(nullptr);
    }
    sRunnerActive = false;
    return result;
}

void QGoodDialog::showDialog()
{
    if (!m_dialogWindow || !m_dialog)
        return;
    // The natural size without showing the content as a window of its own.
    m_dialogWindow->ensurePolished();
    if (QWidget *central = m_dialogWindow->centralWidget()) {
        if (central->layout())
            central->layout()->activate();
        central->adjustSize();
    }
    const QSize hint = m_dialogWindow->sizeHint();
    // From here on, eventFilter acts on the dialog's Hide and Show events.
    m_shown = true;
    m_dialogWindow->setNativeCaptionButtonsVisibleOnMac(
        m_dialogWindow->isNativeCaptionButtonsVisibleOnMac());
    m_dialogWindow->resize(hint);

    if (m_fixedSize || m_dialog->minimumSize() == m_dialog->maximumSize()) {
        m_fixedSize = true;
        m_dialogWindow->setFixedSize(m_dialogWindow->sizeHint());
    } else {
        // The title bar adds to the dialog's own limits.
        const QSize extra = (hint - m_dialog->sizeHint()).expandedTo(QSize(0, 0));
        // Only finite limits grow, capped at QWIDGETSIZE_MAX. A 400×300 dialog hint in a 400×332
        // window gives extra 0×32, so a 200×100 minimum becomes 200×132 and an unlimited maximum
        // stays unlimited.
        QSize maximum = m_dialog->maximumSize();
        if (maximum.width() < QWIDGETSIZE_MAX)
            maximum.rwidth() = qMin(QWIDGETSIZE_MAX, maximum.width() + extra.width());
        if (maximum.height() < QWIDGETSIZE_MAX)
            maximum.rheight() = qMin(QWIDGETSIZE_MAX, maximum.height() + extra.height());
        m_dialogWindow->setMinimumSize(m_dialog->minimumSize() + extra);
        m_dialogWindow->setMaximumSize(maximum);
    }

    // Centred over the parent, kept on the parent's screen (logical pixels).
    const QSize size = m_dialogWindow->size();
    const QRect p = m_parentWindow ? m_parentWindow->geometry() : QRect();
    // Uses QRect's inclusive right edge: a parent spanning x 100 to 899 and a 301-wide window give
    // a left of 499 − 150 = 349.
    QRect r(QPoint((p.left() + p.right()) / 2 - (size.width() - 1) / 2,
                   (p.top() + p.bottom()) / 2 - (size.height() - 1) / 2),
            size);
    const QScreen *screen = m_parentWindow ? m_parentWindow->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect a = screen->availableGeometry();
        // Left and top are tested first, so a window larger than the screen keeps its left and top
        // edges on screen.
        if (r.left() < a.left())
            r.moveLeft(a.left());
        else if (r.right() > a.right())
            r.moveRight(a.right());
        if (r.top() < a.top())
            r.moveTop(a.top());
        else if (r.bottom() > a.bottom())
            r.moveBottom(a.bottom());
    }
    // Read before the show and set again after it, so showing keeps the current native-button
    // setting.
    const bool native = m_dialogWindow->isNativeCaptionButtonsVisibleOnMac();
    m_dialogWindow->setGeometry(r);
    m_dialogWindow->show();
    m_dialogWindow->setNativeCaptionButtonsVisibleOnMac(native);
}

void QGoodDialog::releaseBlockedWindows()
{
    // Windows destroyed in the meantime are skipped; clearing the list makes a second call do
    // nothing.
    for (const auto &blocked : qAsConst(m_blocked))
        if (blocked.first)
            blocked.first->setModality(blocked.second);
    m_blocked.clear();
}

bool QGoodDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Once shown, hiding the dialog (as QDialog does on accept or reject) closes the window.
    if (m_dialog.is(watched) && m_shown) {
        if (event->type() == QEvent::Hide && m_dialogWindow)
            m_dialogWindow->close();
        else if (event->type() == QEvent::Show)
            m_dialog->activateWindow();
    } else if (m_dialogWindow.is(watched) && m_dialogWindow) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
            // Resizable dialogs keep the size the user gave them.
            if (m_fixedSize && m_dialogWindow->size() != m_dialogWindow->sizeHint())
                m_dialogWindow->setFixedSize(m_dialogWindow->sizeHint());
            break;
        case QEvent::Show: {
            // Every other visible top-level window is saved with its modality and set to
            // WindowModal; the dialog's window, the parent and the dialog's own handle are left
            // alone.
            const QWindow *own[] = {m_dialogWindow->windowHandle(),
                                    m_parentWindow ? m_parentWindow->windowHandle() : nullptr,
                                    m_dialog ? m_dialog->windowHandle() : nullptr};
            const QWindowList windows = QGuiApplication::topLevelWindows();
            for (QWindow *window : windows) {
                if (!window->isVisible() || std::find(std::begin(own), std::end(own), window) !=
                                                std::end(own))
                    continue;
                m_blocked.append({QPointer<QWindow>(window), window->modality()});
                window->setModality(Qt::WindowModal);
            }
            if (m_parentWindow)
                m_parentWindow->setStyleMode(QGoodWindow::ModalStyle);
            break;
        }
        case QEvent::Close: {
            QPointer<QGoodWindow> parent = m_parentWindow.get();
            if (parent) {
                // The parent is reactivated on the next loop pass and gets its normal style after
                // 500 ms; the QPointer and the parent as context cover a parent that goes first.
                QTimer::singleShot(0, parent, [parent] { parent->activateWindow(); });
                QTimer::singleShot(500, parent,
                                   [parent] { parent->setStyleMode(QGoodWindow::NormalStyle); });
            }
            // exec resumes only after this handler returns to the loop, so the cleanup below runs
            // first.
            m_loop.quit();
            releaseBlockedWindows();
            // A window deleted on close must not take the caller's dialog along.
            if (m_dialog) {
                m_dialog->removeEventFilter(this);
                m_dialog->hide();
                m_dialog->setParent(nullptr);
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
