#pragma once
// The application object: names the program, keeps the two fonts and the
// palette taken at start-up, holds the per-user single-instance lock with the
// channel on which a second start hands over its arguments, and closes the
// splash window.
#include <QApplication>
#include <QFont>
#include <QLocalSocket>
#include <QPalette>
#include <QPointer>
#include <QStringList>

class QLockFile;
class RInstanceServer;
class RInstanceClient;
class TFormSplash;

class RApplication : public QApplication
{
    Q_OBJECT

public:
    RApplication(int &argc, char **argv);
    ~RApplication() override;

    // The one application object, null before step 7 and after it ended.
    static RApplication *Get();

    // True when the single-instance lock is held by another process.
    bool IsAnotherInstanceRunning() const { return m_otherInstance; }
    // Whether this process holds the lock (and listens for a second start).
    bool HoldsInstanceLock() const { return m_lockHeld; }

    // Registers the built-in monospace fonts when the font database lacks
    // them and remembers the application font twice.
    void InstallFonts();
    // The font part of it, callable without the application object.
    static void RegisterBundledFonts();
    const QFont &KeptFont(int which) const { return m_fonts[which ? 1 : 0]; }

    // Hand-over to the running instance: "-raise", then one message per
    // argument (file names made absolute). False when it could not be sent.
    bool SendRaise();
    bool SendArgumentToRunningInstance(const QString &argument);
    // Ends the hand-over connection.
    void FinishHandOver();
    // "-wait": after the arguments, blocks until the running instance has
    // closed the documents they named; its answer (0 when it went away).
    int WaitForRunningInstance();
    // Waits up to timeoutMs for another instance to let the lock go (a
    // restart while the old instance quits); true when this one holds it now.
    bool WaitForInstanceLock(int timeoutMs);
    // Answers a waiting second start once the documents its arguments
    // opened are closed.
    void AnswerWhenClosed(QLocalSocket *socket);
    // Waiting second starts whose arguments were still pending.
    QList<QPointer<QLocalSocket>> TakePendingWaits();

    // The application palette as it was when the application started.
    const QPalette &StartupPalette() const { return m_palette; }

    // The settings' hide-splash switch, 0 without settings.
    int GetHideSplash() const;

    void SetSplash(TFormSplash *splash);
    TFormSplash *Splash() const { return m_splash; }

    // Arguments a second start sent while the main window was not ready.
    QStringList TakePendingArguments();
    // From now on arguments go straight to argumentsReceived.
    void SetArgumentsDeliveredDirectly(bool direct) { m_direct = direct; }

    // The family bundled with the program, and the name the program's
    // settings ask for.
    static QString BundledMonospaceFamily();
    static QString ProgramMonospaceFamily();

public slots:
    void on_CloseSplash();

signals:
    void argumentsReceived(const QStringList &arguments);

private:
    void OnArguments(const QStringList &arguments);
    void OnWaitingArguments(const QStringList &arguments, QLocalSocket *socket);
    void StartInstanceServer();

    static RApplication *s_app;
    QFont m_fonts[2];
    QPalette m_palette;
    QLockFile *m_lock = nullptr;
    bool m_lockHeld = false;
    bool m_otherInstance = false;
    RInstanceServer *m_server = nullptr;
    RInstanceClient *m_client = nullptr;
    QPointer<TFormSplash> m_splash;
    QStringList m_pending;
    QList<QPointer<QLocalSocket>> m_pendingWaits;
    bool m_direct = false;
};
