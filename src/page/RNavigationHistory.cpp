/*
 * Keeps the back and forward list of caret jumps. Push either updates the current entry or drops
 * the forward entries, appends a new one and trims the oldest past the maximum. Each open page
 * with a document gets one moving set in its file, and each of its entries holds a point id there
 * that edits shift. Sync copies the shifted positions back and drops entries whose point a delete
 * removed; every public reader calls it first. The mutex guards the list, the current index, the
 * sets and a generation counter, and calls into sets or pages run outside it, with the generation
 * checked afterwards.
 */
#include "page/RNavigationHistory.h"

#include "base/text/RTypedValue.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"

#include <QDateTime>
#include <algorithm>
#include <utility>

namespace {

// Jumps of one reason closer than this keep updating one entry.
constexpr Rint64 kMergeMs = 500;
// An excerpt shows about this many characters of a line.
constexpr int kExcerptChars = 80;
// The most characters LineExcerpt asks the page for; a wanted span longer than this still ends in
// an ellipsis.
constexpr int kExcerptReadLimit = 4096;
// An entry stays put on an insert at it. A delete removes the entries
// inside it and the one just past its last byte, and keeps one at its
// first byte.
constexpr uint32_t kEntryRules = RMovingRanges::RemoveWhenTouched | RMovingRanges::CoverAtEnd;

// Returns the text after the last forward slash; a path without one comes back whole, and a path
// ending in a slash gives an empty name.
QString FileNamePart(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

// A maximum below one is raised to one, so the list always has room for the newest entry.
RNavigationHistory::RNavigationHistory(int maximum) : m_maximum(std::max(maximum, 1)) {}

RNavigationHistory::~RNavigationHistory()
{
    // Pages that close give their sets back themselves; these are the sets
    // of pages still open.
    for (const PageSet &s : m_sets)
        s.file->RemoveMovingRanges(s.set);
}

// Linear search of the registered sets; null when the page has none yet.
RMovingRanges *RNavigationHistory::FindSet(const TFormEdit *page) const
{
    for (const PageSet &s : m_sets)
        if (s.page == page)
            return s.set;
    return nullptr;
}

// Checks, creates, then checks again. The set is made outside the mutex because AddMovingRanges
// calls into the document. If another thread registered a set for this page in the meantime, the
// new one goes back to the file and the registered one is returned.
RMovingRanges *RNavigationHistory::SetOf(TFormEdit *page)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (RMovingRanges *set = FindSet(page))
            return set;
    }
    RFile *file = page->GetFile();
    if (!file)
        return nullptr;
    RMovingRanges *made = file->AddMovingRanges();
    // The version at creation is stored so that Sync reads this set only after an edit has moved
    // it.
    const uint64_t version = made->Version();
    RMovingRanges *kept = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        kept = FindSet(page);
        if (!kept) {
            m_sets.push_back({page, file, made, version});
            // m_sets changed shape, so a Sync that copied it earlier will see a new generation and
            // start over.
            ++m_generation;
            return made;
        }
    }
    file->RemoveMovingRanges(made);
    return kept;
}

// Pairs with no set (entries of pages without a document or of closed pages) or with no id are
// skipped.
void RNavigationHistory::Release(const std::vector<Anchor> &anchors)
{
    for (const Anchor &a : anchors)
        if (a.first && a.second >= 0)
            a.first->Release(a.second);
}

