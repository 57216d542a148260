#pragma once
// Shared pieces of the repository tests: a settings record and folders of
// their own, scripted answers to message boxes, index and archive writers,
// and an HTTPS server on 127.0.0.1 that runs on its own thread.
#include "TestUtil.h"
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"
#include "config/RConfig.h"
#include "repository/RRepository.h"
#include "repository/RRepositoryHttp.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace repotest {

// Answers each box with the button whose caption comes next in answers;
// without one, with the escape button. Records every box.
class ScriptedSink : public RMessageSink
{
public:
    ScriptedSink() { RUiHooks::Install(this, nullptr); }
    ~ScriptedSink() override { RUiHooks::Uninstall(); }

    int ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                       const QString &) override;
    void ShowStatusWarning(const QString &, int, int) override {}
    void ShowStatusMessage(const QString &, int) override {}
    void ShowStatusOverride(const QString &) override {}
    void ReplaceStatusMessage(const QString &, int) override {}
    void ClearStatusMessage() override {}
    QString GetStatusMessageText() override { return QString(); }
    bool IsStatusWarningShown() override { return false; }

    QStringList answers;
    QStringList boxes;
    QList<int> icons;
    // The boxes of one icon (3 errors, 2 warnings, 1 information, 4 questions).
    QStringList Boxes(int icon) const;
};

QString Sha1(const QByteArray &bytes);

// One index record; empty fields are left out.
struct Rec
{
    QString kind = QStringLiteral("template");
    int id = 0;
    QString filename, version, updates, hash, diffhash, requires, category, filemask, idbytes,
        date, description;
    QByteArray Xml() const;
};
QByteArray IndexXml(const QList<Rec> &records);

// A zip archive of name/bytes entries; links as symbolic-link entries.
bool WriteZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries,
              const QList<QPair<QString, QString>> &links = {});

// A binary difference file that turns from into to.
QByteArray MakeDiff(const QByteArray &from, const QByteArray &to);

// The repository over folders of its own and a fresh settings record.
class RepoFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the user index (or the delivered one) and loads it.
    void LoadUser(const QList<Rec> &records);
    void LoadDelivered(const QList<Rec> &records);
    QString Local() const { return repo->GetLocalDirectory(); }
    QString TemplateDir() const { return gConfig->GetTemplateRepositoryDirectory(true); }

    orvotest::TempDir root;
    QString configDir, dataDir;
    std::unique_ptr<RRepository> repo;
};

// ---- the test server

struct Route
{
    int code = 200;
    QByteArray body;
    bool stall = false; // never answers
    bool cut = false;   // promises more than it sends, then closes
};

struct SeenRequest
{
    QString method, path;
    QByteArray headers, body;
};

class ServerWorker;

// Certificates made with openssl once per run; empty when openssl is missing.
struct TestCerts
{
    QSslCertificate good, wrongHost;
    QSslKey goodKey, wrongHostKey;
    bool ok = false;
};
const TestCerts &Certs();

class TestServer
{
public:
    // wrongHost: serves a certificate for another name.
    explicit TestServer(bool wrongHost = false);
    ~TestServer();
    bool ok() const { return port != 0; }
    QString Base() const
    {
        return QStringLiteral("https://127.0.0.1:%1/orvoeditor/repository/").arg(port);
    }
    void SetRoute(const QString &path, const Route &route);
    int Hits(const QString &path) const;
    QList<SeenRequest> Requests() const;

    quint16 port = 0;

private:
    QThread thread;
    ServerWorker *worker = nullptr;
};

// Splits a multipart body into its parts' header blocks and bodies.
struct FormPart
{
    QByteArray headers, body;
};
QList<FormPart> SplitMultipart(const SeenRequest &request);

// A repository fixture with its own HTTPS server trusted by the client.
class RepoServerFixture : public RepoFixture
{
protected:
    void SetUp() override
    {
        RepoFixture::SetUp();
        if (!Certs().ok)
            GTEST_SKIP() << "openssl is missing: no test certificates";
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->ok());
        RRepositoryHttp::AddCaCertificates({Certs().good});
        RRepository::SetBaseAddress(server->Base());
    }
    void TearDown() override
    {
        RRepositoryHttp::ClearCaCertificates();
        server.reset();
        RepoFixture::TearDown();
    }

    std::unique_ptr<TestServer> server;
};

} // namespace repotest
