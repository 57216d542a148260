/*
 * Test helpers for the repository tests: a message sink that answers boxes from a script, writers
 * for index XML, zip archives and binary diffs, a fixture that gives each test fresh settings and
 * folders, and a small HTTPS server. The server's worker object lives on its own thread.
 * TestServer reaches the routes, hit counts and seen requests under the worker's mutex, while
 * parsing and replying happen only on the server thread. Certificates are made once per run with
 * the openssl command and shared by every server.
 */
#include "RepositoryTestSupport.h"

#include "analysis/RByteSource.h"
#include "analysis/RCompare.h"
#include "config/RTemplateEntry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace repotest {

int ScriptedSink::ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                                 const QString &)
{
    // Each box is recorded with its icon at the same index, which Boxes relies on to pair them.
    boxes.append(text);
    icons.append(icon);
    // An answer is used up even when no button matches it, so later answers stay in step with
    // later boxes.
    if (!answers.isEmpty()) {
        const QString want = answers.takeFirst();
        // Only the first four buttons are checked, and a negative Value marks a slot with no
        // usable button.
        for (int i = 0; i < 4; ++i)
            if (buttons[i].Value >= 0 && buttons[i].Caption == want)
                return buttons[i].Value;
        // A non-fatal failure: the box still gets the escape button, so the code under test keeps
        // running.
        ADD_FAILURE() << "no button " << want.toStdString() << " in: " << text.toStdString();
    }
    return GetEscapeButtonValue(buttons);
}

QStringList ScriptedSink::Boxes(int icon) const
{
    QStringList out;
    for (int i = 0; i < boxes.size(); ++i)
        if (icons[i] == icon)
            out.append(QString(boxes[i]).remove(QRegularExpression("^(Error|Warning): ")));
    return out;
}

QString Sha1(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QByteArray Rec::Xml() const
{
    // The id is always written, even when zero; every other field is written only when non-empty.
    QByteArray x = "<" + kind.toUtf8() + "><id>" + QByteArray::number(id) + "</id>";
    auto field = [&x](const char *tag, const QString &v) {
        if (!v.isEmpty())
            x += QByteArray("<") + tag + ">" + v.toUtf8() + "</" + tag + ">";
    };
    field("filename", filename);
    field("version", version);
    field("updatesversion", updates);
    field("hash", hash);
    field("diffhash", diffhash);
    field("requiresversion", requires);
    field("category", category);
    field("filemask", filemask);
    field("idbytes", idbytes);
    field("date", date);
    field("description", description);
    x += "</" + kind.toUtf8() + ">\n";
    return x;
}

QByteArray IndexXml(const QList<Rec> &records)
{
    // Records follow the declaration directly, one per line, with no enclosing element.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const Rec &r : records)
        x += r.Xml();
    return x;
}

bool WriteZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries,
              const QList<QPair<QString, QString>> &links)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &e : entries) {
        QuaZipFile f(&zip);
        // The first entry that fails to open ends the write with false.
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(e.first)))
            return false;
        f.write(e.second);
        f.close();
    }
    for (const auto &l : links) {
        QuaZipNewInfo info(l.first);
        // Puts a Unix symbolic-link mode with full permissions in the upper 16 bits of the
        // external attributes, so the entry's data, the target path, is read as a link.
        info.externalAttr = (0120777u << 16);
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, info))
            return false;
        f.write(l.second.toUtf8());
        f.close();
    }
    zip.close();
    // Success is judged after close, so errors raised while finishing the archive also count.
    return zip.getZipError() == 0;
}

QByteArray MakeDiff(const QByteArray &from, const QByteArray &to)
{
    RMemoryByteSource a(from), b(to);
    RCompare compare;
    // EXPECT rather than ASSERT: a failed comparison is reported, but bytes are still read and
    // returned.
    EXPECT_GE(compare.CompareFiles(COMPARE_SYNCHRONIZE, &a, &b, 0, a.GetSize(), 0, b.GetSize(),
                                   10000, 8, 512, 0, RCompare::DefaultMaxRows),
              0);
    // The temporary folder and its diff file are removed when the function returns, after the
    // bytes have been read.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/d.bdiff");
    EXPECT_EQ(compare.WriteBinaryDiff(path), 0);
    return orvotest::ReadBytes(path);
}

