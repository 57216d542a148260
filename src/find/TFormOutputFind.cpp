/*
 * Drives the find-results panel for the current page. Every lookup reads the page's first result
 * set while holding the set's recursive mutex, and the file entry's hit mutex as well when it
 * walks hits. Grid rows are either file rows or hit rows, and a hit row sits at its file's first
 * hit row plus its hit index. The grid's scroll and current cell are stored as properties on each
 * page, so each page gets its own place back. Commands delete lines with or without hits, bookmark
 * every hit of the current entry, clear or import results, and keep the panel's menu actions in
 * step.
 */
#include "find/TFormOutputFind.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "find/RFindPanelHost.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/TFormAddBookmark.h"
#include "search/RFindRanges.h"
#include "syntax/RTheme.h"
#include "widgets/RTableView.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QScrollBar>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
TFormOutputFind *gOutputFindPanel = nullptr;

// Per-page grid position, kept on the page so it goes with it.
const char *const kFindGridScroll = "orvoFindGridScroll";
const char *const kFindGridCell = "orvoFindGridCell";

// A run of whole lines: first line, byte start, exclusive byte end, and the line just after the
// run.
struct FindLineGroup
{
    Rint64 first;
    Rint64 start;
    Rint64 end;
    Rint64 after;
};
} // namespace

TFormOutputFind::TFormOutputFind(QWidget *parent, Qt::WindowFlags flags)
    : RFindOutputPanel(1, parent)
{
    setWindowFlags(windowFlags() | flags);
    setObjectName(QStringLiteral("TFormOutputFind"));
    auto makeAction = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
        return a;
    };
    ActionDeleteLinesWithMatches =
        makeAction("ActionDeleteLinesWithMatches", QStringLiteral("Delete Lines &with Matches"));
    ActionDeleteLinesWithoutMatches = makeAction(
        "ActionDeleteLinesWithoutMatches", QStringLiteral("&Delete Lines with&out Matches"));
    ActionBookmarkAllMatches =
        makeAction("ActionBookmarkAllMatches", QStringLiteral("&Bookmark All Matches"));
    connect(ActionDeleteLinesWithMatches, &QAction::triggered, this, [this] { DeleteLines(true); });
    connect(ActionDeleteLinesWithoutMatches, &QAction::triggered, this,
            [this] { DeleteLines(false); });
    connect(ActionBookmarkAllMatches, &QAction::triggered, this,
            &TFormOutputFind::on_ActionBookmarkAllMatches_triggered);
    connect(ActionClear, &QAction::triggered, this, &TFormOutputFind::on_ActionClear_triggered);
    gOutputFindPanel = this;
}

TFormOutputFind::~TFormOutputFind()
{
    if (gOutputFindPanel == this)
        gOutputFindPanel = nullptr;
}

TFormOutputFind *TFormOutputFind::Get()
{
    return gOutputFindPanel;
}

RFindRanges *TFormOutputFind::ShownResults() const
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    return page ? page->GetFindResults(0) : nullptr;
}

QString TFormOutputFind::PanelTitle() const
{
    RFindRanges *set = ShownResults();
    return set && set->ReplaceMode ? QStringLiteral("Replace Results")
                                   : QStringLiteral("Find Results");
}

// ---- selecting hits

void TFormOutputFind::SelectRowInPage(int row)
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RFindRanges *set = ShownResults();
    if (!page || !set)
        return;
    Rint64 start = 0, size = 0;
    bool hit = false;
    {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        // The row is checked under the lock because the set can change between calls. A file row
        // selects nothing and only reports its position.
        if (row < 0 || row >= set->GetRowCount())
            return;
        if (!set->IsFileRow(row)) {
            hit = true;
            start = set->GetRowStart(row);
            size = set->GetRowSize(row);
        }
    }
    // The selection is made after the lock is released, so the page is never driven while the set
    // is locked.
    if (hit)
        SelectHitInPage(page, start, size);
    set->ShowRowPosition(row);
}

void TFormOutputFind::ActivateRow(int row)
{
    RFindRanges *set = ShownResults();
    if (!set || row < 0)
        return;
    bool fileRow = false;
    {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        if (row >= set->GetRowCount())
            return;
        fileRow = set->IsFileRow(row);
    }
    // A file row expands or collapses its hits; a hit row sends focus to the page.
    if (fileRow)
        ToggleFile(row);
    else
        RFindPanelHost::Get()->FocusPage(RPageHost::Get()->CurrentPage());
}

