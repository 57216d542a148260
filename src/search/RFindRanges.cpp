/*
 * Stores and paints find results. Each RFindFileEntry owns an RFindHitList, which keeps its hits
 * as ids in an RMovingRanges set. The set is either free-standing or attached to an open document,
 * so edits move or drop the hits. RFindRanges holds the entries and the current entry that AddHit
 * and AddHits fill. UpdateIndex builds a flat row index (RowFile/RowHit) for a results view.
 * RFindRanges also paints hit colours, builds hit texts as tagged markup chunks and imports CSV
 * output. Edits reach the lists through a watch callback, and Prune and TakeRemovedHits collect
 * the removals. Each level is guarded by its own recursive mutex.
 */
#include "search/RFindRanges.h"

#include "base/RRangeMath.h"
#include "base/containers/RColorFill.h"
#include "base/files/RFileUtils.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "search/RFindHost.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

using RFindLock = std::lock_guard<std::recursive_mutex>;

// ---- the hits of an entry

RFindHitList::RFindHitList() : m_set(new RMovingRanges(nullptr)) {}

RFindHitList::~RFindHitList()
{
    for (QString *text : m_texts)
        delete text;
    ReleaseSet();
}

// A free-standing set (no document) belongs to this list and is deleted. An attached set belongs
// to its document and is handed back only while that document is still live. Either way m_set
// becomes null, so every caller installs a new set before the list is used again.
void RFindHitList::ReleaseSet()
{
    if (!m_document) {
        delete m_set;
    } else {
        // A document that closed first took its sets with it.
        const std::vector<RFile *> live = RFile::LiveFiles();
        if (std::find(live.begin(), live.end(), m_document) != live.end())
            m_document->RemoveMovingRanges(m_set);
    }
    m_set = nullptr;
}

// A background of its own over the bytes' fore colours, no theme reference.
static bool IsPlainBack(const RColor &colors)
{
    // True for a pair that only sets a direct background, which RFillBacks can paint without
    // touching the fore colours.
    return colors.fore == R_COLOR_NONE && colors.back != R_COLOR_NONE &&
           !IsThemeColorRef(colors.back);
}

// Fore fills the low 32 bits and back fills the high 32, so each distinct pair gets one key; fore
// 1 with back 2 gives 0x0000000200000001.
static uint64_t PairKey(const RColor &colors)
{
    return uint64_t(uint32_t(colors.fore)) | uint64_t(uint32_t(colors.back)) << 32;
}

// Hands out the palette index of a pair and appends the pair when it is new. Once the palette
// holds kOwnColors entries, new pairs get the tag kOwnColors and are not indexed. Such a hit keeps
// its pair in m_ownColors, and m_backsOnly turns off so GetColors takes the general path.
uint32_t RFindHitList::TagOf(const RColor &colors)
{
    const auto it = m_paletteIndex.find(PairKey(colors));
    if (it != m_paletteIndex.end())
        return it->second;
    if (m_palette.size() >= kOwnColors) {
        m_backsOnly = false;
        return kOwnColors;
    }
    const uint32_t tag = uint32_t(m_palette.size());
    m_palette.push_back(colors);
    m_paletteIndex.emplace(PairKey(colors), tag);
    // A single pair that is not a plain background ends the backs-only mode until the palette is
    // cleared or rebuilt.
    m_backsOnly = m_backsOnly && IsPlainBack(colors);
    return tag;
}

// Tags below the palette size read the shared entry. Any other tag reads the hit's own colours by
// id, or a default RColor when the id has none.
RColor RFindHitList::ColorOf(Id id, uint32_t tag) const
{
    if (tag < m_palette.size())
        return m_palette[tag];
    const auto it = m_ownColors.find(id);
    return it != m_ownColors.end() ? it->second : RColor();
}

// Palette-tagged hits need nothing stored per id, so only the overflow tag records a pair.
void RFindHitList::SetOwnColors(Id id, uint32_t tag, const RColor &colors)
{
    if (tag == kOwnColors)
        m_ownColors[id] = colors;
}

void RFindHitList::ClearPalette()
{
    // An empty palette holds no pair that is not a plain background, so backs-only mode starts out
    // on.
    m_backsOnly = true;
    m_palette.clear();
    m_paletteIndex.clear();
    m_ownColors.clear();
}

// One past the largest id in m_order, or 0 when it is empty because top starts at -1. Ids index
// vectors directly, so arrays of this size cover every listed hit; order {3, 0, 7} gives 8.
size_t RFindHitList::IdLimit() const
{
    Id top = -1;
    for (Id id : m_order)
        top = std::max(top, id);
    return size_t(top + 1);
}

QString *RFindHitList::TextOf(Id id) const
{
    return size_t(id) < m_texts.size() ? m_texts[size_t(id)] : nullptr;
}

// Takes ownership of text and deletes any text the id had. Clearing an id past the end of the
// vector returns without growing it.
void RFindHitList::SetTextOf(Id id, QString *text)
{
    if (size_t(id) >= m_texts.size()) {
        if (!text)
            return;
        m_texts.resize(size_t(id) + 1, nullptr);
    }
    delete m_texts[size_t(id)];
    m_texts[size_t(id)] = text;
}

int RFindHitList::GetCount() const
{
    RFindLock lock(mutex);
    return int(m_order.size());
}

// The index is a position in m_order, the list order, not an id; out of range gives start -1 and
// length 0. The text pointer stays owned by the list and SetTextOf may delete it, so readers such
// as GetValueText hold the mutex while using it.
RRangeItem RFindHitList::GetItem(int index) const
{
    RFindLock lock(mutex);
    if (index < 0 || size_t(index) >= m_order.size())
        return RRangeItem{-1, 0, RColor(), nullptr};
    const Id id = m_order[size_t(index)];
    const RMovingRanges::Range r = m_set->Get(id);
    return RRangeItem{r.start, r.end - r.start, ColorOf(id, m_set->Tag(id)), TextOf(id)};
}

// One pass over the set gathers every range by id instead of a lookup per hit. A listed hit the
// set did not report keeps byId's {-1, -1}, so it reads as start -1 and length 0, alive false, and
// its tag is asked of the set directly.
std::vector<RRangeItem> RFindHitList::GetItems(std::vector<bool> *alive) const
{
    RFindLock lock(mutex);
    const size_t limit = IdLimit();
    std::vector<RMovingRanges::Range> byId(limit, RMovingRanges::Range{-1, -1});
    std::vector<uint32_t> tags(limit, kOwnColors);
    std::vector<bool> live(limit, false);
    m_set->ForEach([&](Id id, Rint64 s, Rint64 e, uint32_t tag) {
        // Ids at or past the limit belong to no listed hit.
        if (size_t(id) >= limit)
            return;
        byId[size_t(id)] = {s, e};
        tags[size_t(id)] = tag;
        live[size_t(id)] = true;
    });
    std::vector<RRangeItem> items;
    items.reserve(m_order.size());
    if (alive)
        alive->assign(m_order.size(), false);
    for (size_t i = 0; i < m_order.size(); ++i) {
        const size_t id = size_t(m_order[i]);
        const uint32_t tag = live[id] ? tags[id] : m_set->Tag(Id(id));
        items.push_back(RRangeItem{byId[id].start, byId[id].end - byId[id].start,
                                   ColorOf(Id(id), tag), TextOf(Id(id))});
        if (alive)
            (*alive)[i] = live[id];
    }
    return items;
}

