/*
 * Answers the run questions without asking anyone. Each answer appends a line to Asked. A
 * permission request is denied, and the other two questions return 0 and clear the "do not ask"
 * flag. Get returns whatever Install last stored, or a static default. The pointer is atomic, so
 * Install and Get may be called from different threads.
 */
#include "lang/interp/RBridgeStandIn.h"
#include <atomic>

static RBridgeStandIn gDefaultBridgeStandIn;
static std::atomic<RBridgeStandIn *> gInstalledBridgeStandIn{nullptr};

int RBridgeStandIn::AskManyVariables(bool *dontAsk)
{
    Asked.append(QStringLiteral("many variables"));
    if (dontAsk)
        *dontAsk = false;
    return 0;
}

int RBridgeStandIn::AskPermission(const QString &templateName, const QString &function, int kind)
{
    Asked.append(QStringLiteral("permission %1 %2 %3").arg(templateName, function).arg(kind));
    // Without anyone to ask, templates do not reach other files or libraries.
    return Deny;
}

int RBridgeStandIn::AskOptimizedArray(const QString &templateName, bool *dontAsk)
{
    Asked.append(QStringLiteral("optimized array %1").arg(templateName));
    if (dontAsk)
        *dontAsk = false;
    return 0;
}

void RBridgeStandIn::DisableWarning(int kind)
{
    Asked.append(QStringLiteral("disable warning %1").arg(kind));
}

// Install(nullptr) makes Get return the static default again. An installed object is only pointed
// to, so it must outlive every Get that can return it.
RBridgeStandIn *RBridgeStandIn::Get()
{
    RBridgeStandIn *installed = gInstalledBridgeStandIn.load();
    return installed ? installed : &gDefaultBridgeStandIn;
}

void RBridgeStandIn::Install(RBridgeStandIn *bridge)
{
    gInstalledBridgeStandIn.store(bridge);
}
