/*
 * Runs HTTPS requests for the repository, either waiting in a local event loop (Request) or
 * through a callback (RequestAsync). Both build the request with peer verification and same-origin
 * redirects, start it on one shared network manager, and wire the reply with HttpWire. HttpWire
 * collects the body into an HttpCall up to a byte cap and settles a single status code, which is
 * 0, a QNetworkReply error number or one of the own codes. The timeout and the extra CA
 * certificates are global and apply to requests made after they change.
 */
#include "repository/RRepositoryHttp.h"

#include "base/threads/RProgress.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

namespace {

// Used both as the transfer timeout of each request and as the overall deadline timer, so a slow
// but steady transfer still ends after this time.
int gHttpTimeoutMs = 20000;
QList<QSslCertificate> gHttpExtraCa;

// Created on first use with no parent; the QPointer makes a deleted manager be created again.
QNetworkAccessManager *HttpManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager();
    return manager;
}

QNetworkRequest HttpBuildRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!gHttpExtraCa.isEmpty()) {
        QList<QSslCertificate> ca = ssl.caCertificates();
        ca.append(gHttpExtraCa);
        ssl.setCaCertificates(ca);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
    // A redirect is followed only to the same scheme, host and port, so an https address cannot be
    // sent elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(gHttpTimeoutMs);
    return request;
}

// One reply read into memory up to the cap; finish() runs once.
struct HttpCall
{
    // Shared by the reply's handlers and the timers, so it stays valid for as long as any of them
    // can still run.
    QNetworkReply *reply = nullptr;
    QByteArray body;
    qint64 maxBytes = 0;
    int status = 0;
    bool done = false;
};

void HttpWire(const std::shared_ptr<HttpCall> &call, std::function<void()> finished)
{
    QNetworkReply *reply = call->reply;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [call]() {
        if (call->done)
            return;
        const QByteArray chunk = call->reply->readAll();
        // With a cap of 100 and 80 bytes held, a chunk of 30 gives 110: the body is dropped, the
        // status becomes TooLarge and the abort leads to the finished handler.
        if (call->body.size() + chunk.size() > call->maxBytes) {
            call->status = RRepositoryHttp::TooLarge;
            call->body.clear();
            call->reply->abort();
            return;
        }
        call->body.append(chunk);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [call, finished]() {
        if (call->done)
            return;
        call->done = true;
        // A status that is already set (TooLarge, TimedOut, Cancelled) wins over the reply's own
        // error, which after an abort is OperationCanceledError.
        if (call->status == 0) {
            const QByteArray rest = call->reply->readAll();
            if (call->body.size() + rest.size() > call->maxBytes)
                call->status = RRepositoryHttp::TooLarge;
            else
                call->body.append(rest);
        }
        if (call->status == 0 && call->reply->error() != QNetworkReply::NoError) {
            // A transfer timeout shows as a cancelled operation.
            call->status = call->reply->error() == QNetworkReply::OperationCanceledError
                               ? RRepositoryHttp::TimedOut
                               : int(call->reply->error());
        }
        if (call->status != 0)
            call->body.clear();
        // deleteLater, since the reply is inside its own signal; the callback runs after the
        // status and body are final.
        call->reply->deleteLater();
        finished();
    });
}

QNetworkReply *HttpStart(const QUrl &url, QHttpMultiPart *form)
{
    const QNetworkRequest request = HttpBuildRequest(url);
    QNetworkReply *reply;
    if (form) {
        reply = HttpManager()->post(request, form);
        // The form is parented to the reply, so it is deleted with the reply.
        form->setParent(reply);
    } else {
        reply = HttpManager()->get(request);
    }
    return reply;
}

