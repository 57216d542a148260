#pragma once
// What the news, version and repository checks of the main window reach
// outside the program: the web addresses of this build, the HTTPS download
// of the news text, the repository index and the repository window. Each is
// an interface with a default, so tests can put a fake in its place.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// The addresses the build was configured with (all empty by default). Only
// https addresses count; anything else reads as empty.
namespace RWebAddresses {
// The maker's web server, the base of the news request.
QString NewsServer();
QString HomePage();
QString ProductPage();
QString SupportPage();
// The news request: the server followed by the news path; invalid when the
// build has no server.
QUrl NewsUrl();
// Replaces the build's addresses for the rest of the run (tests); an empty
// list of four restores them. Order: news server, home, product, support.
void Override(const QStringList &addresses);
} // namespace RWebAddresses

// The downloads of the news text. Replies are cut at maxBytes; nothing but
// https is fetched and nothing downloaded is ever run.
class RHttpDownloader
{
public:
    virtual ~RHttpDownloader();
    // Blocking GET for at most timeoutMs with Escape cancelling; 0 with the
    // body in data, negative on failure (the data are then empty).
    virtual int Download(const QUrl &url, int maxBytes, int timeoutMs, QByteArray *data);
    // GET that answers later on the GUI thread: done(body) only when the
    // download succeeded, never after receiver is gone.
    virtual void DownloadAsync(const QUrl &url, int maxBytes, QObject *receiver,
                               std::function<void(const QByteArray &)> done);

    static RHttpDownloader *Get();
    // Installs a replacement (null restores the network one); not owned.
    static void Install(RHttpDownloader *downloader);
};

// The few questions the update checks ask of the repository index. The
// main window installs the repository client's answers at start-up; the
// inert default is an empty index that never asks the server.
class RRepositoryIndex
{
public:
    virtual ~RRepositoryIndex();
    // Id of the last record, -1 when the index is empty.
    virtual int GetLastRecordId();
    virtual int GetNumEntries();
    // The record id at an index (0 .. count-1).
    virtual int GetEntryId(int index);
    // Asks the server for an update (forced: blocking). 0 or a negative code.
    virtual int Update(bool force);

    // The installed index, else the inert default.
    static RRepositoryIndex *Get();
    // Installs an index (null restores the inert default); not owned.
    static void Install(RRepositoryIndex *index);
};