Rint64 RFindHitList::StartOf(int index) const
{
    // Takes no lock and checks no bounds; only FindIndex calls it, under the mutex and with
    // indexes below the count.
    return m_set->Get(m_order[size_t(index)]).start;
}

int RFindHitList::FindIndex(Rint64 position) const
{
    RFindLock lock(mutex);
    // SearchRangeStart gets the hit count and a reader of the i-th hit's start in list order.
    return SearchRangeStart(int(m_order.size()), position, [this](int i) { return StartOf(i); });
}

bool RFindHitList::ContainsAt(Rint64 position, int index) const
{
    RFindLock lock(mutex);
    if (index < 0 || size_t(index) >= m_order.size())
        return false;
    const RMovingRanges::Range r = m_set->Get(m_order[size_t(index)]);
    // Half-open test, so an empty hit never contains a position.
    return r.start <= position && position < r.end;
}

// A negative length is stored as zero. The text is copied and the copy is owned by the list. A
// negative or too-large index appends. The result is the list position the hit took.
int RFindHitList::AddAt(Rint64 start, Rint64 length, const RColor &colors, int index,
                        const QString *text)
{
    RFindLock lock(mutex);
    const uint32_t tag = TagOf(colors);
    const Id id =
        m_set->AddRange(start, RangeEnd(start, std::max<Rint64>(length, 0)), kRules, tag);
    SetOwnColors(id, tag, colors);
    SetTextOf(id, text ? new QString(*text) : nullptr);
    if (index < 0 || size_t(index) >= m_order.size()) {
        m_order.push_back(id);
        return int(m_order.size()) - 1;
    }
    m_order.insert(m_order.begin() + index, id);
    return index;
}

void RFindHitList::AppendItems(const RRangeItem *items, int count)
{
    RFindLock lock(mutex);
    if (count <= 0)
        return;
    // One batch into the set: hits found in file order fill its chunks
    // directly instead of each taking a search and an insert.
    std::vector<RMovingRanges::Range> ranges(static_cast<size_t>(count));
    std::vector<uint32_t> tags(static_cast<size_t>(count));
    // Reading items[0] is safe because a zero or negative count returned above. The tag is looked
    // up again only when a pair differs from the one before it, so a run of same-coloured hits
    // costs one TagOf.
    RColor last = items[0].colors;
    uint32_t lastTag = TagOf(last);
    for (int i = 0; i < count; ++i) {
        ranges[size_t(i)] = {items[i].start,
                             RangeEnd(items[i].start, std::max<Rint64>(items[i].length, 0))};
        if (!(items[i].colors == last)) {
            last = items[i].colors;
            lastTag = TagOf(last);
        }
        tags[size_t(i)] = lastTag;
    }
    const size_t at = m_order.size();
    // m_order grows first so AddRanges can write the new ids straight into its tail, in the same
    // order as the items.
    m_order.resize(at + size_t(count));
    m_set->AddRanges(ranges.data(), size_t(count), kRules, m_order.data() + at, tags.data());
    for (int i = 0; i < count; ++i) {
        const Id id = m_order[at + size_t(i)];
        SetOwnColors(id, tags[size_t(i)], items[i].colors);
        if (items[i].text)
            SetTextOf(id, new QString(*items[i].Text()));
    }
}

void RFindHitList::SetText(int index, const QString &text)
{
    RFindLock lock(mutex);
    if (index < 0 || size_t(index) >= m_order.size())
        return;
    const size_t id = size_t(m_order[size_t(index)]);
    // Replaces, and deletes, any text the hit already had.
    SetTextOf(Id(id), new QString(text));
}

// Texts are deleted before the vector is cleared. WatchSet then bumps the generation, so callbacks
// from the set given back are ignored.
void RFindHitList::Clear()
{
    RFindLock lock(mutex);
    for (QString *text : m_texts)
        delete text;
    m_order.clear();
    ClearPalette();
    m_texts.clear();
    m_kept.clear();
    // A fresh set: giving back every id one by one would cost more.
    ReleaseSet();
    // An attached list gets a fresh set from the same document, so it keeps following edits.
    m_set = m_document ? m_document->AddMovingRanges() : new RMovingRanges(nullptr);
    WatchSet();
}

// Fills c[0, n) with a hit's colours; theme references resolve once per hit.
static inline void FillHitColors(RColor *c, Rint64 n, RColor pair)
{
    // Find hits are a background on short runs of bytes.
    if (IsPlainBack(pair)) {
        RFillBacks(c, uint64_t(n), pair.back);
        return;
    }
    // Theme references are resolved once for the whole run rather than once per byte.
    if (IsThemeColorRef(pair.fore) || IsThemeColorRef(pair.back)) {
        RColor resolved(R_COLOR_NONE, R_COLOR_NONE);
        RColor::ResolveTheme(resolved, pair);
        pair = resolved;
    }
    // A part left at none keeps the bytes' existing fore or back. A pair with both parts none
    // writes nothing.
    if (pair.fore != R_COLOR_NONE && pair.back != R_COLOR_NONE) {
        std::fill_n(c, n, pair);
    } else if (pair.fore != R_COLOR_NONE) {
        for (Rint64 k = 0; k < n; ++k)
            c[k].fore = pair.fore;
    } else if (pair.back != R_COLOR_NONE) {
        for (Rint64 k = 0; k < n; ++k)
            c[k].back = pair.back;
    }
}

// colors holds count entries for bytes [start, start+count). Each overlapping hit is clipped to
// that window and written at offset a-start. For start 100, count 50 and a hit [90, 110),
// colors[0..10) are filled. Three paths: one palette entry, plain backgrounds by tag, and the
// general case.
void RFindHitList::GetColors(Rint64 start, int count, RColor *colors) const
{
    RFindLock lock(mutex);
    if (count <= 0 || m_order.empty())
        return;
    const Rint64 end = RangeEnd(start, count);
    if (m_backsOnly) {
        // Find hits: plain backgrounds on short runs, the fore colours stay.
        const RColor *palette = m_palette.data();
        if (m_palette.size() == 1) {
            // One find, one colour.
            const int32_t back = palette[0].back;
            m_set->ForEachIn(start, end, [&](Id, Rint64 s, Rint64 e) {
                const Rint64 a = std::max(s, start), b = std::min(e, end);
                if (b > a)
                    RFillBacks(colors + (a - start), uint64_t(b - a), back);
            });
            return;
        }
        // Indexing palette[tag] relies on m_backsOnly being cleared whenever TagOf hands out
        // kOwnColors.
        m_set->ForEachIn(start, end, [&](Id, Rint64 s, Rint64 e, uint32_t tag) {
            const Rint64 a = std::max(s, start), b = std::min(e, end);
            if (b > a)
                RFillBacks(colors + (a - start), uint64_t(b - a), palette[tag].back);
        });
        return;
    }
    // The general path resolves each hit's pair, from the palette or its own colours, and may
    // write fore, back or both.
    m_set->ForEachIn(start, end, [&](Id id, Rint64 s, Rint64 e, uint32_t tag) {
        const Rint64 a = std::max(s, start), b = std::min(e, end);
        if (b > a)
            FillHitColors(colors + (a - start), b - a, ColorOf(id, tag));
    });
}

