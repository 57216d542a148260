// The view's positions that move with the document's bytes: its caret, its
// selection and the ranges its highlighting found live in a moving-range set
// of the page's document, which shifts them on every insert and delete
// under its own lock. The view keeps its fields for drawing and reads them
// back from the set after every insert and delete.
#include "editor/REditOrvo.h"

#include "base/containers/RList.h"
#include "base/containers/RRangeList.h"
#include "config/records/RHighlight.h"
#include "document/RFile.h"
#include "document/RMovingRanges.h"
#include "editor/REditViewPage.h"

#include <algorithm>
#include <functional>

namespace {

// A caret keeps to the byte after it; a selection takes bytes typed at its
// end, and an empty one stays empty.
constexpr uint32_t kCaretRules = RMovingRanges::StartMovesOnInsert;
constexpr uint32_t kSelectionRules = RMovingRanges::EndGrowsOnInsert | RMovingRanges::EmptyStaysEmpty;

bool IsLiveDocument(const RFile *doc)
{
    const std::vector<RFile *> live = RFile::LiveFiles();
    return std::find(live.begin(), live.end(), doc) != live.end();
}

} // namespace

RMovingRanges *REditOrvo::BindMovingRanges()
{
    RFile *doc = page ? page->GetDocument() : nullptr;
    if (doc == m_rangesDoc && (!doc || RFile::FromId(m_rangesDocId) == doc))
        return m_ranges;
    ReleaseMovingRanges();
    // A page may still name a document that has gone.
    if (!doc || !IsLiveDocument(doc))
        return nullptr;
    RFileLocker locker(doc);
    m_rangesDoc = doc;
    m_rangesDocId = doc->FileId();
    m_ranges = doc->AddMovingRanges();
    m_rangesVersion = m_ranges->Version();
    m_caretId = AddOwnedRange(caretPos, caretPos, kCaretRules, RangeTag::Caret, 0);
    const Rint64 end = selectionStart + std::max<Rint64>(selectionLength, 0);
    m_selectionId = AddOwnedRange(selectionStart, end, kSelectionRules, RangeTag::Selection, 0);
    return m_ranges;
}

void REditOrvo::ReleaseMovingRanges()
{
    if (!m_ranges)
        return;
    // The ranges of a job still on the thread go with the set.
    RemoveHighlightJob();
    // A document that went first freed the set with it.
    if (RFile::FromId(m_rangesDocId) == m_rangesDoc)
        m_rangesDoc->RemoveMovingRanges(m_ranges);
    m_ranges = nullptr;
    m_rangesDoc = nullptr;
    m_rangesDocId = -1;
    m_caretId = m_selectionId = -1;
    m_rangeOwners.clear();
}

int32_t REditOrvo::AddOwnedRange(Rint64 start, Rint64 end, uint32_t rules, RangeTag tag,
                                 int32_t index)
{
    // A caret is a point: it never grows.
    const int32_t id = tag == RangeTag::Caret ? m_ranges->AddPoint(start, rules)
                                              : m_ranges->AddRange(start, end, rules);
    if (size_t(id) >= m_rangeOwners.size())
        m_rangeOwners.resize(size_t(id) + 1);
    m_rangeOwners[size_t(id)] = {tag, index};
    return id;
}

void REditOrvo::ReleaseOwned(int32_t id)
{
    m_ranges->Release(id);
    m_rangeOwners[size_t(id)] = {};
}

void REditOrvo::ReleaseTagged(RangeTag tag, const std::function<bool(int32_t)> &which)
{
    for (size_t id = 0; id < m_rangeOwners.size(); ++id) {
        const RangeOwner o = m_rangeOwners[id];
        if (o.tag == tag && (!which || which(o.index)))
            ReleaseOwned(int32_t(id));
    }
}

RMovingRanges *REditOrvo::LiveRanges() const
{
    return m_ranges && RFile::FromId(m_rangesDocId) == m_rangesDoc ? m_ranges : nullptr;
}

void REditOrvo::AdoptPending(const std::vector<int32_t> &ids, RangeTag tag, int32_t index,
                             const RColor &pair, RRangeList *found)
{
    ReleaseTagged(tag, [index](int32_t i) { return i == index; });
    for (int32_t id : ids) {
        if (!m_ranges->IsAlive(id)) {
            // An edit since the search took all of its bytes.
            ReleaseOwned(id);
            continue;
        }
        m_rangeOwners[size_t(id)] = {tag, index};
        const RMovingRanges::Range r = m_ranges->Get(id);
        found->AddAt(r.start, r.end - r.start, pair);
    }
}

