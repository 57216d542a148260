// The mail hand-over through the desktop's xdg-email.
#include "platform/RMail.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {
QString &MailProgram()
{
    static QString program;
    return program;
}
} // namespace

namespace RPlatform {

void SetMailProgram(const QString &program)
{
    MailProgram() = program;
}

int SendMailWithAttachment(const QString &subject, const QString &attachment)
{
    const QString name =
        MailProgram().isEmpty() ? QStringLiteral("xdg-email") : MailProgram();
    const QString program = name.contains(QLatin1Char('/'))
                                ? name
                                : QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        return 1;
    // The mailer may stay open until the user sends the message: it runs
    // on its own rather than holding the window.
    const QStringList arguments{QStringLiteral("--subject"), subject, QStringLiteral("--attach"),
                                attachment};
    return QProcess::startDetached(program, arguments) ? 0 : 2;
}

} // namespace RPlatform