// All hits of a pair share a palette entry, so rewriting that entry recolours them all. The index
// is then rebuilt from the highest tag down, so when two entries now hold the same pair, the
// lowest tag wins. Backs-only mode stays off while any hit keeps its own colours.
void RFindHitList::ReplaceColors(const RColor &oldPair, const RColor &newPair)
{
    RFindLock lock(mutex);
    // Every hit of a pair shares its palette entry.
    for (RColor &pair : m_palette)
        if (pair == oldPair)
            pair = newPair;
    m_paletteIndex.clear();
    m_backsOnly = m_ownColors.empty();
    for (size_t tag = m_palette.size(); tag-- > 0;) {
        m_paletteIndex[PairKey(m_palette[tag])] = uint32_t(tag);
        m_backsOnly = m_backsOnly && IsPlainBack(m_palette[tag]);
    }
    for (auto &own : m_ownColors)
        if (own.second == oldPair)
            own.second = newPair;
}

// Moves the hits into a new set, the document's or a free-standing one, and keeps the list order
// of the live hits. Tags are recomputed and texts and own colours are re-keyed to the new ids. The
// old set is given back only after the copy. Following the same document again does nothing.
void RFindHitList::Follow(RFile *document)
{
    RFindLock lock(mutex);
    if (document == m_document)
        return;
    std::vector<bool> alive;
    const std::vector<RRangeItem> items = GetItems(&alive);
    RMovingRanges *next = document ? document->AddMovingRanges() : new RMovingRanges(nullptr);
    std::vector<RMovingRanges::Range> ranges;
    std::vector<uint32_t> tags;
    std::vector<size_t> kept; // indexes of the live hits
    ranges.reserve(items.size());
    tags.reserve(items.size());
    kept.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!alive[i]) {
            // Dead hits' texts are deleted here because the live texts move to a new vector by
            // pointer. The old vector is swapped out and dropped without deleting what it held.
            delete TextOf(m_order[i]); // an edit removed it
            continue;
        }
        ranges.push_back({items[i].start, RangeEnd(items[i].start, items[i].length)});
        // TagOf works on the unchanged palette, so existing pairs keep their tags.
        tags.push_back(TagOf(items[i].colors));
        kept.push_back(i);
    }
    std::vector<Id> order(ranges.size());
    next->AddRanges(ranges.data(), ranges.size(), kRules, order.data(), tags.data());
    std::unordered_map<Id, RColor> ownColors;
    std::vector<QString *> texts;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t id = size_t(order[k]);
        if (tags[k] == kOwnColors)
            ownColors[Id(id)] = items[kept[k]].colors;
        if (QString *text = TextOf(m_order[kept[k]])) {
            if (id >= texts.size())
                texts.resize(id + 1, nullptr);
            texts[id] = text;
        }
    }
    ReleaseSet();
    m_set = next;
    m_document = document;
    m_order.swap(order);
    m_ownColors.swap(ownColors);
    m_texts.swap(texts);
    // Kept ids name the old set, so they are dropped.
    m_kept.clear();
    WatchSet();
}

void RFindHitList::WatchSet()
{
    // Every set install bumps the generation, free-standing sets included. A callback carrying an
    // older number returns at once. Only sets attached to a document get a watch.
    const uint64_t generation = ++m_setGeneration;
    if (m_document)
        m_set->Watch([this, generation](const RMovingRanges::Feedback &f) {
            FollowEdit(generation, f);
        });
}

// Runs on a document edit notice. An overwrite drops every hit overlapping the written bytes;
// other edits drop the ids the set reports removed. The count adds to m_droppedUntold so the next
// Prune reports it. onRemoved is called after the list's lock is released.
void RFindHitList::FollowEdit(uint64_t generation, const RMovingRanges::Feedback &f)
{
    int gone = 0;
    {
        RFindLock lock(mutex);
        // A call for a set this list has given back since.
        if (generation != m_setGeneration)
            return;
        // An overwrite moves nothing: the hits it wrote over go whole.
        if (f.kind == RChangeKind::Overwrite)
            gone = RemoveOverlapping(f.position, f.length);
        else
            gone = DropRemoved(f.removed);
        m_droppedUntold += gone;
    }
    if (gone && onRemoved)
        onRemoved(gone);
}

RFile *RFindHitList::Document() const
{
    RFindLock lock(mutex);
    return m_document;
}

// Returns the ids the set has removed since the last take plus the drops FollowEdit already made
// but Prune has not yet reported, then resets that count.
int RFindHitList::Prune()
{
    RFindLock lock(mutex);
    const int untold = m_droppedUntold;
    m_droppedUntold = 0;
    return DropRemoved(m_set->TakeRemoved()) + untold;
}

// Ids still kept by KeepEmptyAt, or still alive in the set, are filtered out; only the rest are
// dropped. The vector is taken by value because it is filtered in place.
int RFindHitList::DropRemoved(std::vector<Id> removed)
{
    RFindLock lock(mutex);
    removed.erase(std::remove_if(removed.begin(), removed.end(),
                                 [&](Id id) {
                                     return std::find(m_kept.begin(), m_kept.end(), id) !=
                                                m_kept.end() ||
                                            m_set->IsAlive(id);
                                 }),
                  removed.end());
    if (removed.empty())
        return 0;
    DropIds(removed);
    return int(removed.size());
}

// Callers hold the mutex. Each id loses its text and own colours and is released in the set.
// m_order is then compacted in one pass that keeps the order of the remaining hits.
void RFindHitList::DropIds(const std::vector<Id> &ids)
{
    std::vector<char> drop(IdLimit(), 0);
    for (Id id : ids) {
        drop[size_t(id)] = 1;
        SetTextOf(id, nullptr);
        m_ownColors.erase(id);
        m_set->Release(id);
    }
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [&](Id id) { return drop[size_t(id)] != 0; }),
                  m_order.end());
}

// A zero or negative length removes nothing. The overlap test is strict, so hits only touching an
// edge survive. An empty hit counts only when it lies strictly inside the range.
int RFindHitList::RemoveOverlapping(Rint64 start, Rint64 length)
{
    if (length <= 0)
        return 0;
    RFindLock lock(mutex);
    const Rint64 end = RangeEnd(start, length);
    std::vector<Id> touched;
    m_set->ForEachIn(start, end, [&](Id id, Rint64 s, Rint64 e) {
        if (s < end && e > start)
            touched.push_back(id);
    });
    if (touched.empty())
        return 0;
    DropIds(touched);
    return int(touched.size());
}

