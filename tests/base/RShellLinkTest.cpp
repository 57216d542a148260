// Shell links: the reader stays inside the link, whatever its offsets and
// lengths say.
#include "base/files/RShellLink.h"
#include "../common/ShellLinkBytes.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace shelllinktest;

TEST(ShellLinkExtract, HostileLinksFailAndLeaveTheNameAlone)
{
    QTemporaryDir dir;
    auto write = [&](const QByteArray &bytes) {
        const QString path = dir.filePath(QStringLiteral("l.lnk"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    };
    const QByteArray good = LinkToPath("C:\\dir\\file.bin");
    EXPECT_TRUE(HasShellLinkSignature(good));
    QString name = write(good), other;
    ASSERT_TRUE(ExtractShortcutTarget(name, other));
    EXPECT_EQ(name, QStringLiteral("C:/dir/file.bin"));
    // Every truncation inside the link information fails.
    for (int n = 0x4C + 4; n < good.size() - 1; ++n) {
        const QString path = write(good.left(n));
        name = path;
        EXPECT_FALSE(ExtractShortcutTarget(name, other)) << n;
        EXPECT_EQ(name, path);
    }
    // Lengths and offsets far past the end.
    const uint32_t huge = 0x7FFFFFF0;
    for (int at : {0x4C, 0x4C + 16, 0x4C + 24}) {
        QByteArray bad = good;
        memcpy(bad.data() + at, &huge, 4);
        const QString path = write(bad);
        name = path;
        EXPECT_FALSE(ExtractShortcutTarget(name, other)) << at;
        EXPECT_EQ(name, path);
    }
    QByteArray idList = LinkHeader(0x01 | 0x02);
    idList += QByteArray("\xFF\x7F", 2);
    name = write(idList);
    EXPECT_FALSE(ExtractShortcutTarget(name, other));
    // A folder of that name is never read.
    name = dir.path();
    EXPECT_FALSE(ExtractShortcutTarget(name, other));
}
