#pragma once
// Runs a QDialog modally as the content of its own frameless window (the
// dialog window) over a parent frameless window: title, icon, size and
// placement follow the dialog, the other windows are blocked while it is up,
// and exec() spins its own loop until the dialog window closes.
#include "frameless/QGoodWindow.h"

#include <QDialog>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPointer>

class QWindow;

class QGoodDialog : public QObject
{
    Q_OBJECT

public:
    QGoodDialog(QDialog *dialog, QGoodWindow *dialogWindow, QGoodWindow *parentWindow);
    ~QGoodDialog() override;

    // The dialog's result; 0 when something is missing or a runner is
    // already active.
    int exec();

    static bool isRunning();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showDialog();
    void releaseBlockedWindows();

    QEventLoop m_loop;
    QGoodPointer<QDialog> m_dialog;
    QGoodPointer<QGoodWindow> m_dialogWindow;
    QGoodPointer<QGoodWindow> m_parentWindow;
    // Windows blocked while the dialog shows, with the modality they had.
    QList<QPair<QPointer<QWindow>, Qt::WindowModality>> m_blocked;
    bool m_shown = false;
    bool m_fixedSize = false;
};