// Records the empty hits that sit exactly at position, replacing any earlier record. DropRemoved
// then leaves them in the list, and ReleaseKept puts any the set has killed back at the same
// position.
void RFindHitList::KeepEmptyAt(Rint64 position)
{
    RFindLock lock(mutex);
    m_kept.clear();
    m_keptAt = position;
    m_set->ForEachIn(position, RangeEnd(position, 1), [&](Id id, Rint64 s, Rint64 e) {
        if (s == position && e == position)
            m_kept.push_back(id);
    });
}

void RFindHitList::ReleaseKept()
{
    RFindLock lock(mutex);
    // Kept ids the set no longer holds alive get back an empty range at the kept position; the
    // record is then cleared.
    for (Id id : m_kept)
        if (!m_set->IsAlive(id))
            m_set->Set(id, m_keptAt, m_keptAt);
    m_kept.clear();
}

RFindFileEntry::RFindFileEntry() : Hits(new RFindHitList) {}

RFindFileEntry::~RFindFileEntry()
{
    delete Hits;
}

// ---- markup

QString MakeMarkup(const QString &text, char16_t tag)
{
    QString out;
    int pos = 0;
    const int n = text.size();
    // Reserves room for the text plus a tag and a length character per chunk.
    out.reserve(n + 2 * (n / 65513 + 1));
    while (pos < n) {
        // Chunks hold at most 65513 characters, and the length is stored in one character as
        // take+21, so the largest is 65534. A 70000-character text becomes chunks of 65513 and
        // 4487 with length characters 65534 and 4508. An empty text gives an empty result.
        const int take = qMin(n - pos, 65513);
        out.append(QChar(tag));
        out.append(QChar(char16_t(take + 21)));
        out.append(QStringView(text).mid(pos, take));
        pos += take;
    }
    return out;
}

int GetMarkupChunkLength(const QString &text, int position)
{
    // Reads the length character after the tag at position and returns 0 when none follows. A
    // character below 21 gives a negative length, which callers clamp to 0.
    if (position + 1 >= text.size())
        return 0;
    return int(text.at(position + 1).unicode()) - 21;
}

QString StripMarkup(const QString &text)
{
    QString out;
    int pos = 0;
    while (pos < text.size()) {
        const char16_t tag = text.at(pos).unicode();
        const int len = qMax(0, GetMarkupChunkLength(text, pos));
        // Text of match and plain chunks is kept and line chunks are skipped. At the first chunk
        // whose tag has none of these bits, the whole input is returned unchanged.
        if (tag & (MARKUP_MATCH | MARKUP_PLAIN))
            out.append(QStringView(text).mid(pos + 2, len));
        else if (!(tag & MARKUP_LINE))
            return text;
        pos += len + 2;
    }
    return out;
}

QString GetMarkupLineNumber(const QString &text)
{
    // Gives a line number only when the first chunk is a line chunk.
    if (text.isEmpty() || !(text.at(0).unicode() & MARKUP_LINE))
        return QString();
    return text.mid(2, qMax(0, GetMarkupChunkLength(text, 0)));
}

QString ReadHitText(RFile *document, Rint64 start, Rint64 length, int charSet, int endian)
{
    // Reads at most 5000 bytes and decodes them with the char set, or as Latin-1 when there is
    // none; a nonzero endian passes 1. A short read gives empty text. A longer hit still gets
    // "..." appended.
    const Rint64 n = qMin<Rint64>(length, 5000);
    QString text;
    if (n > 0) {
        QByteArray bytes(int(n), '\0');
        if (document->ReadBytes(start, n, bytes.data()) == n) {
            RCharSet *cs = GetCharSet(charSet);
            text = cs ? cs->ToUnicode(endian ? 1 : 0, bytes.constData(), int(n))
                      : QString::fromLatin1(bytes);
        }
    }
    if (length > 5000)
        text += QStringLiteral("...");
    return text;
}

// ---- the set

RFindRanges::RFindRanges() = default;

RFindRanges::~RFindRanges()
{
    // Clear deletes every entry together with its hit list.
    Clear();
}

int RFindRanges::AddFile(int index, const QString &fileName, const QString &findText,
                         Rint64 fileSize, int hitTexts, const QString &replaceText, int wasOpen,
                         int charSet, int endian, int findType)
{
    RFindLock lock(Mutex);
    // Count-only mode only counts the file and restarts the per-file count; no entry is made.
    if (CountOnly) {
        ++FileCount;
        CurrentFileCount = 0;
        return 0;
    }
    auto *e = new RFindFileEntry;
    e->FileName = fileName;
    // Find in Files keeps at most this much of each text per file.
    e->FindText = TruncateText(findText, 8196);
    e->ReplaceText = TruncateText(replaceText, 8196);
    e->FileSize = fileSize;
    e->HitTexts = hitTexts;
    e->WasOpen = wasOpen;
    e->CharSet = charSet;
    e->Endian = endian;
    e->FindType = findType;
    if (m_document)
        FollowHits(e->Hits, m_document);
    // The new entry becomes current and receives the hits that follow, and it follows the set's
    // document if one is set.
    Files.Insert(index, e);
    CurrentFile = index;
    return 0;
}

int RFindRanges::AddHit(Rint64 start, Rint64 size, const RColor &colors, const QString *text,
                        int listIndex)
{
    RFindLock lock(Mutex);
    // In count-only mode hits are only counted. Otherwise the hit goes to the current entry at
    // listIndex, a negative or too-large index appending, and R_FAIL comes back when there is no
    // current entry.
    if (CountOnly) {
        ++TotalCount;
        ++CurrentFileCount;
        return 0;
    }
    if (CurrentFile < 0 || CurrentFile >= Files.Count)
        return R_FAIL;
    GetFile(CurrentFile)->Hits->AddAt(start, size, colors, listIndex, text);
    return 0;
}

int RFindRanges::AddHits(const RRangeItem *hits, int count)
{
    RFindLock lock(Mutex);
    if (CountOnly) {
        TotalCount += count;
        CurrentFileCount += count;
        return 0;
    }
    if (CurrentFile < 0 || CurrentFile >= Files.Count)
        return R_FAIL;
    GetFile(CurrentFile)->Hits->AppendItems(hits, count);
    return 0;
}

RFindFileEntry *RFindRanges::GetCurrentEntry() const
{
    RFindLock lock(Mutex);
    return CurrentFile >= 0 && CurrentFile < Files.Count ? GetFile(CurrentFile) : nullptr;
}

void RFindRanges::SetLimitReached(int flag)
{
    RFindLock lock(Mutex);
    if (RFindFileEntry *e = GetCurrentEntry())
        e->LimitReached = flag;
}

