#pragma once
// What the editor benchmarks share: the widget benchmarks' application and
// paired timing, and documents opened from files.
#include "Bench.h"
#include "BenchWidgets.h"

#include "document/RFile.h"

#include <QApplication>
#include <QString>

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

} // namespace editbench
