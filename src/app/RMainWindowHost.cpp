#include "app/RMainWindowHost.h"

#include <QPalette>

RMainWindowHost::~RMainWindowHost() = default;

QPalette (*StartupPaletteHook)() = nullptr;

static RMainWindowFactory sMainWindowFactory = nullptr;
static RMainWindowHost *sMainWindowHost = nullptr;

void SetMainWindowFactory(RMainWindowFactory factory)
{
    sMainWindowFactory = factory;
}

RMainWindowFactory GetMainWindowFactory()
{
    return sMainWindowFactory;
}

RMainWindowHost *GetMainWindowHost()
{
    return sMainWindowHost;
}

void SetMainWindowHost(RMainWindowHost *host)
{
    sMainWindowHost = host;
}
