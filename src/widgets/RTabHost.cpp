/*
 * Keeps the process-wide values declared in RTabHost.h: the host pointer, the tear-off receiver,
 * the tool-tip provider, the minimum tab height and the next floating-window size. The receiver
 * and provider are function-local statics, built on first use. While their std::function is empty,
 * callers fall back to doing nothing or to the default tool tip.
 */
#include "widgets/RTabHost.h"

#include "config/RConfig.h"

#include <QDropEvent>

RTabGroupHost::~RTabGroupHost() = default;

static RTabGroupHost *sHost = nullptr;
static int sMinimumTabHeight = 30;
static QSize sNextFloatingSize(600, 400);

static RTabTearOffReceiver &TearOffReceiver()
{
    static RTabTearOffReceiver receiver;
    return receiver;
}

static RFileToolTipProvider &ToolTipProvider()
{
    static RFileToolTipProvider provider;
    return provider;
}

RTabGroupHost *GetTabGroupHost()
{
    return sHost;
}

void SetTabGroupHost(RTabGroupHost *host)
{
    sHost = host;
}

void SetTabTearOffReceiver(RTabTearOffReceiver receiver)
{
    TearOffReceiver() = std::move(receiver);
}

// With no receiver installed, the request is dropped silently.
void RequestTabTearOff(const QPoint &globalTopLeft)
{
    if (TearOffReceiver())
        TearOffReceiver()(globalTopLeft);
}

bool IsDragFromThisProcess(const QDropEvent *event)
{
    // The argument is null-checked, so a null event counts as a foreign drag.
    return event && event->source() != nullptr;
}

void SetFileToolTipProvider(RFileToolTipProvider provider)
{
    ToolTipProvider() = std::move(provider);
}

QString GetFileToolTip(const QString &path)
{
    if (ToolTipProvider())
        return ToolTipProvider()(path);
    // "<qt>" keeps the escaped text rich, so "&lt;" shows as "<".
    return QStringLiteral("<qt>%1</qt>").arg(path.toHtmlEscaped());
}

bool IsTabTearOffAllowed()
{
    // Without a loaded configuration, tear-off counts as allowed.
    return gConfig ? gConfig->TabTearOff != 0 : true;
}

int GetMinimumTabHeight()
{
    return sMinimumTabHeight;
}

void SetMinimumTabHeight(int height)
{
    sMinimumTabHeight = height;
}

QSize GetNextFloatingWindowSize()
{
    return sNextFloatingSize;
}

void SetNextFloatingWindowSize(const QSize &size)
{
    sNextFloatingSize = size;
}
