/*
 * Provides the program's web addresses and the HTTPS download helpers. Addresses come from build
 * definitions or from a four-entry override, and any that is not a valid https URL with a host
 * becomes empty. RHttpDownloader fetches through one shared QNetworkAccessManager and keeps at
 * most maxBytes of each reply. The blocking Download runs a local event loop with a deadline and
 * an Escape check, and DownloadAsync answers through a callback. Get and Install let a replacement
 * downloader or index stand in for the default ones, and the default RRepositoryIndex returns
 * empty results.
 */
#include "repository/RUpdateServices.h"

#include "base/threads/RProgress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

// The build's addresses arrive as definitions; a build without them makes
// no request at all.
#ifndef ORVO_NEWS_SERVER
#define ORVO_NEWS_SERVER ""
#endif
#ifndef ORVO_WEB_HOME
#define ORVO_WEB_HOME ""
#endif
#ifndef ORVO_WEB_PRODUCT
#define ORVO_WEB_PRODUCT ""
#endif
#ifndef ORVO_WEB_SUPPORT
#define ORVO_WEB_SUPPORT ""
#endif

namespace {

// Either empty or exactly four entries, in the order news, home, product, support, matching the
// indexes WebAddress is given.
QStringList gWebOverride;

// Returns the text unchanged when it parses strictly as an https URL with a host, and empty
// otherwise.
QString HttpsOnly(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return QString();
    return address;
}

QString WebAddress(int which, const char *built)
{
    // With an override set, all four addresses come from it, and the built ones are ignored.
    if (gWebOverride.size() == 4)
        return HttpsOnly(gWebOverride.at(which));
    return HttpsOnly(QString::fromUtf8(built));
}

RHttpDownloader gNetworkDownloader;
RHttpDownloader *gInstalledDownloader = nullptr;

RRepositoryIndex *gInstalledIndex = nullptr;

RRepositoryIndex &InertIndex()
{
    static RRepositoryIndex inert;
    return inert;
}

// The QPointer makes a new manager if the old one was destroyed; the manager is parented to the
// application.
QNetworkAccessManager *NetworkManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Never from https down to http.
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return manager;
}

bool IsHttps(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Reads what arrived, stopping at the limit: a reply larger than that is
// cut, not buffered.
void TakeAvailable(QNetworkReply *reply, QByteArray &data, int maxBytes)
{
    // For example, with maxBytes 1000 and 800 bytes held, at most 200 more are read; reaching 1000
    // aborts the reply, so nothing more arrives.
    const qint64 room = qint64(maxBytes) - data.size();
    if (room > 0)
        data += reply->read(room);
    if (data.size() >= maxBytes)
        reply->abort();
}

bool Succeeded(QNetworkReply *reply, const QByteArray &data, int maxBytes)
{
    // An abort at the size limit still delivered a usable beginning.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return data.size() >= maxBytes;
    if (reply->error() != QNetworkReply::NoError)
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status (0) is accepted, as is any 2xx; other statuses fail.
    return status == 0 || (status >= 200 && status < 300);
}

} // namespace

// ---- addresses

QString RWebAddresses::NewsServer()
{
    return WebAddress(0, ORVO_NEWS_SERVER);
}

QString RWebAddresses::HomePage()
{
    return WebAddress(1, ORVO_WEB_HOME);
}

QString RWebAddresses::ProductPage()
{
    return WebAddress(2, ORVO_WEB_PRODUCT);
}

QString RWebAddresses::SupportPage()
{
    return WebAddress(3, ORVO_WEB_SUPPORT);
}

QUrl RWebAddresses::NewsUrl()
{
    QString server = NewsServer();
    if (server.isEmpty())
        return QUrl();
    if (!server.endsWith(QLatin1Char('/')))
        server += QLatin1Char('/');
    return QUrl(server + QStringLiteral("cgibin/orvoeditor_check_news_5k.php"));
}

void RWebAddresses::Override(const QStringList &addresses)
{
    // A list of any other size clears the override, and the built addresses apply again.
    gWebOverride = addresses.size() == 4 ? addresses : QStringList();
}

// ---- downloads

RHttpDownloader::~RHttpDownloader() = default;

int RHttpDownloader::Download(const QUrl &url, int maxBytes, int timeoutMs, QByteArray *data)
{
    data->clear();
    // A non-https address or a cap of 0 or less fails at once with data empty.
    if (!IsHttps(url) || maxBytes <= 0)
        return -1;
    QNetworkRequest request(url);
    // The transfer timeout covers stalls, and the single-shot timer below bounds the whole
    // request.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = NetworkManager()->get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop,
                     [&] { TakeAvailable(reply, *data, maxBytes); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(timeoutMs);
    // Escape cancels through the GUI thread's progress.
    RProgress *progress = RProgress::Begin(-1);
    QTimer poll;
    // The cancel flag is checked every 50 ms while the loop runs.
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (progress && progress->IsCancelled())
            reply->abort();
    });
    poll.start(50);
    // The loop runs only if the reply has not already finished.
    if (!reply->isFinished())
        loop.exec();
    poll.stop();
    const bool cancelled = progress && progress->IsCancelled();
    if (progress)
        progress->End();
    // Collects the bytes that arrived after the last readyRead.
    TakeAvailable(reply, *data, maxBytes);
    // A cancel fails the download even when all the data arrived.
    const bool ok = !cancelled && Succeeded(reply, *data, maxBytes);
    reply->deleteLater();
    if (!ok) {
        data->clear();
        return -1;
    }
    return 0;
}

void RHttpDownloader::DownloadAsync(const QUrl &url, int maxBytes, QObject *receiver,
                                    std::function<void(const QByteArray &)> done)
{
    if (!IsHttps(url) || maxBytes <= 0 || !receiver)
        return;
    QNetworkRequest request(url);
    // Fixed 20000 ms transfer timeout, and there is no overall deadline or cancel here.
    request.setTransferTimeout(20000);
    QNetworkReply *reply = NetworkManager()->get(request);
    // Shared so the buffer outlives this call and lives as long as the lambdas that fill it.
    auto data = std::make_shared<QByteArray>();
    QPointer<QObject> target(receiver);
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, data, maxBytes] { TakeAvailable(reply, *data, maxBytes); });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, data, maxBytes, target, done] {
                         TakeAvailable(reply, *data, maxBytes);
                         const bool ok = Succeeded(reply, *data, maxBytes);
                         reply->deleteLater();
                         // done is called only on success and only while receiver exists; a
                         // failure produces no call.
                         if (ok && target)
                             done(*data);
                     });
}

RHttpDownloader *RHttpDownloader::Get()
{
    return gInstalledDownloader ? gInstalledDownloader : &gNetworkDownloader;
}

void RHttpDownloader::Install(RHttpDownloader *downloader)
{
    // Passing nullptr restores the network downloader.
    gInstalledDownloader = downloader;
}

// ---- repository index

RRepositoryIndex::~RRepositoryIndex() = default;

int RRepositoryIndex::GetLastRecordId()
{
    // The default index is empty: no last id, no entries, and Update does nothing and returns 0.
    return -1;
}

int RRepositoryIndex::GetNumEntries()
{
    return 0;
}

int RRepositoryIndex::GetEntryId(int)
{
    return -1;
}

int RRepositoryIndex::Update(bool)
{
    return 0;
}

RRepositoryIndex *RRepositoryIndex::Get()
{
    return gInstalledIndex ? gInstalledIndex : &InertIndex();
}

void RRepositoryIndex::Install(RRepositoryIndex *index)
{
    // Passing nullptr restores the empty default index.
    gInstalledIndex = index;
}
