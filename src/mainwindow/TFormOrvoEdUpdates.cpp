// The news, version and repository checks of the main window, run by the
// periodic work, Help > Check for Updates and the repository window.
#include "mainwindow/TFormOrvoEd.h"

#include "base/text/RFormat.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "mainwindow/TFormAbout.h"
#include "mainwindow/TFormStartup.h"
#include "page/RRepositoryAccess.h"
#include "repository/RUpdateServices.h"
#include "repository/ui/TFormRepository.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstring>

namespace {

// Replies are read to this many bytes at most.
constexpr int kNewsLimit = 65536;
constexpr qint64 kDay = 86400;

const char kNewsPrefix[] = "<OrvoEditorNews ";

// The due test both checks share: false when the check ends here (nothing
// to do, or the first automatic tick that only records the time).
bool PassesDueTest(int on, int days, QDateTime &last, int force, const QDateTime &now)
{
    if (IsNoUserInterface())
        return false;
    if (!(force || (on && days > 0)))
        return false;
    if (!force && !last.isValid()) {
        last = now;
        return false;
    }
    return true;
}

// A version text the news may name: digits and dots only.
bool IsVersionText(const QString &text)
{
    if (text.isEmpty() || text.size() > 24)
        return false;
    for (QChar c : text)
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    return text.at(0).isDigit();
}

} // namespace

QDateTime TFormOrvoEd::UpdateClockNow() const
{
    return ClockHook ? ClockHook() : QDateTime::currentDateTime();
}

void TFormOrvoEd::ReportInfo(const QString &text)
{
    if (InfoHook)
        InfoHook(text);
    else
        ShowInfo(text);
}

int TFormOrvoEd::CheckUpdatesAndNews(int force)
{
    if (!gConfig)
        return 0;
    const QDateTime now = UpdateClockNow();
    QDateTime &last = gConfig->LastUpdateCheck;
    if (!PassesDueTest(gConfig->CheckForUpdates, gConfig->UpdateCheckDays, last, force, now))
        return 0;
    // A forced check within a day of the last one that is not yet due
    // does not reach the server.
    if (last.isValid()) {
        const qint64 elapsed = last.secsTo(now);
        const bool due = (force && elapsed > kDay - 1) ||
                         elapsed >= qint64(gConfig->UpdateCheckDays) * kDay;
        if (!due)
            return 0;
    }
    gConfig->UpdateCheckPending = 1;
    // Without a news server in this build nothing is sent.
    const QUrl url = RWebAddresses::NewsUrl();
    // A forced check waits for the answer; otherwise the download runs in the background.
    if (force) {
        ::ShowStatusMessage(QStringLiteral("Checking for updates..."));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QByteArray data;
        int result = -1;
        if (url.isValid() && RHttpDownloader::Get()->Download(url, kNewsLimit, 20000, &data) == 0) {
            On_HttpDownloadNewsFinished(data.data(), int(data.size()));
            gConfig->LastUpdateCheck = now;
            result = 0;
        }
        ::ClearStatusMessage();
        return result;
    }
    // The time moves on first: a failed download waits a whole period.
    last = now;
    if (!url.isValid())
        return 0;
    RHttpDownloader::Get()->DownloadAsync(url, kNewsLimit, this, [this](const QByteArray &reply) {
        QByteArray copy = reply;
        On_HttpDownloadNewsFinished(copy.data(), int(copy.size()));
    });
    return 201;
}

void TFormOrvoEd::On_HttpDownloadNewsFinished(char *data, int length)
{
    if (!data || !gConfig)
        return;
    int size = length < 0 ? int(qstrnlen(data, kNewsLimit)) : std::min(length, kNewsLimit);
    // Error pages, proxy texts and empty replies are dropped.
    const int prefix = int(sizeof kNewsPrefix) - 1;
    if (size < prefix || std::memcmp(data, kNewsPrefix, size_t(prefix)) != 0)
        return;
    // Kept and shown as text only.
    gConfig->NewsText = QString::fromUtf8(data, size);
    if (m_startPage)
        m_startPage->RefreshDynamicContent();
    gConfig->Write();
}

