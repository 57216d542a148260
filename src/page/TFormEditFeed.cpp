// The byte and colour feed of the views: one read cache of the document,
// coloured once per fill by merging the page's colour sources in a fixed
// order, and the repaint slots.
#include "page/TFormEdit.h"

#include "analysis/RCompare.h"
#include "base/containers/RRangeList.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RHighlight.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"
#include "page/RTemplateView.h"
#include "search/RFindRanges.h"
#include "syntax/RTheme.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Merges one pair into every entry of [from, to) of a block starting at
// blockStart.
void MergePairInto(RColor *colors, Rint64 blockStart, Rint64 n, Rint64 from, Rint64 to,
                   const RColor &pair)
{
    const Rint64 a = std::max(from, blockStart) - blockStart;
    const Rint64 b = std::min(to, blockStart + n) - blockStart;
    for (Rint64 i = a; i < b; ++i)
        RColor::ResolveTheme(colors[i], pair);
}

// Every range of a list that meets the block, in one pair.
void MergeRangesInto(const RRangeList &list, RColor *colors, Rint64 start, Rint64 n,
                     const RColor &pair)
{
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    int i = std::max(0, list.FindIndex(start));
    for (; i < list.GetCount(); ++i) {
        const RRangeItem *r = list.GetItem(i);
        if (r->start >= start + n)
            break;
        MergePairInto(colors, start, n, r->start, r->End(), pair);
    }
}

// A theme pair as painted: the slots' values after their parents.
RColor ThemeSlotPair(const RTheme &theme, int foreSlot, int backSlot)
{
    return RColor(theme.GetColorValue(foreSlot), theme.GetColorValue(backSlot));
}

} // namespace

void TFormEdit::RefillCache(Rint64 pos, int count)
{
    const int cap = cacheCapacity;
    Rint64 start;
    Rint64 needed = 0;
    if (currentView->textMode && HasRealtimeFunction() && lineIndex) {
        // Realtime colours are computed by whole lines.
        start = std::max<Rint64>(0, pos - cap / 3);
        const Rint64 line = lineIndex->GetLineOfAddress(start);
        if (line >= 0)
            start = lineIndex->GetLineStart(line);
        if (pos + count - start > cap)
            needed = pos + count - start;
    } else {
        start = std::max<Rint64>(0, pos - cap / 3);
        if (start + cap < pos + count)
            start = pos;
    }
    bool grown = false;
    if (cap < count || cap < needed) {
        grown = true;
        const int grown = int(std::max<Rint64>(count, needed));
        cacheBytes.reset(new uchar[size_t(grown)]());
        cacheColors.reset(new RColor[size_t(grown)]);
        cacheCapacity = grown;
    }
    const Rint64 size = m_file->Size();
    const int count2 = int(std::clamp<Rint64>(size - start, 0, cacheCapacity));
    if (!dataStale && !grown && !HasRealtimeFunction() && ShiftCache(start, count2)) {
        ++cacheRefills;
        return;
    }
    cacheStart = start;
    cacheCount = count2;
    if (cacheCount > 0)
        cacheCount = int(std::max<Rint64>(
            0, m_file->ReadBytes(cacheStart, cacheCount, cacheBytes.get(), true)));
    dataStale = 0;
    colorsStale = 1;
    ++cacheRefills;
}