void REditOrvo::StorePositions()
{
    RMovingRanges *set = BindMovingRanges();
    if (!set)
        return;
    RFileLocker locker(m_rangesDoc);
    set->Set(m_caretId, caretPos, caretPos);
    set->Set(m_selectionId, selectionStart, selectionStart + std::max<Rint64>(selectionLength, 0));
}

void REditOrvo::FollowDocumentEdit(bool editing)
{
    RMovingRanges *set = BindMovingRanges();
    if (!set)
        return;
    const Rint64 oldCaret = caretPos, oldStart = selectionStart, oldLength = selectionLength;
    const Rint64 oldLine = caretLine;
    const int oldWrap = caretWrapRow;
    {
        RFileLocker locker(m_rangesDoc);
        // A reload moves nothing: what it left past the end comes back in.
        const Rint64 size = m_rangesDoc->Size();
        const RMovingRanges::Range caret = set->Get(m_caretId);
        const RMovingRanges::Range selection = set->Get(m_selectionId);
        caretPos = std::clamp<Rint64>(caret.start, 0, size);
        selectionStart = std::clamp<Rint64>(selection.start, 0, size);
        selectionLength = std::clamp<Rint64>(selection.end, selectionStart, size) - selectionStart;
    }
    m_caretX.valid = false;
    UpdateCaretX(true);
    ResetSelectionAnchor();
    if (!editing)
        return;
    // The editing view tells its page once the edit's command is over: a
    // command that places the caret itself has told it by then, and one
    // that moved nothing (a script's edit) leaves the status to this.
    const bool caretMoved = caretPos != oldCaret || caretLine != oldLine || caretWrapRow != oldWrap;
    const bool selectionMoved = selectionStart != oldStart || selectionLength != oldLength;
    if (!caretMoved && !selectionMoved)
        return;
    if (caretMoved && !(m_followUntold & kFollowCaret)) {
        m_followOldLine = oldLine;
        m_followOldWrap = oldWrap;
    }
    m_followUntold |= (caretMoved ? kFollowCaret : 0) | (selectionMoved ? kFollowSelection : 0);
    if (m_followTellQueued)
        return;
    m_followTellQueued = true;
    QMetaObject::invokeMethod(this, [this] { TellFollowedEdit(); }, Qt::QueuedConnection);
}

void REditOrvo::TellFollowedEdit()
{
    m_followTellQueued = false;
    const int untold = m_followUntold;
    m_followUntold = 0;
    if (untold & kFollowCaret) {
        InvalidateLineRow(m_followOldLine, m_followOldWrap, caretExtraHeight);
        InvalidateCaretRow();
        emit OnLineChanged(m_followOldLine, m_followOldWrap, caretLine, caretWrapRow);
        emit OnCursorMove();
    }
    if (untold & kFollowSelection)
        emit OnSelect(0);
}

void REditOrvo::RebuildHighlightLists()
{
    // Called with the document's lock held; the lists' own locks follow it.
    if (!m_ranges)
        return;
    // A job still holds the ids of its pending entries and gives back those
    // an edit removed itself.
    for (RMovingRanges::Id id : m_ranges->TakeRemoved()) {
        const RangeTag tag = m_rangeOwners[size_t(id)].tag;
        if (tag == RangeTag::Auto || tag == RangeTag::Rule)
            ReleaseOwned(id);
    }
    std::vector<std::pair<Rint64, Rint64>> automatic;
    std::vector<std::vector<std::pair<Rint64, Rint64>>> rules;
    m_ranges->ForEach([&](RMovingRanges::Id id, Rint64 start, Rint64 end) {
        const RangeOwner o = m_rangeOwners[size_t(id)];
        if (o.tag == RangeTag::Auto) {
            automatic.push_back({start, end - start});
        } else if (o.tag == RangeTag::Rule) {
            if (size_t(o.index) >= rules.size())
                rules.resize(size_t(o.index) + 1);
            rules[size_t(o.index)].push_back({start, end - start});
        }
    });
    {
        std::lock_guard<std::recursive_mutex> lock(autoHighlightRanges->mutex);
        autoHighlightRanges->Clear();
        const RColor pair(-1, m_autoHighlightBack);
        for (const auto &r : automatic)
            autoHighlightRanges->AddAt(r.first, r.second, pair);
    }
    std::lock_guard<std::mutex> lock(highlightMutex);
    for (int i = 0; highlightRules && i < highlightRules->Count; ++i) {
        auto *rule = static_cast<RHighlight *>(highlightRules->Items[i]);
        if (rule->method != 2)
            continue;
        RRangeList *found = rule->GetFoundRanges();
        std::lock_guard<std::recursive_mutex> listLock(found->mutex);
        found->Clear();
        if (size_t(i) < rules.size())
            for (const auto &r : rules[size_t(i)])
                found->AddAt(r.first, r.second, RColor(-1, -1));
    }
}
