#pragma once
// Plays the user at the shared number prompt: each step types a text into
// the prompt and presses OK (or Cancel), and message boxes that open on top
// of it are read and closed. Everything happens from a polling timer while
// the command runs the prompt modally.
#include "widgets/TFormInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace mwtest {

struct PromptStep
{
    QString typed;
    bool ok = true;
};

struct PromptRecord
{
    QString title;
    QStringList proposed;   // the field's text when each step began
    QStringList boxes;      // texts of the boxes closed on the way
    int stepsStillOpen = 0; // steps that found the prompt still open after an earlier one
    bool focusInFieldAfterBox = false;
};

class PromptDriver
{
public:
    // Starts polling; the record is filled while the command's prompt runs.
    PromptDriver(QList<PromptStep> steps, PromptRecord *record)
        : m_steps(std::move(steps)), m_record(record)
    {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Poll(); });
        m_timer->start(10);
    }
    // True once every step was played.
    bool Done() const { return m_next >= m_steps.size(); }

private:
    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_record->boxes << box->text();
            m_afterBox = true;
            // Clicked later: this poll must not run inside the box's loop.
            QMetaObject::invokeMethod(box->buttons().first(), "click", Qt::QueuedConnection);
            return;
        }
        auto *input = qobject_cast<TFormInput *>(modal);
        if (!input || m_pending)
            return;
        if (m_afterBox) {
            m_afterBox = false;
            m_record->focusInFieldAfterBox = input->focusWidget() == input->EditValue;
        }
        if (Done()) {
            // More prompts than steps: cancel so the test never hangs.
            QMetaObject::invokeMethod(input->ButtonCancel, "click", Qt::QueuedConnection);
            return;
        }
        if (m_next > 0)
            ++m_record->stepsStillOpen;
        const PromptStep &step = m_steps[m_next++];
        m_record->title = input->windowTitle();
        m_record->proposed << input->EditValue->text();
        input->EditValue->selectAll();
        QTest::keyClicks(input->EditValue, step.typed);
        QAbstractButton *button =
            step.ok ? static_cast<QAbstractButton *>(input->ButtonOk) : input->ButtonCancel;
        // Queued: an error box opened by OK runs its own loop, and this
        // timer has to keep polling meanwhile.
        m_pending = true;
        QMetaObject::invokeMethod(
            button,
            [this, button] {
                m_pending = false;
                button->click();
            },
            Qt::QueuedConnection);
    }

    QList<PromptStep> m_steps;
    PromptRecord *m_record;
    std::unique_ptr<QTimer> m_timer;
    int m_next = 0;
    bool m_pending = false;
    bool m_afterBox = false;
};

} // namespace mwtest
