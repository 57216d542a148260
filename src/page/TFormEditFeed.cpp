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
#include "editor/TFormVisualize.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"
#include "search/RFindRanges.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RTheme.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

// Bytes of the read-ahead: many windows, few enough to stay in the
// processor's cache. The first read after the bytes went stale is
// shorter, so a repaint after each edit reads and colours little.
constexpr int kPageReadAhead = 64 * 1024;
constexpr int kPageFirstReadAhead = 8 * 1024;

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

// A row's bytes: whole 16-byte blocks the compiler copies in registers.
inline void CopyRowBytes(const uchar *from, int count, uchar *to)
{
    for (; count >= 16; count -= 16, from += 16, to += 16)
        std::memcpy(to, from, 16);
    if (count > 0)
        std::memcpy(to, from, size_t(count));
}

// Splits a row's colour pairs into the views' two arrays.
inline void CopyRowColors(const RColor *c, int count, int32_t *fore, int32_t *back)
{
    if (!back) {
        for (int i = 0; i < count; ++i)
            fore[i] = c[i].fore;
        return;
    }
    for (int i = 0; i < count; ++i) {
        fore[i] = c[i].fore;
        back[i] = c[i].back;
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
    if (cap < count || cap < needed) {
        const int grown = int(std::max<Rint64>(count, needed));
        cacheBytes.reset(new uchar[size_t(grown)]());
        cacheColors.reset(new RColor[size_t(grown)]);
        cacheUnreadable.reset();
        cacheCapacity = grown;
    }
    // Taken before reading: an edit notified during the read marks the
    // bytes stale again for the next request.
    if (dataStale.exchange(0) != 0) {
        aheadCount = 0;
        aheadColored = 0;
    }
    const Rint64 size = m_file->Size();
    const int count2 = int(std::clamp<Rint64>(size - start, 0, cacheCapacity));
    cacheStart = start;
    cacheCount = count2;
    ++cacheRefills;
    // Scrolling moves the window over the read-ahead: no bytes are copied
    // and the colours made for the read-ahead serve every window in it.
    if (!HasRealtimeFunction() && count2 > 0 && count2 <= kPageReadAhead / 4 &&
        LoadAhead(start, count2)) {
        windowBytes = aheadBytes.get() + (start - aheadStart);
        windowColors = aheadColors.get() + (start - aheadStart);
        windowUnreadable =
            aheadHasUnreadable ? aheadUnreadable.get() + (start - aheadStart) : nullptr;
        colorsStale = aheadColored ? 0 : 1;
        return;
    }
    windowBytes = cacheBytes.get();
    windowColors = cacheColors.get();
    windowUnreadable = nullptr;
    if (cacheCount > 0) {
        const Rint64 got = ReadDocument(cacheStart, cacheCount, cacheBytes.get());
        // A read that failed (or came through a read-ahead that did) keeps
        // its bytes when the document says which of them are unreadable.
        if (got != cacheCount || aheadHasUnreadable) {
            if (!cacheUnreadable)
                cacheUnreadable.reset(new uchar[size_t(cacheCapacity)]);
            if (m_file->MarkUnreadable(cacheStart, cacheCount, cacheUnreadable.get()))
                windowUnreadable = cacheUnreadable.get();
            else if (got != cacheCount)
                cacheCount = int(std::max<Rint64>(0, got));
        }
    }
    colorsStale = 1;
}

// Makes the read-ahead hold [pos, pos + count): the stretch after the
// request, or before it while scrolling back. Its start is even so that
// two-byte units are coloured whole. False when the document could not be
// read.
bool TFormEdit::LoadAhead(Rint64 pos, Rint64 count)
{
    if (pos >= aheadStart && pos + count <= aheadStart + aheadCount)
        return true;
    const Rint64 size = m_file->Size();
    const bool scrolling = aheadCount > 0;
    const Rint64 span =
        scrolling || count > kPageFirstReadAhead / 2 ? kPageReadAhead : kPageFirstReadAhead;
    const bool backwards = scrolling && pos < aheadStart;
    Rint64 start = backwards ? pos + count - span + 1 : pos;
    start = std::clamp<Rint64>(start, 0, std::max<Rint64>(0, size - span));
    start = std::min(start, pos) & ~Rint64(1);
    Rint64 want = std::min<Rint64>(span, size - start);
    if (start + want < pos + count) {
        start = pos & ~Rint64(1);
        want = std::min<Rint64>(span, size - start);
    }
    aheadCount = 0;
    aheadColored = 0;
    if (want <= 0 || start + want < pos + count)
        return false;
    if (!aheadBytes) {
        aheadBytes.reset(new uchar[size_t(kPageReadAhead)]);
        // All bits set: no colour until the first pass makes them.
        aheadColors.reset(new RColor[size_t(kPageReadAhead)]);
        std::memset(static_cast<void *>(aheadColors.get()), 0xFF,
                    size_t(kPageReadAhead) * sizeof(RColor));
    }
    ++documentReads;
    aheadHasUnreadable = false;
    if (m_file->ReadBytes(start, want, aheadBytes.get(), true) != want) {
        // Bytes the document marks as unreadable stay beside the rest,
        // which were read; any other failure leaves nothing.
        if (!aheadUnreadable)
            aheadUnreadable.reset(new uchar[size_t(kPageReadAhead)]);
        if (!m_file->MarkUnreadable(start, want, aheadUnreadable.get()))
            return false;
        aheadHasUnreadable = true;
    }
    aheadStart = start;
    aheadCount = int(want);
    return true;
}

// Bytes for a window of its own: through the read-ahead when it is short.
Rint64 TFormEdit::ReadDocument(Rint64 pos, Rint64 count, uchar *out)
{
    if (count <= 0)
        return 0;
    if (count <= kPageReadAhead / 4 && LoadAhead(pos, count)) {
        std::memcpy(out, aheadBytes.get() + (pos - aheadStart), size_t(count));
        return count;
    }
    ++documentReads;
    return m_file->ReadBytes(pos, count, out, true);
}

// Colours of the window: one pass over the whole read-ahead when the window
// lies in it, else over the window's own bytes.
void TFormEdit::ColorWindow()
{
    if (windowBytes != cacheBytes.get() && aheadCount > 0) {
        if (!aheadColored) {
            const Rint64 n = std::max<Rint64>(
                0, ApplyColorLayers(aheadStart, aheadCount, aheadBytes.get(), aheadColors.get()));
            // Past a document that shrank unseen: no colour.
            if (n < aheadCount)
                std::memset(static_cast<void *>(aheadColors.get() + n), 0xFF,
                            size_t(aheadCount - n) * sizeof(RColor));
            aheadColored = 1;
        }
        return;
    }
    ApplyColors(cacheStart, cacheCount, cacheBytes.get(), cacheColors.get());
}

void TFormEdit::EditorGetHexData(Ruint64 upos, int count, uchar *data, int32_t *fore,
                                 int32_t *back)
{
    const Rint64 pos = Rint64(upos);
    if (!dataStale && count > 0) {
        // The common case, a row inside the window: plain copies, no calls.
        const Rint64 offset = pos - cacheStart;
        if (offset >= 0 && offset + count <= cacheCount) {
            if (!fore) {
                CopyRowBytes(windowBytes + offset, count, data);
                return;
            }
            if (!colorsStale) {
                CopyRowBytes(windowBytes + offset, count, data);
                CopyRowColors(windowColors + offset, count, fore, back);
                return;
            }
        } else if (!fore) {
            // Bytes alone need no window: the read-ahead holds them.
            const Rint64 ahead = pos - aheadStart;
            if (ahead >= 0 && ahead + count <= aheadCount) {
                CopyRowBytes(aheadBytes.get() + ahead, count, data);
                return;
            }
        }
    }
    FeedRow(pos, count, data, fore, back);
}

bool TFormEdit::EditorGetUnreadable(Ruint64 upos, int count, uchar *mask)
{
    const Rint64 pos = Rint64(upos);
    if (!m_file || count <= 0)
        return false;
    auto from = [&](const uchar *marks) {
        if (!marks)
            return false;
        std::memcpy(mask, marks, size_t(count));
        return std::memchr(marks, 1, size_t(count)) != nullptr;
    };
    // Rows of the window or the read-ahead: the marks taken with their bytes.
    if (!dataStale) {
        const Rint64 offset = pos - cacheStart;
        if (offset >= 0 && offset + count <= cacheCount)
            return from(windowUnreadable ? windowUnreadable + offset : nullptr);
        const Rint64 ahead = pos - aheadStart;
        if (ahead >= 0 && ahead + count <= aheadCount)
            return from(aheadHasUnreadable ? aheadUnreadable.get() + ahead : nullptr);
    }
    return m_file->MarkUnreadable(pos, count, mask);
}

// The row after a refill of the window and of its colours.
void TFormEdit::FeedRow(Rint64 pos, int count, uchar *data, int32_t *fore, int32_t *back)
{
    if (!m_file || count <= 0)
        return;
    if (dataStale || pos < cacheStart || pos + count > cacheStart + cacheCount)
        RefillCache(pos, count);
    if (fore && colorsStale) {
        ColorWindow();
        colorsStale = 0;
    }
    // Bytes past the valid count (the document shrank before the view knew)
    // are zero without colour, never old buffer contents.
    const Rint64 offset = pos - cacheStart;
    const int valid = int(std::clamp<Rint64>(cacheCount - offset, 0, count));
    if (valid > 0)
        std::memcpy(data, windowBytes + offset, size_t(valid));
    if (valid < count)
        std::memset(data + valid, 0, size_t(count - valid));
    if (!fore)
        return;
    if (valid > 0)
        CopyRowColors(windowColors + offset, valid, fore, back);
    for (int i = std::max(valid, 0); i < count; ++i) {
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
    // Syntax colours lie below every other layer; without a syntax the
    // template's realtime colours take their place.
    bool syntaxColoured = false;
    {
        std::shared_lock<std::shared_mutex> lock(*locks[0]);
        if (parseState && syntax && IsTextMode())
            syntaxColoured = parseState->ColourRange(start, n, data, colors) == 0;
    }
    if (!syntaxColoured && !parseState && HasRealtimeFunction())
        ApplyRealtimeColors(start, n, data, colors);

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
    if (floatingBookmarkColors)
        floatingBookmarkColors->GetColors(start, int(n), colors);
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
    if (!findRanges) {
        findRanges = std::make_unique<RFindRanges>();
        // The results drop the hits an edit takes; the panels show it.
        findRanges->onHitsRemoved = [this] {
            RunOnPageThread([this] { RPageHost::Get()->UpdateFindResults(this); });
        };
    }
    // The page's hits move with its document's bytes.
    if (findRanges->GetDocument() != m_file)
        findRanges->FollowDocument(m_file);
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
    // The comparison forgets the other page too, or it would wait for that
    // page to free it after that page has let it go.
    for (TFormEdit **side : {&compare->pageA, &compare->pageB}) {
        TFormEdit *other = *side;
        if (!other || other == this)
            continue;
        *side = nullptr;
        other->compare = nullptr;
        emit other->onInvalidateAll(1);
    }
    compare->Clear();
}

void TFormEdit::ReleaseCompare()
{
    if (!compare)
        return;
    // The page's document may close with it: its side stops following it.
    if (compare->pageA == this) {
        compare->Untrack(0);
        compare->pageA = nullptr;
    }
    if (compare->pageB == this) {
        compare->Untrack(1);
        compare->pageB = nullptr;
    }
    if (!compare->pageA && !compare->pageB)
        delete compare;
    compare = nullptr;
}

RRangeList *TFormEdit::GetTemplateColors(bool create)
{
    if (!templateColors && create)
        templateColors = std::make_unique<RRangeList>(RRangeList::NoText);
    return templateColors.get();
}

// The Visualize panel draws again only the rows that show the range, and
// only while it follows one of this page's views.
static void VisualizeInvalidateRange(TFormEdit *page, qint64 from, qint64 to)
{
    TFormVisualize *panel = TFormVisualize::Get();
    if (!panel || !page->IsCurrentPage())
        return;
    REditOrvo *followed = panel->MiniMap->editor;
    if (followed && (followed == page->MainView() || followed == page->SplitView()))
        panel->InvalidateRange(from, to);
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
    VisualizeInvalidateRange(this, start, end);
}

void TFormEdit::On_InvalidateByte(qlonglong pos, int dataChanged)
{
    // A map repaints nothing for an empty range: the byte's row is the
    // range up to the next byte.
    ScrollArea->Editor->InvalidateByte(pos);
    ScrollArea->MiniMap->InvalidateRange(pos, pos + 1);
    if (IsSplitViewShown()) {
        ScrollAreaTop->Editor->InvalidateByte(pos);
        ScrollAreaTop->MiniMap->InvalidateRange(pos, pos + 1);
    }
    if (dataChanged && IsTemplateResultsVisible(true))
        GridAuto->Refresh();
    VisualizeInvalidateRange(this, pos, pos + 1);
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
        RPageHost::Get()->VisualizeInvalidateAll(this);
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
        RPageHost::Get()->UpdateStatusBar(this);
}