// Deletes the entry and keeps CurrentFile on the same entry when an earlier one goes: with current
// 3, removing 1 makes it 2. Removing the current last entry moves current to the one before. The
// row index is not rebuilt here.
int RFindRanges::RemoveFile(int index)
{
    RFindLock lock(Mutex);
    if (CountOnly)
        return 0;
    if (index < 0 || index >= Files.Count)
        return R_FAIL;
    delete GetFile(index);
    const bool wasLast = index == Files.Count - 1;
    Files.Delete(index);
    if (wasLast && CurrentFile == index)
        CurrentFile = index - 1;
    else if (CurrentFile > index)
        --CurrentFile; // keep pointing at the same entry
    return 0;
}

int RFindRanges::AppendFileCopy(const RFindFileEntry &src)
{
    RFindLock lock(Mutex);
    auto *e = new RFindFileEntry;
    e->FileName = src.FileName;
    e->FindText = src.FindText;
    e->ReplaceText = src.ReplaceText;
    e->FileSize = src.FileSize;
    e->Expanded = src.Expanded;
    e->HitTexts = src.HitTexts;
    e->WasOpen = src.WasOpen;
    e->Endian = src.Endian;
    e->CharSet = src.CharSet;
    e->FindType = src.FindType;
    e->LimitReached = src.LimitReached;
    if (m_document)
        FollowHits(e->Hits, m_document);
    // The source list stays locked while its live hits are read and copied. Only live hits are
    // appended, in their order, with their colours and texts.
    std::lock_guard<std::recursive_mutex> hl(src.Hits->mutex);
    std::vector<bool> alive;
    std::vector<RRangeItem> items = src.Hits->GetItems(&alive);
    size_t live = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (alive[i])
            items[live++] = items[i];
    e->Hits->AppendItems(items.data(), int(live));
    Files.Append(e);
    return 0;
}

void RFindRanges::Clear()
{
    RFindLock lock(Mutex);
    const bool countOnly = CountOnly;
    // RemoveFile does nothing in count-only mode, so the mode is switched off for the removals and
    // then restored. Removing from the end takes an in-range CurrentFile down one step at a time
    // to -1.
    CountOnly = 0;
    for (int i = Files.Count - 1; i >= 0; --i)
        RemoveFile(i);
    CountOnly = countOnly;
    Files.Clear();
    RowFile.Clear();
    RowHit.Clear();
    FileCount = 0;
    FilesWithHits = 0;
    TotalCount = 0;
    RefusalCode = 0;
}

Rint64 RFindRanges::GetTotalCount() const
{
    RFindLock lock(Mutex);
    // Count-only mode has no entries to sum, so the counters are returned.
    if (CountOnly)
        return TotalCount;
    Rint64 total = 0;
    for (int i = 0; i < Files.Count; ++i)
        total += GetFile(i)->HitCount();
    return total;
}

Rint64 RFindRanges::GetCurrentFileCount() const
{
    RFindLock lock(Mutex);
    if (CountOnly)
        return CurrentFileCount;
    RFindFileEntry *e = GetCurrentEntry();
    return e ? e->HitCount() : 0;
}

bool RFindRanges::IsAnyLimitReached() const
{
    RFindLock lock(Mutex);
    for (int i = 0; i < Files.Count; ++i)
        if (GetFile(i)->LimitReached)
            return true;
    return false;
}

// ---- rows

int RFindRanges::UpdateIndex()
{
    // Rebuilds the rows: each entry gets a file row with hit -1, then one row per hit when
    // Expanded is exactly 1 and FileRowsOnly is off. Two entries, the first expanded with 3 hits,
    // give (0,-1), (0,0), (0,1), (0,2), (1,-1), and 5 is returned.
    RFindLock lock(Mutex);
    RowFile.SetCount(0);
    RowHit.SetCount(0);
    RowFile.Count = 0;
    RowHit.Count = 0;
    for (int i = 0; i < Files.Count; ++i) {
        RFindFileEntry *e = GetFile(i);
        RowFile.Append(i);
        RowHit.Append(-1);
        if (e->Expanded == 1 && !FileRowsOnly) {
            const int n = e->HitCount();
            for (int j = 0; j < n; ++j) {
                RowFile.Append(i);
                RowHit.Append(j);
            }
        }
    }
    return RowFile.Count;
}

int RFindRanges::GetRowCount() const
{
    RFindLock lock(Mutex);
    return RowFile.Count;
}

bool RFindRanges::IsFileRow(int row) const
{
    RFindLock lock(Mutex);
    // Only this test checks bounds; the other row readers index directly and need a row below
    // GetRowCount.
    return row >= 0 && row < RowHit.Count && RowHit.Items[row] == -1;
}

int RFindRanges::GetRowFileIndex(int row) const
{
    RFindLock lock(Mutex);
    return RowFile.Items[row];
}

int RFindRanges::GetRowHitIndex(int row) const
{
    RFindLock lock(Mutex);
    return RowHit.Items[row];
}

RFindFileEntry *RFindRanges::GetRowFile(int row) const
{
    RFindLock lock(Mutex);
    return GetFile(RowFile.Items[row]);
}

int RFindRanges::GetRowHitCount(int row) const
{
    return GetRowFile(row)->HitCount();
}

bool RFindRanges::IsRowExpanded(int row) const
{
    return GetRowFile(row)->Expanded != 0;
}

void RFindRanges::SetRowExpanded(int row, int flag)
{
    GetRowFile(row)->Expanded = flag;
}

Rint64 RFindRanges::GetRowStart(int row) const
{
    RFindLock lock(Mutex);
    // On a file row the hit index is -1, so GetItem gives start -1 and length 0.
    return GetRowFile(row)->Hits->GetItem(RowHit.Items[row]).start;
}

Rint64 RFindRanges::GetRowSize(int row) const
{
    RFindLock lock(Mutex);
    return GetRowFile(row)->Hits->GetItem(RowHit.Items[row]).length;
}

bool RFindRanges::HasHitTexts(int row) const
{
    return GetRowFile(row)->HitTexts != 0;
}

// A negative row comes back as is. Otherwise the walk goes up from the row itself to the nearest
// file row, skipping rows at or past the count, and gives -1 when none is found.
int RFindRanges::FindFileRowAbove(int row) const
{
    RFindLock lock(Mutex);
    if (row < 0)
        return row;
    for (int r = row; r >= 0; --r)
        if (r < RowHit.Count && RowHit.Items[r] == -1)
            return r;
    return -1;
}

// ---- following a document

void RFindRanges::FollowDocument(RFile *document)
{
    // Every entry's hits move to the document's set, or all go free-standing for null. The
    // document is remembered so entries added later follow it too.
    RFindLock lock(Mutex);
    m_document = document;
    for (int i = 0; i < Files.Count; ++i)
        FollowHits(GetFile(i)->Hits, document);
}

RFile *RFindRanges::GetDocument() const
{
    RFindLock lock(Mutex);
    return m_document;
}