// Scrolling moves the window over bytes it already holds: those keep their
// bytes and colours, and only the new stretches are read and coloured.
// The kept part is cut at even addresses so that two-byte highlight units
// are always coloured whole.
bool TFormEdit::ShiftCache(Rint64 start, int count)
{
    const Rint64 oldStart = cacheStart;
    const Rint64 oldEnd = cacheStart + cacheCount;
    const Rint64 end = start + count;
    Rint64 keepStart = std::max(start, oldStart);
    Rint64 keepEnd = std::min(end, oldEnd);
    keepStart += keepStart & 1;
    keepEnd -= keepEnd & 1;
    if (keepEnd - keepStart < 64)
        return false;
    uchar *bytes = cacheBytes.get();
    RColor *colors = cacheColors.get();
    std::memmove(bytes + (keepStart - start), bytes + (keepStart - oldStart),
                 size_t(keepEnd - keepStart));
    const bool colorsKept = !colorsStale;
    if (colorsKept)
        std::memmove(static_cast<void *>(colors + (keepStart - start)),
                     colors + (keepStart - oldStart), size_t(keepEnd - keepStart) * sizeof(RColor));
    cacheStart = start;
    cacheCount = count;
    const std::pair<Rint64, Rint64> parts[2] = {{start, keepStart}, {keepEnd, end}};
    for (const auto &part : parts) {
        const Rint64 n = part.second - part.first;
        if (n <= 0)
            continue;
        const Rint64 got = m_file->ReadBytes(part.first, n, bytes + (part.first - start), true);
        if (got != n) {
            // A short read: start over with a plain fill next time.
            dataStale = 1;
            cacheCount = 0;
            return false;
        }
        if (colorsKept)
            ApplyColorLayers(part.first, n, bytes + (part.first - start),
                             colors + (part.first - start));
    }
    colorsStale = colorsKept ? 0 : 1;
    return true;
}

void TFormEdit::EditorGetHexData(Ruint64 upos, int count, uchar *data, int32_t *fore,
                                 int32_t *back)
{
    if (!m_file || count <= 0)
        return;
    const Rint64 pos = Rint64(upos);
    // The common case, a row inside the window: a plain copy, no calls.
    if (!dataStale && pos >= cacheStart && pos + count <= cacheStart + cacheCount &&
        (!fore || !colorsStale)) {
        const uchar *src = cacheBytes.get() + (pos - cacheStart);
        for (int i = 0; i < count; ++i)
            data[i] = src[i];
        if (fore) {
            const RColor *c = cacheColors.get() + (pos - cacheStart);
            for (int i = 0; i < count; ++i) {
                fore[i] = c[i].fore;
                back[i] = c[i].back;
            }
        }
        return;
    }
    if (dataStale || pos < cacheStart || pos + count > cacheStart + cacheCount)
        RefillCache(pos, count);
    if (fore && colorsStale) {
        ApplyColors(cacheStart, cacheCount, cacheBytes.get(), cacheColors.get());
        colorsStale = 0;
    }
    // Bytes past the valid count (the document shrank before the view knew)
    // are zero without colour, never old buffer contents.
    const Rint64 offset = pos - cacheStart;
    const int valid = int(std::clamp<Rint64>(cacheCount - offset, 0, count));
    if (valid > 0)
        std::memcpy(data, cacheBytes.get() + offset, size_t(valid));
    if (valid < count)
        std::memset(data + valid, 0, size_t(count - valid));
    if (!fore)
        return;
    const RColor *c = cacheColors.get() + offset;
    for (int i = 0; i < valid; ++i) {
        fore[i] = c[i].fore;
        back[i] = c[i].back;
    }
    for (int i = valid; i < count; ++i) {
        fore[i] = -1;
        if (back)
            back[i] = -1;
    }
}

int TFormEdit::ApplyColors(Rint64 start, Rint64 size, uchar *data, RColor *colors)
{
    return int(ApplyColorLayers(start, size, data, colors));
}

Rint64 TFormEdit::ApplyColorLayers(Rint64 start, Rint64 size, const uchar *data, RColor *colors)
{
    if (size <= 0 || !m_file)
        return 0;
    start = std::max<Rint64>(start, 0);
    const Rint64 docSize = m_file->Size();
    if (start >= docSize)
        return 0;
    const Rint64 n = std::min(size, docSize - start);
    ++colorComposes;
    // All bits set: {-1, -1} in one fill.
    std::memset(static_cast<void *>(colors), 0xFF, size_t(n) * sizeof(RColor));
    const RTheme &theme = RTheme::Current();

    if (lockRangeOn)
        MergePairInto(colors, start, n, lockRangeStart, lockRangeStart + lockRangeSize,
                      ThemeSlotPair(theme, 42, 43));
    // Syntax and realtime template colours join here with their parts.
    if (templateColors)
        templateColors->GetColors(start, int(n), colors);
    const bool text = IsTextMode();
    for (auto it = enabledRules.rbegin(); it != enabledRules.rend(); ++it)
        if ((*it)->method != 2)
            (*it)->ApplyToColors(start, n, data, colors, endian, true, text);
    if (bookmarkColors)
        bookmarkColors->GetColors(start, int(n), colors);
    if (compare)
        compare->GetColors(start, int(n), colors, compare->pageB == this ? 1 : 0);
    if (findRanges)
        findRanges->GetColors(start, n, colors);
    if (gConfig && gConfig->HighlightModified && IsHexMode())
        if (RRangeList *modified = m_file->ChangedRanges())
            MergeRangesInto(*modified, colors, start, n, ThemeSlotPair(theme, 31, 32));
    return n;
}

