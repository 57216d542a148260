// Runs the benchmarks registered in this executable, optionally only those
// whose name contains the first argument.
#include "Bench.h"

#include <cstring>

int main(int argc, char **argv)
{
    const char *filter = argc > 1 ? argv[1] : nullptr;
    int failed = 0;
    for (const auto &b : orvobench::Registry()) {
        if (filter && !std::strstr(b.first, filter))
            continue;
        if (b.second() != 0) {
            std::fprintf(stderr, "benchmark %s failed\n", b.first);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
