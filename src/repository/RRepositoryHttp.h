#pragma once
// The repository's HTTPS requests. Only https addresses are fetched, the
// certificate and host name are always checked, redirects stay on the
// origin, and a reply is read up to a cap whatever its headers say.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QHttpMultiPart;
class QObject;
class QSslCertificate;

namespace RRepositoryHttp {

enum Status : int {
    Ok = 0,
    TimedOut = -87,
    Cancelled = -90,
    TooLarge = -91,
    NotHttps = -92,
};

// Blocking POST of form (owned from here on), or GET when form is null,
// waiting with the event loop running. Returns 0 with the body, else -1 with
// status set (a Status value or a QNetworkReply::NetworkError code) and the
// body empty. A reply over maxBytes fails with TooLarge.
int Request(const QUrl &url, QHttpMultiPart *form, qint64 maxBytes, QByteArray *body,
            int *status);
// The same, answering later on the GUI thread; done is not called once
// receiver is gone.
void RequestAsync(const QUrl &url, QHttpMultiPart *form, qint64 maxBytes, QObject *receiver,
                  std::function<void(int status, const QByteArray &body)> done);

// "Could not open file ..." (-99), "Could not write to file ..." (-102), the
// host-not-found and time-out texts, else the default text with the code.
QString GetErrorText(int result, int status, const QString &defaultText, const QString &path);

// Time limit of a request, 20000 ms unless a test shortens it.
int TimeoutMs();
void SetTimeoutMs(int ms);
// Certificates trusted besides the system's (tests serve their own).
void AddCaCertificates(const QList<QSslCertificate> &certificates);
void ClearCaCertificates();

} // namespace RRepositoryHttp
