// Invalidation and background highlighting: other occurrences of the
// selected bytes and the matches of the user's highlight rules, found on the
// program's highlight thread over the bytes the screen shows; the matching
// braces, asked from the page while the caret's row is painted; and how the
// found ranges follow edits of the document.
//
// The thread never touches the view's settings or asks the page for bytes (whose
// answer is the page's, on the GUI thread): queuing takes a snapshot of
// everything the job needs, and the job reads bytes through the page's
// document under a lock it only tries, so the GUI thread may hold the
// document while it waits for the job to end.
#include "editor/REditOrvo.h"

#include "base/containers/RList.h"
#include "base/containers/RRangeList.h"
#include "config/records/RHighlight.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RMovingRanges.h"
#include "editor/REditViewPage.h"
#include "search/RFind.h"
#include "search/RFindRanges.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"
#include "ui/RWidgetText.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Selections of this length or more get no selection highlight.
constexpr Rint64 kMaxSelectionHighlight = 1024;
// Bytes at the start of a text selection that must hold a non-blank.
constexpr int kNonBlankWindow = 1024;
// A found range keeps to its bytes: one typed at its start goes before it,
// one at its end stays out, and a delete of all of it removes it.
constexpr uint32_t kHighlightRules = RMovingRanges::StartMovesOnInsert |
                                     RMovingRanges::RemoveWhenEmptied |
                                     RMovingRanges::CoverAtStart;

bool LockedBounds(const RRangeList &list, Rint64 *start, Rint64 *length)
{
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    return list.GetBounds(*start, *length);
}

} // namespace

// ---------------------------------------------------------------- GUI side

void REditOrvo::On_InvalidateRangeLocal(qlonglong b1, qlonglong b2)
{
    InvalidateRange(b1, b2);
}

void REditOrvo::InvalidateAutoHighlight()
{
    Rint64 start = 0, length = 0;
    if (LockedBounds(*autoHighlightRanges, &start, &length))
        InvalidateRange(start, start + length);
}

void REditOrvo::RemoveHighlightJob()
{
    RThreadHighlight *thread = RThreadHighlight::Get();
    if (!thread)
        return;
    // A job waiting for the document gives up once this is set, so the
    // wait below ends also while this thread holds the document.
    m_jobCancel.store(true);
    thread->RemoveJob(this);
    m_jobCancel.store(false);
}

void REditOrvo::ClearAutoHighlight(bool repaint)
{
    RemoveHighlightJob();
    if (repaint)
        InvalidateAutoHighlight();
    RMovingRanges *set = LiveRanges();
    RFileLocker locker(set ? m_rangesDoc : nullptr);
    if (set)
        ReleaseTagged(RangeTag::Auto);
    std::lock_guard<std::recursive_mutex> lock(autoHighlightRanges->mutex);
    autoHighlightRanges->Clear();
}

void REditOrvo::UpdateSelectionHighlight()
{
    if (selectionLength > 0 && selectionLength < kMaxSelectionHighlight && !IsColumnSelection())
        autoHighlightPending = 1;
    else
        ClearAutoHighlight(true);
}

bool REditOrvo::HasHighlightRules()
{
    std::lock_guard<std::mutex> lock(highlightMutex);
    return highlightRules && highlightRules->Count > 0;
}