void TFormOutputFind::SelectHitAt(Rint64 position)
{
    RFindRanges *set = ShownResults();
    if (!set)
        return;
    const QModelIndex current = Grid->currentIndex();
    int row = -1;
    int cur = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        const int rows = set->GetRowCount();
        if (rows <= 0)
            return;
        cur = current.isValid() && current.row() < rows ? current.row() : 0;
        int base;
        // base is the row of the file's first hit. For an expanded file row it is the row after
        // it; for a hit row it is that row minus its hit index. Example: hit row 7 with hit index
        // 3 gives base 4, and a caret in hit 5 selects row 9. A collapsed file selects nothing.
        if (set->IsFileRow(cur)) {
            if (!set->IsRowExpanded(cur))
                return;
            base = cur + 1;
        } else {
            base = cur - set->GetRowHitIndex(cur);
        }
        RFindFileEntry *entry = set->GetRowFile(cur);
        if (!entry)
            return;
        std::lock_guard<std::recursive_mutex> hitsLock(entry->Hits->mutex);
        const int index = entry->Hits->FindIndex(position);
        // FindIndex alone may land on a neighbouring hit; ContainsAt confirms that the position
        // lies inside that hit before any row is chosen.
        if (index < 0 || index >= entry->HitCount() || !entry->Hits->ContainsAt(position, index))
            return;
        row = base + index;
        if (row >= rows)
            return;
    }
    if (row != cur) {
        // The row is set quietly so that moving it does not select in the page again and loop back
        // here.
        SetCurrentQuietly(row, current.isValid() ? current.column() : 0);
        Grid->scrollTo(Model->index(row, 0));
    }
}

void TFormOutputFind::SelectHitAtIfShown(Rint64 position)
{
    if (isVisible() && !visibleRegion().isEmpty())
        SelectHitAt(position);
}

void TFormOutputFind::ShowCaretPosition()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RFindRanges *set = ShownResults();
    if (!page || !set)
        return;
    int index = -1, count = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        if (set->GetRowCount() <= 0 || set->GetFileCount() <= 0)
            return;
        RFindFileEntry *entry = set->GetFile(0);
        // Only the first file entry is consulted. If the caret is on a hit whose length differs
        // from the selection, the position is left as it was, so a hit counts only while it is
        // selected. An index of -1 reports no current hit.
        std::lock_guard<std::recursive_mutex> hitsLock(entry->Hits->mutex);
        count = entry->HitCount();
        index = entry->Hits->FindIndex(page->GetCursorPosition());
        if (index >= count)
            index = -1;
        if (index >= 0 && entry->Hits->GetItem(index).length != page->GetSelectionSize())
            return;
    }
    RFindRanges::ShowPosition(index, count);
}

// ---- grid position per page

void TFormOutputFind::SaveGridPosition()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    const QModelIndex current = Grid->currentIndex();
    // Both points hold x as the column or horizontal value and y as the row or vertical value;
    // (-1, -1) means no current cell.
    page->setProperty(kFindGridScroll, QPoint(Grid->horizontalScrollBar()->value(),
                                              Grid->verticalScrollBar()->value()));
    page->setProperty(kFindGridCell, current.isValid() ? QPoint(current.column(), current.row())
                                                       : QPoint(-1, -1));
}

void TFormOutputFind::RestoreGridPosition()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    const QVariant cell = page->property(kFindGridCell);
    const QVariant scroll = page->property(kFindGridScroll);
    if (cell.isValid()) {
        const QPoint c = cell.toPoint();
        // The saved row is checked against the model's current row count, because the results may
        // have shrunk since it was saved.
        if (c.x() != -1 && c.y() != -1 && c.y() < Model->rowCount())
            SetCurrentQuietly(c.y(), c.x());
    }
    if (scroll.isValid()) {
        Grid->verticalScrollBar()->setValue(scroll.toPoint().y());
        Grid->horizontalScrollBar()->setValue(scroll.toPoint().x());
    }
}

// ---- commands

