#pragma once
// Where the output of compiles goes: the Output panel installs its own sink
// at start-up; the headless default keeps nothing and answers every error
// line notification at once, without a debug offer.
#include <QColor>
#include <QString>

class ROutputSink
{
public:
    virtual ~ROutputSink();
    // One piece of output. show: -1 never bring the panel forward, 0 as the
    // settings say. reset: the next output counts as the first of a run.
    virtual void LogOutput(const QString &text, int show, bool html, int fromScript, bool reset);
    // The line break that ends open output before an error or warning line:
    // it goes with that line (the panel shows it as one; a batch run writes
    // it where the message goes). By default a plain line feed.
    virtual void LogLineBreak(int fromScript);
    // Output buffered for the program must be written before what follows.
    virtual void FlushOutput();
    // An error at a line: the panel may offer to load the file and, when
    // debug is given, set *debug to 1 when the user chooses to debug.
    virtual void ShowErrorLine(int isInclude, int isScript, const QString &fileName, int cancelled,
                               int askToLoad, int line, int column, int focus, int *debug,
                               int fromWorkspace);

    static ROutputSink *Get();
    // Installs a sink (null restores the default); not owned.
    static void Install(ROutputSink *sink);
};

// Theme colour slots the output lines use (foreground, background pairs).
enum : int {
    THEME_OUTPUT_FG = 81,
    THEME_OUTPUT_BG = 82,
    THEME_OUTPUT_WARNING_FG = 123,
    THEME_OUTPUT_WARNING_BG = 124,
    THEME_OUTPUT_ERROR_FG = 125,
    THEME_OUTPUT_ERROR_BG = 126,
};

// The colour of a theme slot; the themes install their lookup, the default
// answers fixed colours.
using RThemeColorLookup = QColor (*)(int slot);
void InstallThemeColorLookup(RThemeColorLookup lookup);
QColor GetThemeColor(int slot);
