// The news, version and repository checks on their schedule, with a test
// clock, a fake downloader and a fake repository index; no network is used.
#include "FileTestSupport.h"

#include "repository/RUpdateServices.h"
#include "repository/ui/TFormRepository.h"

using mwtest::MainWindowTest;

namespace mwtest {

// Answers downloads from a script and counts them.
struct FakeDownloader : RHttpDownloader
{
    // Each URL is recorded on the path it took, in order. Requests adds the two lists, so a test
    // can prove that nothing at all was asked for.
    QList<QUrl> blocking, async;
    // Every download answers with these bytes, cut to the requested maximum. The news tests
    // compare NewsText with them after decoding them as UTF-8.
    QByteArray reply = "<OrvoEditorNews revision=\"1\" version=\"17.0.2\">Hello</OrvoEditorNews>";
    // When set, Download returns -1 and DownloadAsync queues no reply, so its callback never runs.
    bool fail = false;
    // Asynchronous replies wait here until the test delivers them.
    QList<std::function<void()>> pending;

    // The URL is recorded before fail is checked, so a failed request still counts in Requests.
    // The third argument is ignored.
    int Download(const QUrl &url, int maxBytes, int, QByteArray *data) override
    {
        blocking << url;
        if (fail)
            return -1;
        *data = reply.left(maxBytes);
        return 0;
    }
    // The reply is cut and captured by value now but delivered only when a test calls the queued
    // closure. That lets a test move the clock or inspect state between the request and its
    // answer.
    void DownloadAsync(const QUrl &url, int maxBytes, QObject *,
                       std::function<void(const QByteArray &)> done) override
    {
        async << url;
        const QByteArray data = reply.left(maxBytes);
        if (!fail)
            pending << [done, data] { done(data); };
    }
    int Requests() const { return int(blocking.size() + async.size()); }
};

// An index of plain record ids that records its update requests.
struct FakeIndex : RRepositoryIndex
{
    // GetLastRecordId reads the last element, so the tests add ids in ascending order.
    QList<int> recordIds;
    QStringList calls;

    // An empty list reports -1 as the last id. GetEntryId also answers -1 for an index out of
    // range.
    int GetLastRecordId() override { return recordIds.isEmpty() ? -1 : recordIds.last(); }
    int GetNumEntries() override { return int(recordIds.size()); }
    int GetEntryId(int index) override { return recordIds.value(index, -1); }
    // Only logs "Update 0" or "Update 1" and reports success. It never adds records, so a test
    // appends ids itself to stand for what an update brought.
    int Update(bool force) override
    {
        calls << QStringLiteral("Update %1").arg(force ? 1 : 0);
        return 0;
    }
};

class UpdatesTestBase : public MainWindowTest
{
protected:
    // A static member lets the capture-free lambda installed as ClockHook read it. Each test
    // advances it to make a check due or not.
    static inline QDateTime clock;
    FakeDownloader net;
    FakeIndex index;

    // The base SetUp runs first so config and dir exist. The config file lives in the test
    // directory, so a check that it exists sees only this test's write. The schedule is news every
    // 5 days and the repository every 3.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ConfigFileName = dir.filePath(QStringLiteral("test.cfg"));
        clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
        TFormOrvoEd::ClockHook = [] { return clock; };
        RHttpDownloader::Install(&net);
        RRepositoryIndex::Install(&index);
        // The news check URL expected by the first test is built under the first of these
        // addresses.
        RWebAddresses::Override({QStringLiteral("https://news.example.test/"),
                                 QStringLiteral("https://www.example.test/"),
                                 QStringLiteral("https://www.example.test/editor/"),
                                 QStringLiteral("https://www.example.test/support/")});
        config.CheckForUpdates = 1;
        config.UpdateCheckDays = 5;
        config.RepositoryCheckUpdates = 1;
        config.RepositoryCheckDays = 3;
    }

    // The base teardown runs while the fakes are still installed. The overrides are then undone in
    // reverse order, so no hook is left pointing at members this fixture is about to destroy.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        RWebAddresses::Override({});
        RRepositoryIndex::Install(nullptr);
        RHttpDownloader::Install(nullptr);
        TFormOrvoEd::ClockHook = nullptr;
    }
};

} // namespace mwtest

