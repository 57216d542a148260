#pragma once
// The tools' dialogs driven through the window's commands: a dialog hook
// runs the test's steps while the dialog shows, as a user would.
#include "../mainwindow/FileTestSupport.h"
#include "base/text/RFormat.h"

#include <QDialog>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

namespace toolstest {

class ToolsWindowTest : public mwtest::MainWindowTest
{
protected:
    static inline std::function<int(QDialog *)> dialogSteps;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        TFormOrvoEd::ToolDialogHook = [](QDialog *d) { return dialogSteps ? dialogSteps(d) : 0; };
    }
    void TearDown() override
    {
        TFormOrvoEd::ToolDialogHook = nullptr;
        dialogSteps = nullptr;
        RFormatOptions::SetSource(nullptr, nullptr);
        MainWindowTest::TearDown();
    }

    // Waits until a modal run of the dialog would have returned.
    static int WaitForDialog(QDialog *d, int ms = 20000)
    {
        (void)QTest::qWaitFor([d] { return !d->isVisible(); }, ms);
        return d->result();
    }

    // sha256sum's digest of the bytes, or empty when the tool is missing.
    static QString Sha256Sum(const QByteArray &bytes)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sha256sum")).isEmpty())
            return QString();
        QProcess p;
        p.start(QStringLiteral("sha256sum"), {});
        p.write(bytes);
        p.closeWriteChannel();
        p.waitForFinished(20000);
        return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    }
};

} // namespace toolstest
