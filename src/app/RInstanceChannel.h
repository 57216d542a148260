#pragma once
// The channel between a second start and the running instance: a local
// socket in the user's private runtime folder beside a per-user lock file.
// The server accepts only peers of the same user; each message is one
// argument, "-raise" first. The messages of one connection arrive together,
// in the order they were sent.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class RInstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit RInstanceServer(QObject *parent = nullptr);
    ~RInstanceServer() override;

    // Listens on the socket path (a stale socket is removed first; the caller
    // holds the lock). False when listening failed.
    bool Listen(const QString &socketPath);
    void Close();
    bool IsListening() const;

    // The user whose peers are accepted (the effective user by default).
    void SetAcceptedUserId(long uid) { m_acceptedUid = uid; }

    enum { MaxMessageBytes = 1 << 20, MaxMessages = 100000 };

    // The message a waiting second start sends after its arguments ("-wait"
    // with documents): a text no command line can hold.
    static QString WaitMarker();
    // Answers a waiting second start with its exit code and lets it go.
    static void ReplyToWaiting(QLocalSocket *socket, int exitCode);

signals:
    // The arguments of one connection, in order.
    void argumentsReceived(const QStringList &arguments);
    // The same for a second start that waits for an answer on socket.
    void waitingArgumentsReceived(const QStringList &arguments, QLocalSocket *socket);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket *socket);
    void OnDisconnected(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    long m_acceptedUid;
};

class RInstanceClient
{
public:
    RInstanceClient();
    ~RInstanceClient();

    // Connects on first use, retrying for up to timeoutMs while the running
    // instance is not listening yet. False when no message could be sent.
    bool Send(const QString &socketPath, const QString &message, int timeoutMs = 5000);
    // Ends the connection after everything was written.
    void Finish();
    // Sends the wait marker and blocks until the running instance answers
    // (its exit code) or goes away (0). -1 when nothing could be sent.
    int WaitForAnswer(const QString &socketPath);

private:
    QLocalSocket *m_socket = nullptr;
};

// The lock and socket of the single-instance channel in the user's runtime
// folder; empty when there is no private runtime folder.
QString InstanceLockPath();
QString InstanceSocketPath();
