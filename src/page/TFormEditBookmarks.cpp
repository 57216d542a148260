// The bookmarks of a page: the record of the document's file in the
// configuration's bookmark store, its compile (whose top-level variables are
// the bookmarks) and the colour ranges the views paint from.
#include "page/TFormEdit.h"

#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "base/containers/RRangeList.h"

#include <vector>

namespace {
RCompile *CompileOfRecord(RBookmarkFile *record)
{
    auto *set = record ? dynamic_cast<RBookmarkCompile *>(record->set) : nullptr;
    return set ? set->compile : nullptr;
}

// Sets are kept as compiles from the first page that asks for one on.
void EnsureBookmarkCompileFactory()
{
    if (!RBookmarkSet::Factory)
        RBookmarkCompile::InstallFactory();
}
} // namespace

// ---- pages of one document share its bookmark record

QList<TFormEdit *> TFormEdit::BookmarkSharers() const
{
    QList<TFormEdit *> sharers;
    RList *views = m_file ? m_file->Pages() : nullptr;
    for (int i = 0; views && i < views->Count; ++i) {
        auto *page = dynamic_cast<TFormEdit *>(static_cast<RDocumentView *>(views->Items[i]));
        if (page && page != this)
            sharers << page;
    }
    return sharers;
}

namespace {
// Another page of the document that holds its record already.
TFormEdit *BoundSharer(const TFormEdit *page)
{
    for (TFormEdit *other : page->BookmarkSharers())
        if (other->bookmarkRecord && other->bookmarkCompile)
            return other;
    return nullptr;
}
} // namespace

void TFormEdit::DropBookmarkBinding()
{
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        bookmarkRecord = nullptr;
        bookmarkCompile = nullptr;
        bookmarkColors.reset();
        floatingBookmarkColors.reset();
    }
    SetColorsDirty(true);
    emit onInvalidateAll(1);
}

void TFormEdit::RefreshSharedBookmarkViews()
{
    for (TFormEdit *other : BookmarkSharers()) {
        if (!other->bookmarkCompile || other->bookmarkCompile != bookmarkCompile)
            continue;
        other->UpdateBookmarkColors();
        other->SetColorsDirty(true);
        emit other->onInvalidateAll(1);
    }
}

bool TFormEdit::BookmarkShiftSuppressed() const
{
    if (shiftSuppressed.load())
        return true;
    for (TFormEdit *other : BookmarkSharers())
        if (other->shiftSuppressed.load())
            return true;
    return false;
}

RCompile *TFormEdit::GetBookmarks()
{
    if (bookmarkCompile)
        return bookmarkCompile;
    if (!gConfig || !m_file)
        return nullptr;
    // Another page of the document has made the set already.
    if (BoundSharer(this)) {
        BindBookmarks();
        return bookmarkCompile;
    }
    EnsureBookmarkCompileFactory();
    const QString name = GetFileName();
    RBookmarkFile *record = gConfig->FindFreeFileBookmarks(name);
    if (record && !record->set)
        RBookmarksFile::LoadBookmarkSet(*gConfig, record);
    if (record && !CompileOfRecord(record)) {
        // A stored set that cannot be read (or a plain store from before
        // the compiles) starts again empty.
        gConfig->RemoveFileBookmarks(record);
        record = nullptr;
    }
    if (!record)
        record = gConfig->AddFileBookmarks(name);
    RCompile *compile = CompileOfRecord(record);
    if (!compile) {
        gConfig->RemoveFileBookmarks(record);
        return nullptr;
    }
    record->page = this;
    RBookmarkCompile::Bind(compile, m_file);
    compile->IsBookmark = 1;
    bookmarkRecord = record;
    bookmarkCompile = compile;
    FollowBookmarkEdits();
    RPageHost::Get()->RefreshBookmarkedFiles();
    return compile;
}

void TFormEdit::FollowBookmarkEdits()
{
    if (!bookmarkCompile)
        return;
    // The compile follows the document's edits itself; this page, which
    // holds its record, shows what they did.
    RBookmarkCompile::Hooks hooks;
    hooks.lock = &editStateMutex;
    hooks.keep = [this] { return BookmarkShiftSuppressed(); };
    hooks.changed = [this](int changed) {
        if (changed & 2)
            RunOnPageThread([this] { RebuildBookmarkColors(); });
        else
            // Moved only: the rows follow when they are read; the colours
            // and the panel show the new places now.
            RunOnPageThread([this] {
                UpdateBookmarkColors();
                SetColorsDirty(true);
                RefreshSharedBookmarkViews();
                RPageHost::Get()->RefreshBookmarksIfVisible(this);
            });
    };
    RBookmarkCompile::SetHooks(bookmarkCompile, std::move(hooks));
}

bool TFormEdit::HasBookmarks() const
{
    return bookmarkCompile && RBookmarkCompile::GetVariableCount(bookmarkCompile) > 0;
}

void TFormEdit::ClearBookmarks()
{
    // The record goes for every page of the document.
    for (TFormEdit *other : BookmarkSharers())
        if (other->bookmarkRecord && other->bookmarkRecord == bookmarkRecord)
            other->DropBookmarkBinding();
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        if (!bookmarkRecord && !bookmarkCompile)
            return;
        if (bookmarkRecord && gConfig)
            gConfig->RemoveFileBookmarks(bookmarkRecord);
        bookmarkRecord = nullptr;
        bookmarkCompile = nullptr;
        bookmarkColors.reset();
        floatingBookmarkColors.reset();
    }
    SetColorsDirty(true);
    RPageHost::Get()->RefreshBookmarkedFiles();
    emit onInvalidateAll(1);
}

