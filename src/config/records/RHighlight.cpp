/*
 * Keeps a highlight rule's options and entries with their stored form. Clone, AddEntry,
 * SetFirstText and reading always set changed; SetMethod and SetCustomColor set it only when a
 * value differs.
 */
#include "config/records/RHighlight.h"

#include "config/records/RRecordIO.h"

using namespace RConfigVersion;

// The settings and entries are copied, but the lookup tables and found ranges are not.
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
    // With no entries, the text becomes a new first entry coloured RColor(0, 0).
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

void RHighlight::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(visible);
    io.Value(id);
    // Fields appear by version: method from kV35, the custom colour from kV6, scope from kV16018,
    // case and word options from kV16019. Older files keep the defaults.
    if (io.Since(kV35))
        io.Value(method);
    if (io.Since(kV6)) {
        io.Value(useCustomColor);
        io.Value(customColor);
    }
    if (io.Since(kV16018))
        io.Value(scope);
    if (io.Since(kV16019)) {
        io.Value(matchCase);
        io.Value(wholeWord);
    }
    if (io.IsReading())
        changed = 1;
    // Each entry takes at least 12 bytes, which bounds the count read.
    io.Items(entries, 12, [&io](RHighlightEntry &e) {
        io.Value(e.text);
        io.Value(e.color);
    });
}
