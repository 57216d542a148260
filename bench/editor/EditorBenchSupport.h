#pragma once
// What the editor benchmarks share: the widget benchmarks' application and
// paired timing, and documents opened from files.
#include "Bench.h"
#include "BenchWidgets.h"

#include "document/RFile.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

#include <memory>

namespace editbench {

inline QApplication *App()
{
    return orvobench::WidgetApp();
}

using orvobench::BestOfPairs;

inline std::unique_ptr<RFile> OpenFile(const QString &path)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (doc->Open(path, true) != 0)
        return nullptr;
    return doc;
}

// A file of `lines` lines, each lineLength bytes of `line` repeated and a
// line feed.
inline QString WriteLines(QTemporaryDir &dir, const QString &name, const QByteArray &line,
                          int lines, Rint64 lineLength)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray block;
    while (block.size() < (1 << 20))
        block += line;
    for (int l = 0; l < lines; ++l) {
        for (Rint64 left = lineLength; left > 0; left -= block.size())
            f.write(block.constData(), qint64(std::min<Rint64>(left, block.size())));
        f.write("\n", 1);
    }
    return path;
}

} // namespace editbench
