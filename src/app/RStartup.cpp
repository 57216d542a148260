#include "app/RStartup.h"

#include "app/RAppShell.h"
#include "app/RApplication.h"
#include "app/RMainWindowHost.h"
#include "app/RMainFrameHost.h"
#include "app/RThemeServices.h"
#include "io/RIoServices.h"
#include "mainwindow/RMessageBoxes.h"
#include "mainwindow/TFormOrvoEd.h"
#include "base/RAppServices.h"
#include "base/files/RFolders.h"
#include "base/files/RParkingFiles.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "document/RCodecs.h"
#include "document/RSwapFile.h"
#include "editor/REditOrvo.h"
#include "search/RFindWorkerEngine.h"
#include "syntax/RQueueThreads.h"
#include "ui/RLazyIcons.h"
#include "widgets/RColorPicker.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RStyle.h"
#include "widgets/RStyleMac.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// ---- state

static int sDebugLevel = 0;
static bool sSafeMode = false;
static bool sNoUiMode = false;
static bool sQuitRequested = false;
static bool sRunError = false;

int GetDebugLevel()
{
    return sDebugLevel;
}
void SetDebugLevel(int level)
{
    sDebugLevel = level;
}
bool IsSafeMode()
{
    return sSafeMode;
}
bool IsNoUIMode()
{
    return sNoUiMode;
}
void SetNoUIMode(bool on)
{
    sNoUiMode = on;
}
bool IsQuitRequested()
{
    return sQuitRequested;
}
void SetQuitRequested(bool on)
{
    sQuitRequested = on;
}
bool IsRunErrorFlag()
{
    return sRunError;
}
void SetRunErrorFlag(bool on)
{
    sRunError = on;
}

// ---- early options

void ScanEarlyArguments(int argc, char **argv)
{
    sDebugLevel = 0;
    sSafeMode = false;
    for (int i = 1; i < argc && !sQuitRequested; ++i) {
        const char *a = argv[i];
        if (std::strncmp(a, "-debug", 6) == 0) {
            // "-debug", then one separator character and a level or "qt".
            if (std::strlen(a) >= 8) {
                sDebugLevel = std::atoi(a + 7);
                if (sDebugLevel == 0)
                    sDebugLevel = 1;
                if (std::strncmp(a + 7, "qt", 2) == 0)
                    setenv("QT_DEBUG_PLUGINS", "1", 1);
            } else if (sDebugLevel == 0) {
                sDebugLevel = 1;
            }
        } else if (std::strncmp(a, "-safe", 5) == 0) {
            sSafeMode = true;
        }
    }
}

bool HasResetAllArgument(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "-resetall") == 0)
            return true;
    return false;
}

