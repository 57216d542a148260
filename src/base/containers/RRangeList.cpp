#include "base/containers/RRangeList.h"

#include "base/containers/RColorFill.h"
#include "base/containers/RListCore.h"
#include "base/streams/RStream.h"
#include "base/streams/RThemeColors.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using RRangeLock = std::lock_guard<std::recursive_mutex>;

// A colour that is neither none (-1) nor a theme reference (0xFD......):
// one test for both sides of a pair.
static inline bool RRangePlainColor(int32_t value)
{
    return GetColorTopByte(value) < 0xFDu;
}

static inline bool RRangeOtherPair(const RColor &colors)
{
    return !RRangePlainColor(colors.fore) || !RRangePlainColor(colors.back);
}

// A background and no foreground, as find hits are coloured.
static inline bool RRangeBackOnlyPair(const RColor &colors)
{
    return colors.fore == R_COLOR_NONE && RRangePlainColor(colors.back);
}

void RRangeList::CountPair(const RColor &colors, int step)
{
    if (RRangeOtherPair(colors)) {
        otherPairs += step;
        if (RRangeBackOnlyPair(colors))
            backOnlyPairs += step;
    }
}

RRangeList::RRangeList(int32_t mode) : textMode(mode) {}

RRangeList::~RRangeList()
{
    Clear();
}

void RRangeList::Clear()
{
    RRangeLock lock(mutex);
    ++version;
    if (textMode == OwnedText)
        for (RRangeItem &r : ranges)
            delete static_cast<QString *>(r.text);
    // The array stays for the next ranges.
    ranges.clear();
    otherPairs = 0;
    backOnlyPairs = 0;
}

void RRangeList::DeleteAt(int index)
{
    RRangeLock lock(mutex);
    ++version;
    DeleteAtLocked(index);
}

void RRangeList::DeleteAtLocked(int index)
{
    R_LIST_CHECK(index >= 0 && index < GetCount(), "RRangeList", "Delete");
    ++version;
    if (textMode == OwnedText)
        delete static_cast<QString *>(GetItem(index)->text);
    CountPair(GetItem(index)->colors, -1);
    ranges.erase(ranges.begin() + index);
}

// Index -1 appends. Moves the ranges from index on: pointers to them from
// before the call are stale after it.
void RRangeList::InsertItem(int index, const RRangeItem &item)
{
    if (index == -1)
        index = GetCount();
    R_LIST_CHECK(index >= 0 && index <= GetCount(), "RRangeList", "Insert");
    ++version;
    CountPair(item.colors, 1);
    ranges.insert(ranges.begin() + index, item);
}

void RRangeList::InsertNew(int index, Rint64 start, Rint64 length, const RColor &colors)
{
    InsertItem(index, RRangeItem{start, length, colors, nullptr});
}

int RRangeList::FindIndex(Rint64 position) const
{
    RRangeLock lock(mutex);
    return FindIndexLocked(position);
}

int RRangeList::FindIndexLocked(Rint64 position) const
{
    if (lookupVersion == version && lookupPosition == position)
        return lookupIndex;
    lookupVersion = version;
    lookupPosition = position;
    lookupIndex = SearchIndex(position);
    return lookupIndex;
}

int RRangeList::SearchIndex(Rint64 position) const
{
    return SearchRangeStart(GetCount(), position, [this](int i) { return GetItem(i)->start; });
}

void RRangeList::Add(Rint64 start, Rint64 length, const RColor &colors, bool matchColors)
{
    RRangeLock lock(mutex);
    ++version;
    RemoveLocked(start, length, false, false);
    const int i = SearchIndex(start);
    if (i < 0) {
        InsertNew(-1, start, length, colors);
        return;
    }
    const Rint64 end = RangeEnd(start, length);
    RRangeItem *r = ItemAt(i);
    const bool same = !matchColors || r->colors == colors;
    if (r->start <= start && r->End() >= end && same)
        return;
    if (r->End() == start && same) {
        r->length += length;
        if (i + 1 < GetCount()) {
            RRangeItem *next = ItemAt(i + 1);
            if (next->start == r->End() && (!matchColors || next->colors == r->colors)) {
                r->length += next->length;
                DeleteAtLocked(i + 1);
            }
        }
        return;
    }
    if (end == r->start && same) {
        r->start = start;
        r->length += length;
        return;
    }
    InsertNew(r->start < start ? i + 1 : i, start, length, colors);
}