void TFormEdit::SetLockRange(bool locked, Rint64 start, Rint64 size)
{
    lockRangeOn = locked;
    lockRangeStart = start;
    lockRangeSize = size;
}

RFindRanges *TFormEdit::GetFindRanges()
{
    if (!findRanges)
        findRanges = std::make_unique<RFindRanges>();
    return findRanges.get();
}

RFindRanges *TFormEdit::GetCountFindRanges()
{
    if (!countFindRanges)
        countFindRanges = std::make_unique<RFindRanges>();
    return countFindRanges.get();
}

void TFormEdit::DeleteFindRanges()
{
    findRanges.reset();
}

RFindRanges *TFormEdit::GetFindResults(int second)
{
    return second ? countFindRanges.get() : findRanges.get();
}

RCompare *TFormEdit::GetCompare()
{
    if (!compare)
        compare = new RCompare;
    return compare;
}

void TFormEdit::ClearCompare()
{
    if (!compare)
        return;
    for (TFormEdit *other : {compare->pageA, compare->pageB}) {
        if (!other || other == this)
            continue;
        other->compare = nullptr;
        emit other->onInvalidateAll(1);
    }
    compare->Clear();
}

RRangeList *TFormEdit::GetTemplateColors(bool create)
{
    if (!templateColors && create)
        templateColors = std::make_unique<RRangeList>(RRangeList::NoText);
    return templateColors.get();
}

void TFormEdit::On_InvalidateRange(qlonglong start, qlonglong end, int dataChanged)
{
    if (end < start)
        return;
    ScrollArea->Editor->InvalidateRange(start, end);
    ScrollArea->MiniMap->InvalidateRange(start, end);
    if (IsSplitViewShown()) {
        ScrollAreaTop->Editor->InvalidateRange(start, end);
        ScrollAreaTop->MiniMap->InvalidateRange(start, end);
    }
    if (dataChanged && IsTemplateResultsVisible(true))
        GridAuto->Refresh();
    if (IsCurrentPage())
        RPageHost::Get()->Notify(QStringLiteral("VisualizeInvalidateRange"), this);
}

void TFormEdit::On_InvalidateByte(qlonglong pos, int dataChanged)
{
    ScrollArea->Editor->InvalidateByte(pos);
    ScrollArea->MiniMap->InvalidateRange(pos, pos);
    if (IsSplitViewShown()) {
        ScrollAreaTop->Editor->InvalidateByte(pos);
        ScrollAreaTop->MiniMap->InvalidateRange(pos, pos);
    }
    if (dataChanged && IsTemplateResultsVisible(true))
        GridAuto->Refresh();
    if (IsCurrentPage())
        RPageHost::Get()->Notify(QStringLiteral("VisualizeInvalidateByte"), this);
}

void TFormEdit::On_InvalidateAll(int dataChanged)
{
    SetColorsDirty(true);
    ScrollArea->Editor->update();
    ScrollArea->MiniMap->InvalidateAll();
    if (IsSplitViewShown()) {
        ScrollAreaTop->Editor->update();
        ScrollAreaTop->MiniMap->InvalidateAll();
    }
    if (dataChanged && IsTemplateResultsVisible(true))
        GridAuto->Refresh();
    if (IsCurrentPage())
        RPageHost::Get()->Notify(QStringLiteral("VisualizeInvalidateAll"), this);
}

void TFormEdit::SetDataSize(Rint64 size)
{
    if (size == MainView()->fileSize)
        return;
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop}) {
        area->Editor->SetFileSize(size, suspendInvalidation != 0);
        area->MiniMap->SetFileSize(size);
    }
    if (IsCurrentPage() && !suspendInvalidation)
        RPageHost::Get()->Notify(QStringLiteral("UpdateStatusBar"), this);
}
