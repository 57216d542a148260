/*
 * Keeps the installed host pointer and hands out a static default host until one is installed.
 * Errors and information go to the program-wide message functions.
 */
#include "tools/RToolsHost.h"

#include "base/threads/RMessages.h"

namespace {
RToolsHost *ToolsHostInstalled = nullptr;
} // namespace

RToolsHost::~RToolsHost() = default;

RToolsHost *RToolsHost::Get()
{
    static RToolsHost fallback;
    return ToolsHostInstalled ? ToolsHostInstalled : &fallback;
}

void RToolsHost::Install(RToolsHost *host)
{
    ToolsHostInstalled = host;
}

void RToolsHost::ReportError(const QString &text)
{
    ShowError(text);
}

void RToolsHost::ReportInfo(const QString &text)
{
    ShowInfo(text);
}