void RNavigationHistory::Sync() const
{
    // Ids are read under the mutex, positions outside it. A writer that
    // changed the list in between makes the reads start over; after a few
    // tries the cache waits for the next call.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<PageSet> sets;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            sets = m_sets;
            generation = m_generation;
        }
        // Only sets an edit moved since the last read are read again.
        bool moved = false;
        for (PageSet &s : sets) {
            // A set whose version has not changed is blanked in the copy, so its entries are
            // neither read nor written back.
            const uint64_t now = s.set->Version();
            if (now == s.version) {
                s.set = nullptr;
            } else {
                s.version = now;
                moved = true;
            }
        }
        // When no set moved, nothing is locked again and the cached positions stand.
        if (!moved)
            return;
        std::vector<Anchor> anchors;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // A new generation means the copy of m_sets may no longer match the list, so the whole
            // read restarts.
            if (m_generation != generation)
                continue;
            anchors.reserve(m_entries.size());
            // Anchors line up with m_entries by index; the second generation check proves that the
            // index still matches when positions are written back.
            for (const RNavigationEntry &e : m_entries) {
                RMovingRanges *set = nullptr;
                if (e.anchor >= 0)
                    for (const PageSet &s : sets)
                        if (s.page == e.page)
                            set = s.set;
                anchors.emplace_back(set, e.anchor);
            }
        }
        // Positions are read without the mutex because Position takes the document's lock; a
        // negative result means the point was deleted.
        std::vector<Rint64> positions(anchors.size(), -1);
        for (size_t i = 0; i < anchors.size(); ++i)
            if (anchors[i].first)
                positions[i] = anchors[i].first->Position(anchors[i].second);
        std::vector<Anchor> gone;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_generation != generation)
                continue;
            // The loop walks backwards so that erasing an entry leaves the indexes still to visit
            // unchanged. Example: with entries 0 to 4 and current 3, if entries 4 and 1 were
            // deleted, erasing 4 keeps current at 3, then erasing 1 lowers it to 2, which is still
            // the same entry.
            for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
                if (!anchors[size_t(i)].first)
                    continue;
                if (positions[size_t(i)] >= 0) {
                    m_entries[size_t(i)].position = positions[size_t(i)];
                    continue;
                }
                // A delete took the entry's bytes.
                gone.push_back(anchors[size_t(i)]);
                m_entries.erase(m_entries.begin() + i);
                if (i <= m_current)
                    --m_current;
            }
            // Removing the first entry while it was current would leave a
            // list without a current entry, and the next jump would then
            // drop it all.
            if (m_current < 0 && !m_entries.empty())
                m_current = 0;
            // New versions are stored by index; the unchanged generation guarantees m_sets still
            // has the order of the copy.
            for (size_t i = 0; i < sets.size(); ++i)
                if (sets[i].set)
                    m_sets[i].version = sets[i].version;
            // Erased entries change the list's shape, so any reader holding the older generation
            // must retry.
            if (!gone.empty())
                ++m_generation;
        }
        // The freed points go back to their sets only after the mutex is released.
        Release(gone);
        return;
    }
}

