// The mail hand-over through the desktop's xdg-email.
#include "platform/RMail.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace RPlatform {

int SendMailWithAttachment(const QString &subject, const QString &attachment)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return 1;
    // The mailer may stay open until the user sends the message: it runs
    // on its own rather than holding the window.
    const QStringList arguments{QStringLiteral("--subject"), subject, QStringLiteral("--attach"),
                                attachment};
    return QProcess::startDetached(program, arguments) ? 0 : 2;
}

} // namespace RPlatform
