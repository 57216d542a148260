// The Help menu's commands as a user reaches them: context help, the
// version check, support, the shortcut list and the About box.
#include "FileTestSupport.h"

#include "base/RAppServices.h"
#include "mainwindow/TFormAbout.h"
#include "mainwindow/TFormHotkeyList.h"
#include "repository/RUpdateServices.h"
#include "repository/ui/TFormRepository.h"
#include "widgets/RDialogFrame.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

namespace mwtest {
// Downloader installed in SetUp, so the version check reads `reply` or fails on demand; it counts
// every request, which shows whether a command reached the network at all.
struct HelpDownloader : RHttpDownloader
{
    QByteArray reply;
    // When set, Download returns -1 and leaves the caller's buffer untouched.
    bool fail = false;
    // Counts both synchronous and asynchronous calls; the no-server test expects it to stay 0.
    int requests = 0;
    // Ignores the URL and both int arguments; returns 0 with a copy of `reply`, or -1 when `fail`
    // is set.
    int Download(const QUrl &, int, int, QByteArray *data) override
    {
        ++requests;
        if (fail)
            return -1;
        *data = reply;
        return 0;
    }
    // Only counts the call; the callback is never invoked, so no asynchronous reply ever arrives.
    void DownloadAsync(const QUrl &, int, QObject *, std::function<void(const QByteArray &)>) override
    {
        ++requests;
    }
};
} // namespace mwtest

namespace {

using mwtest::MainWindowTest;

class HelpCommandsTest : public MainWindowTest
{
protected:
    // Static so that the captureless lambdas stored in the static hooks can append to them;
    // statics outlive a test, so SetUp clears them.
    static inline QStringList infos, topics, urls;
    // Read through ClockHook on each call, so a test can move time by reassigning it, as the
    // update test does with addDays(2).
    static inline QDateTime clock;
    mwtest::HelpDownloader net;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        infos.clear();
        topics.clear();
        urls.clear();
        // Keeps the configuration file inside the test's temporary folder.
        config.ConfigFileName = dir.filePath(QStringLiteral("help.cfg"));
        // A fixed start time makes any date-based behaviour repeatable from test to test.
        clock = QDateTime(QDate(2026, 5, 1), QTime(9, 0));
        TFormOrvoEd::ClockHook = [] { return clock; };
        TFormOrvoEd::InfoHook = [](const QString &t) { infos << t; };
        TFormOrvoEd::OpenUrlHook = [](const QString &u) {
            urls << u;
            return true;
        };
        SetHelpTopicHook(
            [](const char *topic, const char *) { topics << QString::fromUtf8(topic); });
        RHttpDownloader::Install(&net);
        // Four addresses; the web-page test shows the second, third and fourth opened by Quorvane,
        // Homepage and SupportWeb, with the support form built on the fourth.
        RWebAddresses::Override({QStringLiteral("https://news.example.test"),
                                 QStringLiteral("https://www.example.test/"),
                                 QStringLiteral("https://www.example.test/editor.html"),
                                 QStringLiteral("https://www.example.test/support")});
    }

    // Every hook and override is reset, including HotkeyListHook and OptionsDialogHook, which only
    // some tests set, so no test sees another's lambdas.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        RWebAddresses::Override({});
        RHttpDownloader::Install(nullptr);
        SetHelpTopicHook(nullptr);
        TFormOrvoEd::ClockHook = nullptr;
        TFormOrvoEd::InfoHook = nullptr;
        TFormOrvoEd::OpenUrlHook = nullptr;
        TFormOrvoEd::HotkeyListHook = nullptr;
        TFormOrvoEd::OptionsDialogHook = nullptr;
        // Undoes OverridePortable(true) from the web-page test.
        RAppServices::ResetPortable();
    }
};