int RRangeList::AddAt(Rint64 start, Rint64 length, const RColor &colors, int index,
                      const QString *text, void *pointer)
{
    RRangeLock lock(mutex);
    ++version;
    RRangeItem r{start, length, colors, nullptr};
    if (textMode == OwnedText && text)
        r.text = new QString(*text);
    else if (textMode == BorrowedPointer)
        r.text = pointer;
    InsertItem(index, r);
    return 0;
}

void RRangeList::AppendItems(const RRangeItem *items, int count)
{
    RRangeLock lock(mutex);
    ++version;
    for (int i = 0; i < count; ++i) {
        R_LIST_CHECK(!items[i].text, "RRangeList", "AppendItems");
        CountPair(items[i].colors, 1);
    }
    ranges.insert(ranges.end(), items, items + count);
}

void RRangeList::SetText(int index, const QString &text)
{
    RRangeLock lock(mutex);
    if (textMode != OwnedText)
        return;
    R_LIST_CHECK(index >= 0 && index < GetCount(), "RRangeList", "SetText");
    RRangeItem *r = ItemAt(index);
    delete static_cast<QString *>(r->text);
    r->text = new QString(text);
}

int RRangeList::Remove(Rint64 start, Rint64 length, bool whole, bool skipEmpty)
{
    RRangeLock lock(mutex);
    ++version;
    return RemoveLocked(start, length, whole, skipEmpty);
}

int RRangeList::RemoveLocked(Rint64 start, Rint64 length, bool whole, bool skipEmpty)
{
    int i = SearchIndex(start);
    if (i < 0)
        return 0;
    const Rint64 end = RangeEnd(start, length);
    int result = 0;
    RRangeItem *r = ItemAt(i);
    if (r->start < start) {
        const Rint64 rEnd = r->End();
        if (rEnd > start && whole) {
            DeleteAtLocked(i);
            result = 1;
        } else {
            if (rEnd > start) {
                // Split when the stretch lies inside the range; r moves
                // with the insert, so it is cut first.
                r->length = start - r->start;
                if (rEnd > end)
                    InsertNew(i + 1, end, rEnd - end, RColor(r->colors));
            }
            ++i;
        }
    }
    while (i < GetCount()) {
        RRangeItem *q = ItemAt(i);
        if (q->start >= end)
            break;
        if (skipEmpty && q->length == 0 && q->start == start) {
            ++i;
            continue;
        }
        if (whole || q->End() <= end) {
            DeleteAtLocked(i);
            result = 1;
        } else {
            q->length -= end - q->start;
            q->start = end;
            break;
        }
    }
    return result;
}

void RRangeList::ShiftForInsert(Rint64 position, Rint64 length)
{
    RRangeLock lock(mutex);
    ++version;
    int i = SearchIndex(position);
    if (i < 0)
        return;
    RRangeItem *r = ItemAt(i);
    if (r->start < position) {
        if (r->End() > position)
            r->length += length;
        ++i;
    }
    for (; i < GetCount(); ++i)
        ItemAt(i)->start = RangeEnd(ItemAt(i)->start, length);
}

int RRangeList::ShiftForDelete(Rint64 position, Rint64 length, bool whole, bool skipEmpty)
{
    RRangeLock lock(mutex);
    ++version;
    const int i = SearchIndex(position);
    if (i < 0)
        return 0;
    const int result = RemoveLocked(position, length, whole, skipEmpty);
    for (int j = i; j < GetCount(); ++j) {
        RRangeItem *r = ItemAt(j);
        if (r->start > position)
            r->start -= length;
    }
    return result;
}

void RRangeList::CopyRange(Rint64 start, Rint64 length, RRangeList &target) const
{
    RRangeLock lock(mutex);
    int i = FindIndexLocked(start);
    if (i < 0)
        return;
    const Rint64 end = RangeEnd(start, length);
    const RRangeItem *r = GetItem(i);
    if (r->start < start) {
        if (r->End() > start)
            target.InsertNew(-1, 0, std::min(length, r->End() - start), r->colors);
        ++i;
    }
    for (; i < GetCount(); ++i) {
        const RRangeItem *q = GetItem(i);
        if (q->start >= end)
            break;
        const bool clipped = q->End() > end;
        target.InsertNew(-1, q->start - start, clipped ? end - q->start : q->length, q->colors);
        if (clipped)
            break;
    }
}

