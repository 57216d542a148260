// Worker threads read the current theme while the GUI thread rebuilds it:
// slots are read whole, and the style list is never seen half built. Run
// under ThreadSanitizer (./orvo.sh test --tsan) this also shows the reads
// are properly guarded.
#include "ThemeTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(ThemeThreads, ReadersSeeOldOrNewValuesWhileTheThemeIsRebuilt)
{
    RTheme theme;
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0);
    const int32_t darkBack = theme.GetColorValue(13);
    const RColor darkFind = theme.GetFindColor();
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    const int32_t lightBack = theme.GetColorValue(13);
    const RColor lightFind = theme.GetFindColor();

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0}, torn{0}, missing{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            RThemeStyle info;
            while (!stop.load()) {
                const int32_t back = theme.GetColorValue(13);
                const RColor find = theme.GetFindColor();
                if ((back != darkBack && back != lightBack) ||
                    (find.back != darkFind.back && find.back != lightFind.back))
                    torn.fetch_add(1);
                // The way the parse thread resolves a capture name.
                const int index = theme.FindStyleIndex(QStringLiteral("keyword"));
                if (index < 0 || !theme.GetStyleInfo(index, info))
                    missing.fetch_add(1);
                theme.GetStyleColour(theme.FindStyleIndex(QStringLiteral("user.style")));
                theme.IsDark();
                reads.fetch_add(1);
            }
        });
    }
    const RColor pair(0x123456, -1);
    // Rebuilds until the readers have read a good while (a busy machine
    // may start them late), within a few seconds at most.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; (i < 300 || reads.load() < 20000) && std::chrono::steady_clock::now() < until;
         ++i) {
        theme.Build(i % 2 ? QStringLiteral("Vurevi Vir") : QStringLiteral("Bright Sky"), 1, 1);
        if (theme.FindStyleIndex(QStringLiteral("user.style")) < 0)
            theme.AddStyle(QStringLiteral("user.style"), pair, 0, 0, 1, &pair, &pair);
        else
            theme.RemoveStyle(QStringLiteral("user.style"));
        theme.AddDefaultStyles(i % 2, false, true, false);
    }
    stop.store(true);
    for (std::thread &t : readers)
        t.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(missing.load(), 0);
}

} // namespace