// Only the entry at index follows the document. Any other entry on that document is detached, so
// in this set at most one list follows it. m_document is left unchanged.
void RFindRanges::FollowFile(int index, RFile *document)
{
    RFindLock lock(Mutex);
    for (int i = 0; i < Files.Count; ++i) {
        RFindHitList *hits = GetFile(i)->Hits;
        if (i == index)
            FollowHits(hits, document);
        else if (document && hits->Document() == document)
            hits->Follow(nullptr);
    }
}

// Detaches every list following the document and forgets it as the set's document.
void RFindRanges::UnfollowDocument(RFile *document)
{
    RFindLock lock(Mutex);
    if (!document)
        return;
    if (m_document == document)
        m_document = nullptr;
    for (int i = 0; i < Files.Count; ++i)
        if (GetFile(i)->Hits->Document() == document)
            GetFile(i)->Hits->Follow(nullptr);
}

// Gives 1 when pruning removed hits now, or when an edit callback removed some since the last
// call. The rows are rebuilt only in the first case, since HitsRemovedByEdit already rebuilt them.
int RFindRanges::TakeRemovedHits()
{
    RFindLock lock(Mutex);
    int removed = 0;
    for (int i = 0; i < Files.Count; ++i)
        removed += GetFile(i)->Hits->Prune();
    if (removed)
        UpdateIndex();
    const bool untold = m_removedUntold;
    m_removedUntold = false;
    return removed || untold ? 1 : 0;
}

void RFindRanges::FollowHits(RFindHitList *hits, RFile *document)
{
    // The callback captures this set and is installed before Follow, so removals from the new
    // set's edits reach it.
    hits->onRemoved = [this](int) { HitsRemovedByEdit(); };
    hits->Follow(document);
}

// Rows are rebuilt at once, and m_removedUntold makes the next TakeRemovedHits report the change.
// onHitsRemoved runs after the set's lock is released.
void RFindRanges::HitsRemovedByEdit()
{
    {
        RFindLock lock(Mutex);
        UpdateIndex();
        m_removedUntold = true;
    }
    if (onHitsRemoved)
        onHitsRemoved();
}

int RFindRanges::RemoveRange(Rint64 position, Rint64 length)
{
    RFindLock lock(Mutex);
    int removed = 0;
    for (int i = 0; i < Files.Count; ++i)
        removed += GetFile(i)->Hits->RemoveOverlapping(position, length);
    if (removed)
        UpdateIndex();
    return removed ? 1 : 0;
}

int RFindRanges::RemoveFileRange(Rint64 position, Rint64 length, int index)
{
    RFindLock lock(Mutex);
    if (index < 0 || index >= Files.Count)
        return 0;
    if (GetFile(index)->Hits->RemoveOverlapping(position, length) == 0)
        return 0;
    UpdateIndex();
    return 1;
}

void RFindRanges::KeepEmptyHitsAt(Rint64 position)
{
    RFindLock lock(Mutex);
    for (int i = 0; i < Files.Count; ++i)
        GetFile(i)->Hits->KeepEmptyAt(position);
}

void RFindRanges::ReleaseKeptHits()
{
    RFindLock lock(Mutex);
    for (int i = 0; i < Files.Count; ++i)
        GetFile(i)->Hits->ReleaseKept();
}

int RFindRanges::GetColors(Rint64 start, Rint64 count, RColor *colors) const
{
    RFindLock lock(Mutex);
    // Entries paint from last to first, so where hits of several entries overlap, the first
    // entry's colours win.
    for (int i = Files.Count - 1; i >= 0; --i)
        GetFile(i)->Hits->GetColors(start, int(count), colors);
    return 0;
}

void RFindRanges::ReplaceColor(const RColor &oldPair, const RColor &newPair)
{
    RFindLock lock(Mutex);
    for (int i = 0; i < Files.Count; ++i)
        GetFile(i)->Hits->ReplaceColors(oldPair, newPair);
}

// ---- status bar prefix

QString RFindRanges::ApplyPositionPrefix(const QString &message, int n, int m)
{
    // An existing "(n/m) " prefix is cut after the ")" and its space, but only when something
    // follows the ")". The hit index n is zero-based, and -1 leaves no prefix: "(2/5) Found…" with
    // n 3 and m 5 becomes "(4/5) Found…".
    QString text = message;
    if (text.startsWith(QLatin1Char('('))) {
        const int p = text.indexOf(QLatin1Char(')'));
        if (p > 0 && p < text.size() - 1)
            text = text.mid(p + 2);
    }
    if (n != -1)
        text = QStringLiteral("(%1/%2) ").arg(n + 1).arg(m) + text;
    return text;
}

void RFindRanges::ShowPosition(int n, int m)
{
    const QString message = GetStatusMessageText();
    // A warning on the status bar is left as it is.
    if (IsStatusWarningShown())
        return;
    const QString text = ApplyPositionPrefix(message, n, m);
    if (text != message)
        ReplaceStatusMessage(text);
}

void RFindRanges::ShowRowPosition(int row) const
{
    RFindLock lock(Mutex);
    // Hit rows show the hit's place among the entry's hits; file rows and rows out of range remove
    // the prefix.
    if (row >= 0 && row < RowFile.Count && RowHit.Items[row] != -1)
        ShowPosition(RowHit.Items[row], GetRowHitCount(row));
    else
        ShowPosition(-1, -1);
}

// ---- texts

QString RFindRanges::GetResultText(int row, bool withFileName) const
{
    RFindLock lock(Mutex);
    RFindFileEntry *e = GetRowFile(row);
    QString n = QString::number(e->HitCount());
    // A "+" marks an entry that reached its limit. These summary sentences are the ones ImportCSV
    // parses back, by their first word and the "' with '" and "' in file '" separators.
    if (e->LimitReached)
        n += QLatin1Char('+');
    const QString &F = e->FindText, &R = e->ReplaceText, &P = e->FileName;
    if (ReplaceMode) {
        if (withFileName)
            return QStringLiteral("Replaced %1 occurrences of '%2' with '%3' in file '%4'.")
                .arg(n, F, R, P);
        return QStringLiteral("Replaced %1 occurrences of '%2' with '%3'.").arg(n, F, R);
    }
    if (!F.isEmpty()) {
        if (withFileName)
            return QStringLiteral("Found %1 occurrences of '%2' in file '%3'.").arg(n, F, P);
        return QStringLiteral("Found %1 occurrences of '%2'.").arg(n, F);
    }
    if (e->CharSet == 4)
        return QStringLiteral("Found %1 Unicode strings.").arg(n);
    return QStringLiteral("Found %1 ASCII strings.").arg(n);
}