void REditOrvo::GetVisibleSegments(std::vector<std::pair<Rint64, Rint64>> *segments)
{
    segments->clear();
    Rint64 start = 0, length = 0;
    if (!(textMode && lineIndex)) {
        GetVisibleRange(&start, &length);
        if (length > 0)
            segments->push_back({start, length});
        return;
    }
    // A row shows at most one character per space width to the right edge,
    // of up to eight bytes with its combining marks: matches starting
    // further right cannot be on screen, however long the line. A match
    // starting on screen may run past the edge by up to a selection's
    // length, so that much more of the row is searched.
    const double columns = (double(horizontalOffset) + width()) / std::max(spaceWidth, 1.0) + 2;
    const Rint64 rowCap = Rint64(columns) * 8 * std::max(bytesPerChar, 1) + kMaxSelectionHighlight;
    if (rowMapDirty)
        BuildRowMap();
    for (Rint64 row = 0; row <= visibleRows + 2; ++row) {
        Rint64 line = -1;
        int wrap = 0;
        GetRowLine(row, &line, &wrap);
        if (line < 0 || line >= lineIndex->GetLineCount())
            break;
        const Rint64 rowStart = lineIndex->GetRowStart(line, wrap);
        const Rint64 rowLength = lineIndex->GetRowLength(line, wrap);
        if (rowStart < 0 || rowLength <= 0)
            continue;
        const Rint64 n = std::min(rowLength, rowCap);
        if (!segments->empty() && segments->back().first + segments->back().second == rowStart)
            segments->back().second += n;
        else
            segments->push_back({rowStart, n});
    }
}

void REditOrvo::GetVisibleRange(Rint64 *start, Rint64 *length)
{
    Rint64 s = 0, e = fileSize;
    if (textMode && lineIndex) {
        s = lineIndex->GetRowStart(topLine, topWrapRow);
        Rint64 line = -1;
        int wrap = 0;
        GetRowLine(visibleRows + 2, &line, &wrap);
        const Rint64 end = line < 0 ? -1 : lineIndex->GetRowStart(line, wrap);
        if (end >= 0)
            e = end;
    } else {
        s = topLine * bytesPerLine;
        const Rint64 end = (topLine + visibleRows + 2) * bytesPerLine;
        if (end >= 0)
            e = std::min(end, fileSize);
    }
    s = std::clamp<Rint64>(s, 0, fileSize);
    *start = s;
    *length = std::max<Rint64>(e - s, 0);
}

void REditOrvo::TakeHighlightSnapshot()
{
    HighlightSnapshot job;
    job.document = page ? page->GetDocument() : nullptr;
    job.ranges = BindMovingRanges();
    job.serial = m_jobSerial.fetch_add(1) + 1;
    job.selectionStart = selectionStart;
    job.selectionLength = selectionLength;
    job.autoHighlight = autoHighlight && selectionLength > 0 &&
                        selectionLength < kMaxSelectionHighlight && !IsColumnSelection();
    job.matchCase = autoHighlightMatchCase;
    job.wholeWord = autoHighlightWholeWord;
    job.textMode = textMode && lineIndex ? 1 : 0;
    job.charSet = charSet;
    job.bigEndian = bigEndian;
    job.bomLength = bomLength;
    job.backColor = autoHighlightBackColor;
    job.rules = HasHighlightRules();
    job.epoch = m_highlightEpoch.load();
    GetVisibleSegments(&job.segments);
    std::lock_guard<std::mutex> lock(m_jobMutex);
    m_job = std::move(job);
}

void REditOrvo::ScheduleHighlightJobs()
{
    // Taken first: an edit raising them meanwhile asks for the next paint.
    const bool autoPending = autoHighlightPending.exchange(0) != 0;
    const bool rulesPending = highlightRulesPending.exchange(0) != 0;
    if (!autoPending && !rulesPending)
        return;
    const bool rules = rulesPending && HasHighlightRules();
    if ((autoHighlight && selectionLength > 0) || rules) {
        TakeHighlightSnapshot();
        RThreadHighlight::GetOrCreate()->AddJob(this);
    } else {
        ClearAutoHighlight(true);
    }
}

void REditOrvo::SetHighlightRules(RList *rules)
{
    // The thread copies a rule's settings and stores its matches under the
    // mutex; a new generation tells it that its copies are gone.
    RemoveHighlightJob();
    RMovingRanges *set = LiveRanges();
    RFileLocker locker(set ? m_rangesDoc : nullptr);
    if (set)
        ReleaseTagged(RangeTag::Rule);
    std::lock_guard<std::mutex> lock(highlightMutex);
    ++m_rulesGeneration;
    if (highlightRules) {
        for (int i = 0; i < highlightRules->Count; ++i)
            delete static_cast<RHighlight *>(highlightRules->Items[i]);
        delete highlightRules;
        highlightRules = nullptr;
    }
    if (!rules)
        return;
    highlightRules = new RList;
    for (int i = 0; i < rules->Count; ++i)
        if (auto *rule = static_cast<RHighlight *>(rules->Items[i]))
            highlightRules->Append(rule->Clone());
    highlightRulesPending = 1;
    update();
}

