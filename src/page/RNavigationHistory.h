#pragma once
// The back and forward history of caret jumps across all pages. It decides
// which jumps deserve an entry of their own and which only update the last
// one, describes an entry in one line for the Back button's list, outlives
// the pages it names (an entry of a closed page keeps its file name and a
// frozen description) and follows insertions and deletions of a document.
//
// The main window owns one. Pages record into it on the GUI thread; a
// document's edit notification may shift it from the editing thread, so the
// list is guarded by its own mutex and no page is asked anything while the
// mutex is held (the page may lock its document, and editing threads hold
// the document when they reach the history).
#include "base/Types.h"

#include <QString>
#include <functional>
#include <mutex>
#include <vector>

class TFormEdit;

struct RNavigationEntry
{
    TFormEdit *page = nullptr; // not owned; null once the page has closed
    QString fileName;
    Rint64 position = 0;
    int reason = -1;
    int row = -1;        // results row for reasons 10 and 11
    int grid = 0;        // 1 the page's results grid, 2 the Variables panel, 0 other
    Rint64 time = 0;     // ms since the epoch
    QString description; // frozen text (no file name) once the page closed
    QString rowText;

    bool IsRowKind() const { return reason == 10 || reason == 11; }
};

class RNavigationHistory
{
public:
    explicit RNavigationHistory(int maximum = 256);

    void Push(TFormEdit *page, Rint64 position, int reason, int row = -1, int grid = 0,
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
    static QString GetReasonName(int kind);
    void DetachPage(TFormEdit *page);
    // kind 1 deletion, 2 insertion; others change nothing.
    void AdjustForEdit(TFormEdit *page, int kind, Rint64 position, Rint64 length);
    void Clear();

    // Milliseconds since the epoch; tests put their own clock in (null
    // restores the wall clock).
    void SetClock(std::function<Rint64()> clock) { m_clock = std::move(clock); }

    // The popup's text pieces, public for the tests of their rules.
    static QString LineExcerpt(TFormEdit *page, Rint64 position, Rint64 line);
    static QString ByteExcerpt(TFormEdit *page, Rint64 position);

private:
    Rint64 Now() const;
    mutable std::mutex m_mutex;
    std::vector<RNavigationEntry> m_entries;
    int m_current = -1;
    int m_maximum;
    std::function<Rint64()> m_clock;
};
