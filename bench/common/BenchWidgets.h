#pragma once
// Widget benchmarks: one application object on the offscreen platform
// (unless another one is asked for), and two measurements taken in turn.
#include "Bench.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace orvobench {

inline QApplication *WidgetApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Never destroyed: a static application outlives Qt's own
        // registries at exit and crashes in their teardown.
        new QApplication(argc, argv);
    }
    auto *app = qobject_cast<QApplication *>(QApplication::instance());
    if (!app) {
        // Widgets and actions need the widget application; a core one made
        // earlier in the same executable cannot be turned into it.
        std::fprintf(stderr, "bench: a widget benchmark found a core application already "
                             "made\n");
        std::exit(1);
    }
    return app;
}

// Best times of two measurements taken in turn, so a busy machine slows
// both alike.
template<class A, class B>
std::pair<double, double> BestOfPairs(A &&a, B &&b, int rounds = 7)
{
    double bestA = 1e300, bestB = 1e300;
    for (int i = 0; i < rounds; ++i) {
        bestA = std::min(bestA, Time(a, 1));
        bestB = std::min(bestB, Time(b, 1));
    }
    return {bestA, bestB};
}

} // namespace orvobench
