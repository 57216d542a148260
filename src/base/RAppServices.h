#pragma once
// The few facts about the running program that the engines need from the
// application object: where the executable lies, whether the program runs in
// portable mode, and the two fonts the application object remembers at start.
// The application object fills in the fonts; until it does, none exist.
#include <QFont>
#include <QString>

// Full path of the running executable.
QString GetApplicationFilePath();

// True when "portable.dat" lies in the program folder; decided on the first
// call and kept for the rest of the run.
bool IsPortable();

class RAppServices
{
public:
    // Called by the application object once it exists (first: the application
    // font, second: the second remembered font).
    static void SetRememberedFonts(const QFont &first, const QFont &second);
    static void ClearRememberedFonts();
    static bool HasRememberedFonts();
    // The first or second remembered font; a default font when none exist.
    static QFont RememberedFont(bool second);

    // Forces the portable answer (tests, and starts that decide it otherwise);
    // ResetPortable lets the next IsPortable look at the program folder again.
    static void OverridePortable(bool portable);
    static void ResetPortable();
};
