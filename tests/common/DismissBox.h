#pragma once
// Dismisses the next message box that opens, as a user who wants none of
// its answers would: by Escape or by the window's close button. Records the
// box's text and its button captions in the order they show, left to right.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace boxtest {

enum class Dismiss { Escape, Close };

struct SeenBox
{
    bool shown = false;
    QString text;
    QStringList buttons; // as they show, left to right
};

inline const char *DismissName(Dismiss how)
{
    return how == Dismiss::Escape ? "Escape" : "close button";
}

inline void DismissNextBox(Dismiss how, std::shared_ptr<SeenBox> seen, int waitMs = 5000)
{
    auto *timer = new QTimer;
    auto left = std::make_shared<int>(waitMs / 20);
    QObject::connect(timer, &QTimer::timeout, [timer, how, seen, left] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (--*left < 0) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        seen->shown = true;
        seen->text = box->text();
        QList<QAbstractButton *> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
            return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
        });
        for (QAbstractButton *b : buttons)
            seen->buttons << b->text();
        if (how == Dismiss::Escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    timer->start(20);
}

} // namespace boxtest