Rint64 TFormOutputFind::DeleteLines(bool with)
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RLineIndex *lines = page ? page->GetLineIndex() : nullptr;
    RFile *doc = page ? page->GetFile() : nullptr;
    RFindRanges *set = ShownResults();
    if (!lines || !doc || !set || doc->IsEditBlocked(1) || !doc->CanDeleteBytes(1))
        return -1;
    // The hits of the current row's entry, sorted and inside the document:
    // imported sets are neither, and the set itself changes as lines go.
    std::vector<std::pair<Rint64, Rint64>> hits;
    {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        const QModelIndex current = Grid->currentIndex();
        const int row = current.isValid() ? current.row() : -1;
        RFindFileEntry *entry =
            row >= 0 && row < set->GetRowCount() ? set->GetRowFile(row) : nullptr;
        if (!entry)
            return -1;
        std::lock_guard<std::recursive_mutex> hitsLock(entry->Hits->mutex);
        const Rint64 size = doc->Size();
        hits.reserve(size_t(entry->HitCount()));
        for (const RRangeItem &h : entry->Hits->GetItems()) {
            // Hits that start outside the document are dropped. Lengths are clipped to between 0
            // and the bytes left after the start.
            if (h.start < 0 || h.start > size)
                continue;
            hits.emplace_back(h.start, std::min(std::max<Rint64>(h.length, 0), size - h.start));
        }
    }
    page->RememberSelection();
    if (hits.empty()) {
        ShowStatusWarning(QStringLiteral("Could not delete lines. No matches were found."));
        return 0;
    }
    std::sort(hits.begin(), hits.end());

    // The set shows only file rows while lines are deleted. It is reset and reindexed once the
    // edits are done.
    set->FileRowsOnly = 1;
    // Every page of the document, a duplicate too, repaints once at the end.
    doc->SuspendViewInvalidation(true);
    RProgress *progress = RProgress::Begin(Rint64(hits.size()));
    const Rint64 docSize = doc->Size();
    Rint64 lineCount = lines->GetLineCount();
    // A final line feed leaves an empty last line that is no line of text.
    if (lineCount > 1 && lines->GetLineStart(lineCount - 1) >= docSize)
        --lineCount;
    // pending starts as an empty run at the end of the document. For deleting without matches, the
    // first run that does not touch it therefore removes everything after that run.
    FindLineGroup pending{lineCount, docSize, docSize, lineCount};
    Rint64 deleted = 0;
    bool cancelled = false, failed = false;
    // Empty ranges are skipped. After the first failed delete nothing more is removed.
    // UndoCompound groups the deletes into one undo step.
    auto remove = [doc, &failed](Rint64 from, Rint64 to) {
        if (to > from && !failed && doc->DeleteBytes(from, to - from, RFile::UndoCompound) < 0)
            failed = true;
    };
    // Hits are walked from last to first, so each delete lies after every offset and line still to
    // be looked up.
    for (size_t i = hits.size(); i-- > 0 && !failed;) {
        const Rint64 S = hits[i].first;
        // An empty hit still names the line it sits in.
        const Rint64 E = std::min(S + std::max<Rint64>(hits[i].second, S < docSize ? 1 : 0), docSize);
        // Lines are clamped to the last real line, so an address at the very end maps to it.
        const Rint64 first = std::min(lines->GetLineOfAddress(S), lineCount - 1);
        FindLineGroup hit{first, lines->GetLineStart(first), 0, 0};
        // Most hits end in the line they start in: one lookup fewer.
        const Rint64 nextStart = first + 1 < lineCount ? lines->GetLineStart(first + 1) : docSize;
        const bool oneLine = E < nextStart;
        const Rint64 last = oneLine ? first : std::min(lines->GetLineOfAddress(E), lineCount - 1);
        const Rint64 lastStart = oneLine ? hit.start : lines->GetLineStart(last);
        if (oneLine && E > lastStart) {
            hit.after = first + 1;
            hit.end = nextStart;
        } else if (E > lastStart) {
            hit.after = last + 1;
            hit.end = hit.after < lineCount ? lines->GetLineStart(hit.after) : docSize;
        } else {
            hit.after = last;
            hit.end = lastStart;
        }
        // If the later run begins at or before the line after this hit, the two overlap or touch
        // and are merged. Otherwise the later run is flushed: with matches, its bytes and lines
        // go; without matches, the gap between this hit's run and it goes. The hit's run then
        // becomes pending.
        if (pending.first <= hit.after) {
            pending.first = std::min(pending.first, hit.first);
            pending.start = std::min(pending.start, hit.start);
        } else {
            if (with) {
                remove(pending.start, pending.end);
                deleted += pending.after - pending.first;
            } else {
                remove(hit.end, pending.start);
                deleted += pending.first - hit.after;
            }
            pending = hit;
        }
        progress->Update(1);
        if (progress->IsCancelled()) {
            cancelled = true;
            break;
        }
    }
    // Final flush. With matches the last run goes; without matches everything before the first run
    // goes, and pending.first counts those lines.
    if (!cancelled && !failed) {
        if (with) {
            remove(pending.start, pending.end);
            deleted += pending.after - pending.first;
        } else {
            remove(0, pending.start);
            deleted += pending.first;
        }
    }
    progress->End();
    if (deleted > 0)
        doc->CommitEdit(59);
    // Views are invalidated again only after the edit is committed, so they repaint once, against
    // the finished text.
    doc->SuspendViewInvalidation(false);
    set->FileRowsOnly = 0;
    set->UpdateIndex();
    Refresh();
    page->RestoreSelection();
    ShowStatusMessage((cancelled ? QStringLiteral("Cancelled. ") : QString()) +
                      QStringLiteral("Deleted %1 lines.").arg(deleted));
    return deleted;
}