void REditOrvo::ApplyHighlightRuleColours(Rint64 start, Rint64 length, int32_t *fore,
                                          int32_t *back, const uint8_t *bytes)
{
    if (length <= 0)
        return;
    const int count = int(std::min<Rint64>(length, INT_MAX));
    std::vector<RColor> pairs;
    for (int i = 0;; ++i) {
        // Each rule is locked on its own, as the thread does.
        std::lock_guard<std::mutex> lock(highlightMutex);
        if (!highlightRules || i >= highlightRules->Count)
            break;
        auto *rule = static_cast<RHighlight *>(highlightRules->Items[i]);
        const bool text = textMode != 0;
        if (rule->method == 2) {
            rule->GetFoundRanges()->FillColors(start, count, fore, back, rule->GetRuleColor(text));
            continue;
        }
        if (!bytes)
            continue;
        // Byte and 16-bit rules colour from their tables, here and now.
        pairs.resize(size_t(count));
        for (int k = 0; k < count; ++k)
            pairs[size_t(k)] = RColor(fore ? fore[k] : -1, back ? back[k] : -1);
        rule->ApplyToColors(start, count, bytes, pairs.data(), bigEndian ? 1 : 0, true, text);
        for (int k = 0; k < count; ++k) {
            if (fore)
                fore[k] = pairs[size_t(k)].fore;
            if (back)
                back[k] = pairs[size_t(k)].back;
        }
    }
}

void REditOrvo::FollowHighlightRanges()
{
    // Results of a job that read the document before this change are stale.
    m_highlightEpoch.fetch_add(1);
    // On the editing thread, while the page's document is alive; the lists
    // are rebuilt under its lock, as a job adopting its results does.
    if (m_ranges) {
        RFileLocker locker(m_rangesDoc);
        const uint64_t version = m_ranges->Version();
        if (version != m_rangesVersion) {
            m_rangesVersion = version;
            RebuildHighlightLists();
        }
    }
    autoHighlightPending = 1;
    highlightRulesPending = 1;
}

void REditOrvo::InvalidateBraceRanges()
{
    if (!matchBraceRanges)
        return;
    for (int i = 0; i < matchBraceRanges->GetCount(); ++i) {
        const RRangeItem *r = matchBraceRanges->GetItem(i);
        InvalidateRange(r->start, r->End());
    }
}

void REditOrvo::UpdateBraceMatch()
{
    if (!(matchBracesDirty && matchBraces))
        return;
    matchBracesDirty = 0;
    qint64 start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    if (page)
        page->On_CalculateMatchingBraces(caretPos, &start1, &size1, &start2, &size2);
    if (size1 <= 0) {
        InvalidateBraceRanges();
        delete matchBraceRanges;
        matchBraceRanges = nullptr;
        return;
    }
    if (matchBraceRanges && matchBraceRanges->IsPair(start1, size1, start2, size2))
        return;
    InvalidateBraceRanges();
    if (matchBraceRanges)
        matchBraceRanges->Clear();
    else
        matchBraceRanges = new RRangeList(RRangeList::NoText);
    const RColor pair(-1, matchBraceBackColor);
    matchBraceRanges->AddAt(start1, size1, pair);
    if (size2 > 0)
        matchBraceRanges->AddAt(start2, size2, pair, start2 >= start1 ? -1 : 0);
    InvalidateBraceRanges();
}

void REditOrvo::SetAutoHighlight(int on)
{
    if (on == autoHighlight)
        return;
    autoHighlight = on;
    if (!on)
        ClearAutoHighlight(true);
    else if (selectionLength > 0) {
        autoHighlightPending = 1;
        update();
    }
}

