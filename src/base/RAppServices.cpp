/*
 * Keeps the executable-path lookup, the portable decision and two remembered fonts in one lazily
 * built state guarded by a mutex. The portable answer is computed on first demand and kept until
 * OverridePortable replaces it or ResetPortable makes the next IsPortable look at the program
 * folder again.
 */
#include "base/RAppServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace {

struct RAppServicesState
{
    std::mutex lock;
    int portable = -1; // -1 not decided yet
    bool haveFonts = false;
    QFont first;
    QFont second;
};

RAppServicesState &AppServicesState()
{
    // A function-local static is built on first use, so the state exists whenever any caller, even
    // one that runs before main, reaches it.
    static RAppServicesState state;
    return state;
}

} // namespace

QString GetApplicationFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before the application object exists Qt cannot answer; the kernel can.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool IsPortable()
{
    RAppServicesState &s = AppServicesState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.portable < 0) {
        QString path = GetApplicationFilePath();
        // For "/opt/x/bin/prog" the marker is "/opt/x/bin/portable.dat"; with no slash,
        // lastIndexOf gives -1 and the bare name is opened relative to the working folder.
        int slash = path.lastIndexOf(QLatin1Char('/'));
        QString marker = path.left(slash + 1) + QStringLiteral("portable.dat");
        QFile f(marker);
        // A marker that exists but cannot be opened for reading counts as not portable.
        s.portable = f.open(QIODevice::ReadOnly) ? 1 : 0;
    }
    return s.portable == 1;
}

void RAppServices::SetRememberedFonts(const QFont &first, const QFont &second)
{
    RAppServicesState &s = AppServicesState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.first = first;
    s.second = second;
    s.haveFonts = true;
}

void RAppServices::ClearRememberedFonts()
{
    RAppServicesState &s = AppServicesState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.first = QFont();
    s.second = QFont();
    s.haveFonts = false;
}

bool RAppServices::HasRememberedFonts()
{
    RAppServicesState &s = AppServicesState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.haveFonts;
}

QFont RAppServices::RememberedFont(bool second)
{
    RAppServicesState &s = AppServicesState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.haveFonts)
        return QFont();
    return second ? s.second : s.first;
}

void RAppServices::OverridePortable(bool portable)
{
    RAppServicesState &s = AppServicesState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.portable = portable ? 1 : 0;
}

void RAppServices::ResetPortable()
{
    RAppServicesState &s = AppServicesState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.portable = -1;
}
