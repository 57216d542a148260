#pragma once
// The back and forward history of caret jumps across all pages. It decides
// which jumps deserve an entry of their own and which only update the last
// one, describes an entry in one line for the Back button's list, outlives
// the pages it names (an entry of a closed page keeps its file name and a
// frozen description) and follows insertions and deletions of a document.
//
// The main window owns one. Pages record into it on the GUI thread, a script
// from its own thread. An open page's entries are points in a moving set of
// its own in the page's document, which the document shifts on every edit;
// the list reads them back (and drops the ones an edit deleted) when it is
// next asked. A set call takes its document's lock, and a thread may hold a
// document when it records a jump: no set and no page is called while the
// list's mutex is held.
#include "base/Types.h"
#include "document/RMovingRanges.h"
#include "document/RNavReason.h"

#include <QString>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class RFile;
class TFormEdit;

struct RNavigationEntry
{
    TFormEdit *page = nullptr; // not owned; null once the page has closed
    QString fileName;
    Rint64 position = 0;
    RNavReason reason = RNavReason::None;
    int row = -1;        // results row for the template reasons
    int grid = 0;        // 1 the page's results grid, 2 the Variables panel, 0 other
    Rint64 time = 0;     // ms since the epoch
    QString description; // frozen text (no file name) once the page closed
    QString rowText;
    // The position's id in the page's moving set; -1 without one (a page
    // without a document, or a closed page).
    RMovingRanges::Id anchor = -1;

    bool IsRowKind() const
    {
        return reason == RNavReason::TemplateRow || reason == RNavReason::TemplateLocal;
    }
};

class RNavigationHistory
{
public:
    explicit RNavigationHistory(int maximum = 256);
    ~RNavigationHistory();
    RNavigationHistory(const RNavigationHistory &) = delete;
    RNavigationHistory &operator=(const RNavigationHistory &) = delete;

    void Push(TFormEdit *page, Rint64 position, RNavReason reason, int row = -1, int grid = 0,
              const QString &rowText = QString());
    bool CanGoBack() const;
    bool CanGoForward() const;
    RNavigationEntry GoBack();
    RNavigationEntry GoForward();
    RNavigationEntry GetCurrentEntry() const;
    int GetCount() const;
    int GetCurrentIndex() const;
    // Makes an entry current (the Back button's list); false outside the list.
    bool SetCurrentIndex(int index);
    // The entry itself; GUI thread only, valid until the next change.
    RNavigationEntry *GetEntry(int index);
    QString GetEntryText(const RNavigationEntry *entry, bool withFileName) const;
    static QString GetReasonName(RNavReason reason);
    void DetachPage(TFormEdit *page);
    void Clear();

    // Milliseconds since the epoch; tests put their own clock in (null
    // restores the wall clock).
    void SetClock(std::function<Rint64()> clock) { m_clock = std::move(clock); }

    // The popup's text pieces, public for the tests of their rules.
    static QString LineExcerpt(TFormEdit *page, Rint64 position, Rint64 line);
    static QString ByteExcerpt(TFormEdit *page, Rint64 position);

private:
    struct PageSet
    {
        TFormEdit *page;
        RFile *file;
        RMovingRanges *set;
        uint64_t version; // of the set when the list last read it
    };
    using Anchor = std::pair<RMovingRanges *, RMovingRanges::Id>;

    Rint64 Now() const;
    // The page's set, made on its first entry; null for a page without a
    // document.
    RMovingRanges *SetOf(TFormEdit *page);
    // Under the mutex.
    RMovingRanges *FindSet(const TFormEdit *page) const;
    // Brings the entries' positions up to date from the sets and drops the
    // entries an edit removed. Const: the list is a cache of the sets.
    void Sync() const;
    static void Release(const std::vector<Anchor> &anchors);

    mutable std::mutex m_mutex;
    mutable std::vector<RNavigationEntry> m_entries;
    mutable int m_current = -1;
    mutable std::vector<PageSet> m_sets;
    // Grows with every change of the list's shape or its sets, so a reader
    // that let go of the mutex can tell whether what it read still holds.
    mutable uint64_t m_generation = 0;
    int m_maximum;
    std::function<Rint64()> m_clock;
};