TEST_F(HelpCommandsTest, CheckForUpdatesReportsFailureUpToDateOrTheNewVersion)
{
    // No connection.
    net.fail = true;
    // With `fail` set the download returns -1, and the check reports the connection message
    // through InfoHook.
    w->ActionHelpCheckNewVersion->trigger();
    EXPECT_EQ(infos, QStringList{QStringLiteral(
                         "Could not connect to server. Please check your internet connection and "
                         "your firewall. The server may unavailable at this time.")});

    // The news name this version.
    infos.clear();
    net.fail = false;
    // The news name 17.0.2, the version the About box shows, so the check reports it as current.
    net.reply = "<OrvoEditorNews revision=\"4\" version=\"17.0.2\">All fine</OrvoEditorNews>";
    w->ActionHelpCheckNewVersion->trigger();
    EXPECT_EQ(infos, QStringList{QStringLiteral(
                         "Your current version (17.0.2) is up to date. No new version is available.")});
    // Two manual checks made two requests, so a manual check downloads again each time.
    EXPECT_EQ(net.requests, 2);

    // A newer version is shown on every manual check, automatically once.
    infos.clear();
    // Two days later the news carry revision 5 and version 17.1.0.
    clock = clock.addDays(2);
    net.reply = "<OrvoEditorNews revision=\"5\" version=\"17.1.0\">New</OrvoEditorNews>";
    w->ActionHelpCheckNewVersion->trigger();
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos.first().contains(QStringLiteral("(17.1.0)"))) << infos.first().toStdString();
    // The newer version found is kept in config.NewVersionText1.
    EXPECT_EQ(config.NewVersionText1, QStringLiteral("17.1.0"));
    // With true the call reports no notice for 17.1.0 and with false it reports one; the next step
    // shows the false form still reads config.NewsText.
    EXPECT_FALSE(w->ShowNewVersionNotice(true));
    EXPECT_TRUE(w->ShowNewVersionNotice(false));

    // A version field that is not a version is ignored.
    config.NewsText = QStringLiteral("<OrvoEditorNews version=\"<b>99</b>\">x");
    EXPECT_FALSE(w->ShowNewVersionNotice(false));
}

TEST_F(HelpCommandsTest, ABuildWithoutAServerSendsNothingAndSaysSo)
{
    // All four addresses empty: the check must not download, yet still reports the same connection
    // message.
    RWebAddresses::Override({QString(), QString(), QString(), QString()});
    w->ActionHelpCheckNewVersion->trigger();
    EXPECT_EQ(net.requests, 0);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos.first().startsWith(QStringLiteral("Could not connect to server.")));
    // The web-page commands open nothing either.
    w->ActionHelpHomepage->trigger();
    w->ActionHelpSupportEmail->trigger();
    // Neither the homepage nor the support request produced a URL.
    EXPECT_TRUE(urls.isEmpty());
}

TEST_F(HelpCommandsTest, HelpTopicsPrefersTheWordAtTheCaretOfAFocusedScript)
{
    const QString script = MakeFile(QStringLiteral("run.1sc"), QByteArray("x = Printf(\"a\");\n"));
    TFormEdit *page = Open(script);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsScriptInterface());
    // The window is shown, activated and the editor focused, and events processed so the focus
    // change lands, because the command prefers the caret word only in a focused script.
    frame->show();
    QApplication::setActiveWindow(frame);
    page->FocusEditor();
    QApplication::processEvents();
    // Offset 6 in `x = Printf(` is the `i`, inside the word `Printf`, which becomes the topic.
    page->SetCursorPosition(6, RNavReason::Plain);
    w->ActionHelpTopics->trigger();
    EXPECT_EQ(topics, QStringList{QStringLiteral("Printf")});

    // A hex document with nothing of help at hand shows the introduction.
    topics.clear();
    // The binary file becomes the current page; with no word to look up the command falls back to
    // the introduction.
    TFormEdit *hex = Open(MakeFile(QStringLiteral("plain.bin"), QByteArray("\x01\x02", 2)));
    ASSERT_NE(hex, nullptr);
    w->ActionHelpTopics->trigger();
    EXPECT_EQ(topics, QStringList{QStringLiteral("Introduction")});
    topics.clear();
    w->ActionHelpReleaseNotes->trigger();
    EXPECT_EQ(topics, QStringList{QStringLiteral("ReleaseNotes")});
}

TEST_F(HelpCommandsTest, WebPagesAndTheSupportRequest)
{
    w->ActionHelpQuorvane->trigger();
    w->ActionHelpHomepage->trigger();
    w->ActionHelpSupportWeb->trigger();
    w->ActionHelpSupportEmail->trigger();
    // In portable mode the subject gains "Portable" before the platform name.
    RAppServices::OverridePortable(true);
    w->ActionHelpSupportEmail->trigger();
    // One URL per trigger in trigger order; the support form's subject names version, bitness and
    // platform.
    EXPECT_EQ(urls, (QStringList{
                        QStringLiteral("https://www.example.test/"),
                        QStringLiteral("https://www.example.test/editor.html"),
                        QStringLiteral("https://www.example.test/support"),
                        QStringLiteral("https://www.example.test/support/support_form.html?subject="
                                       "Support for Orvo Editor v17.0.2 (64-bit) Linux"),
                        QStringLiteral("https://www.example.test/support/support_form.html?subject="
                                       "Support for Orvo Editor v17.0.2 (64-bit) Portable Linux"),
                    }));
}

