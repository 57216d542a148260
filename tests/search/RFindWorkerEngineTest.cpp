// The engine behind the worker threads' job interface.
#include "SearchTestUtil.h"

#include "search/RFindWorkerEngine.h"

using namespace searchtest;

TEST(RFindWorkerEngine, JobsReachThePageThroughTheHost)
{
    auto doc = MakeDoc("ab ab ab");
    // Only the first results set exists on this page: any nonzero argument gets null, which is why
    // the count-only FindAll below returns -1.
    struct Page : RFindFilePage
    {
        RFindRanges results;
        using RFindFilePage::RFindFilePage;
        RFindRanges *GetFindResults(int second) override { return second ? nullptr : &results; }
    } page(doc.get());
    int windowTag = 0;
    // The window is never read; its address is only a key that the host compares in PageOfWindow
    // to hand the engine the page.
    auto *window = reinterpret_cast<TFormEdit *>(&windowTag);
    struct Host : RFindHost
    {
        const void *key = nullptr;
        RFindPage *page = nullptr;
        RFindPage *PageOfWindow(const void *w) override { return w == key ? page : nullptr; }
    } host;
    host.key = window;
    host.page = &page;
    // The host and the page live on this stack, so the host is uninstalled at the end of the test.
    RFindHost::Install(&host);

    InstallFindWorkerEngine();
    std::unique_ptr<RFindThreadEngine> engine(CreateFindEngine());
    ASSERT_TRUE(engine);
    RFindSetup setup;
    setup.Page = window;
    RFindSettings settings(1);
    setup.Settings = &settings;
    setup.FindText = QStringLiteral("ab");
    setup.ReplaceText = QStringLiteral("xyz");
    engine->SetupReplace(setup);
    EXPECT_EQ(engine->FindAll(window, 0, 0), 0);
    EXPECT_EQ(engine->GetHitCount(), 3);
    EXPECT_EQ(engine->FindAll(window, 1, 0), -1); // no count-only set on this page
    Rint64 pos = 0, len = 0;
    // Each 2-byte "ab" becomes the 3-byte "xyz", so the 8-byte document grows to 11.
    EXPECT_EQ(engine->ReplaceAll(window, pos, len), 3);
    EXPECT_EQ(Contents(doc.get()), QByteArray("xyz xyz xyz"));
    EXPECT_EQ(page.results.ReplaceMode, 1);
    EXPECT_EQ(engine->GetPreparedReplaceText(), QStringLiteral("xyz"));
    EXPECT_EQ(engine->GetScopeKind(QStringLiteral("All Open Files")), 0);
    RFindHost::Install(nullptr);
}