bool HasNoUiArgument(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i)
        if (arguments[i].compare(QLatin1String("-noui"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Set and not empty.
static bool HasEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

int ChooseQtPlatform(int argc, char **argv)
{
    // A platform the user chose, or a screen to show on: Qt decides.
    if (HasEnvironment("QT_QPA_PLATFORM") || HasEnvironment("DISPLAY") ||
        HasEnvironment("WAYLAND_DISPLAY"))
        return 1;
    bool noUi = false;
    for (int i = 1; i < argc; ++i) {
        // Qt's own "-platform NAME" names it as well.
        if (std::strcmp(argv[i], "-platform") == 0)
            return 1;
        noUi = noUi || strcasecmp(argv[i], "-noui") == 0;
    }
    if (noUi) {
        // A batch run shows nothing: it must also run where no X server is.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return 1;
    }
    std::fputs("Orvo Editor cannot start: no display is set (DISPLAY). Start it from a "
               "desktop session, or give -noui to run scripts and templates without a "
               "window.\n",
               stderr);
    return 0;
}

QByteArray FormatScaleFactors(const int *percent, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", double(percent[i]) / 100.0);
        if (i)
            out += ';';
        out += buf;
    }
    return out;
}

int SetQtEnvironment()
{
    setenv("QT_D3D_NO_FLIP", "1", 1);
    if (gConfig && gConfig->CustomScaling) {
        const int count = qBound(0, int(gConfig->ScaleFactorCount), 4);
        const QByteArray factors = FormatScaleFactors(gConfig->ScaleFactors, count);
        setenv("QT_SCREEN_SCALE_FACTORS", factors.constData(), 1);
    }
    return 1;
}

// ---- output

void DebugLine(const char *text)
{
    if (!sDebugLevel)
        return;
    std::puts(text);
    std::fflush(stdout);
}

void DebugLine(const char *format, const QByteArray &argument)
{
    if (!sDebugLevel)
        return;
    std::printf(format, argument.constData());
    std::fflush(stdout);
}

QByteArray FormatQtMessage(QtMsgType type, const QString &message, int debugLevel)
{
    const char *head = nullptr;
    switch (type) {
    case QtDebugMsg:
        head = debugLevel ? "Debug: " : nullptr;
        break;
    case QtWarningMsg:
        head = debugLevel ? "Warning: " : nullptr;
        break;
    case QtCriticalMsg:
        head = "Critical: ";
        break;
    case QtFatalMsg:
        head = "Fatal: ";
        break;
    case QtInfoMsg:
        break;
    }
    if (!head)
        return QByteArray();
    return QByteArray(head) + message.toLatin1() + '\n';
}

void OrvoMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QByteArray line = FormatQtMessage(type, message, sDebugLevel);
    if (!line.isEmpty()) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    if (type == QtFatalMsg)
        std::abort();
}

// ---- the start-up order

// Hands "-raise" and the arguments to the running instance; the process then
// ends. False when the running instance did not take them.
static bool HandOverToRunningInstance(RApplication &app, const QStringList &arguments,
                                      bool keepOpen)
{
    if (!app.SendRaise())
        return false;
    for (int i = 1; i < arguments.size(); ++i)
        if (!app.SendArgumentToRunningInstance(arguments[i]))
            return false;
    if (!keepOpen)
        app.FinishHandOver();
    return true;
}

// How long a restart waits for the old instance to quit.
static const int kRestartLockWaitMs = 15000;

static int RunFromApplication(RApplication &app)
{
    // Qt took the user's locale; the C library's byte classes stay plain ASCII.
    std::setlocale(LC_CTYPE, "C");

    // Boxes of the steps before the main window show on their own; a batch
    // run writes them to the standard streams from the start.
    if (HasNoUiArgument(QCoreApplication::arguments()))
        TFormOrvoEd::InstallBatchOutput();
    InstallStartupMessageBoxes();

    DebugLine("-InstallFonts...");
    app.InstallFonts();
    gConfig->SetDefaultFonts();
    const QStringList arguments = QCoreApplication::arguments();

    DebugLine("-CheckRunning...");
    if (gConfig->OnlyOneInstance && app.IsAnotherInstanceRunning()) {
        const bool wait = arguments.mid(1).contains(QStringLiteral("-wait"));
        bool documents = false;
        for (int i = 1; i < arguments.size(); ++i)
            documents = documents || TFormOrvoEd::IsDocumentArgument(arguments[i]);
        // A restart ("-wait" alone) opens its own window once the quitting
        // instance lets the lock go.
        if (!(wait && !documents && app.WaitForInstanceLock(kRestartLockWaitMs))) {
            if (HandOverToRunningInstance(app, arguments, wait && documents)) {
                DebugLine("AlreadyRunning");
                // Serving as another program's editor: back when the documents close.
                return wait && documents ? qMax(0, app.WaitForRunningInstance()) : 0;
            }
            // Its files are not lost: this start opens them in a window of its own.
            app.FinishHandOver();
            std::fputs("The running Orvo Editor did not answer; opening a new window.\n", stderr);
        }
    }

    // The program's style wraps the platform's: without it the theme's
    // tabs, headers, tool buttons, focus frames and group boxes go undrawn.
    {
        const QByteArray styleName = QApplication::style()->metaObject()->className();
        DebugLine("-Style:'%s'\n", styleName);
        if (styleName == "QMacStyle")
            QApplication::setStyle(new RStyleMac);
        else
            QApplication::setStyle(new RStyle);
    }

    DebugLine("-InitCodecs...");
    RegisterCodecs();
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    // What in-place saves of a killed run left behind.
    RParkingFiles::RemoveStale(gConfig && !gConfig->TempDirectory.isEmpty()
                                   ? QStringList{gConfig->TempDirectory}
                                   : QStringList());

    DebugLine("-InitHelp...");
    const QString programDir = GetProgramDir(true);
    InitHelpClient(programDir + QStringLiteral("../Help/OrvoEditor.qhc"),
                   programDir + QStringLiteral("../Help/Assistant.app/Contents/MacOS/Assistant"));

    if (CheckInstallation() != 0)
        return 0;

    DebugLine("-SplashScreen...");
    SetNoUIMode(HasNoUiArgument(arguments));
    if (!IsNoUIMode() && !app.GetHideSplash()) {
        const QPixmap pixmap = LoadSplashPixmap();
        auto *splash =
            new TFormSplash(QGuiApplication::primaryScreen(), pixmap, Qt::WindowStaysOnTopHint);
        app.SetSplash(splash);
        splash->show();
        splash->repaint();
        QCoreApplication::processEvents();
        QTimer::singleShot(2500, &app, &RApplication::on_CloseSplash);
    }

    // The current theme answers the engines' colour questions from here
    // on, the configuration read included.
    DebugLine("-CreateWindow...");
    InstallThemeServices();
    // The views' highlight jobs search through the find engine.
    InstallFindWorkerEngine();
    // Pastes and exports convert through the io library.
    static RIoImportExportService ioService;
    RImportExportService::Install(&ioService);
    RMainWindowHost *host = CreateMainFrameHost();
    SetMainWindowHost(host);
    // Colour dialogs without a parent belong to the main window frame.
    SetColorDialogFrameHook([]() -> QWidget * {
        RMainWindowHost *main = GetMainWindowHost();
        return main ? main->Frame() : nullptr;
    });
    SetHelpTopicHook(ShowHelpTopic);

    DebugLine("-ReadConfig...");
    QWidget *frame = host->Frame();
    REditOrvo::debugTrace = GetDebugLevel() > 0 ? 1 : 0;
    if (frame)
        frame->setUpdatesEnabled(false);
    if (StartupPaletteHook)
        QApplication::setPalette(StartupPaletteHook());
    if (host->ReadConfiguration() == R_FAIL)
        return GetExitCode();

    DebugLine("-InitApplication...");
    if (IsNoUIMode()) {
        host->InitFirstShow();
    } else if (frame) {
        if (host->WasFullScreen()) {
            frame->showNormal();
            frame->showFullScreen();
        } else if (host->WasMaximized()) {
            frame->showNormal();
            frame->showMaximized();
        } else {
            frame->show();
        }
    }
    if (frame)
        frame->setUpdatesEnabled(true);
    // Once, over the shown window: the settings cannot be kept this time.
    // Said on the standard error too, for a start from a terminal or a log.
    if (const QString why = GetConfigDirProblem(); !why.isEmpty()) {
        const QString text =
            QStringLiteral("The settings folder '%1' cannot be written: %2. Orvo Editor starts "
                           "with its default settings and cannot keep changes to them until "
                           "the folder can be written.")
                .arg(QFileInfo(gConfig->ConfigFileName).absolutePath(), why);
        if (!IsNoUIMode())
            std::fprintf(stderr, "Warning: %s\n", text.toLocal8Bit().constData());
        ShowWarning(text);
    }
    // Swap files of sessions that were killed hold their users' edited
    // bytes: they go now, those of sessions still running stay.
    RSwapFile::Get()->DeleteStaleFiles();

    DebugLine("-StartupPage...");
    host->RunStartupAction();
    host->UpdateTitle();

    DebugLine("-CommandLine...");
    ProcessCommandLine(host, arguments);
    host->ProcessPendingArguments();

    if (IsNoUIMode()) {
        // A failed run fails the batch unless a script chose the code.
        if (host->HasRunError() && GetExitCode() == 0)
            SetExitCode(-100);
        TFormOrvoEd::FlushBatchOutput();
    }
    if (IsQuitRequested())
        return GetExitCode();
    if (!IsNoUIMode() || host->HasQueuedRuns()) {
        DebugLine("Finished Startup");
        return QApplication::exec();
    }
    return GetExitCode();
}

int RunProgram(int argc, char **argv)
{
    // The usage needs no window, settings or second instance.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "-help") == 0 ||
            std::strcmp(argv[i], "--help") == 0) {
            const QByteArray usage = TFormOrvoEd::CommandLineUsage().toUtf8();
            std::fwrite(usage.constData(), 1, size_t(usage.size()), stdout);
            std::fflush(stdout);
            return 0;
        }
    }
    ScanEarlyArguments(argc, argv);
    DebugLine("OrvoEditor Startup");
    DebugLine("-Initializing...");

    RProgress::CreateAll();

    DebugLine("-CreateConfig...");
    CreateSettings();

    if (!HasResetAllArgument(argc, argv)) {
        DebugLine("-ReadStartup...");
        RConfigFile::ReadStartup(*gConfig);
    }

    // Scale factors reach Qt through the environment, so before it starts.
    SetQtEnvironment();

    DebugLine("-CreateApplication...");
    if (!ChooseQtPlatform(argc, argv))
        return 1;
    qInstallMessageHandler(OrvoMessageHandler);
    InstallLazyIcons();
    int exitCode = 0;
    {
        RApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Orvo Editor"));
        DebugLine("-Platform:'%s'\n", QGuiApplication::platformName().toUtf8());
        exitCode = RunFromApplication(app);
        // The splash may still be up when start-up ends early.
        app.on_CloseSplash();
        // No parse, highlight or symbol job may run on while the process
        // ends, and nothing asks the theme for a colour once it is gone.
        DeleteQueueThreads();
        RemoveThemeServices();
        // The main window and the settings stay until the process ends; only
        // the application object goes.
    }
    return exitCode;
}
