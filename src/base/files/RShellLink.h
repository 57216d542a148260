#pragma once
// Reads the target out of a Windows shortcut (.lnk) file in the published
// Shell Link binary format: the local base path of its link information and
// its relative path made absolute against its working folder. Every offset
// and length is checked against the file, so a truncated or hostile link
// only fails.
#include <QByteArray>
#include <QString>

// The eight bytes every shell link starts with: the header size 0x4C and the
// start of the link class identifier.
bool HasShellLinkSignature(const QByteArray &head);

// Parses link bytes. target: the local path (may be empty); alternative: the
// relative path resolved against the working folder, else against the
// link's own folder (may be empty). False when neither could be read.
bool ParseShellLink(const QByteArray &bytes, const QString &linkFolder, QString *target,
                    QString *alternative);

// Replaces name by the link's target (or, without one, by the alternative);
// alternative receives the other reading. False leaves name unchanged.
bool ExtractShortcutTarget(QString &name, QString &alternative);
