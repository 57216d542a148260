#pragma once
// The names of one level of a custom menu tree, and of a toolbar's items,
// in order.
#include "base/containers/RList.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RToolBarInfo.h"

#include <QStringList>

inline QStringList MenuItemNames(const RList &list)
{
    QStringList names;
    for (int i = 0; i < list.Count; ++i)
        names << list.At<RCustomMenuItem>(i)->name;
    return names;
}

inline QStringList ToolbarItemNames(const RToolBarInfo &toolbar)
{
    QStringList names;
    for (const RToolBarItem &item : toolbar.items)
        names << item.name;
    return names;
}