void TFormEdit::UpdateBookmarkColors()
{
    std::lock_guard<std::recursive_mutex> guard(editStateMutex);
    if (!bookmarkCompile)
        return;
    if (!bookmarkColors)
        bookmarkColors = std::make_unique<RRangeList>(RRangeList::OwnedText);
    bookmarkColors->Clear();
    const int count = RBookmarkCompile::GetVariableCount(bookmarkCompile);
    // Bookmarks listed in ascending order that do not overlap (the usual
    // case) go in at once, touching ones of equal colours joined as Add
    // joins them; an overlap makes the later one win over the bytes it
    // shares, which Add does.
    std::vector<RRangeItem> items;
    items.reserve(size_t(count));
    bool ordered = true;
    for (int i = 0; i < count && ordered; ++i) {
        const RVariable *v = RBookmarkCompile::GetVariable(bookmarkCompile, i);
        if (v->Size <= 0 || (v->Flags & RBookmarkCompile::FlagMovesWithCursor))
            continue;
        const RColor &colors = v->Rare().Colors;
        if (!items.empty() && items.back().End() > v->Start)
            ordered = false;
        else if (!items.empty() && items.back().End() == v->Start && items.back().colors == colors)
            items.back().length += v->Size;
        else
            items.push_back(RRangeItem{v->Start, v->Size, colors, nullptr});
    }
    if (ordered) {
        bookmarkColors->AppendItems(items.data(), int(items.size()));
    } else {
        for (int i = 0; i < count; ++i) {
            const RVariable *v = RBookmarkCompile::GetVariable(bookmarkCompile, i);
            if (v->Size > 0 && !(v->Flags & RBookmarkCompile::FlagMovesWithCursor))
                bookmarkColors->Add(v->Start, v->Size, v->Rare().Colors, true);
        }
    }
    UpdateFloatingBookmarkColors();
}

void TFormEdit::UpdateFloatingBookmarkColors()
{
    std::lock_guard<std::recursive_mutex> guard(editStateMutex);
    if (!bookmarkCompile) {
        floatingBookmarkColors.reset();
        return;
    }
    // Caret-following bookmarks are the last ones of the list.
    const int count = RBookmarkCompile::GetVariableCount(bookmarkCompile);
    int first = count;
    while (first > 0 && (RBookmarkCompile::GetVariable(bookmarkCompile, first - 1)->Flags &
                         RBookmarkCompile::FlagMovesWithCursor))
        --first;
    if (first == count) {
        floatingBookmarkColors.reset();
        return;
    }
    if (!floatingBookmarkColors)
        floatingBookmarkColors = std::make_unique<RRangeList>(RRangeList::OwnedText);
    floatingBookmarkColors->Clear();
    for (int i = first; i < count; ++i) {
        const RVariable *v = RBookmarkCompile::GetVariable(bookmarkCompile, i);
        if (v->Size > 0)
            floatingBookmarkColors->Add(v->Start, v->Size, v->Rare().Colors, true);
    }
}

void TFormEdit::BindBookmarks()
{
    if (bookmarkCompile || !gConfig || !m_file)
        return;
    // A second page of the document shows and changes the same set.
    if (TFormEdit *other = BoundSharer(this)) {
        {
            std::lock_guard<std::recursive_mutex> guard(editStateMutex);
            bookmarkRecord = other->bookmarkRecord;
            bookmarkCompile = other->bookmarkCompile;
        }
        UpdateBookmarkColors();
        dataStale = 1;
        SetColorsDirty(true);
        return;
    }
    RBookmarkFile *record = gConfig->FindFreeFileBookmarks(GetFileName());
    if (!record)
        return;
    EnsureBookmarkCompileFactory();
    record->page = this;
    if (!record->set)
        RBookmarksFile::LoadBookmarkSet(*gConfig, record);
    RCompile *compile = CompileOfRecord(record);
    if (!compile) {
        record->page = nullptr;
        return;
    }
    RBookmarkCompile::Bind(compile, m_file);
    compile->IsBookmark = 1;
    bookmarkRecord = record;
    bookmarkCompile = compile;
    FollowBookmarkEdits();
    RVariableRows::BuildRowList(compile, 0, 0, 0, 0);
    UpdateBookmarkColors();
    dataStale = 1;
    SetColorsDirty(true);
}

void TFormEdit::UnbindBookmarks()
{
    // Another page of the document keeps the record and now follows the
    // edits for it.
    TFormEdit *heir = nullptr;
    if (bookmarkRecord)
        for (TFormEdit *other : BookmarkSharers())
            if (other->bookmarkRecord == bookmarkRecord)
                heir = other;
    if (heir) {
        if (bookmarkRecord->page == this) {
            bookmarkRecord->page = heir;
            heir->FollowBookmarkEdits();
        }
    } else if (bookmarkCompile) {
        // The last page of the document: the bookmarks keep the places
        // they have now.
        RBookmarkCompile::Unbind(bookmarkCompile);
    }
    if (!heir && bookmarkRecord) {
        if (m_file && m_file->IsUntitled()) {
            // Nothing could find an untitled document's bookmarks again.
            if (gConfig)
                gConfig->RemoveFileBookmarks(bookmarkRecord);
            RPageHost::Get()->RefreshBookmarkedFiles();
        } else {
            bookmarkRecord->page = nullptr;
        }
    }
    bookmarkRecord = nullptr;
    bookmarkCompile = nullptr;
    bookmarkColors.reset();
    floatingBookmarkColors.reset();
}

void TFormEdit::MoveFloatingBookmarksToCaret()
{
    if (!bookmarkCompile || !FloatingBookmarksHook || !IsCurrentPage() || !currentView ||
        !currentView->hasFocus())
        return;
    FloatingBookmarksHook();
}