void RepoFixture::SetUp()
{
    configDir = root.file(QStringLiteral("config"));
    dataDir = root.file(QStringLiteral("data"));
    QDir().mkpath(configDir);
    QDir().mkpath(dataDir);
    // Drops any settings record left by an earlier test; the following lines depend on
    // CreateSettings having set gConfig anew.
    delete gConfig;
    gConfig = nullptr;
    CreateSettings();
    gConfig->ConfigFileName = root.file(QStringLiteral("settings.cfg"));
    gConfig->SetTemplateRepositoryDirectory(root.file(QStringLiteral("templates")));
    gConfig->SetScriptRepositoryDirectory(root.file(QStringLiteral("scripts")));
    repo = std::make_unique<RRepository>();
    repo->SetFolders(configDir, dataDir);
    // The global points into the fixture's own repository, so TearDown clears it before the object
    // goes away.
    gRepository = repo.get();
}

void RepoFixture::TearDown()
{
    repo.reset();
    gRepository = nullptr;
    // The base address and timeout are static and outlive the fixture, so they are reset to empty
    // and zero for the next test.
    RRepository::SetBaseAddress(QString());
    RRepositoryHttp::SetTimeoutMs(0);
}

void RepoFixture::LoadUser(const QList<Rec> &records)
{
    // The local directory may not exist yet in a fresh fixture; it is created before the user
    // index is written.
    QDir().mkpath(Local());
    // ASSERT_TRUE returns from this void helper on failure, so the index is not loaded from a file
    // that was never written.
    ASSERT_TRUE(orvotest::WriteBytes(repo->GetIndexFileName(true), IndexXml(records)));
    repo->LoadIndex();
}

void RepoFixture::LoadDelivered(const QList<Rec> &records)
{
    ASSERT_TRUE(orvotest::WriteBytes(repo->GetIndexFileName(false), IndexXml(records)));
    repo->LoadIndex();
}

// ---- certificates

namespace {
bool MakeCert(const QString &dir, const QString &name, const QString &san, QSslCertificate *cert,
              QSslKey *key)
{
    const QString crt = dir + QLatin1Char('/') + name + QStringLiteral(".crt");
    const QString pem = dir + QLatin1Char('/') + name + QStringLiteral(".key");
    QProcess p;
    // A self-signed certificate valid for two days with an unencrypted key, using the given
    // subject alternative name so the host check passes or fails.
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=orvo-test"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + san,
             QStringLiteral("-keyout"), pem, QStringLiteral("-out"), crt});
    // A missing openssl binary makes waitForFinished return false, which gives the "openssl is
    // missing" result.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return false;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(crt);
    if (certs.isEmpty())
        return false;
    *cert = certs.first();
    *key = QSslKey(orvotest::ReadBytes(pem), QSsl::Rsa);
    // A key that fails to parse makes the pair unusable.
    return !key->isNull();
}
} // namespace

const TestCerts &Certs()
{
    static TestCerts certs;
    static bool made = false;
    if (!made) {
        // Set before the attempt, so a failed run of openssl is not retried by later callers and
        // ok stays false.
        made = true;
        // Static so the certificate files remain for the whole run.
        static QTemporaryDir dir;
        certs.ok = MakeCert(dir.path(), QStringLiteral("good"), QStringLiteral("IP:127.0.0.1"),
                            &certs.good, &certs.goodKey) &&
                   MakeCert(dir.path(), QStringLiteral("wrong"),
                            QStringLiteral("DNS:wrong-host.invalid"), &certs.wrongHost,
                            &certs.wrongHostKey);
    }
    return certs;
}

// ---- the server

class ServerWorker : public QObject
{
public:
    QSslServer *server = nullptr;
    // Guards routes, hits and seen, which both threads use; pending and server are touched only on
    // the server thread.
    mutable QMutex lock;
    QHash<QString, Route> routes;
    QHash<QString, int> hits;
    QList<SeenRequest> seen;
    QHash<QSslSocket *, QByteArray> pending;