QString RFindRanges::GetValueText(int row) const
{
    RFindLock lock(Mutex);
    RFindFileEntry *e = GetRowFile(row);
    const int hit = RowHit.Items[row];
    // The last hit of an entry that reached its limit shows a placeholder. A file row (hit -1)
    // with hit texts gives an empty string.
    if (e->LimitReached && hit == e->HitCount() - 1)
        return MakeMarkup(QStringLiteral("(Too many to display)"), MARKUP_PLAIN);
    if (e->HitTexts) {
        std::lock_guard<std::recursive_mutex> hl(e->Hits->mutex);
        const QString *t =
            hit >= 0 && hit < e->HitCount() ? e->Hits->GetItem(hit).Text() : nullptr;
        return t ? *t : QString();
    }
    return ReplaceMode ? e->ReplaceText : e->FindText;
}

QString RFindRanges::GetRowLineNumber(int row) const
{
    RFindLock lock(Mutex);
    RFindFileEntry *e = GetRowFile(row);
    const int hit = RowHit.Items[row];
    if (!e->HitTexts || hit < 0 || hit >= e->HitCount())
        return QString();
    const QString *t = e->Hits->GetItem(hit).Text();
    return t && !t->isEmpty() ? GetMarkupLineNumber(*t) : QString();
}

QString RFindRanges::BuildRowText(int row, RFindPage *page, bool doNotStore)
{
    // Uses the page's document and line index, with no line-number chunk.
    if (!page)
        return QString();
    RFindLock lock(Mutex);
    return BuildHitText(RowFile.Items[row], RowHit.Items[row], page->GetFile(),
                        page->GetLineIndex(), false, doNotStore);
}

// Builds markup only for a hit with no stored text; a hit that has one gives empty here. Once
// stored, an empty result included, the hit has a text, so later calls stop at that check. A
// negative char set reads as 1.
QString RFindRanges::BuildHitText(int entryIndex, int hitIndex, RFile *doc, RLineIndex *lines,
                                  bool withLineNumber, bool doNotStore)
{
    RFindLock lock(Mutex);
    if (entryIndex < 0 || entryIndex >= Files.Count || !doc)
        return QString();
    RFindFileEntry *e = GetFile(entryIndex);
    if (!e->HitTexts || hitIndex < 0 || hitIndex >= e->HitCount())
        return QString();
    const RRangeItem hit = e->Hits->GetItem(hitIndex);
    if (hit.text)
        return QString();
    const int cs = e->CharSet < 0 ? 1 : e->CharSet;
    const int endian = e->Endian;
    const Rint64 S = hit.start, L = hit.length;
    QString result;
    bool done = false;
    if (S + L <= doc->Size()) {
        // A line index and any find type but 1 give the hit's whole line: plain before, match,
        // plain after, up to the line's end without its line feed. A line at 100 with 20 text
        // bytes and hit S=105, L=3 gives [100,105), [105,108) and [108,120).
        if (lines && e->FindType != 1) {
            const Rint64 lineStart = lines->GetLineStartOfAddress(S);
            int lf = 0;
            // withLf counts the line feed, whose length lf reports, and textLen leaves it out; a
            // line whose text is empty falls back below.
            const Rint64 withLf = lineStart >= 0 ? lines->GetLineLengthOfAddress(S, &lf) : -1;
            const Rint64 textLen = withLf - lf;
            if (lineStart >= 0 && textLen > 0) {
                const Rint64 E = lineStart + textLen;
                if (S > lineStart)
                    result += MakeMarkup(ReadHitText(doc, lineStart, S - lineStart, cs, endian),
                                         MARKUP_PLAIN);
                if (L > 0)
                    result += MakeMarkup(ReadHitText(doc, S, L, cs, endian), MARKUP_MATCH);
                if (S + L < E)
                    result +=
                        MakeMarkup(ReadHitText(doc, S + L, E - S - L, cs, endian), MARKUP_PLAIN);
                if (withLineNumber)
                    result =
                        MakeMarkup(QString::number(lines->GetLineOfAddress(S) + 1), MARKUP_LINE) +
                        result;
                done = true;
            }
        }
        // The fallback, also used without a line index, shows up to 5000 bytes of the hit:
        // upper-case hex pairs for find type 1, decoded text otherwise. A hit past the document's
        // end gets no text.
        if (!done && L > 0) {
            QByteArray bytes(int(qMin<Rint64>(L, 5000)), '\0');
            if (doc->ReadBytes(S, bytes.size(), bytes.data()) == bytes.size()) {
                QString text;
                if (e->FindType == 1) {
                    QStringList parts;
                    for (char c : bytes)
                        parts << QStringLiteral("%1")
                                     .arg(uint8_t(c), 2, 16, QLatin1Char('0'))
                                     .toUpper();
                    text = parts.join(QLatin1Char(' '));
                } else {
                    text = ReadHitText(doc, S, L, cs, endian);
                }
                result = MakeMarkup(text, MARKUP_PLAIN);
            }
        }
    }
    if (!doNotStore)
        e->Hits->SetText(hitIndex, result);
    return result;
}

// ---- import

// Splits one CSV line: "," separates, a field that begins with a quote runs
// to the next single quote, a doubled quote standing for one.
static QStringList SplitFindCsvLine(const QString &line)
{
    QStringList fields;
    int i = 0;
    const int n = line.size();
    while (true) {
        QString field;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i++);
            }
            // Characters after the closing quote, up to the comma, still join the field, and an
            // unclosed quote runs to the end of the line.
            while (i < n && line.at(i) != QLatin1Char(','))
                field += line.at(i++);
        } else {
            while (i < n && line.at(i) != QLatin1Char(','))
                field += line.at(i++);
        }
        fields << field;
        // A trailing comma gives a final empty field, and an empty line gives one empty field.
        if (i >= n)
            break;
        ++i; // the comma
    }
    return fields;
}

static Rint64 ParseFindCsvNumber(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    // Only the first word is parsed, so "12 (0xC)" is read as "12".
    const int blank = t.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        t = t.left(blank);
    int error = 0;
    const Rint64 v = ParseInteger(t, 1, &error, true, true, nullptr);
    *ok = error == 0;
    return v;
}

