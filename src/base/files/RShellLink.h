#pragma once
// Windows shortcut (.lnk) files: recognising one by its first bytes and
// reading its target through the program's shell-link reader.
#include <QByteArray>
#include <QString>

// The eight bytes every shell link starts with: the header size 0x4C and the
// start of the link class identifier.
bool HasShellLinkSignature(const QByteArray &head);

// Replaces name by the link's target; alternative receives the relative
// target resolved against the working folder. Only a regular file is read
// (a FIFO of that name would block). False leaves name unchanged.
bool ExtractShortcutTarget(QString &name, QString &alternative);