void TFormOutputFind::on_ActionBookmarkAllMatches_triggered()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RFindRanges *set = ShownResults();
    if (!page || !set)
        return;
    // The hits are copied under the locks. The dialog is then called outside them, so bookmark
    // creation never runs while the set is held.
    std::vector<std::pair<Rint64, Rint64>> hits;
    {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        const QModelIndex current = Grid->currentIndex();
        const int row = current.isValid() ? current.row() : -1;
        RFindFileEntry *entry =
            row >= 0 && row < set->GetRowCount() ? set->GetRowFile(row) : nullptr;
        if (!entry)
            return;
        std::lock_guard<std::recursive_mutex> hitsLock(entry->Hits->mutex);
        for (const RRangeItem &h : entry->Hits->GetItems())
            hits.emplace_back(h.start, h.length);
    }
    if (hits.empty()) {
        ShowStatusWarning(QStringLiteral("Could not add bookmarks. No matches were found."));
        return;
    }
    TFormAddBookmark *dialog = RFindPanelHost::Get()->AddBookmarkDialog();
    if (!dialog)
        return;
    const RColor colors = RTheme::Current().GetBookmarkColors();
    RProgress *progress = RProgress::Begin(Rint64(hits.size()));
    dialog->BeginBatch();
    Rint64 added = 0;
    bool cancelled = false;
    for (const auto &[start, size] : hits) {
        // Each bookmark has an empty name, the hit's start and length, the page's endianness, and
        // the theme's bookmark colours.
        dialog->CreateBookmark(page, start, QString(), 0, size, page->GetEndian(), colors.fore,
                               colors.back, 0);
        ++added;
        progress->Update(1);
        if (progress->IsCancelled()) {
            cancelled = true;
            break;
        }
    }
    dialog->EndBatch();
    progress->End();
    page->RestoreSelection();
    ShowStatusMessage((cancelled ? QStringLiteral("Cancelled. ") : QString()) +
                      QStringLiteral("Added %1 bookmarks.").arg(added));
}

void TFormOutputFind::on_ActionClear_triggered()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    // The page's find ranges are deleted and the page is repainted before the panel and the find
    // actions are refreshed.
    page->DeleteFindRanges();
    page->On_InvalidateAll(1);
    RefreshResults();
    RFindPanelHost::Get()->UpdateFindActions();
    ShowStatusMessage(QStringLiteral("Cleared find."));
}

void TFormOutputFind::ImportFile(const QString &path)
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    // The CSV is read into the page's find ranges against the page's file, and the page is
    // repainted to show them.
    page->GetFindRanges()->ImportCSV(path, page->GetFile(), 0);
    page->On_InvalidateAll(1);
}

// ---- menu

void TFormOutputFind::AddKindActions(QMenu *menu)
{
    menu->addAction(ActionDeleteLinesWithMatches);
    menu->addAction(ActionDeleteLinesWithoutMatches);
    menu->addAction(ActionBookmarkAllMatches);
    menu->addSeparator();
}

void TFormOutputFind::UpdateKindActions()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    // The line commands need a line index, so they show only on such pages. All three commands are
    // enabled only when the current row's file entry has at least one hit.
    const bool text = page && page->GetLineIndex();
    ActionDeleteLinesWithMatches->setVisible(text);
    ActionDeleteLinesWithoutMatches->setVisible(text);
    bool hits = false;
    if (RFindRanges *set = ShownResults()) {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        const QModelIndex current = Grid->currentIndex();
        const int row = current.isValid() ? current.row() : -1;
        RFindFileEntry *entry =
            row >= 0 && row < set->GetRowCount() ? set->GetRowFile(row) : nullptr;
        hits = entry && entry->HitCount() > 0;
    }
    ActionDeleteLinesWithMatches->setEnabled(hits);
    ActionDeleteLinesWithoutMatches->setEnabled(hits);
    ActionBookmarkAllMatches->setEnabled(hits);
    // Import stays visible at all times but works only when a page is open.
    ActionImport->setVisible(true);
    ActionImport->setEnabled(page != nullptr);
}