Rint64 RNavigationHistory::Now() const
{
    // The test clock when one is installed, otherwise the wall clock in milliseconds.
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void RNavigationHistory::Push(TFormEdit *page, Rint64 position, RNavReason reason, int row,
                              int grid, const QString &rowText)
{
    if (!page)
        return;
    // Sync runs first so that the merge test compares against positions that edits have already
    // shifted.
    Sync();
    // Null for a page without a document. Its entry then gets no anchor and does not follow edits.
    RMovingRanges *set = SetOf(page);
    RNavigationEntry n;
    n.page = page;
    n.fileName = page->GetFileName();
    n.position = position;
    n.reason = reason;
    n.row = row;
    n.grid = grid;
    n.rowText = rowText;
    n.time = Now();
    // The new entry's point is made before the list's mutex is taken, and
    // given back if the jump merges.
    if (set)
        n.anchor = set->AddPoint(position, kEntryRules);

    // The merge test asks the page for lines, which may lock the document:
    // it runs on a copy, outside the list's mutex.
    RNavigationEntry c;
    // tested stays -1 unless the current entry belongs to this page, so a jump to another page
    // always adds an entry.
    int tested = -1;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_current >= 0 && m_current < int(m_entries.size()) &&
            m_entries[size_t(m_current)].page == page) {
            tested = m_current;
            c = m_entries[size_t(m_current)];
        }
    }
    bool merge = false;
    if (tested >= 0) {
        if (c.IsRowKind()) {
            merge = c.position == n.position && (!n.IsRowKind() || c.row == n.row);
        } else if (c.position == n.position) {
            merge = true;
        } else if (!n.IsRowKind()) {
            // A line of -1 (no line found) never counts as the same line, so the test falls
            // through to the reason and time rule.
            const Rint64 line = page->GetLineOfAddress(c.position).first;
            if (line != -1 && line == page->GetLineOfAddress(n.position).first)
                merge = true;
            else if (IsNamedReason(c.reason) && c.reason == n.reason &&
                     std::llabs(n.time - c.time) < kMergeMs)
                merge = true;
        }
    }

    std::vector<Anchor> released;
    RMovingRanges::Id moved = -1;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Another thread may have changed the list meanwhile: merge only
        // into the entry that was tested.
        if (merge && m_current == tested && m_current < int(m_entries.size()) &&
            m_entries[size_t(m_current)].page == page &&
            m_entries[size_t(m_current)].anchor == c.anchor &&
            m_entries[size_t(m_current)].position == c.position) {
            // The merged entry takes the new position. Its reason and row data change only when
            // the new reason is named, so a jump without a named reason keeps the old label.
            RNavigationEntry &e = m_entries[size_t(m_current)];
            e.position = n.position;
            if (IsNamedReason(n.reason)) {
                e.reason = n.reason;
                if (n.IsRowKind()) {
                    e.row = n.row;
                    e.grid = n.grid;
                    e.rowText = n.rowText;
                }
            }
            // The existing point is moved to the new position after the mutex is let go, and the
            // new entry's unused point is released.
            moved = e.anchor;
            released.emplace_back(set, n.anchor);
        } else {
            // Entries after the current one are forward history and are dropped by a new jump.
            // Example: with 5 entries and current 2, 3 are kept and the new entry becomes the
            // fourth and current. An empty current (-1) keeps none.
            const size_t keep =
                m_current < 0 ? 0 : std::min<size_t>(size_t(m_current) + 1, m_entries.size());
            for (size_t i = keep; i < m_entries.size(); ++i)
                released.emplace_back(FindSet(m_entries[i].page), m_entries[i].anchor);
            m_entries.erase(m_entries.begin() + ptrdiff_t(keep), m_entries.end());
            m_entries.push_back(std::move(n));
            // Trimming works from the front. With maximum 256 and 257 entries, the oldest one is
            // erased and its point released.
            if (int(m_entries.size()) > m_maximum) {
                const ptrdiff_t over = ptrdiff_t(m_entries.size()) - m_maximum;
                for (ptrdiff_t i = 0; i < over; ++i)
                    released.emplace_back(FindSet(m_entries[size_t(i)].page),
                                          m_entries[size_t(i)].anchor);
                m_entries.erase(m_entries.begin(), m_entries.begin() + over);
            }
            // After a push that does not merge, the new last entry is current.
            m_current = int(m_entries.size()) - 1;
            ++m_generation;
        }
    }
    // Set is called outside the mutex because it locks the document.
    if (set && moved >= 0)
        set->Set(moved, position, position);
    Release(released);
}

bool RNavigationHistory::CanGoBack() const
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_current > 0;
}

bool RNavigationHistory::CanGoForward() const
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_current >= 0 && m_current < int(m_entries.size()) - 1;
}

RNavigationEntry RNavigationHistory::GoBack()
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    // Nothing to go back to returns a default-built entry, whose page is null.
    if (m_current <= 0 || m_current > int(m_entries.size()))
        return RNavigationEntry();
    --m_current;
    return m_entries[size_t(m_current)];
}

RNavigationEntry RNavigationHistory::GoForward()
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    // At the last entry, or with an empty list, a default-built entry comes back and the index
    // stays.
    if (m_current < 0 || m_current >= int(m_entries.size()) - 1)
        return RNavigationEntry();
    ++m_current;
    return m_entries[size_t(m_current)];
}

RNavigationEntry RNavigationHistory::GetCurrentEntry() const
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_current < 0 || m_current >= int(m_entries.size()))
        return RNavigationEntry();
    return m_entries[size_t(m_current)];
}

int RNavigationHistory::GetCount() const
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    return int(m_entries.size());
}

int RNavigationHistory::GetCurrentIndex() const
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_current;
}

// Only the index moves. The entries after it stay in the list, so Forward can still reach them.
bool RNavigationHistory::SetCurrentIndex(int index)
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    if (index < 0 || index >= int(m_entries.size()))
        return false;
    m_current = index;
    return true;
}

