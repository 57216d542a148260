/*
 * Records every call that the headless default receives, each under the one mutex m_lock, and
 * still passes box answers, wait-cursor changes and event processing on to RHeadlessUi.
 * RUiHooks::Headless is defined here to return the process-wide recorder, so any engine running
 * without an installed window reaches it. Tests read copies through the getters and wipe them with
 * ClearRecord between cases.
 */
#include "HeadlessRecorder.h"

RHeadlessUi *RUiHooks::Headless()
{
    return orvotest::Recorder();
}

// A function-local static is built once, on the first call, and that is thread-safe in C++11;
// every caller then gets the same pointer.
RRecordingUi *orvotest::Recorder()
{
    // Never freed: reporters and workers may still ask it at process exit.
    static RRecordingUi *recorder = new RRecordingUi;
    return recorder;
}

int RRecordingUi::ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                                 const QString &title)
{
    RRecordedBox box;
    box.Icon = icon;
    box.Text = text;
    box.Title = title;
    // Exactly four entries of buttons are read, so callers must pass an array at least that long.
    for (int i = 0; i < 4; ++i)
        box.Buttons.append(buttons[i]);
    // The base gives the answer before the lock is taken, so a box being answered never blocks
    // other threads' recording; the box is stored only once its answer is known.
    box.Answer = RHeadlessUi::ShowMessageBox(icon, text, buttons, title);
    std::lock_guard<std::mutex> lock(m_lock);
    m_boxes.append(box);
    return box.Answer;
}

void RRecordingUi::AddStatus(const RRecordedStatus &s)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_status.append(s);
}

void RRecordingUi::ShowStatusWarning(const QString &text, int holdMs, int checkHold)
{
    // Only warnings fill both numbers; the other kinds put their start-hold flag in Hold and leave
    // CheckHold at zero.
    AddStatus({RRecordedStatus::Warning, text, holdMs, checkHold});
}

void RRecordingUi::ShowStatusMessage(const QString &text, int startHold)
{
    AddStatus({RRecordedStatus::Message, text, startHold, 0});
}

void RRecordingUi::ShowStatusOverride(const QString &text)
{
    AddStatus({RRecordedStatus::Override, text, 0, 0});
}

void RRecordingUi::ReplaceStatusMessage(const QString &text, int startHold)
{
    AddStatus({RRecordedStatus::Replace, text, startHold, 0});
}

void RRecordingUi::ClearStatusMessage()
{
    AddStatus({RRecordedStatus::Clear, QString(), 0, 0});
}

void RRecordingUi::ExitApplication(int code)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_exits.append(code);
}

// The two counters tally calls, not the net state: on, on, off gives 2 and 1.
void RRecordingUi::SetWaitCursor(bool shown)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (shown)
            ++m_cursorOn;
        else
            ++m_cursorOff;
    }
    // The lock is already released here, so the base call can run or re-enter without m_lock held.
    RHeadlessUi::SetWaitCursor(shown);
}

void RRecordingUi::ProcessEvents()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_processEvents;
    }
    RHeadlessUi::ProcessEvents();
}

QList<RRecordedBox> RRecordingUi::Boxes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_boxes;
}

QList<RRecordedStatus> RRecordingUi::StatusCalls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_status;
}

QStringList RRecordingUi::StatusTexts(RRecordedStatus::Kind kind) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    QStringList out;
    for (const RRecordedStatus &s : m_status)
        if (s.What == kind)
            out.append(s.Text);
    return out;
}

QList<int> RRecordingUi::ExitRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_exits;
}

int RRecordingUi::WaitCursorOnCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cursorOn;
}

int RRecordingUi::WaitCursorOffCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cursorOff;
}

int RRecordingUi::ProcessEventsCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_processEvents;
}

// Only the record is emptied; the base's own state is left as it is.
void RRecordingUi::ClearRecord()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_boxes.clear();
    m_status.clear();
    m_exits.clear();
    m_cursorOn = m_cursorOff = m_processEvents = 0;
}
