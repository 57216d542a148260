#pragma once
// The options dialog run from the real main window: the window's modal loop
// is replaced by a step that drives the shown dialog, and every box the
// dialog shows is recorded and answered from a queue.
#include "../mainwindow/FileTestSupport.h"

#include "config/RConfigFile.h"
#include "options/TFormOptions.h"
#include "widgets/RDialogFrame.h"

#include <QFile>
#include <QPushButton>
#include <functional>

namespace optest {

class OptionsTest : public mwtest::MainWindowTest
{
protected:
    static inline OptionsTest *self = nullptr;
    // Texts of the boxes shown, and the answers (button index) to give them;
    // without an answer a box takes its second button (Cancel, Later).
    QStringList boxes;
    QList<int> boxAnswers;
    QList<int> restarts;
    QStringList helpTopics;
    std::function<void(TFormOptions *)> drive;
    int screens = 1;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        self = this;
        config.ConfigFileName = dir.filePath(QStringLiteral("orvo.cfg"));
        TFormOptions::MessageHook = [](int, const QString &text, const QStringList &buttons) {
            self->boxes << text;
            if (!self->boxAnswers.isEmpty())
                return self->boxAnswers.takeFirst();
            return buttons.size() > 1 ? 1 : 0;
        };
        TFormOptions::ScreenCountHook = [] { return self->screens; };
        TFormOrvoEd::ExecOptionsHook = [](TFormOptions *d) {
            d->setResult(QDialog::Rejected);
            if (self->drive)
                self->drive(d);
            if (d->isVisible())
                d->reject();
            return d->result();
        };
        TFormOrvoEd::RestartHook = [](int code) { self->restarts << code; };
        SetHelpTopicHook(
            [](const char *topic, const char *) { self->helpTopics << QString::fromUtf8(topic); });
    }

    void TearDown() override
    {
        TFormOptions::MessageHook = nullptr;
        TFormOptions::ScreenCountHook = nullptr;
        TFormOrvoEd::ExecOptionsHook = nullptr;
        TFormOrvoEd::RestartHook = nullptr;
        SetHelpTopicHook(nullptr);
        drive = nullptr;
        MainWindowTest::TearDown();
        self = nullptr;
    }

    // Opens the dialog through the window on a page and runs the step.
    void Run(int page, std::function<void(TFormOptions *)> step)
    {
        drive = std::move(step);
        w->ShowOptions(page);
        drive = nullptr;
    }

    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }

    static QByteArray FileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The settings record as the configuration writer stores it.
    QByteArray StoredConfig()
    {
        const QString saved = config.ConfigFileName;
        config.ConfigFileName = dir.filePath(QStringLiteral("scratch.cfg"));
        RConfigFile::Write(config);
        const QByteArray bytes = FileBytes(config.ConfigFileName);
        config.ConfigFileName = saved;
        return bytes;
    }
};

} // namespace optest
