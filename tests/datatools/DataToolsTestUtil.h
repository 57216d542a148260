#pragma once
// Documents with known bytes for the data-tool tests.
#include "document/RFile.h"

#include "TestUtil.h"
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <memory>

namespace dttest {

// A document over a file holding the bytes, with an undo log.
inline std::unique_ptr<RFile> MakeDoc(const orvotest::TempDir &dir, const QByteArray &bytes,
                                      const QString &name = QStringLiteral("doc.bin"))
{
    const QString path = dir.file(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    EXPECT_EQ(doc->Open(path, false), 0);
    doc->EnsureUndoLog();
    return doc;
}

inline QByteArray Bytes(RFile *f)
{
    QByteArray a(int(f->Size()), 0);
    if (!a.isEmpty())
        EXPECT_EQ(f->ReadBytes(0, a.size(), a.data()), a.size());
    return a;
}

inline QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

} // namespace dttest
