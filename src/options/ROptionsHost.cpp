#include "options/ROptionsHost.h"

#include <QtGlobal>

namespace {
ROptionsHost *gOptionsHost = nullptr;
} // namespace

ROptionsHost::~ROptionsHost() = default;

void ROptionsHost::ClearScreenScaleFactors()
{
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

void SetOptionsHost(ROptionsHost *host)
{
    gOptionsHost = host;
}

ROptionsHost *GetOptionsHost()
{
    static ROptionsHost none;
    return gOptionsHost ? gOptionsHost : &none;
}