void REditOrvo::SetAutoHighlightForeColor(int color)
{
    autoHighlightForeColor = color;
}

void REditOrvo::SetAutoHighlightBackColor(int color)
{
    if (color == autoHighlightBackColor)
        return;
    autoHighlightBackColor = color;
    ClearAutoHighlight(true);
    autoHighlightPending = 1;
}

// A changed matching rule finds the selection's other places again.
void REditOrvo::SetAutoHighlightRule(int &rule, int on)
{
    if (on == rule)
        return;
    rule = on;
    if (autoHighlight && selectionLength > 0) {
        autoHighlightPending = 1;
        update();
    }
}

void REditOrvo::SetAutoHighlightMatchCase(int on)
{
    SetAutoHighlightRule(autoHighlightMatchCase, on);
}

void REditOrvo::SetAutoHighlightWholeWord(int on)
{
    SetAutoHighlightRule(autoHighlightWholeWord, on);
}

void REditOrvo::SetMatchBraces(int on)
{
    if (on == matchBraces)
        return;
    matchBraces = on;
    matchBracesDirty = 1;
    if (!on) {
        InvalidateBraceRanges();
        delete matchBraceRanges;
        matchBraceRanges = nullptr;
    }
}

void REditOrvo::SetMatchBraceForeColor(int color)
{
    if (color != matchBraceForeColor)
        matchBraceForeColor = color;
}

void REditOrvo::SetMatchBraceBackColor(int color)
{
    if (color == matchBraceBackColor)
        return;
    matchBraceBackColor = color;
    InvalidateBraceRanges();
    delete matchBraceRanges;
    matchBraceRanges = nullptr;
    matchBracesDirty = 1;
}

void REditOrvo::SetBracesSuspended(int on)
{
    if (on == bracesSuspended)
        return;
    bracesSuspended = on;
    InvalidateBraceRanges();
    if (!on)
        matchBracesDirty = 1;
}

// ---------------------------------------------------------------- the thread

