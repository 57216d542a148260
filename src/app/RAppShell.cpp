/*
 * Provides the shell services that start-up relies on. Help paths are recorded once, but a help
 * request only warns, a single time, that help is missing. The installation check returns 0. The
 * splash widget draws the given image, or a drawn fallback card, centred on the screen.
 * Command-line arguments go one by one to the main window host, and the exit options act only
 * after all arguments and their queued runs are done. Settings are reset or loaded after checking
 * the start-up lock, and resources are registered once each through static flags.
 */
#include "app/RAppShell.h"

#include "app/RMainWindowHost.h"
#include "app/RStartup.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

// ---- help

static QString sHelpCollection;
static QString sHelpViewer;
static bool sHelpInitialised = false;
static bool sHelpMissingReported = false;

// Only the first call records the paths; later calls are ignored until FreeHelpClient clears the
// flag.
void InitHelpClient(const QString &collectionPath, const QString &viewerPath)
{
    if (sHelpInitialised)
        return;
    sHelpInitialised = true;
    sHelpCollection = collectionPath;
    sHelpViewer = viewerPath;
}

QString GetHelpCollectionPath()
{
    return sHelpCollection;
}

QString GetHelpViewerPath()
{
    return sHelpViewer;
}

void ShowHelpTopic(const char *topic, const char *anchor)
{
    Q_UNUSED(topic);
    Q_UNUSED(anchor);
    // FreeHelpClient does not reset this flag, so the warning appears at most once per process.
    if (sHelpMissingReported)
        return;
    sHelpMissingReported = true;
    ShowStatusWarning(QStringLiteral("Help is not available on this system."));
}

void FreeHelpClient()
{
    sHelpInitialised = false;
    sHelpCollection.clear();
    sHelpViewer.clear();
}

// ---- installation

// The system's package manager installs and removes the program here: there
// is no installation step to show.
int CheckInstallation()
{
    return 0;
}

// ---- splash

TFormSplash::TFormSplash(QScreen *screen, const QPixmap &pixmap, Qt::WindowFlags flags)
    : QWidget(nullptr, flags | Qt::SplashScreen | Qt::FramelessWindowHint), m_pixmap(pixmap)
{
    // Closing only hides the window; CloseSplashWindow deletes it, so the caller keeps ownership.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (m_pixmap.isNull()) {
        // The image did not load: the program's name on a plain card.
        m_pixmap = QPixmap(420, 180);
        m_pixmap.fill(QColor(0x2B, 0x3A, 0x4A));
        QPainter p(&m_pixmap);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPointSize(24);
        p.setFont(f);
        p.drawText(m_pixmap.rect(), Qt::AlignCenter, QStringLiteral("Orvo Editor"));
    }
    if (screen)
        setScreen(screen);
    // The logical size divides the pixel size by the pixmap's device pixel ratio, e.g. an 840x360
    // image at ratio 2 gives a 420x180 window.
    const QSize size = m_pixmap.deviceIndependentSize().toSize();
    resize(size);
    if (screen) {
        const QRect g = screen->geometry();
        // This centres the window on that screen, e.g. a screen at left 0 and 1920 wide with a
        // 420-wide window gives x = (1920 - 420) / 2 = 750.
        move(g.left() + (g.width() - size.width()) / 2, g.top() + (g.height() - size.height()) / 2);
    }
}

void TFormSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_pixmap);
}

void CloseSplashWindow(TFormSplash *splash)
{
    if (!splash)
        return;
    splash->hide();
    delete splash;
}

// ---- command line

static bool IsEntryOption(const QString &a)
{
    // Read before the window existed (early scan, no-user-interface mode).
    static const char *const prefixes[] = {"-debug", "-safe", "-install", "-uninstall"};
    // These are prefix matches, so "-safemode" also counts; "-noui" ignores case, and the two
    // reset options must match exactly.
    for (const char *p : prefixes)
        if (a.startsWith(QLatin1String(p)))
            return true;
    return a.compare(QLatin1String("-noui"), Qt::CaseInsensitive) == 0 ||
           a == QLatin1String("-resetdocks") || a == QLatin1String("-resetall");
}

