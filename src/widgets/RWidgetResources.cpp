/*
 * Registers the widget icon resource at most once per run.
 */
#include "widgets/RWidgetResources.h"

#include <QtGlobal>

static void InitResourcesOnce()
{
    Q_INIT_RESOURCE(widgets_icons);
}

void InitWidgetResources()
{
    static const bool done = (InitResourcesOnce(), true);
    Q_UNUSED(done);
}