namespace {

// The page's document, locked for the job: tried until it is free, given up
// once the view cancels the job.
class RJobDocumentLock
{
public:
    RJobDocumentLock(RFile *doc, const std::atomic<bool> &cancel) : m_doc(doc)
    {
        while (!cancel.load()) {
            if (doc->TryLock()) {
                m_held = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    ~RJobDocumentLock()
    {
        if (m_held)
            m_doc->Unlock();
    }
    bool Held() const { return m_held; }
    RJobDocumentLock(const RJobDocumentLock &) = delete;
    RJobDocumentLock &operator=(const RJobDocumentLock &) = delete;

private:
    RFile *m_doc;
    bool m_held = false;
};

struct RJobSearch
{
    QString text;        // text find types
    QByteArray bytes;    // raw bytes (hex selection)
    int findType = FIND_TEXT;
    RFindSettingsData settings;
};

// Every match of the search inside the segments, handed to add while the
// document is still locked, so that an edit after it moves the match too.
// False when the job was cancelled meanwhile.
bool SearchSegments(RFind *find, RFile *doc, const std::atomic<bool> &cancel,
                    const std::vector<std::pair<Rint64, Rint64>> &segments, bool textMode,
                    int bom, int charSet, int endian, const RJobSearch &search,
                    const std::function<void(Rint64, Rint64)> &add)
{
    RFindFilePage page(doc, textMode, 0, nullptr);
    for (const auto &segment : segments) {
        RJobDocumentLock lock(doc, cancel);
        if (!lock.Held())
            return false;
        const Rint64 size = doc->Size();
        const Rint64 from = std::clamp<Rint64>(segment.first, 0, size);
        const Rint64 to = std::clamp<Rint64>(segment.first + segment.second, from, size);
        // The byte-order mark is no text.
        const Rint64 start = textMode && from < bom ? std::min<Rint64>(bom, to) : from;
        if (to <= start)
            continue;
        const uint8_t *raw = search.bytes.isEmpty()
                                 ? nullptr
                                 : reinterpret_cast<const uint8_t *>(search.bytes.constData());
        find->SetupFind(&page, search.settings, search.text, raw, int(search.bytes.size()),
                        search.findType, endian, charSet, start, to - start);
        if (find->PatternLength <= 0 || find->RegexError)
            return true;
        RFindRanges hits;
        hits.AddFile(0, QString(), QString(), size, 0, QString(), 0, charSet, endian,
                     search.findType);
        Rint64 position = start, length = 0;
        int wrapped = 0;
        find->Search(1, position, start, start, to - start, wrapped, length, &hits, nullptr);
        if (RFindFileEntry *entry = hits.GetCurrentEntry()) {
            for (const RRangeItem &h : entry->Hits->GetItems())
                add(h.start, h.length);
        }
    }
    return !cancel.load();
}

} // namespace

void REditOrvo::RunHighlightJobs(RThreadHighlight *thread)
{
    if (highlightJobProbe)
        highlightJobProbe();
    HighlightSnapshot job;
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        job = m_job;
    }
    auto *engine = thread ? dynamic_cast<RFindWorkerEngine *>(thread->GetFindEngine()) : nullptr;
    RFind *find = engine ? engine->Engine() : nullptr;
    const int charSetId = job.charSet ? job.charSet->id : 1;

    // The matches wait in the view's set as pending entries, moved by any
    // edit since they were found, until they are adopted under the
    // document's lock (or given back: the pending entries of older jobs go
    // then too).
    const auto pendingOf = [serial = job.serial](int32_t i) { return i != serial; };
    const auto adder = [&](std::vector<int32_t> *ids) {
        return [this, ids, serial = job.serial](Rint64 start, Rint64 length) {
            ids->push_back(AddOwnedRange(start, start + length, kHighlightRules,
                                         RangeTag::Pending, serial));
        };
    };
    {
        // With nothing to search the old ranges go (and are repainted).
        RRangeList found(RRangeList::NoText);
        std::vector<int32_t> ids;
        if (job.autoHighlight && job.ranges && find && !RunSelectionSearch(job, find, &ids))
            return; // cancelled
        std::optional<RJobDocumentLock> docLock;
        if (job.ranges) {
            docLock.emplace(job.document, m_jobCancel);
            if (!docLock->Held())
                return;
            ReleaseTagged(RangeTag::Pending, pendingOf);
        }
        Rint64 start = 0, length = -1;
        bool changed = false;
        {
            // The epoch moves on with each edit: a document changed since the
            // job queued is searched again at the next paint.
            std::lock_guard<std::recursive_mutex> lock(autoHighlightRanges->mutex);
            if (m_highlightEpoch.load() != job.epoch) {
                if (job.ranges)
                    ReleaseTagged(RangeTag::Pending);
                return;
            }
            if (job.ranges) {
                AdoptPending(ids, RangeTag::Auto, 0, RColor(-1, job.backColor), &found);
                m_autoHighlightBack = job.backColor;
            }
            changed = autoHighlightRanges->GetDifferenceBounds(found, start, length);
            autoHighlightRanges->Assign(found);
        }
        if (changed && length >= 0)
            emit OnInvalidateRangeLocal(start, start + length);
    }

    if (!job.rules)
        return;
    // Each rule's settings are copied under the mutex, searched without it,
    // and its matches stored under it again when the rule is still ours.
    Rint64 start = 0, length = -1;
    bool any = false;
    for (int i = 0;; ++i) {
        RJobSearch search;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(highlightMutex);
            if (!highlightRules || i >= highlightRules->Count)
                break;
            generation = m_rulesGeneration;
            auto *rule = static_cast<RHighlight *>(highlightRules->Items[i]);
            if (rule->method != 2)
                continue;
            search.text = rule->GetFirstText();
            search.settings.MatchCase = rule->matchCase;
            search.settings.WholeWord = rule->wholeWord;
            search.settings.Method = 2;
        }
        search.settings.AllowWrapping = 0;
        search.settings.LimitOccurrences = 0;
        RRangeList found(RRangeList::NoText);
        std::vector<int32_t> ids;
        if (!job.segments.empty() && job.ranges && find && !search.text.isEmpty() &&
            !SearchSegments(find, job.document, m_jobCancel, job.segments, job.textMode,
                            job.bomLength, charSetId, job.bigEndian, search, adder(&ids)))
            return;
        if (m_highlightEpoch.load() != job.epoch)
            return;
        std::optional<RJobDocumentLock> docLock;
        if (job.ranges) {
            docLock.emplace(job.document, m_jobCancel);
            if (!docLock->Held())
                return;
        }
        std::lock_guard<std::mutex> lock(highlightMutex);
        if (generation != m_rulesGeneration || !highlightRules || i >= highlightRules->Count ||
            m_highlightEpoch.load() != job.epoch) {
            if (job.ranges)
                ReleaseTagged(RangeTag::Pending);
            return;
        }
        auto *rule = static_cast<RHighlight *>(highlightRules->Items[i]);
        if (job.ranges)
            AdoptPending(ids, RangeTag::Rule, i, RColor(-1, -1), &found);
        if (job.segments.empty()) {
            rule->ClearFoundRanges();
            continue;
        }
        RRangeList *matches = rule->GetFoundRanges();
        std::lock_guard<std::recursive_mutex> listLock(matches->mutex);
        Rint64 s = 0, l = -1;
        if (matches->GetDifferenceBounds(found, s, l) && l >= 0) {
            if (!any) {
                start = s;
                length = l;
            } else {
                const Rint64 end = std::max(start + length, s + l);
                start = std::min(start, s);
                length = end - start;
            }
            any = true;
        }
        matches->Assign(found);
    }
    if (any)
        emit OnInvalidateRangeLocal(start, start + length);
}

bool REditOrvo::RunSelectionSearch(const HighlightSnapshot &job, RFind *find,
                                   std::vector<int32_t> *ids)
{
    const Rint64 n = std::min(job.selectionLength, RThreadHighlight::MaxSelectionMatchBytes);
    QByteArray selected(int(n), '\0');
    {
        RJobDocumentLock lock(job.document, m_jobCancel);
        if (!lock.Held())
            return false;
        if (job.document->ReadBytes(job.selectionStart, n, selected.data()) < n)
            return true; // the selection lies past the end: nothing to find
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(selected.constData());
    RJobSearch search;
    search.settings.MatchCase = job.matchCase;
    search.settings.WholeWord = job.wholeWord;
    search.settings.AllowWrapping = 0;
    search.settings.LimitOccurrences = 0;
    search.settings.AllowTypeSpecifiers = 0;
    const int charSetId = job.charSet ? job.charSet->id : 1;
    if (job.textMode) {
        // The job decodes with its own decoder: the view's belongs to the
        // GUI thread.
        REditDecoder decoder;
        decoder.SetCharSet(job.charSet, job.bigEndian);
        QString text;
        bool oneWord = true;
        decoder.ForEachChar(bytes, int(n), [&](const REditChar &c) {
            text.append(reinterpret_cast<const QChar *>(c.units), c.count);
            if (c.count != 1 || GetCharClass(c.units[0], true) != 4)
                oneWord = false;
            return true;
        });
        if (job.wholeWord && !oneWord)
            return true;
        if (FindFirstNonBlankIn(decoder, bytes, int(std::min<Rint64>(n, kNonBlankWindow))) < 0)
            return true;
        search.text = text;
        search.findType = FIND_TEXT;
    } else {
        search.bytes = selected;
        search.findType = FIND_HEX;
    }
    return SearchSegments(find, job.document, m_jobCancel, job.segments, job.textMode != 0,
                          job.bomLength, charSetId, job.bigEndian, search,
                          [&](Rint64 start, Rint64 length) {
                              ids->push_back(AddOwnedRange(start, start + length,
                                                           kHighlightRules, RangeTag::Pending,
                                                           job.serial));
                          });
}
