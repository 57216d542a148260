#pragma once
// The test programs' headless default: answers every box with its escape
// button, as the program's own does, and records every box, status text,
// exit request and wait-cursor change for the tests to read. Each test
// program links it in place of the program's default (RUiHooks::Headless).
#include "base/threads/RUiHooks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>

// One box that the headless default answered.
struct RRecordedBox
{
    int Icon = 0;
    QString Text;
    QString Title;
    QList<RMessageButton> Buttons;
    int Answer = -1;
};

// One status-bar call that the headless default received.
struct RRecordedStatus
{
    enum Kind { Warning, Message, Override, Replace, Clear };
    Kind What = Message;
    QString Text;
    int Hold = 0;      // hold time of a warning, start-hold flag otherwise
    int CheckHold = 0; // warnings only
};

class RRecordingUi : public RHeadlessUi
{
public:
    int ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                       const QString &title) override;
    void ShowStatusWarning(const QString &text, int holdMs, int checkHold) override;
    void ShowStatusMessage(const QString &text, int startHold) override;
    void ShowStatusOverride(const QString &text) override;
    void ReplaceStatusMessage(const QString &text, int startHold) override;
    void ClearStatusMessage() override;
    void ExitApplication(int code) override;
    void SetWaitCursor(bool shown) override;
    void ProcessEvents() override;

    // What was asked so far.
    QList<RRecordedBox> Boxes() const;
    QList<RRecordedStatus> StatusCalls() const;
    // Texts of the status calls of one kind, in order.
    QStringList StatusTexts(RRecordedStatus::Kind kind = RRecordedStatus::Message) const;
    QList<int> ExitRequests() const;
    int WaitCursorOnCount() const;
    int WaitCursorOffCount() const;
    int ProcessEventsCount() const;
    void ClearRecord();

private:
    void AddStatus(const RRecordedStatus &s);

    mutable std::mutex m_lock;
    QList<RRecordedBox> m_boxes;
    QList<RRecordedStatus> m_status;
    QList<int> m_exits;
    int m_cursorOn = 0;
    int m_cursorOff = 0;
    int m_processEvents = 0;
};

namespace orvotest {
// The default the engines reach while no main window is installed.
RRecordingUi *Recorder();
} // namespace orvotest