namespace {

using UpdatesTest = mwtest::UpdatesTestBase;

TEST_F(UpdatesTest, AutomaticNewsChecksFollowTheirSchedule)
{
    // The first tick only records the time.
    EXPECT_EQ(w->CheckUpdatesAndNews(0), 0);
    EXPECT_EQ(config.LastUpdateCheck, clock);
    EXPECT_EQ(net.Requests(), 0);

    // Not yet due, then due: the time moves on before the reply arrives.
    clock = clock.addDays(4);
    // Four days is below the 5-day interval, so nothing is sent. One more day makes exactly 5,
    // which counts as due: 201 comes back and an asynchronous request goes out.
    EXPECT_EQ(w->CheckUpdatesAndNews(0), 0);
    clock = clock.addDays(1);
    EXPECT_EQ(w->CheckUpdatesAndNews(0), 201);
    ASSERT_EQ(net.async.size(), 1);
    EXPECT_EQ(net.async.first(),
              QUrl(QStringLiteral("https://news.example.test/cgibin/orvoeditor_check_news_5k.php")));
    // The time is stored when the request leaves, not when the reply comes. UpdateCheckPending
    // stays 1 and NewsText stays empty until the queued reply is run.
    EXPECT_EQ(config.LastUpdateCheck, clock);
    EXPECT_EQ(config.UpdateCheckPending, 1);
    EXPECT_TRUE(config.NewsText.isEmpty());
    // Running the closure delivers the reply. It starts with the news prefix, so it is stored
    // unchanged and the configuration is saved.
    net.pending.takeFirst()();
    EXPECT_EQ(config.NewsText, QString::fromUtf8(net.reply));
    EXPECT_TRUE(QFile::exists(config.ConfigFileName)) << "the news are written at once";

    // Days 0: no automatic check at all, but a forced one still runs.
    config.UpdateCheckDays = 0;
    // Thirty days pass with UpdateCheckDays 0 and nothing is sent. The forced call (argument 1)
    // takes the blocking path, so it adds one blocking request.
    clock = clock.addDays(30);
    EXPECT_EQ(w->CheckUpdatesAndNews(0), 0);
    EXPECT_EQ(net.Requests(), 1);
    EXPECT_EQ(w->CheckUpdatesAndNews(1), 0);
    EXPECT_EQ(net.blocking.size(), 1);

    // Switched off: only forced checks.
    config.CheckForUpdates = 0;
    config.UpdateCheckDays = 5;
    // Although 5 days have passed, CheckForUpdates 0 stops the automatic check. The count stays at
    // the one asynchronous and one blocking request.
    clock = clock.addDays(30);
    EXPECT_EQ(w->CheckUpdatesAndNews(0), 0);
    EXPECT_EQ(net.Requests(), 2);
}

TEST_F(UpdatesTest, ForcedChecksWithinADayDoNotReachTheServer)
{
    // A forced check one hour after the last one is held back by a one-day guard: it returns 0
    // with no request.
    config.LastUpdateCheck = clock;
    clock = clock.addSecs(3600);
    EXPECT_EQ(w->CheckUpdatesAndNews(1), 0);
    EXPECT_EQ(net.Requests(), 0);

    // A day later it goes out; success stores the time, failure keeps it.
    clock = clock.addSecs(86400);
    // The failed forced call returns -1 and leaves LastUpdateCheck as it was. The next forced call
    // is therefore still outside the guard.
    net.fail = true;
    const QDateTime before = config.LastUpdateCheck;
    EXPECT_EQ(w->CheckUpdatesAndNews(1), -1);
    EXPECT_EQ(config.LastUpdateCheck, before);
    net.fail = false;
    EXPECT_EQ(w->CheckUpdatesAndNews(1), 0);
    EXPECT_EQ(config.LastUpdateCheck, clock);
    // Both forced calls went through Download: the failed one and the successful one.
    EXPECT_EQ(net.blocking.size(), 2);
    EXPECT_EQ(config.NewsText, QString::fromUtf8(net.reply));
    EXPECT_EQ(w->GetStatusMessage(), QString()) << "the checking message is cleared";

    // A build without a news server sends nothing and reports failure.
    RWebAddresses::Override({QString(), QString(), QString(), QString()});
    // With empty addresses, the forced call reports -1 and the automatic one 0, and neither adds a
    // request.
    clock = clock.addDays(10);
    EXPECT_EQ(w->CheckUpdatesAndNews(1), -1);
    EXPECT_EQ(w->CheckUpdatesAndNews(0), 0);
    EXPECT_EQ(net.Requests(), 2);
    // Plain http counts as no address at all.
    RWebAddresses::Override({QStringLiteral("http://news.example.test/"), QString(), QString(),
                             QString()});
    clock = clock.addDays(10);
    EXPECT_EQ(w->CheckUpdatesAndNews(1), -1);
    EXPECT_EQ(net.Requests(), 2);
}

TEST_F(UpdatesTest, OnlyRepliesWithTheNewsPrefixAreKept)
{
    // The stored news already carries the prefix. Every rejected reply below must leave it exactly
    // as it is.
    config.NewsText = QStringLiteral("<OrvoEditorNews revision=\"1\">old");
    // The rejected replies are: empty, the tag in lower case (the match is case-sensitive), a
    // leading space (the prefix must start at byte 0), an HTML error page, and the tag name with
    // nothing after it.
    const char *const dropped[] = {
        "", "<orvoeditornews revision=\"2\">new", " <OrvoEditorNews revision=\"2\">new",
        "<html><body>Proxy error</body></html>", "<OrvoEditorNews",
    };
    for (const char *reply : dropped) {
        QByteArray copy(reply);
        // Each reply is passed twice, with its counted length and with -1. The -1 means read up to
        // the terminating zero.
        w->On_HttpDownloadNewsFinished(copy.data(), int(copy.size()));
        w->On_HttpDownloadNewsFinished(copy.data(), -1);
        EXPECT_EQ(config.NewsText, QStringLiteral("<OrvoEditorNews revision=\"1\">old")) << reply;
    }
    // Zero-terminated or counted; decoded as UTF-8, cut at the count.
    QByteArray text("<OrvoEditorNews revision=\"3\">caf\xc3\xa9 & <b>bold</b>\0tail", 49);
    // With -1 the reading stops at the embedded zero, so "tail" is dropped, and the two UTF-8
    // bytes become one character.
    w->On_HttpDownloadNewsFinished(text.data(), -1);
    EXPECT_EQ(config.NewsText,
              QStringLiteral("<OrvoEditorNews revision=\"3\">caf\u00e9 & <b>bold</b>"));
    // 32 bytes is the 29-byte opening tag plus "caf". The cut falls just before the two UTF-8
    // bytes.
    w->On_HttpDownloadNewsFinished(text.data(), 32);
    EXPECT_EQ(config.NewsText, QStringLiteral("<OrvoEditorNews revision=\"3\">caf"));
}

TEST_F(UpdatesTest, RepositoryUpdatesAndNewRecordsAreCountedOnce)
{
    // The last id is 7, and the later counts are measured from it.
    index.recordIds = {3, 5, 7};
    EXPECT_EQ(w->CheckRepositoryUpdate(0), 0);
    EXPECT_EQ(config.RepositoryLastCheck, clock) << "first tick";
    EXPECT_TRUE(index.calls.isEmpty());
    // Three days equals RepositoryCheckDays, so one unforced update runs (force 0). The last id,
    // 7, is stored as seen before it runs.
    clock = clock.addDays(3);
    EXPECT_EQ(w->CheckRepositoryUpdate(0), 0);
    EXPECT_EQ(index.calls, QStringList{QStringLiteral("Update 0")});
    EXPECT_EQ(config.RepositoryLastRevision, 7) << "seen at the start of the update";
    EXPECT_EQ(config.RepositoryLastCheck, clock);
    // Called again at once, the check is not due and logs nothing. The forced call passes force 1.
    EXPECT_EQ(w->CheckRepositoryUpdate(0), 0);
    EXPECT_EQ(w->CheckRepositoryUpdate(1), 0);
    EXPECT_EQ(index.calls, (QStringList{QStringLiteral("Update 0"), QStringLiteral("Update 1")}));

    // The client brought three records above the seen one.
    index.recordIds << 8 << 9 << 12;
    // Without RepositoryNewItemsPending nothing is counted, even though ids 8, 9 and 12 were
    // added.
    EXPECT_EQ(w->UpdateRepositoryNewItems(), 0) << "no update arrived";
    config.RepositoryNewItemsPending = 1;
    // Ids above 7 are 8, 9 and 12, which gives 3. The previous revision becomes 7, the last
    // becomes 12, and the pending flag is cleared.
    EXPECT_EQ(w->UpdateRepositoryNewItems(), 3);
    EXPECT_EQ(config.RepositoryPreviousRevision, 7);
    EXPECT_EQ(config.RepositoryLastRevision, 12);
    EXPECT_EQ(config.RepositoryNewItemsPending, 0);
    // With the flag cleared, a second call counts nothing.
    EXPECT_EQ(w->UpdateRepositoryNewItems(), 0);
    config.RepositoryNewItemsPending = 1;
    EXPECT_EQ(w->UpdateRepositoryNewItems(), 0) << "nothing above the seen id";

    // Every record counts when none was seen before.
    config.RepositoryNewItemsPending = 1;
    // With -1 as the seen id, all six ids (3, 5, 7, 8, 9, 12) lie above it.
    config.RepositoryLastRevision = -1;
    EXPECT_EQ(w->UpdateRepositoryNewItems(), 6);
}

TEST_F(UpdatesTest, TheRepositoryWindowJoinsItsClosedSlotOnce)
{
    // A return of 1 means the window was shown. The test expects -2 to open it on tab index 2 and
    // 0 on tab 0, reusing the same instance.
    EXPECT_EQ(w->ShowRepository(-2, nullptr, 0), 1);
    TFormRepository *window = TFormRepository::Instance();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->TabsRepository->currentIndex(), 2);
    EXPECT_EQ(w->ShowRepository(0, nullptr, 0), 1);
    EXPECT_EQ(TFormRepository::Instance(), window) << "kept";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->TabsRepository->currentIndex(), 0);
    int closedCalls = 0;
    // The counter is connected after both ShowRepository calls. A single reject must emit closed
    // exactly once.
    QObject::connect(window, &TFormRepository::closed, [&]() { closedCalls++; });
    window->reject();
    EXPECT_EQ(closedCalls, 1);

    // New records open it on its History tab when the settings ask.
    config.RepositoryShowNewItems = 0;
    // With RepositoryShowNewItems 0 the call returns 0 and the closed window stays hidden.
    EXPECT_EQ(w->ShowNewRepositoryItems(), 0);
    EXPECT_FALSE(window->isVisible());
    config.RepositoryShowNewItems = 1;
    EXPECT_EQ(w->ShowNewRepositoryItems(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->TabsRepository->currentIndex(), 3);
    // The window is left hidden when the test ends.
    window->hide();
}

