#include "config/records/RToolBarInfo.h"

#include "base/files/RAtomicFile.h"
#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"
#include "config/records/RRecordIO.h"

using namespace RConfigVersion;

// Toolbar files carry the record in the layout of this version.
static const int kToolBarFileLayoutVersion = kV17013;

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
        if (io.UpTo(kV16008) && name == QLatin1String("Search"))
            name = QStringLiteral("Find");
        toolbar = FindToolbarHook ? FindToolbarHook(name) : nullptr;
        if (!io.Since(kV49))
            defaultNames.Clear();
    } else if (hasDefault != 0 && customised == 0) {
        io.Constant(0);
        if (io.Since(kV49))
            io.Constant(0);
        return;
    }
    if (!io.Items(items, 4, [&io](RToolBarItem &item) { io.Value(item.name); }))
        return;
    if (io.Since(kV49))
        io.Value(defaultNames);
}

QStringList RToolBarInfo::ItemNames() const
{
    QStringList names;
    for (const RToolBarItem &item : items)
        names << item.name;
    return names;
}

bool RToolBarInfo::SameStored(const RToolBarInfo &o) const
{
    if (name != o.name || visible != o.visible || hasDefault != o.hasDefault ||
        customised != o.customised || deleted != o.deleted)
        return false;
    for (int i = 0; i < 9; ++i)
        if (layout[i] != o.layout[i])
            return false;
    if (hasDefault != 0 && customised == 0)
        return true;
    return ItemNames() == o.ItemNames() && defaultNames.Differs(o.defaultNames) == 0;
}

int RToolBarInfo::ReadToolbarFile(RToolBarInfo &record, const QString &path)
{
    FILE *f = OpenFile(path, "rb");
    if (!f) {
        ShowWarning(QStringLiteral("Could not open file ") + path);
        return R_FAIL;
    }
    int32_t version = 0;
    if (!ReadTag("%TOOL", f, &version)) {
        ShowWarning(QStringLiteral("File does not appear to be a macro."));
        std::fclose(f);
        return R_FAIL;
    }
    if (version != 1) {
        ShowWarning(QStringLiteral("ToolBar was a different version than expected."));
        std::fclose(f);
        return R_FAIL;
    }
    // Into a scratch record: a damaged file leaves the record as it was.
    RToolBarInfo read;
    const bool ok = read.Read(f, kToolBarFileLayoutVersion) == 0 && !std::ferror(f);
    std::fclose(f);
    if (!ok)
        return R_FAIL;
    record.name = read.name;
    record.visible = read.visible;
    record.toolbar = read.toolbar;
    for (int i = 0; i < 9; ++i)
        record.layout[i] = read.layout[i];
    record.hasDefault = read.hasDefault;
    record.customised = read.customised;
    record.deleted = read.deleted;
    record.items = read.items;
    record.defaultNames.Clear();
    for (int i = 0; i < read.defaultNames.GetCount(); ++i)
        record.defaultNames.Append(read.defaultNames.Get(i));
    return 0;
}

int RToolBarInfo::WriteToolbarFile(const RToolBarInfo &record, const QString &path)
{
    // Through a temporary file, so a failure leaves the old file.
    RAtomicFile file(path);
    if (FILE *f = file.Open() ? file.Stream() : nullptr) {
        WriteTag("%TOOL", f, 1);
        record.Write(f);
        if (file.Commit())
            return 0;
    }
    ShowWarning(QStringLiteral("Could not write to file ") + path);
    return R_FAIL;
}