TEST_F(HelpCommandsTest, ShortcutListOpensTheKeyboardOptionsOnlyWhenAsked)
{
    // Static so the captureless OptionsDialogHook lambda can record pages.
    static QList<int> pages;
    pages.clear();
    TFormOrvoEd::OptionsDialogHook = [](int page, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) {
        pages << page;
        return false;
    };
    static int answer = 0;
    // The hook's return value stands for the shortcut list's result; 0 opens no options, 10 opens
    // them at page 12, as the checks below show.
    TFormOrvoEd::HotkeyListHook = [](TFormHotkeyList *) { return answer; };
    answer = 0;
    w->ActionHelpHotkeyList->trigger();
    EXPECT_TRUE(pages.isEmpty());
    answer = 10;
    w->ActionHelpHotkeyList->trigger();
    EXPECT_EQ(pages, QList<int>{12});

    // The repository commands open its window at Status and History.
    w->ActionHelpRepositoryStatus->trigger();
    w->ActionHelpRepositoryHistory->trigger();
    TFormRepository *repository = TFormRepository::Instance();
    ASSERT_NE(repository, nullptr);
    EXPECT_TRUE(repository->isVisible());
    EXPECT_EQ(repository->windowTitle(), QStringLiteral("Repository - History"));
    // Hidden between triggers so Status must show it again and retitle it.
    repository->hide();
    w->ActionHelpRepositoryStatus->trigger();
    EXPECT_EQ(repository->windowTitle(), QStringLiteral("Repository - Status"));
    repository->hide();
}

TEST_F(HelpCommandsTest, ShortcutListShowsTheEditorKeys)
{
    static QStringList rows;
    rows.clear();
    // Reads every top-level row before returning 0, which opens no options dialog.
    TFormOrvoEd::HotkeyListHook = [](TFormHotkeyList *list) {
        for (int i = 0; i < list->TreeShortcuts->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->TreeShortcuts->topLevelItem(i);
            // Each row is joined as "category|command|keys" so a single contains() checks all
            // three columns.
            rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') +
                        item->text(2);
        }
        return 0;
    };
    w->ActionHelpHotkeyList->trigger();
    // Built with NativeText so the expected key names match how this platform spells them; Insert
    // New Line lists Return and Enter joined by ", ".
    const QString newLine = QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText) +
                            QStringLiteral(", ") +
                            QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
    EXPECT_TRUE(rows.contains(QStringLiteral("Editor|Insert New Line|") + newLine))
        << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows.contains(
        QStringLiteral("Editor|Scroll Up One Line|") +
        QKeySequence(Qt::ControlModifier | Qt::Key_Up).toString(QKeySequence::NativeText)));
}

TEST_F(HelpCommandsTest, EachAboutBoxIsNewAndGoneAfterwards)
{
    // A QPointer turns null when its dialog is deleted, which is how the test sees each box
    // destroyed.
    QList<QPointer<QDialog>> seen;
    QStringList texts;
    for (int round = 0; round < 2; ++round) {
        // Queued before the trigger, the lambda runs inside the modal box's event loop, where
        // activeModalWidget() is that box.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A failing ASSERT here returns only from the lambda, not from the test.
            ASSERT_NE(box, nullptr);
            seen << box;
            for (QLabel *l : box->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            // Accepting ends the modal loop so trigger() returns and the next round starts.
            box->accept();
        });
        w->ActionHelpAbout->trigger();
    }
    ASSERT_EQ(seen.size(), 2);
    // Both pointers null means each box was deleted after closing and the second round built a new
    // one.
    EXPECT_TRUE(seen[0].isNull() && seen[1].isNull()) << "destroyed after use";
    EXPECT_TRUE(texts.contains(QStringLiteral("Orvo Editor")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 17.0.2 (64-bit)")));
    // No TFormAbout is left as a child of the frame.
    EXPECT_EQ(frame->findChildren<TFormAbout *>().size(), 0);
}

} // namespace
