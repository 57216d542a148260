/*
 * Copies and stores toolbar descriptions. Clone builds a new object field by field, since copying
 * is deleted, and leaves the drop position at its defaults. Serialize reads or writes by
 * configuration version and re-resolves the live toolbar through FindToolbarHook after reading.
 */
#include "config/records/RToolBarInfo.h"

#include "config/records/RRecordIO.h"

using namespace RConfigVersion;

RToolBarInfo *RToolBarInfo::Clone() const
{
    RToolBarInfo *t = new RToolBarInfo;
    t->name = name;
    t->visible = visible;
    t->toolbar = toolbar;
    for (int i = 0; i < 9; ++i)
        t->layout[i] = layout[i];
    t->captured = captured;
    t->needsRebuild = needsRebuild;
    t->hasDefault = hasDefault;
    t->customised = customised;
    t->deleted = deleted;
    t->items = items;
    for (int i = 0; i < defaultNames.GetCount(); ++i)
        t->defaultNames.Append(defaultNames.Get(i));
    return t;
}

void RToolBarInfo::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(visible);
    io.Value(layout);
    if (io.Since(kV49)) {
        io.Value(hasDefault);
        io.Value(customised);
        io.Value(deleted);
    }
    if (io.IsReading()) {
        // Older records name this toolbar "Search", so it is renamed before the lookup.
        if (io.UpTo(kV16008) && name == QLatin1String("Search"))
            name = QStringLiteral("Find");
        // Without an installed hook, the toolbar stays null.
        toolbar = FindToolbarHook ? FindToolbarHook(name) : nullptr;
        if (!io.Since(kV49))
            defaultNames.Clear();
    } else if (hasDefault != 0 && customised == 0) {
        // A built-in toolbar the user left unchanged writes zeros in place of its lists and
        // returns early.
        io.Constant(0);
        if (io.Since(kV49))
            io.Constant(0);
        return;
    }
    // If Items returns false, the default names are not read or written either.
    if (!io.Items(items, 4, [&io](RToolBarItem &item) { io.Value(item.name); }))
        return;
    if (io.Since(kV49))
        io.Value(defaultNames);
}