bool HttpIsSecure(const QUrl &url)
{
    // Only https with a host passes; anything else fails with NotHttps before a connection is
    // made.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

namespace RRepositoryHttp {

int Request(const QUrl &url, QHttpMultiPart *form, qint64 maxBytes, QByteArray *body, int *status)
{
    if (body)
        body->clear();
    if (!HttpIsSecure(url)) {
        // The form is deleted on this path as well, so the caller gives up ownership of the form
        // in every case.
        delete form;
        if (status)
            *status = NotHttps;
        return -1;
    }
    auto call = std::make_shared<HttpCall>();
    call->maxBytes = maxBytes;
    call->reply = HttpStart(url, form);
    QEventLoop loop;
    HttpWire(call, [&loop]() { loop.quit(); });
    QTimer limit;
    limit.setSingleShot(true);
    // The timer is parented to nothing, but its handler is bound to the reply, so it stops firing
    // when the reply is deleted.
    QObject::connect(&limit, &QTimer::timeout, call->reply, [call]() {
        call->status = TimedOut;
        call->reply->abort();
    });
    limit.start(gHttpTimeoutMs);
    // Escape (the progress bar's cancel) ends the wait.
    RProgress *progress = RProgress::Begin(-1, true, false);
    QTimer poll;
    // Escape is polled every 50 ms through the progress bar, because user input is excluded from
    // the loop below.
    QObject::connect(&poll, &QTimer::timeout, call->reply, [call, progress]() {
        if (progress->IsCancelled() && !call->done) {
            call->status = Cancelled;
            call->reply->abort();
        }
    });
    poll.start(50);
    if (!call->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    limit.stop();
    progress->End();
    if (status)
        *status = call->status;
    if (call->status != 0)
        return -1;
    // The body is handed out only on success; on failure the caller sees an empty body and the
    // status.
    if (body)
        *body = call->body;
    return 0;
}

void RequestAsync(const QUrl &url, QHttpMultiPart *form, qint64 maxBytes, QObject *receiver,
                  std::function<void(int, const QByteArray &)> done)
{
    QPointer<QObject> guard(receiver);
    if (!HttpIsSecure(url)) {
        delete form;
        // The callback is queued even here, so done never runs inside RequestAsync itself.
        QTimer::singleShot(0, receiver, [done]() { done(NotHttps, QByteArray()); });
        return;
    }
    auto call = std::make_shared<HttpCall>();
    call->maxBytes = maxBytes;
    call->reply = HttpStart(url, form);
    // Parented to the reply, so the timer is deleted together with it.
    auto limit = new QTimer(call->reply);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, call->reply, [call]() {
        call->status = TimedOut;
        call->reply->abort();
    });
    limit->start(gHttpTimeoutMs);
    HttpWire(call, [call, guard, done]() {
        // When the receiver has been destroyed in the meantime, the result is dropped without a
        // callback.
        if (guard)
            done(call->status, call->body);
    });
}

QString GetErrorText(int result, int status, const QString &defaultText, const QString &path)
{
    // -102 and -99 are R_SHORT_WRITE and R_OPEN_FAILED of the file writes; result is checked
    // before status.
    if (result == -102)
        return QStringLiteral("Could not write to file '") + path + QStringLiteral("'.");
    if (result == -99)
        return QStringLiteral("Could not open file '") + path + QStringLiteral("' for writing.");
    if (status == QNetworkReply::HostNotFoundError)
        return QStringLiteral("Could not contact the server. Please check that your internet "
                              "connection is working properly.");
    if (status == TimedOut)
        return QStringLiteral("Timed out connecting to the server. Please check that your "
                              "internet connection is working properly.");
    // Other statuses, such as TooLarge or Cancelled, get the caller's text followed by the code
    // number.
    return defaultText + QStringLiteral(" Error code: (") + QString::number(status) +
           QStringLiteral(").");
}

int TimeoutMs()
{
    return gHttpTimeoutMs;
}

void SetTimeoutMs(int ms)
{
    // Zero or a negative value restores the 20 s default; timers that are already running keep
    // their old time.
    gHttpTimeoutMs = ms > 0 ? ms : 20000;
}

void AddCaCertificates(const QList<QSslCertificate> &certificates)
{
    gHttpExtraCa.append(certificates);
    // Connections made under the old trust must not be reused.
    HttpManager()->clearConnectionCache();
}

void ClearCaCertificates()
{
    gHttpExtraCa.clear();
    HttpManager()->clearConnectionCache();
}

} // namespace RRepositoryHttp
