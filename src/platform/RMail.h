#pragma once
// Handing a mail with an attached file to the desktop's mail program.
#include <QString>

namespace RPlatform {

// Starts the desktop mailer ("xdg-email") with a new message that has the
// subject and the file attached; the user sends it there. 0 when the mailer
// was started, 1 when no mailer program is installed, 2 when it could not
// be started. The program and its arguments go to the system as a list,
// never through a shell.
int SendMailWithAttachment(const QString &subject, const QString &attachment);

} // namespace RPlatform
