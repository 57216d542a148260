/*
 * Each argument travels as a four-byte little-endian length followed by its UTF-8 bytes, sent by
 * RInstanceClient over one local socket and parsed by RInstanceServer. The server keeps a
 * connection's unparsed bytes and decoded arguments as dynamic properties of the socket. It emits
 * the arguments together when the peer disconnects, or at once when the last message is the wait
 * marker; the socket then stays open until ReplyToWaiting writes a four-byte exit code. The client
 * connects on its first Send, and Finish or WaitForAnswer ends and deletes that socket.
 */
#include "app/RInstanceChannel.h"

#include "platform/RUserRuntime.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QVariant>
#include <QtEndian>

// Per-connection reading state, kept as dynamic properties of the socket.
static const char *const kInstanceBufferProperty = "orvoBuffer";
static const char *const kInstanceArgsProperty = "orvoArguments";

// An empty runtime folder gives an empty path, which Listen and Send reject by returning false.
QString InstanceLockPath()
{
    const QString folder = RPlatform::UserRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("orvoeditor.lock");
}

QString InstanceSocketPath()
{
    const QString folder = RPlatform::UserRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("orvoeditor.sock");
}

// ---- server

RInstanceServer::RInstanceServer(QObject *parent)
    : QObject(parent), m_acceptedUid(RPlatform::CurrentUserId())
{}

RInstanceServer::~RInstanceServer()
{
    Close();
}

bool RInstanceServer::Listen(const QString &socketPath)
{
    Close();
    if (socketPath.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket file to the current user; removing an old socket file
    // first keeps listen from failing on one a dead process left.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &RInstanceServer::OnNewConnection);
    return true;
}

void RInstanceServer::Close()
{
    if (!m_server)
        return;
    // The full name is read before deletion so the socket file can still be removed afterwards.
    const QString name = m_server->fullServerName();
    m_server->close();
    delete m_server;
    m_server = nullptr;
    QLocalServer::removeServer(name);
}

bool RInstanceServer::IsListening() const
{
    return m_server && m_server->isListening();
}

void RInstanceServer::OnNewConnection()
{
    // One newConnection signal can stand for several pending connections, hence the loop.
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        // Only the same user may hand arguments to this instance.
        if (RPlatform::PeerUserId(int(socket->socketDescriptor())) != m_acceptedUid) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { OnDisconnected(socket); });
        // Data (and even the end) may already be there.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
        // A peer that already closed is handled now; the orvoDone flag keeps a later disconnected
        // signal from delivering its arguments a second time.
        if (socket->state() == QLocalSocket::UnconnectedState)
            OnDisconnected(socket);
    }
}

void RInstanceServer::OnReadyRead(QLocalSocket *socket)
{
    // Bytes of a message split between reads are carried over in the buffer property and joined
    // with the new data.
    QByteArray buffer = socket->property(kInstanceBufferProperty).toByteArray();
    QStringList args = socket->property(kInstanceArgsProperty).toStringList();
    buffer += socket->readAll();
    int pos = 0;
    bool bad = false;
    // Example: the buffer 05 00 00 00 "hello" 02 00 yields "hello" with pos 9, and the two
    // leftover bytes wait for the next read.
    while (buffer.size() - pos >= 4) {
        const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + pos);
        // A length over MaxMessageBytes, or a message beyond MaxMessages, drops everything
        // received on the connection and aborts it.
        if (length > quint32(MaxMessageBytes) || args.size() >= MaxMessages) {
            bad = true;
            break;
        }
        if (quint32(buffer.size() - pos - 4) < length)
            break;
        args << QString::fromUtf8(buffer.constData() + pos + 4, int(length));
        pos += 4 + int(length);
    }
    if (bad) {
        socket->setProperty(kInstanceArgsProperty, QStringList());
        socket->setProperty(kInstanceBufferProperty, QByteArray());
        socket->abort();
        return;
    }
    socket->setProperty(kInstanceBufferProperty, buffer.mid(pos));
    // The marker counts only as the last message decoded so far; orvoWaiting then makes
    // OnDisconnected delete the socket without emitting again.
    if (!args.isEmpty() && args.last() == WaitMarker()) {
        // The peer keeps the connection open for the answer.
        args.removeLast();
        socket->setProperty(kInstanceArgsProperty, QStringList());
        socket->setProperty("orvoWaiting", true);
        emit waitingArgumentsReceived(args, socket);
        return;
    }
    socket->setProperty(kInstanceArgsProperty, args);
}

