#include "config/records/RHighlight.h"

#include "base/Types.h"
#include "config/records/RRecordIO.h"

RHighlight *RHighlight::Clone() const
{
    RHighlight *h = new RHighlight;
    h->name = name;
    h->visible = visible;
    h->id = id;
    h->method = method;
    h->useCustomColor = useCustomColor;
    h->customColor = customColor;
    h->scope = scope;
    h->matchCase = matchCase;
    h->wholeWord = wholeWord;
    h->entries = entries;
    h->changed = 1;
    return h;
}

void RHighlight::AddEntry(const QString &text, const RColor &color)
{
    entries.push_back({text, color});
    changed = 1;
}

QString RHighlight::GetFirstText() const
{
    return entries.empty() ? QString() : entries.front().text;
}

void RHighlight::SetFirstText(const QString &text)
{
    if (entries.empty())
        entries.push_back({text, RColor(0, 0)});
    else
        entries.front().text = text;
    changed = 1;
}

void RHighlight::SetCustomColor(int use, const RColor &color)
{
    if (useCustomColor != use || customColor != color) {
        useCustomColor = use;
        customColor = color;
        changed = 1;
    }
}

void RHighlight::SetMethod(int m)
{
    if (method != m) {
        method = m;
        changed = 1;
    }
}

int RHighlight::WriteConfig(FILE *stream) const
{
    WriteString(name, stream);
    WriteInt32(visible, stream);
    WriteInt32(id, stream);
    WriteInt32(method, stream);
    WriteInt32(useCustomColor, stream);
    customColor.Write(stream);
    WriteInt32(scope, stream);
    WriteInt32(matchCase, stream);
    WriteInt32(wholeWord, stream);
    WriteInt32(int32_t(entries.size()), stream);
    for (const RHighlightEntry &e : entries) {
        WriteString(e.text, stream);
        e.color.Write(stream);
    }
    return 0;
}

int RHighlight::ReadConfig(FILE *stream, int version)
{
    ReadString(name, stream);
    ReadRecordInt(stream, visible);
    ReadRecordInt(stream, id);
    if (version >= 35)
        ReadRecordInt(stream, method);
    if (version >= 6) {
        ReadRecordInt(stream, useCustomColor);
        customColor.Read(stream);
    }
    if (version >= 16018)
        ReadRecordInt(stream, scope);
    if (version > 16018) {
        ReadRecordInt(stream, matchCase);
        ReadRecordInt(stream, wholeWord);
    }
    entries.clear();
    changed = 1;
    int32_t count = 0;
    if (!ReadRecordCount(stream, count, 12))
        return R_FAIL;
    entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        RHighlightEntry e;
        if (!ReadString(e.text, stream))
            return R_FAIL;
        e.color.Read(stream);
        entries.push_back(e);
    }
    return 0;
}

bool RHighlight::SameStored(const RHighlight &o) const
{
    return name == o.name && visible == o.visible && id == o.id && entries == o.entries &&
           method == o.method && useCustomColor == o.useCustomColor &&
           customColor == o.customColor && scope == o.scope && matchCase == o.matchCase &&
           wholeWord == o.wholeWord;
}
