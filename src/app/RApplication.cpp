/*
 * RApplication is the application object that enforces a single instance per user. The constructor
 * tries a per-user lock file. If it gets the lock, it starts a local-socket server whose signals
 * lead to OnArguments and OnWaitingArguments. If another process holds the lock, it marks another
 * instance, and the Send methods forward this start's arguments through a lazily created client.
 * Until m_direct is set, received arguments and waiting sockets are buffered for the Take methods
 * to hand out; after that they are emitted at once as argumentsReceived. The class also registers
 * the bundled fonts and closes the splash.
 */
#include "app/RApplication.h"

#include "app/RAppShell.h"
#include "app/RInstanceChannel.h"
#include "app/RMainWindowHost.h"
#include "app/RStartup.h"
#include "base/RAppServices.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "platform/REscapeFilter.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocalSocket>
#include <QLockFile>

// The constructor sets this; the destructor clears it only when it still points to that object.
RApplication *RApplication::s_app = nullptr;

RApplication::RApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    s_app = this;
    setApplicationName(QStringLiteral("Orvo Editor"));
    setOrganizationName(QStringLiteral("Quorvane"));
    m_fonts[0] = font();
    m_fonts[1] = font();
    m_palette = palette();
    // Escape reaches a long operation on the GUI thread before any widget.
    REscapeFilter::InstallOnApplication([] { RProgress::CancelGui(); });

    // A per-user lock beside the socket, never in a shared folder. A run
    // without a window neither takes it nor hands its work to the window
    // that holds it: it reports on its own streams with its own exit code,
    // and a later start must not send its files to a window never shown.
    const QString lockPath = HasNoUiArgument(arguments()) ? QString() : InstanceLockPath();
    // An empty path (a run without a window) leaves m_lock null, so WaitForInstanceLock later
    // returns false.
    if (!lockPath.isEmpty()) {
        m_lock = new QLockFile(lockPath);
        m_lock->setStaleLockTime(0);
        if (m_lock->tryLock(0)) {
            m_lockHeld = true;
            StartInstanceServer();
        } else {
            // Only LockFailedError, a lock held by another process, counts as another instance;
            // other lock errors leave the flag false.
            m_otherInstance = m_lock->error() == QLockFile::LockFailedError;
        }
    }
}

void RApplication::StartInstanceServer()
{
    m_server = new RInstanceServer(this);
    connect(m_server, &RInstanceServer::argumentsReceived, this, &RApplication::OnArguments);
    connect(m_server, &RInstanceServer::waitingArgumentsReceived, this,
            &RApplication::OnWaitingArguments);
    m_server->Listen(InstanceSocketPath());
}

bool RApplication::WaitForInstanceLock(int timeoutMs)
{
    if (m_lockHeld)
        return true;
    // This waits up to timeoutMs for the other instance to release the lock, then takes over as
    // server.
    if (!m_lock || !m_lock->tryLock(timeoutMs))
        return false;
    m_lockHeld = true;
    m_otherInstance = false;
    StartInstanceServer();
    return true;
}

int RApplication::WaitForRunningInstance()
{
    // -1 means no client was ever created, so nothing was sent.
    if (!m_client)
        return -1;
    return m_client->WaitForAnswer(InstanceSocketPath());
}

void RApplication::AnswerWhenClosed(QLocalSocket *socket)
{
    // The QPointer becomes null if the socket is destroyed before the answer is sent.
    QPointer<QLocalSocket> peer(socket);
    RMainWindowHost *host = GetMainWindowHost();
    // With no main window there is nothing to wait for, so the answer goes out at once.
    if (!host) {
        RInstanceServer::ReplyToWaiting(peer, 0);
        return;
    }
    host->WatchDocumentsClosed(host->TakeOpenedDocuments(),
                               [peer] { RInstanceServer::ReplyToWaiting(peer, 0); });
}

