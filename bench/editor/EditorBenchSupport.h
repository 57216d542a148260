#pragma once
// What the editor benchmarks share: the application object, paired timing
// and documents opened from files.
#include "Bench.h"

#include "document/RFile.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace editbench {

inline QApplication *App()
{
    static int argc = 1;
    static char name[] = "bench_editor";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static QApplication app(argc, argv);
    }
    return qobject_cast<QApplication *>(QApplication::instance());
}

// Best times of two measurements taken in turn, so a busy machine slows
// both alike.
template<class A, class B>
std::pair<double, double> BestOfPairs(A &&a, B &&b, int rounds = 7)
{
    double bestA = 1e300, bestB = 1e300;
    for (int i = 0; i < rounds; ++i) {
        bestA = std::min(bestA, orvobench::Time(a, 1));
        bestB = std::min(bestB, orvobench::Time(b, 1));
    }
    return {bestA, bestB};
}

inline std::unique_ptr<RFile> OpenFile(const QString &path)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (doc->Open(path, true) != 0)
        return nullptr;
    return doc;
}

} // namespace editbench