void RRangeList::PasteRanges(Rint64 start, Rint64 length, const RRangeList &source)
{
    RRangeLock lock(mutex);
    ++version;
    RemoveLocked(start, length, false, false);
    const int n = source.GetCount();
    if (n == 0)
        return;
    int i = SearchIndex(start);
    if (i >= 0 && GetItem(i)->start > start)
        --i;
    for (int k = 0; k < n; ++k) {
        const RRangeItem *q = source.GetItem(k);
        const Rint64 s = RangeEnd(start, q->start);
        if (k == 0 && i >= 0 && GetItem(i)->End() == s) {
            ItemAt(i)->length += q->length;
            continue;
        }
        if (k == n - 1 && i + 1 < GetCount() && GetItem(i + 1)->start == RangeEnd(s, q->length)) {
            RRangeItem *next = ItemAt(i + 1);
            next->start = s;
            next->length += q->length;
            continue;
        }
        InsertNew(i + 1, s, q->length, q->colors);
        ++i;
    }
}

void RRangeList::Assign(const RRangeList &source)
{
    RRangeLock lock(mutex);
    Clear();
    ranges.reserve(source.ranges.size());
    for (const RRangeItem &q : source.ranges) {
        RRangeItem r{q.start, q.length, q.colors, nullptr};
        // A text is taken over only from a list that stores the same kind:
        // a borrowed pointer is no QString to copy, and an owned string
        // would dangle once the source drops it.
        if (textMode == OwnedText && source.textMode == OwnedText && q.text)
            r.text = new QString(*q.Text());
        else if (textMode == BorrowedPointer && source.textMode == BorrowedPointer)
            r.text = q.text;
        CountPair(r.colors, 1);
        ranges.push_back(r);
    }
}

bool RRangeList::Read(FILE *stream, bool withColors, const RColor *defaultColors)
{
    RRangeLock lock(mutex);
    Clear();
    int32_t count = 0;
    if (ReadInt32(count, stream) != 1)
        return false;
    if (count <= 0)
        return true;
    if (!StreamCountFits(stream, count, withColors ? 24 : 16)) {
        StreamMarkDamaged(stream);
        return false;
    }
    const RColor fallback = defaultColors ? *defaultColors : RColor();
    for (int32_t k = 0; k < count; ++k) {
        Rint64 start = 0, length = 0;
        RColor colors = fallback;
        size_t got = ReadInt64(start, stream) + ReadInt64(length, stream);
        if (withColors)
            got += colors.Read(stream);
        if (got != (withColors ? 4u : 2u))
            return false;
        InsertNew(-1, start, length, colors);
    }
    return true;
}

void RRangeList::Write(FILE *stream, bool withColors) const
{
    RRangeLock lock(mutex);
    WriteInt32(GetCount(), stream);
    for (int k = 0; k < GetCount(); ++k) {
        const RRangeItem *r = GetItem(k);
        WriteInt64(r->start, stream);
        WriteInt64(r->length, stream);
        if (withColors)
            r->colors.Write(stream);
    }
}

// The fills and walks below go whole into the callers built for wider
// stores: a call left out of line runs without them.
#define R_RANGE_INLINE __attribute__((always_inline))

