#pragma once
// The program entry's own state and steps: the options read from the raw
// arguments before any Qt object exists, the Qt environment, the message
// handler and the fixed start-up order that main() runs.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QMessageLogContext;

// ---- Process-wide start-up state (set once, read anywhere on the GUI thread)
int GetDebugLevel();
void SetDebugLevel(int level);
bool IsSafeMode();
// "-noui": no splash, the window stays hidden, the event loop runs only for
// queued scripts and templates.
bool IsNoUIMode();
void SetNoUIMode(bool on);
// Set by the quit path; stops the early scan and ends start-up after the
// command line.
bool IsQuitRequested();
void SetQuitRequested(bool on);
// Set when a script or template run failed; "-exitnoerrors" reads it.
bool IsRunErrorFlag();
void SetRunErrorFlag(bool on);

// ---- Steps
// Reads "-debug[<sep><level>|<sep>qt]" and "-safe" (prefix comparisons) from
// index 1; the debug level and safe mode follow these arguments alone.
// "-install" and "-uninstall" are accepted and change nothing: the system's
// package manager installs the program on this platform.
void ScanEarlyArguments(int argc, char **argv);
// True when any argument, the program path included, is exactly "-resetall".
bool HasResetAllArgument(int argc, char **argv);
// True when an argument from index 1 equals "-noui" ignoring case.
bool HasNoUiArgument(const QStringList &arguments);
// Without a display and a platform named in QT_QPA_PLATFORM: a "-noui" run
// takes the offscreen platform and returns 1; any other start says that it
// needs a display and returns 0. With either, it changes nothing and returns 1.
int ChooseQtPlatform(int argc, char **argv);
// Sets "QT_D3D_NO_FLIP" and, with custom scaling, "QT_SCREEN_SCALE_FACTORS"
// from the settings record; returns 1.
int SetQtEnvironment();
// The value of "QT_SCREEN_SCALE_FACTORS" for the given percentages.
QByteArray FormatScaleFactors(const int *percent, int count);

// Prints one start-up line on standard output when the debug level is set.
void DebugLine(const char *text);
void DebugLine(const char *format, const QByteArray &argument);

// The program's Qt message handler: "Debug: " and "Warning: " only with
// "-debug", "Critical: " always, "Fatal: " followed by abort(); informational
// messages are dropped. Writes to standard error.
void OrvoMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
// The line the handler writes for a message (without abort), or an empty
// array when it writes nothing.
QByteArray FormatQtMessage(QtMsgType type, const QString &message, int debugLevel);

// The whole start-up order and the event loop; the process exit code.
int RunProgram(int argc, char **argv);