TEST_F(UpdatesTest, PeriodicWorkStartsNoRepositoryUpdateWhileNewsAreOnTheirWay)
{
    // Six days makes both the news (5-day) and the repository (3-day) checks due.
    // UpdateCheckPending 1 stands for an earlier check still unanswered.
    config.LastUpdateCheck = clock.addDays(-6);
    config.RepositoryLastCheck = clock.addDays(-6);
    config.UpdateCheckPending = 1;
    // In both rounds of this test, RunPeriodicUpdateChecks returns false.
    EXPECT_FALSE(w->RunPeriodicUpdateChecks());
    EXPECT_EQ(net.async.size(), 1);
    EXPECT_TRUE(index.calls.isEmpty()) << "news download started: repository waits";
    EXPECT_EQ(config.UpdateCheckPending, 1) << "cleared, then set by the new check";
    // Second round: the unanswered reply is discarded, fail stops any new one, and UpdateCheckDays
    // 0 starts no news check. The pending flag ends at 0, and the repository update now runs once
    // without force.
    net.fail = true;
    clock = clock.addDays(6);
    net.pending.clear();
    config.UpdateCheckDays = 0;
    EXPECT_FALSE(w->RunPeriodicUpdateChecks());
    EXPECT_EQ(config.UpdateCheckPending, 0);
    EXPECT_EQ(index.calls, QStringList{QStringLiteral("Update 0")});
}

} // namespace