// The pointer goes into m_entries, so a later Push, a Sync that erases entries, DetachPage or
// Clear can invalidate it.
RNavigationEntry *RNavigationHistory::GetEntry(int index)
{
    Sync();
    std::lock_guard<std::mutex> guard(m_mutex);
    if (index < 0 || index >= int(m_entries.size()))
        return nullptr;
    return &m_entries[size_t(index)];
}

// The static_assert ties the table's length to the enum's last value. A value outside the table
// gives an empty name, and an empty name makes GetEntryText add no bracketed reason.
QString RNavigationHistory::GetReasonName(RNavReason reason)
{
    const int kind = int(reason);
    static const char *const kNames[] = {"",         "Find",     "Replace", "Mouse",     "PageUp",
                                         "PageDown", "Home",     "End",     "Bookmark",  "Goto",
                                         "Template", "Template", "Brace",   "Definition"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(RNavReason::Definition) + 1);
    if (kind < 0 || kind >= int(sizeof(kNames) / sizeof(kNames[0])))
        return QString();
    return QLatin1String(kNames[kind]);
}

QString RNavigationHistory::LineExcerpt(TFormEdit *page, Rint64 position, Rint64 line)
{
    // Without a line index there are no lines to read.
    if (!page || !page->GetLineIndex())
        return QString();
    const Rint64 start = page->GetLineStart(line);
    if (start < 0)
        return QString();
    // offset is how far the position lies past the line's start.
    const Rint64 offset = position - start;
    int lineFeed = 0;
    // The line's length without its line feed, never below zero.
    const Rint64 content = std::max<Rint64>(page->GetLineLength(line, &lineFeed) - lineFeed, 0);
    // The read covers up to kExcerptChars past the position, capped by the line's content; more
    // marks a line that goes on beyond that.
    const Rint64 n = std::min<Rint64>(offset + kExcerptChars, content);
    const bool more = offset + kExcerptChars < content;
    QString text;
    // A failed read gives an empty excerpt instead of partial text.
    if (n > 0 && page->GetLineText(line, &text, int(std::min<Rint64>(n, kExcerptReadLimit))) < 0)
        text.clear();
    text = text.trimmed();
    if (more || n > kExcerptReadLimit)
        text += QStringLiteral("...");
    // Text still longer than kExcerptChars becomes its first 26 characters, an ellipsis and a
    // 48-character window near the column c. c is offset divided by the page's character width,
    // with the width at least 1. Example: length 200 and c 100 give t 76, so the result is the
    // first 26, "...", characters 76 to 123 and "...", 80 in all.
    if (text.length() > kExcerptChars) {
        const Rint64 c = offset / std::max(page->GetCharWidth(), 1);
        const Rint64 length = text.length();
        if (c < length) {
            Rint64 t = c - 24;
            if (t <= 26)
                t = 26;
            // Near the end the window slides back so it still holds 48 characters, but it never
            // starts before 26.
            if (length < t + 48) {
                t = length - 48;
                if (t <= 26)
                    t = 26;
            }
            QString cut = text.left(26) + QStringLiteral("...") + text.mid(int(t), 48);
            if (length > t + 48)
                cut += QStringLiteral("...");
            text = cut;
        }
        // A last guard caps the result at kExcerptChars plus an ellipsis. It also covers a column
        // that lies past the trimmed text.
        if (text.length() > kExcerptChars || c >= length)
            text = text.left(kExcerptChars) + QStringLiteral("...");
    }
    return text;
}

// Reads at most 16 bytes at the position and renders them with BytesToNumberText. An ellipsis
// marks more bytes after them. A position outside the file or a failed read gives an empty string.
QString RNavigationHistory::ByteExcerpt(TFormEdit *page, Rint64 position)
{
    RFile *doc = page ? page->GetFile() : nullptr;
    const Rint64 size = page ? page->GetFileSize() : 0;
    if (!doc || position < 0 || position >= size)
        return QString();
    uint8_t bytes[16] = {};
    const Rint64 n = doc->ReadBytes(position, std::min<Rint64>(16, size - position), bytes);
    if (n <= 0)
        return QString();
    QString text = BytesToNumberText(bytes, int(n), 2);
    if (size - position > 16)
        text += QStringLiteral("...");
    return text;
}