// Fills out[0, n). The ranges on screen are mostly short, so a run is a
// few wide stores, the last one overlapping, instead of a loop that a
// compiler widens only for long runs. The callers are built for the wider
// stores of the processor as well (target_clones), where these become one
// instruction each.
template<class T>
static inline R_RANGE_INLINE void RRangeListFillN(T *out, size_t n, T value)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "words of 4 or 8 bytes");
    typedef T RRangeWide __attribute__((vector_size(32), may_alias));
    typedef T RRangeNarrow __attribute__((vector_size(16), may_alias));
    const size_t length = n * sizeof(T);
    char *bytes = reinterpret_cast<char *>(out);
    if (length >= 32) {
        const RRangeWide v = RRangeWide{} + value;
        std::memcpy(bytes, &v, 32);
        if (length > 32) {
            // Past two stores the run is long enough for a loop's cost.
            if (__builtin_expect(length > 64, 0))
                for (size_t i = 32; i + 32 < length; i += 32)
                    std::memcpy(bytes + i, &v, 32);
            std::memcpy(bytes + length - 32, &v, 32);
        }
    } else if (length >= 16) {
        const RRangeNarrow v = RRangeNarrow{} + value;
        std::memcpy(bytes, &v, 16);
        if (length > 16)
            std::memcpy(bytes + length - 16, &v, 16);
    } else {
        for (size_t k = 0; k < n; ++k)
            out[k] = value;
    }
}

// Fills out[a, b).
template<class T> static inline R_RANGE_INLINE void RRangeListFill(T *out, int a, int b, T value)
{
    RRangeListFillN(out + a, size_t(b - a), value);
}