void ProcessArguments(RMainWindowHost *host, const QStringList &arguments, bool startUp)
{
    // The exit options are only noted here and applied after the loop, so where they appear among
    // the arguments does not matter.
    bool exitAfter = false;
    bool exitNoErrors = false;
    for (const QString &a : arguments) {
        if (IsQuitRequested())
            break;
        // Each argument waits for the runs earlier ones queued: "-save" must
        // not write before a script's edits are in.
        if (host && !host->WaitForQueuedRuns())
            break;
        if (a == QLatin1String("-exit")) {
            exitAfter = true;
        } else if (a == QLatin1String("-exitnoerrors")) {
            exitNoErrors = true;
        } else if (a == QLatin1String("-nowarnings")) {
            SetNoWarningsMode(true);
        } else if (a == QLatin1String("-raise")) {
            // During start-up this is ignored; only arguments sent later by a second start raise
            // the window.
            if (host && !startUp)
                host->RaiseMainWindow();
        } else if (IsEntryOption(a)) {
            // Entry options were already read before the window existed, so they never reach
            // HandleArgument.
            continue;
        } else if (host) {
            host->HandleArgument(a);
        }
    }
    if (IsQuitRequested())
        return;
    // Without a window the program ends after the last argument's runs, and
    // "-exitnoerrors" must see how they ended.
    if (host && (exitAfter || exitNoErrors || IsNoUIMode()) && !host->WaitForQueuedRuns())
        return;
    // A failed run counts whether it was flagged globally or reported by the host.
    const bool runError = IsRunErrorFlag() || (host && host->HasRunError());
    if (exitAfter || (exitNoErrors && !runError)) {
        // A window asks about unsaved documents first, as File > Exit does.
        if (host && !IsNoUIMode() && !host->QueryExit())
            return;
        // During start-up, or with no host, only the quit flag is set for the start-up code to act
        // on; otherwise the host quits the running application.
        if (startUp || !host)
            SetQuitRequested(true);
        else
            host->QuitApplication();
    }
}

void ProcessCommandLine(RMainWindowHost *host, const QStringList &arguments)
{
    // Index 0 is the program path, so it is dropped.
    ProcessArguments(host, arguments.mid(1), true);
}

// ---- settings

void ResetSettings()
{
    if (!gConfig)
        return;
    gConfig->SetDefaultLists();
    const QString name = gConfig->ConfigFileName;
    if (!name.isEmpty() && QFile::exists(name)) {
        // For example, "x.cfg" is moved to "x.cfg.old", or to a unique variant when that name
        // exists; an empty name leaves the file in place.
        QString aside = name + QStringLiteral(".old");
        if (QFile::exists(aside))
            aside = MakeUniqueFileName(aside, 1);
        if (!aside.isEmpty())
            QFile::rename(name, aside);
    }
    gConfig->OldConfigNames.clear();
    // Removing the lock stops the next start from treating this one as a start that did not
    // finish.
    RConfigFile::DeleteLockFile(*gConfig);
}

bool LoadSettingsAtStartup(bool &cancel)
{
    CreateSettings();
    // A lock that is still held means an earlier start never finished. Choosing the button with id
    // 0 (Reset) returns false without reading, so the defaults stay.
    if (RConfigFile::IsStartupLocked(*gConfig)) {
        const int answer = ShowMessageBox(
            4,
            QStringLiteral(
                "Orvo Editor may have crashed trying to start up and this may indicate a corrupted "
                "configuration file. Would you like to reset the configuration file, or continue "
                "and try to load the current configuration file?"),
            RMessageButton(QStringLiteral("&Reset"), 0),
            RMessageButton(QStringLiteral("&Continue"), 1));
        if (answer == 0) {
            ResetSettings();
            return false;
        }
    }
    return RConfigFile::Read(*gConfig, cancel);
}

// Outside any namespace, as the resource initialiser requires.
static void OrvoInitFontsResource()
{
    Q_INIT_RESOURCE(fonts);
}

void InitFontResources()
{
    // This static guard registers the font resource only on the first call in the process.
    static bool done = false;
    if (!done) {
        done = true;
        OrvoInitFontsResource();
    }
}

static void OrvoInitImagesResource()
{
    Q_INIT_RESOURCE(images);
}

QPixmap LoadSplashPixmap()
{
    static bool done = false;
    if (!done) {
        done = true;
        OrvoInitImagesResource();
    }
    // If this resource is missing, the pixmap is null and TFormSplash draws its fallback card.
    return QPixmap(QStringLiteral(":/Icons/resources/Splash.png"));
}
