#include "config/records/RToolBarInfo.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "config/records/RRecordIO.h"

// The version whose layout toolbar files carry.
static const int kToolBarFileLayoutVersion = 17013;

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

int RToolBarInfo::Write(FILE *stream) const
{
    WriteString(name, stream);
    WriteInt32(visible, stream);
    for (int i = 0; i < 9; ++i)
        WriteInt32(layout[i], stream);
    WriteInt32(hasDefault, stream);
    WriteInt32(customised, stream);
    WriteInt32(deleted, stream);
    if (hasDefault != 0 && customised == 0) {
        WriteInt32(0, stream);
        WriteInt32(0, stream);
        return 0;
    }
    WriteInt32(int32_t(items.size()), stream);
    for (const RToolBarItem &item : items)
        WriteString(item.name, stream);
    WriteStringList(defaultNames, stream);
    return 0;
}

int RToolBarInfo::Read(FILE *stream, int version)
{
    ReadString(name, stream);
    ReadRecordInt(stream, visible);
    for (int i = 0; i < 9; ++i)
        ReadRecordInt(stream, layout[i]);
    if (version >= 49) {
        ReadRecordInt(stream, hasDefault);
        ReadRecordInt(stream, customised);
        ReadRecordInt(stream, deleted);
    }
    if (version <= 16008 && name == QLatin1String("Search"))
        name = QStringLiteral("Find");
    toolbar = FindToolbarHook ? FindToolbarHook(name) : nullptr;
    items.clear();
    int32_t count = 0;
    if (!ReadRecordCount(stream, count, 4))
        return R_FAIL;
    items.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        RToolBarItem item;
        if (!ReadString(item.name, stream))
            return R_FAIL;
        items.push_back(item);
    }
    defaultNames.Clear();
    if (version >= 49 && !ReadStringList(defaultNames, stream))
        return R_FAIL;
    return 0;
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
    if (!f)
        return R_FAIL;
    int32_t version = 0;
    const bool ok = ReadTag("%TOOL", f, &version) && version == 1 &&
                    record.Read(f, kToolBarFileLayoutVersion) == 0 && !std::ferror(f);
    std::fclose(f);
    return ok ? 0 : R_FAIL;
}

int RToolBarInfo::WriteToolbarFile(const RToolBarInfo &record, const QString &path)
{
    FILE *f = OpenFile(path, "wb");
    if (!f)
        return R_FAIL;
    WriteTag("%TOOL", f, 1);
    record.Write(f);
    const bool ok = std::ferror(f) == 0;
    return (std::fclose(f) == 0 && ok) ? 0 : R_FAIL;
}
