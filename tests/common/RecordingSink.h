#pragma once
// A main window stand-in that records the boxes shown on the GUI thread and
// answers them at once; installed for the lifetime of the object.
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"

#include <QStringList>

namespace orvotest {

class RecordingSink : public RMessageSink
{
public:
    RecordingSink() { RUiHooks::Install(this, nullptr); }
    ~RecordingSink() override { RUiHooks::Uninstall(); }

    int ShowMessageBox(int, const QString &text, const RMessageButton *, const QString &) override
    {
        boxes.append(text);
        return answer;
    }
    void ShowStatusWarning(const QString &text, int, int) override { status.append(text); }
    void ShowStatusMessage(const QString &text, int) override { status.append(text); }
    void ShowStatusOverride(const QString &text) override { status.append(text); }
    void ReplaceStatusMessage(const QString &text, int) override { status.append(text); }
    void ClearStatusMessage() override {}
    QString GetStatusMessageText() override { return QString(); }
    bool IsStatusWarningShown() override { return false; }

    QStringList boxes;
    QStringList status;
    int answer = 0;
};

} // namespace orvotest
