/*
 * Recognises a shell link by its fixed eight-byte header and, for a regular file, replaces the
 * given name by the target the link reader returns.
 */
#include "base/files/RShellLink.h"

#include "base/files/RFileUtils.h"

#include <QFileInfo>

#include <cstring>

bool HasShellLinkSignature(const QByteArray &head)
{
    static const unsigned char sig[8] = {0x4C, 0x00, 0x00, 0x00, 0x01, 0x14, 0x02, 0x00};
    return head.size() >= 8 && std::memcmp(head.constData(), sig, 8) == 0;
}

bool ExtractShortcutTarget(QString &name, QString &alternative)
{
    if (!QFileInfo(name).isFile())
        return false;
    QString path = name;
    QString resolved;
    // A nonzero result means the link could not be read.
    if (ReadShellLinkTarget(path, resolved) != 0)
        return false;
    // The link may name a Windows path; its separators become ours.
    name = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    alternative = resolved;
    return true;
}