int RFindRanges::ImportCSV(const QString &path, RFile *document, int findInFiles)
{
    // The file and its header are checked before the results go, so a file
    // that cannot be imported keeps them.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Could not read file '%1'.").arg(path));
        return R_FAIL;
    }
    const Rint64 fileSize = file.size();
    // One record: lines are joined while a quoted field is open, so values
    // holding line ends come back whole.
    auto readLine = [&file](QByteArray &line) -> bool {
        if (file.atEnd())
            return false;
        line = file.readLine(); // whole lines, however long
        auto quoteOpen = [](const QByteArray &b) { return b.count('"') % 2 == 1; };
        while (quoteOpen(line) && !file.atEnd())
            line += file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return true;
    };
    QByteArray raw;
    readLine(raw);
    // The first record must equal one header exactly once line ends are trimmed. Find output has
    // three columns; Find in Files output adds a leading File column.
    const bool findHeader = raw == "Address,Size,Value";
    const bool filesHeader = raw == "File,Address,Size,Value";
    if (findHeader && findInFiles) {
        ShowError(QStringLiteral("Could not import data from '%1'. The file does not contain "
                                 "output from a Find in Files operation.")
                      .arg(path));
        return R_FAIL;
    }
    if (filesHeader && !findInFiles) {
        ShowError(QStringLiteral("Could not import data from '%1'. The file contains output "
                                 "from a Find in Files operation.")
                      .arg(path));
        return R_FAIL;
    }
    if (!findHeader && !filesHeader) {
        ShowError(QStringLiteral("No data found to import in file '%1'.").arg(path));
        return R_FAIL;
    }
    // Past the header checks, earlier results go. Summary rows start entries and data rows add
    // hits to the latest one. Data rows before any summary are ignored. The result is 1, cancelled
    // or not.
    Clear();
    ShowStatusMessage(QStringLiteral("Importing... (press Esc to cancel)"));
    RProgress *progress = RProgress::Begin(fileSize);
    bool haveEntry = false;
    int firstInvalid = -1;
    int lineCounter = 1;
    RFile *convert = document;
    const int expected = findInFiles ? 4 : 3;
    // Every imported hit gets the host's find colour, read once.
    const RColor color = RFindHost::Get()->FindColor();
    while (!progress->IsCancelled() && readLine(raw)) {
        const int rawLength = raw.size();
        if (!raw.isEmpty()) {
            const QString record = QString::fromUtf8(raw);
            // A summary row holding a comma comes quoted.
            const QString line = record.startsWith(QLatin1Char('"'))
                                     ? SplitFindCsvLine(record).value(0)
                                     : record;
            if (line.startsWith(QLatin1String("Found")) ||
                line.startsWith(QLatin1String("Replaced"))) {
                QString findText, replaceText, fileName;
                const int q1 = line.indexOf(QLatin1Char('\''));
                const int q2 = line.lastIndexOf(QLatin1Char('\''));
                // q1 and q2 bound the quoted part of the sentence, and the separators split it. "'
                // with '" has 8 characters and "' in file '" has 11, hence the offsets. "Found 3
                // occurrences of 'ab' in file 'x.bin'." gives find text ab and file x.bin. A
                // reversed span takes the rest of the line.
                if (q1 >= 0 && q1 < q2) {
                    const int W = line.indexOf(QLatin1String("' with '"));
                    const int I = line.indexOf(QLatin1String("' in file '"));
                    auto piece = [&line](int from, int to) {
                        return to - from < 0 ? line.mid(from) : line.mid(from, to - from);
                    };
                    if (W >= 0 && I >= 0) {
                        findText = piece(q1 + 1, W);
                        replaceText = piece(W + 8, I);
                        fileName = piece(I + 11, q2);
                    } else if (I >= 0) {
                        findText = piece(q1 + 1, I);
                        fileName = piece(I + 11, q2);
                    } else if (W >= 0) {
                        findText = piece(q1 + 1, W);
                        replaceText = piece(W + 8, q2);
                    } else {
                        findText = piece(q1 + 1, q2);
                    }
                }
                // Each summary sets ReplaceMode, so the last one decides it for the whole set.
                ReplaceMode = line.startsWith(QLatin1Char('R')) ? 1 : 0;
                // A given document supplies the name and size. Otherwise the size is read from the
                // named file on disk, with a negative result taken as 0.
                const QString name = document ? document->Name() : fileName;
                Rint64 size = 0;
                if (document)
                    size = document->Size();
                else if (!fileName.isEmpty())
                    size = qMax<Rint64>(0, GetFileSize(fileName));
                // Each entry goes after the current one, so entries keep file order. HitTexts is 1
                // so the imported values show as hit texts.
                AddFile(haveEntry ? CurrentFile + 1 : 0, name, findText, size, 1, replaceText, 0, 0,
                        0, 0);
                haveEntry = true;
                // Addresses of a named file convert through its open document, and stay as written
                // when it is not open.
                convert = !fileName.isEmpty() ? RFindHost::Get()->FindOpenFile(fileName) : document;
            } else {
                QStringList fields = SplitFindCsvLine(record);
                // The count is taken before the file column is dropped, so it is compared with the
                // full width expected.
                const int count = fields.size();
                if (findInFiles && !fields.isEmpty())
                    fields.removeFirst();
                bool valid = true;
                Rint64 address = -1, lineNumber = 0, size = 0;
                if (fields.size() >= 1) {
                    const QString a = fields.at(0).trimmed();
                    // The "Line N (address)" form gives a line number and an optional address in
                    // parentheses; without one, address stays -1.
                    if (a.startsWith(QLatin1String("Line"))) {
                        QString rest = a.mid(4).trimmed();
                        const int paren = rest.indexOf(QLatin1Char('('));
                        QString inner;
                        if (paren >= 0) {
                            inner = rest.mid(paren + 1);
                            inner = inner.left(inner.indexOf(QLatin1Char(')')));
                            rest = rest.left(paren).trimmed();
                        }
                        bool ok = false;
                        lineNumber = ParseFindCsvNumber(rest, &ok);
                        valid = ok;
                        if (ok && !inner.isEmpty()) {
                            address = ParseFindCsvNumber(inner, &ok);
                            valid = ok;
                        }
                    } else {
                        bool ok = false;
                        address = ParseFindCsvNumber(a, &ok);
                        valid = ok;
                    }
                    if (valid && convert && address != -1)
                        address = convert->AddressLocalToFile(address);
                }
                if (valid && fields.size() >= 2) {
                    bool ok = false;
                    size = ParseFindCsvNumber(fields.at(1), &ok);
                    valid = ok;
                }
                // Rows of another width are skipped and not reported. Bad rows count only after
                // the first summary, and the first one's record counter is kept.
                if (count == expected) {
                    if (!valid && firstInvalid < 0 && haveEntry)
                        firstInvalid = lineCounter;
                    if (valid && haveEntry) {
                        QString value = MakeMarkup(fields.value(2), MARKUP_PLAIN);
                        // A line-number chunk goes ahead of the value, the layout BuildHitText
                        // uses with line numbers.
                        if (findInFiles && lineNumber > 0)
                            value = MakeMarkup(QString::number(lineNumber), MARKUP_LINE) + value;
                        // A Find row with only a line number takes its address from the current
                        // page's line index; line numbers in the file are one-based.
                        if (!findInFiles && address == -1 && lineNumber > 0) {
                            RFindPage *page = RFindHost::Get()->CurrentPage();
                            RLineIndex *li = page ? page->GetLineIndex() : nullptr;
                            if (li)
                                address = li->GetLineStart(lineNumber - 1);
                        }
                        AddHit(address, size, color, &value);
                    }
                }
            }
        }
        progress->Update(rawLength + 2);
        ++lineCounter;
    }
    progress->End();
    if (firstInvalid >= 0)
        ShowStatusWarning(QStringLiteral("Invalid data located on line %1 of import file.")
                              .arg(firstInvalid + 1));
    else
        ShowStatusMessage(QStringLiteral("Imported %1 records.").arg(GetTotalCount()));
    UpdateIndex();
    return 1;
}
