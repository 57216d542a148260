/*
 * Keeps the start-up main window host in a file-level pointer, beside the palette hook, both null
 * until set.
 */
#include "app/RMainWindowHost.h"

#include <QPalette>

RMainWindowHost::~RMainWindowHost() = default;

QPalette (*StartupPaletteHook)() = nullptr;

static RMainWindowHost *sMainWindowHost = nullptr;

RMainWindowHost *GetMainWindowHost()
{
    return sMainWindowHost;
}

void SetMainWindowHost(RMainWindowHost *host)
{
    sMainWindowHost = host;
}