QList<QPointer<QLocalSocket>> RApplication::TakePendingWaits()
{
    QList<QPointer<QLocalSocket>> out;
    out.swap(m_pendingWaits);
    return out;
}

void RApplication::OnWaitingArguments(const QStringList &arguments, QLocalSocket *socket)
{
    if (!m_direct) {
        // Arguments and their socket are queued together; the Take methods later hand both lists
        // over, each taken once.
        m_pending += arguments;
        m_pendingWaits << QPointer<QLocalSocket>(socket);
        return;
    }
    // Only what these arguments open is waited for.
    if (RMainWindowHost *host = GetMainWindowHost())
        host->TakeOpenedDocuments();
    emit argumentsReceived(arguments);
    AnswerWhenClosed(socket);
}

RApplication::~RApplication()
{
    // Client and server are deleted before the lock is released.
    delete m_client;
    m_client = nullptr;
    delete m_server;
    m_server = nullptr;
    if (m_lock) {
        if (m_lockHeld)
            m_lock->unlock();
        delete m_lock;
    }
    RAppServices::ClearRememberedFonts();
    if (s_app == this)
        s_app = nullptr;
}

RApplication *RApplication::Get()
{
    return s_app;
}

QString RApplication::BundledMonospaceFamily()
{
    return QStringLiteral("DejaVu Sans Mono");
}

QString RApplication::ProgramMonospaceFamily()
{
    return QStringLiteral("Droid Sans Mono");
}

void RApplication::InstallFonts()
{
    m_fonts[0] = font();
    m_fonts[1] = font();
    RAppServices::SetRememberedFonts(m_fonts[0], m_fonts[1]);
    RegisterBundledFonts();
}

void RApplication::RegisterBundledFonts()
{
    const QString bundled = BundledMonospaceFamily();
    const QStringList styles = QFontDatabase::styles(bundled);
    // The fonts are registered from resources when the bundled family is missing or lacks a Bold
    // style.
    if (!QFontDatabase::families().contains(bundled) || !styles.contains(QStringLiteral("Bold"))) {
        InitFontResources();
        QFontDatabase::addApplicationFont(QStringLiteral(":/Icons/resources/DejaVuSansMono.ttf"));
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/Icons/resources/DejaVuSansMono-Bold.ttf"));
    }
    // The settings name their monospace family; it resolves to the bundled one.
    const QString program = ProgramMonospaceFamily();
    if (!QFontDatabase::families().contains(program))
        QFont::insertSubstitution(program, bundled);
}

bool RApplication::SendRaise()
{
    // The client is created lazily and shared with SendArgumentToRunningInstance.
    if (!m_client)
        m_client = new RInstanceClient;
    return m_client->Send(InstanceSocketPath(), QStringLiteral("-raise"));
}

bool RApplication::SendArgumentToRunningInstance(const QString &argument)
{
    if (!m_client)
        m_client = new RInstanceClient;
    QString text = argument;
    // The running instance has another working folder.
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('-')))
        text = QDir::cleanPath(QFileInfo(text).absoluteFilePath());
    return m_client->Send(InstanceSocketPath(), text);
}

void RApplication::FinishHandOver()
{
    if (m_client)
        m_client->Finish();
}

int RApplication::GetHideSplash() const
{
    // This is 0 when no settings exist yet.
    return gConfig ? gConfig->HideSplash : 0;
}

void RApplication::SetSplash(TFormSplash *splash)
{
    m_splash = splash;
}

void RApplication::on_CloseSplash()
{
    // data() is null once the widget is gone, and CloseSplashWindow ignores null.
    CloseSplashWindow(m_splash.data());
    m_splash = nullptr;
}

QStringList RApplication::TakePendingArguments()
{
    QStringList out;
    out.swap(m_pending);
    return out;
}

void RApplication::OnArguments(const QStringList &arguments)
{
    // This uses the same buffering rule as OnWaitingArguments, without a socket to answer.
    if (m_direct)
        emit argumentsReceived(arguments);
    else
        m_pending += arguments;
}