// Fills fore[0, n) and back[0, n) alike, with one test of the length for
// both.
static inline R_RANGE_INLINE void RRangeListFillBoth(int32_t *fore, int32_t *back, size_t n,
                                                     int32_t f, int32_t b)
{
    typedef int32_t RRangeWide __attribute__((vector_size(32), may_alias));
    typedef int32_t RRangeNarrow __attribute__((vector_size(16), may_alias));
    const size_t length = n * sizeof(int32_t);
    char *fb = reinterpret_cast<char *>(fore);
    char *bb = reinterpret_cast<char *>(back);
    if (length >= 32) {
        const RRangeWide vf = RRangeWide{} + f, vb = RRangeWide{} + b;
        std::memcpy(fb, &vf, 32);
        std::memcpy(bb, &vb, 32);
        if (length > 32) {
            if (__builtin_expect(length > 64, 0))
                for (size_t i = 32; i + 32 < length; i += 32) {
                    std::memcpy(fb + i, &vf, 32);
                    std::memcpy(bb + i, &vb, 32);
                }
            std::memcpy(fb + length - 32, &vf, 32);
            std::memcpy(bb + length - 32, &vb, 32);
        }
    } else if (length >= 16) {
        const RRangeNarrow vf = RRangeNarrow{} + f, vb = RRangeNarrow{} + b;
        std::memcpy(fb, &vf, 16);
        std::memcpy(bb, &vb, 16);
        std::memcpy(fb + length - 16, &vf, 16);
        std::memcpy(bb + length - 16, &vb, 16);
    } else {
        for (size_t k = 0; k < n; ++k) {
            fore[k] = f;
            back[k] = b;
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define R_RANGE_WIDE_STORES __attribute__((target_clones("avx2", "default")))
#else
#define R_RANGE_WIDE_STORES
#endif

// The part of the window [start, start + count) a range covers, as [a, b);
// false when the range starts at or after the window's end (and so do all
// later ones).
static inline R_RANGE_INLINE bool RRangeClip(const RRangeItem *r, Rint64 start, int count,
                                             Rint64 end, int *a, int *b)
{
    const Rint64 rs = r->start;
    if (rs >= end)
        return false;
    const Rint64 re = RangeEnd(rs, r->length);
    *a = rs > start ? int(rs - start) : 0;
    *b = re < end ? int(re - start) : count;
    return true;
}

// Whether a range lies wholly inside the window, with its offset there: a
// range before the window wraps to a huge offset, a negative length to a
// huge length.
static inline R_RANGE_INLINE bool RRangeInside(const RRangeItem *r, Rint64 start, int count,
                                               uint64_t *offset)
{
    *offset = uint64_t(r->start) - uint64_t(start);
    return *offset < uint64_t(count) && uint64_t(r->length) <= uint64_t(count) - *offset;
}

// The ranges a window [start, start + count) may meet: from the one at or
// before start to the list's end (a loop stops at the first range past the
// window's end). False when there are none.
struct RRangeWindow
{
    const RRangeItem *items;
    int first, n;
    Rint64 end;
};
static inline R_RANGE_INLINE bool RRangeOpenWindow(const RRangeList &list, Rint64 start, int count,
                                                   RRangeWindow *w)
{
    w->first = list.FindIndex(start);
    if (w->first < 0 || count <= 0)
        return false;
    w->end = RangeEnd(start, count);
    w->items = list.GetItem(0);
    w->n = list.GetCount();
    return true;
}

// The ranges of a list that overlap [start, start + count) in order, with
// the part of the stretch each covers. Reads the array and the count once:
// the fills write 32-bit values that the compiler would otherwise have to
// assume alias them.
template<class Fill>
static inline R_RANGE_INLINE void RRangeListWalk(const RRangeList &list, Rint64 start, int count,
                                                 Fill &&fill)
{
    RRangeWindow w;
    if (!RRangeOpenWindow(list, start, count, &w))
        return;
    for (int i = w.first; i < w.n; ++i) {
        const RRangeItem *r = &w.items[i];
        int a, b;
        if (!RRangeClip(r, start, count, w.end, &a, &b))
            break;
        if (b > a)
            fill(r->colors, a, b);
    }
}


// The colours of a range that are not a plain pair: theme references
// resolved, a side of none left as it was.
static __attribute__((noinline)) void RRangeGetOtherColors(RColor c, int a, int b, RColor *colors)
{
    // Resolving once per range is the same as once per byte: the result
    // of a side does not depend on the byte's old value unless it is -1.
    if (IsThemeColorRef(c.fore) || IsThemeColorRef(c.back)) {
        RColor resolved(-1, -1);
        RColor::ResolveTheme(resolved, c);
        c = resolved;
    }
    if (c.fore != R_COLOR_NONE && c.back != R_COLOR_NONE) {
        for (int k = a; k < b; ++k)
            colors[k] = c;
    } else if (c.fore != R_COLOR_NONE) {
        for (int k = a; k < b; ++k)
            colors[k].fore = c.fore;
    } else if (c.back != R_COLOR_NONE) {
        for (int k = a; k < b; ++k)
            colors[k].back = c.back;
    }
}

// GetColors for a range that is not wholly inside the window or not in a
// plain pair: false when it starts past the window (and so do the rest).
static __attribute__((noinline)) bool RRangeGetEdgeColors(const RRangeItem *r, Rint64 start,
                                                          int count, Rint64 end, RColor *colors)
{
    int a, b;
    if (!RRangeClip(r, start, count, end, &a, &b))
        return false;
    if (b > a)
        RRangeGetOtherColors(r->colors, a, b, colors);
    return true;
}

// GetColors for a list of background-only pairs (find results): one test
// per range is left. A function of its own, so that the loop keeps its few
// values in registers.
static __attribute__((noinline)) void RRangeGetBacks(const RRangeItem *r, const RRangeItem *last,
                                                     Rint64 start, int count, Rint64 end,
                                                     RColor *colors)
{
    for (; r != last; ++r) {
        uint64_t offset;
        if (__builtin_expect(RRangeInside(r, start, count, &offset), 1))
            RFillBacks(colors + offset, uint64_t(r->length), r->colors.back);
        else if (!RRangeGetEdgeColors(r, start, count, end, colors))
            break;
    }
}

R_RANGE_WIDE_STORES void RRangeList::GetColors(Rint64 start, int count, RColor *colors) const
{
    RRangeLock lock(mutex);
    // Whole pairs as single 64-bit words (may_alias keeps this legal for
    // RColor storage); the fore colour is the first half.
    typedef uint64_t RRangePairWord __attribute__((may_alias));
    static_assert(sizeof(RColor) == sizeof(RRangePairWord), "a colour pair is one word");
    RRangePairWord *words = reinterpret_cast<RRangePairWord *>(colors);
    RRangeWindow w;
    if (!RRangeOpenWindow(*this, start, count, &w))
        return;
    // A window on screen holds thousands of short ranges wholly inside it
    // in plain colours: those take the shortest way, and the few others
    // (cut by the window's edges, theme or missing colours) a call, so
    // that the loop stays small. A list with plain pairs only needs no
    // test of the colours at all.
    auto walk = [&](auto checkColors) R_RANGE_INLINE {
        for (const RRangeItem *r = w.items + w.first, *last = w.items + w.n; r != last; ++r) {
            uint64_t offset;
            RRangePairWord both;
            std::memcpy(&both, &r->colors, sizeof both);
            if (__builtin_expect(RRangeInside(r, start, count, &offset) &&
                                     (!checkColors || (RRangePlainColor(int32_t(both)) &&
                                                       RRangePlainColor(int32_t(both >> 32)))),
                                 1))
                RRangeListFillN(words + offset, size_t(r->length), both);
            else if (checkColors && int32_t(both) == R_COLOR_NONE &&
                     RRangePlainColor(int32_t(both >> 32)) &&
                     RRangeInside(r, start, count, &offset))
                // Background only (find hits): the fore colours stay.
                RFillBacks(colors + offset, uint64_t(r->length), int32_t(both >> 32));
            else if (!RRangeGetEdgeColors(r, start, count, w.end, colors))
                break;
        }
    };
    if (otherPairs == 0) {
        walk(std::false_type());
    } else if (backOnlyPairs == GetCount()) {
        RRangeGetBacks(w.items + w.first, w.items + w.n, start, count, w.end, colors);
    } else {
        walk(std::true_type());
    }
}

// GetColorArrays for a range that is not wholly inside the window or lacks
// a side: false when it starts past the window (and so do the rest).
static __attribute__((noinline)) bool RRangeFillEdgeArrays(const RRangeItem *r, Rint64 start,
                                                           int count, Rint64 end, int32_t *fore,
                                                           int32_t *back)
{
    int a, b;
    if (!RRangeClip(r, start, count, end, &a, &b))
        return false;
    if (b <= a)
        return true;
    if (r->colors.fore != R_COLOR_NONE)
        RRangeListFill(fore, a, b, r->colors.fore);
    if (r->colors.back != R_COLOR_NONE)
        RRangeListFill(back, a, b, r->colors.back);
    return true;
}

// Shared by GetColorArrays and FillColorArrays: pair null takes each
// range's own colours. The usual call (both arrays, own colours) has a
// loop of its own.
R_RANGE_WIDE_STORES static void RRangeListFillArrays(const RRangeList &list, Rint64 start,
                                                     int count, int32_t *fore, int32_t *back,
                                                     const RColor *pair)
{
    if (fore && back && !pair) {
        // The usual call, as GetColors: ranges wholly inside with both
        // sides first, the others through a call.
        RRangeWindow w;
        if (!RRangeOpenWindow(list, start, count, &w))
            return;
        auto walk = [&](auto checkColors) R_RANGE_INLINE {
            for (const RRangeItem *r = w.items + w.first, *last = w.items + w.n; r != last;
                 ++r) {
                const RColor c = r->colors;
                uint64_t offset;
                if (__builtin_expect(RRangeInside(r, start, count, &offset) &&
                                         (!checkColors ||
                                          (c.fore != R_COLOR_NONE && c.back != R_COLOR_NONE)),
                                     1)) {
                    RRangeListFillBoth(fore + offset, back + offset, size_t(r->length), c.fore,
                                       c.back);
                } else if (!RRangeFillEdgeArrays(r, start, count, w.end, fore, back)) {
                    break;
                }
            }
        };
        if (list.HasOnlyPlainPairs())
            walk(std::false_type());
        else
            walk(std::true_type());
        return;
    }
    RRangeListWalk(list, start, count, [=](RColor c, int a, int b) R_RANGE_INLINE {
        if (pair)
            c = *pair;
        if (fore && c.fore != R_COLOR_NONE)
            RRangeListFill(fore, a, b, c.fore);
        if (back && c.back != R_COLOR_NONE)
            RRangeListFill(back, a, b, c.back);
    });
}

void RRangeList::GetColorArrays(Rint64 start, int count, int32_t *fore, int32_t *back) const
{
    RRangeLock lock(mutex);
    RRangeListFillArrays(*this, start, count, fore, back, nullptr);
}

void RRangeList::FillColorArrays(Rint64 start, int count, int32_t *fore, int32_t *back,
                                 const RColor &pair) const
{
    RRangeLock lock(mutex);
    RRangeListFillArrays(*this, start, count, fore, back, &pair);
}

void RRangeList::MarkBytes(Rint64 start, int count, uint32_t *words, uint32_t insideFlag,
                           uint32_t startFlag, uint32_t endFlag, int unitWidth) const
{
    RRangeLock lock(mutex);
    const int first = FindIndexLocked(start);
    if (first < 0 || count <= 0)
        return;
    const Rint64 end = RangeEnd(start, count);
    for (int i = first; i < GetCount(); ++i) {
        const RRangeItem *r = GetItem(i);
        if (r->start >= end)
            break;
        const Rint64 lo = std::max(r->start, start);
        const Rint64 hi = std::min(r->End(), end);
        for (Rint64 k = lo; k < hi; ++k)
            words[k - start] |= insideFlag;
        if (r->start >= start)
            words[r->start - start] |= startFlag;
        // Only a range whose end lies inside the stretch has a last byte here.
        const Rint64 e = r->End() - start;
        if (e > 0 && e <= count) {
            words[e - 1] |= endFlag;
            if (unitWidth >= 2 && e >= 2)
                words[e - 2] |= endFlag;
        }
    }
}

bool RRangeList::Contains(Rint64 position) const
{
    RRangeLock lock(mutex);
    return ContainsAt(position, FindIndexLocked(position));
}

bool RRangeList::ContainsAt(Rint64 position, int index) const
{
    if (index < 0 || index >= GetCount())
        return false;
    const RRangeItem *r = GetItem(index);
    return r->start <= position && position < r->End();
}

void RRangeList::ReplaceColors(const RColor &oldPair, const RColor &newPair)
{
    for (int i = 0; i < GetCount(); ++i) {
        RRangeItem *r = ItemAt(i);
        if (r->colors == oldPair) {
            CountPair(r->colors, -1);
            CountPair(newPair, 1);
            r->colors = newPair;
        }
    }
}

bool RRangeList::IsPair(Rint64 start1, Rint64 length1, Rint64 start2, Rint64 length2) const
{
    if (GetCount() != 2)
        return false;
    return (RangeEquals(0, start1, length1) && RangeEquals(1, start2, length2)) ||
           (RangeEquals(0, start2, length2) && RangeEquals(1, start1, length1));
}

bool RRangeList::RangeEquals(int index, Rint64 start, Rint64 length) const
{
    if (index < 0 || index >= GetCount())
        return false;
    const RRangeItem *r = GetItem(index);
    return r->start == start && r->length == length;
}

void RRangeList::UniteBounds(Rint64 &start, Rint64 &length, Rint64 a, Rint64 b)
{
    if (length == -1) {
        start = a;
        length = b - a;
        return;
    }
    const Rint64 s = std::min(start, a);
    length = std::max(start + length, b) - s;
    start = s;
}

bool RRangeList::GetBounds(Rint64 &start, Rint64 &length) const
{
    if (GetCount() == 0)
        return false;
    start = GetItem(0)->start;
    length = GetItem(GetCount() - 1)->End() - start;
    return true;
}

bool RRangeList::ExtendBounds(Rint64 &start, Rint64 &length) const
{
    if (GetCount() == 0)
        return false;
    UniteBounds(start, length, GetItem(0)->start, GetItem(GetCount() - 1)->End());
    return true;
}

bool RRangeList::GetDifferenceBounds(const RRangeList &other, Rint64 &start, Rint64 &length) const
{
    const int na = GetCount(), nb = other.GetCount();
    if (na == 0 && nb == 0)
        return false;
    if (na == 0)
        return other.GetBounds(start, length);
    if (nb == 0)
        return GetBounds(start, length);
    int i = 0, j = 0;
    while (i < na || j < nb) {
        const RRangeItem *a = i < na ? GetItem(i) : nullptr;
        const RRangeItem *b = j < nb ? other.GetItem(j) : nullptr;
        if (a && (!b || a->start < b->start)) {
            UniteBounds(start, length, a->start, a->End());
            ++i;
        } else if (b && (!a || b->start < a->start)) {
            UniteBounds(start, length, b->start, b->End());
            ++j;
        } else {
            if (a->length != b->length) {
                UniteBounds(start, length, a->start, a->End());
                UniteBounds(start, length, b->start, b->End());
            }
            ++i;
            ++j;
        }
    }
    return length != -1;
}