    void Start(bool wrongHost, quint16 *port)
    {
        const TestCerts &c = Certs();
        server = new QSslServer(this);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(wrongHost ? c.wrongHost : c.good);
        ssl.setPrivateKey(wrongHost ? c.wrongHostKey : c.goodKey);
        // The client is not asked for a certificate.
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(ssl);
        QObject::connect(server, &QTcpServer::pendingConnectionAvailable, this, [this]() {
            while (server->hasPendingConnections()) {
                auto *s = qobject_cast<QSslSocket *>(server->nextPendingConnection());
                if (!s)
                    continue;
                QObject::connect(s, &QIODevice::readyRead, this, [this, s]() { Read(s); });
                QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
                // Read is called once right away, in case request bytes arrived before readyRead
                // was connected.
                Read(s);
            }
        });
        // If listening fails, port stays zero and TestServer::ok reports false.
        if (server->listen(QHostAddress::LocalHost, 0))
            *port = server->serverPort();
    }

    void Read(QSslSocket *s)
    {
        QByteArray &buf = pending[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        // Waits for the blank line that ends the headers; partial data stays in pending until the
        // next readyRead.
        if (end < 0)
            return;
        const QByteArray head = buf.left(end);
        qint64 length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The whole body must be buffered first: for example, headers ending at 100 with
        // Content-Length 20 need at least 124 bytes.
        if (buf.size() < end + 4 + length)
            return;
        SeenRequest r;
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        r.method = QString::fromLatin1(first.value(0));
        r.path = QString::fromLatin1(first.value(1));
        r.headers = head;
        r.body = buf.mid(end + 4, length);
        pending.remove(s);
        Route route;
        {
            QMutexLocker guard(&lock);
            seen.append(r);
            ++hits[r.path];
            // An unknown path gets a 404 route.
            route = routes.value(r.path, Route{404, "not found"});
        }
        // A stalled route leaves the socket open with no reply, for timeout tests.
        if (route.stall)
            return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(route.code) +
                           " X\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                           QByteArray::number(route.body.size() + (route.cut ? 1000 : 0)) +
                           "\r\n\r\n" + route.body;
        s->write(reply);
        if (route.cut)
            s->flush(), s->disconnectFromHost();
        else
            s->disconnectFromHost();
    }
};

TestServer::TestServer(bool wrongHost)
{
    if (!Certs().ok)
        return;
    worker = new ServerWorker;
    worker->moveToThread(&thread);
    thread.start();
    // Blocks until Start has run on the server thread, so port is set when the constructor
    // returns.
    QMetaObject::invokeMethod(
        worker, [this, wrongHost]() { worker->Start(wrongHost, &port); },
        Qt::BlockingQueuedConnection);
}

TestServer::~TestServer()
{
    if (worker) {
        // The worker and the server it owns are deleted on their own thread, and the call waits
        // for that before the thread is stopped.
        QMetaObject::invokeMethod(
            worker, [this]() { delete worker; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
}

void TestServer::SetRoute(const QString &path, const Route &route)
{
    QMutexLocker guard(&worker->lock);
    worker->routes[path] = route;
}

int TestServer::Hits(const QString &path) const
{
    QMutexLocker guard(&worker->lock);
    // A path that was never requested counts as zero.
    return worker->hits.value(path);
}

QList<SeenRequest> TestServer::Requests() const
{
    // A list of its own: a shared one would be copied outside the lock on
    // the caller's first change while the server thread appends to it.
    QMutexLocker guard(&worker->lock);
    return QList<SeenRequest>(worker->seen.cbegin(), worker->seen.cend());
}

QList<FormPart> SplitMultipart(const SeenRequest &request)
{
    QList<FormPart> parts;
    QByteArray boundary;
    for (const QByteArray &line : request.headers.split('\n')) {
        const int at = line.indexOf("boundary=");
        if (line.toLower().startsWith("content-type:") && at >= 0)
            boundary = line.mid(at + 9).trimmed();
    }
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return parts;
    const QByteArray sep = "--" + boundary;
    int pos = request.body.indexOf(sep);
    while (pos >= 0) {
        int start = pos + sep.size();
        // A separator followed by "--" is the closing delimiter.
        if (request.body.mid(start, 2) == "--")
            break;
        start += 2; // CRLF
        const int next = request.body.indexOf(sep, start);
        if (next < 0)
            break;
        // Two bytes are dropped from the end of the chunk for the CRLF that comes before the next
        // separator.
        const QByteArray chunk = request.body.mid(start, next - start - 2);
        const int split = chunk.indexOf("\r\n\r\n");
        // The part headers end at the first blank line; the rest of the chunk is the part's body.
        parts.append({chunk.left(split), chunk.mid(split + 4)});
        pos = next;
    }
    return parts;
}

} // namespace repotest
