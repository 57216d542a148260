#include "base/files/RShellLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>

namespace {
constexpr uint32_t kHasIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasName = 0x04;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kIsUnicode = 0x80;
constexpr int kHeaderSize = 0x4C;
// Links are small; anything larger is not read.
constexpr qint64 kMaxLinkSize = 1 << 20;

// A bounds-checked little-endian reader over the link bytes.
struct LinkReader
{
    const QByteArray &bytes;
    bool Has(qint64 at, qint64 count) const
    {
        return at >= 0 && count >= 0 && at <= bytes.size() && count <= bytes.size() - at;
    }
    bool U16(qint64 at, uint32_t *v) const
    {
        if (!Has(at, 2))
            return false;
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData()) + at;
        *v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        return true;
    }
    bool U32(qint64 at, uint32_t *v) const
    {
        if (!Has(at, 4))
            return false;
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData()) + at;
        *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return true;
    }
    // A zero-terminated 8-bit text starting at `at` and ending before `end`.
    bool CString(qint64 at, qint64 end, QString *out) const
    {
        if (at < 0 || end > bytes.size() || at >= end)
            return false;
        const int zero = bytes.indexOf('\0', int(at));
        if (zero < 0 || zero >= end)
            return false;
        *out = QString::fromLocal8Bit(bytes.constData() + at, int(zero - at));
        return true;
    }
};

QString ToLocalPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}
} // namespace

bool HasShellLinkSignature(const QByteArray &head)
{
    static const uint8_t sig[8] = {0x4C, 0x00, 0x00, 0x00, 0x01, 0x14, 0x02, 0x00};
    return head.size() >= 8 && memcmp(head.constData(), sig, 8) == 0;
}

bool ParseShellLink(const QByteArray &bytes, const QString &linkFolder, QString *target,
                    QString *alternative)
{
    target->clear();
    alternative->clear();
    LinkReader r{bytes};
    if (!HasShellLinkSignature(bytes) || !r.Has(0, kHeaderSize))
        return false;
    uint32_t flags = 0;
    r.U32(0x14, &flags);
    qint64 at = kHeaderSize;
    if (flags & kHasIdList) {
        uint32_t size = 0;
        if (!r.U16(at, &size) || !r.Has(at + 2, size))
            return false;
        at += 2 + size;
    }
    if (flags & kHasLinkInfo) {
        uint32_t size = 0, headerSize = 0, infoFlags = 0, baseOffset = 0, suffixOffset = 0;
        if (!r.U32(at, &size) || size < 0x1C || !r.Has(at, size) || !r.U32(at + 4, &headerSize) ||
            headerSize > size || !r.U32(at + 8, &infoFlags) || !r.U32(at + 16, &baseOffset) ||
            !r.U32(at + 24, &suffixOffset))
            return false;
        const qint64 end = at + size;
        QString base, suffix;
        if ((infoFlags & 1) && baseOffset >= headerSize && baseOffset < size &&
            r.CString(at + baseOffset, end, &base)) {
            if (suffixOffset >= headerSize && suffixOffset < size)
                r.CString(at + suffixOffset, end, &suffix);
            *target = ToLocalPath(base + suffix);
        }
        at = end;
    }
    // The string data: name, relative path, working folder, in that order.
    const bool unicode = flags & kIsUnicode;
    auto readString = [&](QString *out) {
        uint32_t count = 0;
        if (!r.U16(at, &count))
            return false;
        const qint64 length = unicode ? qint64(count) * 2 : count;
        if (!r.Has(at + 2, length))
            return false;
        const char *p = bytes.constData() + at + 2;
        *out = unicode ? QString::fromUtf16(reinterpret_cast<const char16_t *>(p), count)
                       : QString::fromLocal8Bit(p, int(count));
        at += 2 + length;
        return true;
    };
    QString name, relative, working;
    bool ok = true;
    if (flags & kHasName)
        ok = readString(&name);
    if (ok && (flags & kHasRelativePath))
        ok = readString(&relative);
    if (ok && (flags & kHasWorkingDir))
        ok = readString(&working);
    if (!relative.isEmpty()) {
        relative = ToLocalPath(relative);
        const QString folder = working.isEmpty() ? linkFolder : ToLocalPath(working);
        *alternative = QFileInfo(relative).isAbsolute()
                           ? QDir::cleanPath(relative)
                           : QDir::cleanPath(QDir(folder).filePath(relative));
    }
    return !target->isEmpty() || !alternative->isEmpty();
}

bool ExtractShortcutTarget(QString &name, QString &alternative)
{
    // Only a regular file is read: a FIFO of that name would block.
    if (!QFileInfo(name).isFile())
        return false;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLinkSize)
        return false;
    const QByteArray bytes = file.readAll();
    QString target, other;
    if (!ParseShellLink(bytes, QFileInfo(name).absolutePath(), &target, &other))
        return false;
    if (target.isEmpty()) {
        name = other;
        alternative.clear();
    } else {
        name = target;
        alternative = other;
    }
    return true;
}
