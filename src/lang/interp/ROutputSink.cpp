/*
 * Supplies the base sink's do-nothing behaviour, the process-wide choice between it and an
 * installed sink, and a theme colour lookup with fixed fallback colours. Get and GetThemeColor
 * read atomics, so a sink or lookup installed on one thread is seen on others. The default sink is
 * a static that always exists, so Get never returns null.
 */
#include "lang/interp/ROutputSink.h"
#include <atomic>

ROutputSink::~ROutputSink() = default;

void ROutputSink::LogOutput(const QString &, int, bool, int, bool) {}

void ROutputSink::LogLineBreak(int fromScript)
{
    // Goes through the virtual LogOutput, so a sink that overrides only LogOutput still receives
    // the line break; -1 keeps the panel from coming forward.
    LogOutput(QStringLiteral("\n"), -1, false, fromScript, false);
}

void ROutputSink::FlushOutput() {}

void ROutputSink::ShowErrorLine(int, int, const QString &, int, int, int, int, int, int *, int) {}

static ROutputSink gDefaultOutputSink;
static std::atomic<ROutputSink *> gInstalledOutputSink{nullptr};

ROutputSink *ROutputSink::Get()
{
    ROutputSink *sink = gInstalledOutputSink.load();
    return sink ? sink : &gDefaultOutputSink;
}

void ROutputSink::Install(ROutputSink *sink)
{
    gInstalledOutputSink.store(sink);
}

static std::atomic<RThemeColorLookup> gThemeColorLookup{nullptr};

void InstallThemeColorLookup(RThemeColorLookup lookup)
{
    gThemeColorLookup.store(lookup);
}

QColor GetThemeColor(int slot)
{
    RThemeColorLookup lookup = gThemeColorLookup.load();
    if (lookup)
        return lookup(slot);
    switch (slot) {
    case THEME_OUTPUT_WARNING_FG:
        return QColor(0x80, 0x40, 0x00);
    case THEME_OUTPUT_WARNING_BG:
        return QColor(0xff, 0xf0, 0xc0);
    case THEME_OUTPUT_ERROR_FG:
        return QColor(0xc0, 0x00, 0x00);
    case THEME_OUTPUT_ERROR_BG:
        return QColor(0xff, 0xe0, 0xe0);
    case THEME_OUTPUT_BG:
        return QColor(0xff, 0xff, 0xff);
    default:
        return QColor(0, 0, 0);
    }
}