QString RNavigationHistory::GetEntryText(const RNavigationEntry *e, bool withFileName) const
{
    if (!e)
        return QString();
    QString text;
    if (withFileName)
        text = FileNamePart(e->page ? e->page->GetFileName() : e->fileName);
    // A closed page's entry shows its frozen description after the optional file name.
    if (!e->page)
        return text + e->description;
    TFormEdit *page = e->page;
    // A text page shows "(line)", with the line counted from 1, followed by a line excerpt. Any
    // other page shows the address in upper-case hex with an "h". Example: position 255 gives
    // "(FFh):  " and then the row text for a row entry, or a byte excerpt.
    if (page->IsTextMode() && page->GetLineIndex()) {
        const Rint64 line = page->GetLineOfAddress(e->position).first;
        // A line of -1 drops the number but still appends the excerpt.
        if (line != -1)
            text += QStringLiteral("(%1)").arg(line + 1);
        text += QStringLiteral(":  ") + LineExcerpt(page, e->position, line);
    } else {
        text += QStringLiteral("(%1h)").arg(QString::number(qulonglong(e->position), 16).toUpper());
        text += QStringLiteral(":  ");
        text +=
            e->IsRowKind() && !e->rowText.isEmpty() ? e->rowText : ByteExcerpt(page, e->position);
    }
    const QString name = GetReasonName(e->reason);
    if (!name.isEmpty())
        text += QStringLiteral(" [") + name + QLatin1Char(']');
    return text;
}

void RNavigationHistory::DetachPage(TFormEdit *page)
{
    if (!page)
        return;
    Sync();
    // Texts are made outside the mutex (they read the document), then
    // matched back by everything that sets an entry's text apart: two
    // entries at one position keep their own reasons and rows.
    const auto same = [](const RNavigationEntry &a, const RNavigationEntry &b) {
        return a.position == b.position && a.reason == b.reason && a.row == b.row &&
               a.time == b.time && a.rowText == b.rowText;
    };
    std::vector<RNavigationEntry> mine;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const RNavigationEntry &e : m_entries)
            if (e.page == page)
                mine.push_back(e);
    }
    std::vector<QString> texts;
    for (const RNavigationEntry &e : mine)
        texts.push_back(GetEntryText(&e, false));
    // The file name is read once, and only when the page has entries to freeze.
    const QString name = mine.empty() ? QString() : page->GetFileName();
    // gone stays empty when the page never got a set, and then nothing is handed back.
    PageSet gone{nullptr, nullptr, nullptr, 0};
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The entries keep the positions just read: a closed page's entries
        // no longer move.
        for (RNavigationEntry &e : m_entries) {
            if (e.page != page)
                continue;
            e.fileName = name;
            e.description.clear();
            for (size_t i = 0; i < mine.size(); ++i)
                if (same(mine[i], e)) {
                    e.description = texts[i];
                    break;
                }
            // With a null page and anchor -1, the entry is skipped by Sync, and Clear finds no set
            // for it.
            e.page = nullptr;
            e.anchor = -1;
        }
        for (size_t i = 0; i < m_sets.size(); ++i)
            if (m_sets[i].page == page) {
                gone = m_sets[i];
                m_sets.erase(m_sets.begin() + ptrdiff_t(i));
                break;
            }
        // Always bumped: entries were cut loose from the page, so a Sync in progress must not
        // write its positions back.
        ++m_generation;
    }
    // The set goes back to its file outside the mutex.
    if (gone.set)
        gone.file->RemoveMovingRanges(gone.set);
}

void RNavigationHistory::Clear()
{
    std::vector<Anchor> released;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Every entry's point is collected. Entries of closed pages or pages without a set give a
        // null set, which Release skips.
        for (const RNavigationEntry &e : m_entries)
            released.emplace_back(FindSet(e.page), e.anchor);
        m_entries.clear();
        m_current = -1;
        ++m_generation;
    }
    Release(released);
}