int TFormOrvoEd::CheckRepositoryUpdate(int force)
{
    if (!gConfig)
        return 0;
    const QDateTime now = UpdateClockNow();
    QDateTime &last = gConfig->RepositoryLastCheck;
    if (!PassesDueTest(gConfig->RepositoryCheckUpdates, gConfig->RepositoryCheckDays, last, force,
                       now))
        return 0;
    if (!force && last.secsTo(now) < qint64(gConfig->RepositoryCheckDays) * kDay)
        return 0;
    // The revision seen so far is kept before the index updates.
    RRepositoryIndex *index = RRepositoryIndex::Get();
    last = now;
    gConfig->RepositoryLastRevision = index->GetLastRecordId();
    gConfig->Write();
    return index->Update(force != 0);
}

int TFormOrvoEd::UpdateRepositoryNewItems()
{
    if (!gConfig || !gConfig->RepositoryNewItemsPending)
        return 0;
    gConfig->RepositoryNewItemsPending = 0;
    const int seen = gConfig->RepositoryLastRevision;
    RRepositoryIndex *index = RRepositoryIndex::Get();
    const int lastId = index->GetLastRecordId();
    if (lastId <= seen) {
        gConfig->Write();
        return 0;
    }
    // From the newest record back to the first one already seen.
    int count = 0;
    for (int i = index->GetNumEntries() - 1; i >= 0 && index->GetEntryId(i) > seen; --i)
        ++count;
    gConfig->RepositoryPreviousRevision = seen;
    gConfig->RepositoryLastRevision = lastId;
    if (m_startPage)
        m_startPage->RefreshDynamicContent();
    gConfig->Write();
    return count;
}

int TFormOrvoEd::ShowNewRepositoryItems()
{
    if (!gConfig || !gConfig->RepositoryShowNewItems)
        return 0;
    ShowRepository(-3, nullptr, 0);
    return 1;
}

int TFormOrvoEd::ShowRepository(int tab, const RRepositoryEntryInfo *entry, int returnToStartPage)
{
    if (!m_repositoryWindow)
        m_repositoryWindow = TFormRepository::Ensure(gMainFrame ? static_cast<QWidget *>(gMainFrame)
                                                                : static_cast<QWidget *>(this));
    // Joined once, however often the window is shown.
    connect(m_repositoryWindow, &TFormRepository::closed, this,
            &TFormOrvoEd::On_FormRepository_closed, Qt::UniqueConnection);
    RememberFocusWidget();
    m_repositoryWindow->Refresh(tab, entry ? entry->id : 0, true);
    m_repositoryWindow->returnToWelcomePage = returnToStartPage != 0;
    m_repositoryWindow->show();
    m_repositoryWindow->raise();
    m_repositoryWindow->activateWindow();
    return 1;
}

bool TFormOrvoEd::RunPeriodicUpdateChecks()
{
    if (!gConfig)
        return false;
    // Only while one of this program's windows is active.
    QWidget *active = QApplication::activeWindow();
    const bool ours = active && (active == window() || active == gMainFrame ||
                                 active->inherits("RFloatingDockWindow") ||
                                 active->inherits("TFormSplash"));
    if (ours) {
        if (gConfig->ShowNewVersion)
            ShowNewVersionNotice(true);
        if (UpdateRepositoryNewItems() > 0) {
            ShowNewRepositoryItems();
            return true;
        }
    }
    if (gConfig->UpdateCheckPending) {
        gConfig->UpdateCheckPending = 0;
        gConfig->Write();
    }
    if (CheckUpdatesAndNews(0) != 201)
        CheckRepositoryUpdate(0);
    return false;
}

QString TFormOrvoEd::NewsVersion()
{
    if (!gConfig || !gConfig->NewsText.startsWith(QLatin1String(kNewsPrefix)))
        return QString();
    const QString version = GetXmlValue(gConfig->NewsText, "version=");
    return IsVersionText(version) ? version : QString();
}

bool TFormOrvoEd::ShowNewVersionNotice(bool automatic)
{
    if (!gConfig)
        return false;
    const QString version = NewsVersion();
    if (version.isEmpty() || CompareVersions(version, GetProductVersion()) <= 0)
        return false;
    if (automatic && gConfig->NewVersionText1 == version)
        return false;
    ReportInfo(QStringLiteral("A new version of ") + GetProductName() + QStringLiteral(" (") +
               version + QStringLiteral(") is available. Your current version is ") +
               GetProductVersion() + QStringLiteral("."));
    gConfig->NewVersionText1 = version;
    gConfig->Write();
    return true;
}
