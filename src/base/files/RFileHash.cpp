/*
 * Hashes a file with SHA-1 in 1 MiB reads and compares hex digests ignoring case; an unreadable
 * file gives an empty digest, which never counts as equal.
 */
#include "base/files/RFileHash.h"

#include <QCryptographicHash>
#include <QFile>
#include <vector>

QString FileSha1Hex(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Large reads keep the digest close to the disk's pace.
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        const qint64 n = f.read(buffer.data(), qint64(buffer.size()));
        // A read error gives an empty result rather than the digest of a prefix.
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool FileHashEquals(const QString &path, const QString &hex)
{
    if (hex.isEmpty())
        return false;
    const QString mine = FileSha1Hex(path);
    return !mine.isEmpty() && mine.compare(hex, Qt::CaseInsensitive) == 0;
}