QString RInstanceServer::WaitMarker()
{
    // A leading NUL character, which no command-line argument can contain.
    return QString(QChar(0)) + QStringLiteral("wait");
}

void RInstanceServer::ReplyToWaiting(QLocalSocket *socket, int exitCode)
{
    // Nothing is sent once the peer is gone; the four little-endian bytes are what WaitForAnswer
    // decodes.
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    char reply[4];
    qToLittleEndian<qint32>(qint32(exitCode), reply);
    socket->write(reply, 4);
    socket->flush();
    socket->disconnectFromServer();
}

void RInstanceServer::OnDisconnected(QLocalSocket *socket)
{
    if (socket->property("orvoDone").toBool())
        return;
    socket->setProperty("orvoDone", true);
    if (socket->property("orvoWaiting").toBool()) {
        socket->deleteLater();
        return;
    }
    // Bytes still buffered at the disconnect are parsed before the arguments are taken.
    if (socket->bytesAvailable() > 0)
        OnReadyRead(socket);
    const QStringList args = socket->property(kInstanceArgsProperty).toStringList();
    // deleteLater, because this runs from the socket's own signal.
    socket->deleteLater();
    if (!args.isEmpty())
        emit argumentsReceived(args);
}

// ---- client

RInstanceClient::RInstanceClient() = default;

RInstanceClient::~RInstanceClient()
{
    Finish();
}

bool RInstanceClient::Send(const QString &socketPath, const QString &message, int timeoutMs)
{
    if (socketPath.isEmpty())
        return false;
    // The socket is made once and reused, so all messages of one hand-over share a connection and
    // reach the server as one list.
    if (!m_socket) {
        m_socket = new QLocalSocket;
        // The deadline covers all attempts together: each try waits up to 500 ms, then sleeps 50
        // ms.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            m_socket->connectToServer(socketPath);
            if (m_socket->waitForConnected(500))
                break;
            m_socket->abort();
            // The running instance may hold the lock and not listen yet.
            if (deadline.hasExpired()) {
                delete m_socket;
                m_socket = nullptr;
                return false;
            }
            QThread::msleep(50);
        }
    }
    const QByteArray text = message.toUtf8();
    char head[4];
    qToLittleEndian<quint32>(quint32(text.size()), head);
    if (m_socket->write(head, 4) != 4 || m_socket->write(text) != text.size())
        return false;
    return m_socket->waitForBytesWritten(timeoutMs) || m_socket->bytesToWrite() == 0;
}

void RInstanceClient::Finish()
{
    if (!m_socket)
        return;
    // Drains the write buffer, stopping when a 5-second wait writes nothing.
    while (m_socket->bytesToWrite() > 0 && m_socket->waitForBytesWritten(5000)) {
    }
    m_socket->disconnectFromServer();
    if (m_socket->state() != QLocalSocket::UnconnectedState)
        m_socket->waitForDisconnected(5000);
    delete m_socket;
    m_socket = nullptr;
}

int RInstanceClient::WaitForAnswer(const QString &socketPath)
{
    // Send connects when no hand-over has, so the marker follows any arguments on the same
    // connection.
    if (!Send(socketPath, RInstanceServer::WaitMarker()))
        return -1;
    QByteArray reply;
    // No time limit: the documents may stay open for as long as the user
    // edits them.
    while (m_socket->state() == QLocalSocket::ConnectedState && reply.size() < 4) {
        if (m_socket->waitForReadyRead(1000))
            reply += m_socket->readAll();
    }
    // Fewer than four bytes after the disconnect means the instance went away, giving 0.
    reply += m_socket->readAll();
    delete m_socket;
    m_socket = nullptr;
    // Example: reply bytes FE FF FF FF decode to -2.
    return reply.size() >= 4 ? int(qFromLittleEndian<qint32>(reply.constData())) : 0;
}
