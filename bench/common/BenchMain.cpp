// Runs the benchmarks registered in this executable, optionally only those
// whose name contains the first argument. A benchmark that crashes names
// itself on the way out, so the run's log says which one ended it.
#include "Bench.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// The running benchmark's name, read by the signal handler.
const char *volatile gRunning = nullptr;

void WriteError(const char *text)
{
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void OnFatalSignal(int sig)
{
    WriteError("benchmark ");
    WriteError(gRunning ? gRunning : "(none)");
    // Only what is safe in a handler: the number by hand.
    char number[12];
    int n = sizeof number - 1;
    number[n] = '\0';
    for (int v = sig; v > 0 || n == int(sizeof number) - 1; v /= 10)
        number[--n] = char('0' + v % 10);
    WriteError(" crashed with signal ");
    WriteError(number + n);
    WriteError("\n");
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

int main(int argc, char **argv)
{
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, OnFatalSignal);
    const char *filter = argc > 1 ? argv[1] : nullptr;
    int failed = 0;
    for (const auto &b : orvobench::Registry()) {
        if (filter && !std::strstr(b.first, filter))
            continue;
        gRunning = b.first;
        std::fflush(stdout);
        if (b.second() != 0) {
            std::fprintf(stderr, "benchmark %s failed\n", b.first);
            ++failed;
        }
    }
    gRunning = nullptr;
    return failed ? 1 : 0;
}
