// The syntax binding of a page (parse, highlight and definition states),
// the queries other commands make of it (braces, syntax tree, definitions,
// expand selection), the comment markers of the comment commands and the
// page's selection commands.
#include "page/TFormEdit.h"

#include "base/containers/RList.h"
#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RSyntax.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "editor/RScrollAreaOrvo.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "syntax/RQueueThreads.h"
#include "syntax/RSyntaxHighlighter.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RSyntaxQuery.h"

#include <QFile>
#include <QFileInfo>
#include "base/threads/RReadWriteLock.h"
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace {

// The symbol threads' view of a page: refreshes the page's fold ranges
// (kind 1) over what the last parse changed. Lock order: the page's syntax
// lock, the parse state's block mutex, then the row's lock.
class RPageSymbolsJob : public RSymbolsJob
{
public:
    explicit RPageSymbolsJob(TFormEdit *page) : m_page(page) {}
    void BuildSymbols(int kind) override
    {
        m_page->BuildSyntaxRanges(kind);
    }

private:
    TFormEdit *m_page;
};

// The parse state's view of its page. Parse results cross to the GUI
// thread as the page's queued signal.
class RPageSyntaxLink : public RSyntaxPageLink
{
public:
    explicit RPageSyntaxLink(TFormEdit *page) : m_page(page) {}
    void OnSyntaxRangeTaking() override { m_editsTaken = m_page->SyntaxEditsTaken(); }
    void OnSyntaxParseFinished(Rint64 start, Rint64 end) override
    {
        m_page->QueueParseFinished(start, end, m_editsTaken);
    }
    void OnSyntaxParsePending() override
    {
        if (QThread::currentThread() == m_page->thread())
            m_page->SetSyntaxParsePending(true);
    }
    bool GetEditCounts(uint64_t &made, uint64_t &taken) const override
    {
        // Made first: an edit between the two reads shows as made, not taken.
        made = m_page->EditsMoved();
        taken = m_page->SyntaxEditsTaken();
        return true;
    }
    void OnSyntaxParseRefused(Rint64, Rint64) override
    {
        ShowStatusWarning(QStringLiteral("Syntax colors are off for this file: its text nests "
                                         "too deeply to parse."),
                          -1, 0);
    }

private:
    TFormEdit *m_page;
    uint64_t m_editsTaken = 0; // the parse thread's
};

// A finished parse's range follows bytes inserted at either end of it, so
// what was typed there is repainted too; a delete only cuts it.
constexpr uint32_t kParseRangeRules = RMovingRanges::EndGrowsOnInsert;

// A row's compiled section of a kind, loading the row first.
bool SyntaxHasQuery(RSyntax *syntax, int kind)
{
    if (!syntax || syntax->Load() != 0)
        return false;
    RReadLocker lock(syntax->GetLock());
    RSyntaxQuery *q = syntax->GetQuery(kind);
    return q && q->Query;
}

struct RCommentRow
{
    const char *names[10];
    const char *line;
    const char *blockStart;
    const char *blockEnd;
};

// Comment markers by upper-case syntax name; the last row is the default.
const RCommentRow kCommentRows[] = {
    {{"XML", "HTML"}, "", "<!--", "-->"},
    {{"BATCH"}, "rem ", "", ""},
    {{"BASH", "PYTHON", "ELIXIR", "RUBY", "JULIA", "MAKE", "PERL", "R", "YAML"}, "#", "", ""},
    {{"SQL"}, "-- ", "/*", "*/"},
    {{"ADA", "LUA", "HASKELL"}, "--", "", ""},
    {{"ASM", "LLVM", "SCHEME", "SYNTAXORVO"}, ";", "", ""},
    {{"COMMON LISP"}, ";;", "", ""},
    {{"FORTRAN"}, "!", "", ""},
    {{"CSS"}, "", "/*", "*/"},
    {{"OCAML"}, "", "(*", "*)"},
    {{"PASCAL"}, "//", "{", "}"},
    {{"POWERSHELL"}, "#", "<#", "#>"},
    {{"LATEX", "MATLAB"}, "%", "", ""},
    {{"ZIG"}, "//", "", ""},
    {{}, "//", "/*", "*/"},
};

QString StripMarks(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// With highlighting switched off a page keeps its syntax id, so that
// switching it on again brings the same syntax back.
RSyntax *LiveSyntax(int id)
{
    if (id <= 0 || !gConfig || !gConfig->SyntaxHighlightingEnabled)
        return nullptr;
    return gConfig->FindSyntax(id);
}

} // namespace

// ---- binding

bool TFormEdit::HasSyntax() const
{
    return syntax != nullptr;
}

bool TFormEdit::SetSyntax(int id, bool explicitChoice)
{
    if (explicitChoice)
        syntaxChosenExplicitly = 1;
    if (id == syntaxId)
        return false;
    {
        std::unique_lock<std::shared_mutex> lock(*locks[0]);
        syntaxId = id;
        syntax = LiveSyntax(id);
    }
    UpdateSyntaxHighlighter(true);
    On_InvalidateAll(0);
    return true;
}

void TFormEdit::RefreshSyntaxObject()
{
    RSyntax *found = LiveSyntax(syntaxId);
    const bool changed = (found != nullptr) != (syntax != nullptr);
    {
        std::unique_lock<std::shared_mutex> lock(*locks[0]);
        syntax = found;
    }
    // Switched on or off: the colours come from a fresh parse or go.
    UpdateSyntaxHighlighter(changed);
    if (changed)
        On_InvalidateAll(0);
}

// Fold ranges need a syntax whose file has a fold section, in a text page.
bool TFormEdit::HasHighlightState()
{
    return syntax && IsTextMode() && SyntaxHasQuery(syntax, RSyntax::Fold);
}

RSyntaxHighlighter *TFormEdit::GetHighlightState()
{
    if (!highlightState && HasHighlightState()) {
        std::unique_lock<std::shared_mutex> lock(*locks[0]);
        highlightState = std::make_unique<RSyntaxHighlighter>(
            [this](Rint64 start, Rint64 end) { emit onInvalidateRange(start, end, 1); });
        // The views draw the fold columns as their indent guides.
        for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop})
            if (area && area->Editor)
                area->Editor->indentColumns = [this](Rint64 line, int *columns, int max) {
                    return FoldColumnsOfLine(line, columns, max);
                };
    }
    return highlightState.get();
}

void TFormEdit::RefreshHighlightState()
{
    if (!highlightState || !parseState)
        return;
    highlightState->MarkDirty(0, GetFileSize());
    if (!symbolsJob)
        symbolsJob = std::make_unique<RPageSymbolsJob>(this);
    RThreadSymbols::GetOrCreate(1)->AddJob(symbolsJob.get());
}

bool TFormEdit::HasDefinitionState()
{
    return syntax && SyntaxHasQuery(syntax, RSyntax::Symbols);
}

RSyntaxHighlighter *TFormEdit::GetDefinitionState()
{
    if (!definitionState && HasDefinitionState()) {
        std::unique_lock<std::shared_mutex> lock(*locks[1]);
        definitionState = std::make_unique<RSyntaxHighlighter>();
    }
    return definitionState.get();
}

void TFormEdit::RefreshDefinitionState()
{
    if (definitionState)
        definitionState->MarkDirty(0, GetFileSize());
}

void TFormEdit::BuildSyntaxRanges(int kind)
{
    std::shared_lock<std::shared_mutex> a(*locks[0]);
    std::shared_lock<std::shared_mutex> b(*locks[1]);
    RSyntaxHighlighter *target = kind == 1 ? highlightState.get() : definitionState.get();
    if (!parseState || !target || !syntax)
        return;
    std::lock_guard<std::recursive_mutex> blocks(parseState->BlocksMutex);
    RReadLocker row(syntax->GetLock());
    target->Update(parseState.get(), syntax->GetQuery(kind == 1 ? RSyntax::Fold : RSyntax::Symbols));
}

int TFormEdit::FoldColumnsOfLine(Rint64 line, int *columns, int max)
{
    std::shared_lock<std::shared_mutex> lock(*locks[0]);
    if (!highlightState)
        return 0;
    const Rint64 position = GetLineStart(line);
    if (position < 0)
        return 0;
    // The view decodes the line in the page's character set, as it paints it.
    REditOrvo *view = CurrentView();
    auto indent = [view](Rint64 start) { return view ? view->GetIndentWidth(start) : 0; };
    uint16_t found[64];
    const int n = highlightState->GetFoldColumns(position, found, std::min(max, 64), indent);
    for (int i = 0; i < n; ++i)
        columns[i] = found[i];
    return n;
}

bool TFormEdit::IsUnicodeText() const
{
    return charSetIndex == 4;
}

void TFormEdit::UpdateSyntaxHighlighter(bool reparse)
{
    if (!syntax) {
        DropSyntaxObjects();
        return;
    }
    if (!parseState) {
        std::unique_lock<std::shared_mutex> lock(*locks[0]);
        if (!syntaxLink)
            syntaxLink = std::make_unique<RPageSyntaxLink>(this);
        // Made here, on the page's thread: the parse thread puts its
        // finished ranges there.
        PagePositions();
        parseState = std::make_unique<RSyntaxParseState>();
        parseState->SetPage(syntaxLink.get());
    }
    parseState->SetSyntax(syntax);
    parseState->SetDocument(GetFile());
    parseState->SetEncoding(IsUnicodeText() ? (endian ? 2 : 1) : 0);
    parseState->UpdateBlockSyntaxes();
    if (!reparse)
        return;
    // A new syntax parses afresh: the next paint makes new blocks.
    parseState->Clear();
    if (HasHighlightState()) {
        if (highlightState)
            highlightState->Clear();
        GetHighlightState();
        return;
    }
    ReleaseSyntaxHighlighter();
}

void TFormEdit::ReleaseSyntaxHighlighter()
{
    if (!highlightState)
        return;
    // The symbol thread may be working on this page: it finishes first.
    if (symbolsJob)
        if (RThreadSymbols *t = RThreadSymbols::Get(1))
            t->RemoveJob(symbolsJob.get());
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop})
        if (area && area->Editor)
            area->Editor->indentColumns = nullptr;
    std::unique_lock<std::shared_mutex> lock(*locks[0]);
    highlightState.reset();
}

void TFormEdit::ReleaseSymbolHighlighter()
{
    if (!definitionState)
        return;
    // The second symbol thread may be working on this page: it finishes
    // first.
    if (symbolsJob)
        if (RThreadSymbols *t = RThreadSymbols::Get(0))
            t->RemoveJob(symbolsJob.get());
    std::unique_lock<std::shared_mutex> lock(*locks[1]);
    definitionState.reset();
}

void TFormEdit::DropSyntaxObjects()
{
    if (symbolsJob) {
        for (int kind : {1, 0})
            if (RThreadSymbols *t = RThreadSymbols::Get(kind))
                t->RemoveJob(symbolsJob.get());
    }
    ReleaseSyntaxHighlighter();
    ReleaseSymbolHighlighter();
    std::unique_ptr<RSyntaxParseState> state;
    {
        std::unique_lock<std::shared_mutex> lock(*locks[0]);
        state.swap(parseState);
    }
    // Its blocks leave the parse queue (waiting for a running parse) with
    // no page lock held.
    state.reset();
}

// Runs on the editing thread: the syntax objects are read under the page's
// locks, which the GUI thread holds for writing while it replaces them.
void TFormEdit::NotifySyntaxEdit(RChangeKind kind, Rint64 position, Rint64 length)
{
    // The parser's own edit, not positions the document could move: the
    // trees need the edit's old and new extents, a window whose start the
    // edit takes is dropped and parsed again, and the fold and symbol
    // ranges are re-edited as the tree is until its next parse refreshes
    // them.
    std::shared_lock<std::shared_mutex> syntaxLock(*locks[0]);
    std::shared_lock<std::shared_mutex> definitionsLock(*locks[1]);
    // The trees and the ranges move in one step under the blocks' mutex,
    // which a refresh holds while it scans: it never reads a tree an edit
    // moved with ranges the edit has not moved yet.
    std::unique_lock<std::recursive_mutex> blocks;
    if (parseState) {
        blocks = std::unique_lock<std::recursive_mutex>(parseState->BlocksMutex);
        parseState->OnEdit(kind, position, length, 0);
    }
    if (highlightState)
        highlightState->OnEdit(kind, position, length);
    if (definitionState)
        definitionState->OnEdit(kind, position, length);
    // A page attached between an edit's two notifications hears only this
    // one: the count never runs ahead of the moved one.
    if (kind == RChangeKind::Insert || kind == RChangeKind::Delete) {
        syntaxTakenEdits.store(std::min(syntaxTakenEdits.load() + 1, movedEdits.load()));
        // The parse this edit queued may have begun before the count and
        // given up: it goes again now.
        if (parseState)
            parseState->QueueDirtyBlocks();
    }
}

void TFormEdit::SetSyntaxParsePending(bool pending)
{
    const bool was = syntaxParsePending != 0;
    syntaxParsePending = pending ? 1 : 0;
    // Brace pairs of the last parse point at the text before the edit.
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop})
        if (area && area->Editor)
            area->Editor->SetBracesSuspended(syntaxParsePending);
    // The views repaint what they held back while waiting.
    if (was && !pending)
        emit onInvalidateAll(0);
}

void TFormEdit::QueueParseFinished(Rint64 start, Rint64 end, uint64_t editsTaken)
{
    int id = -1;
    if (end > start && m_file) {
        // No edit can land between the check and the registration. The
        // document's lock comes first: the page's thread may hold it when
        // it takes the ranges' mutex.
        RFileLocker lock(m_file);
        std::lock_guard<std::mutex> guard(parseRangesMutex);
        if (RMovingRanges *set = pagePositions.load()) {
            // An edit came after the ones the range was measured against:
            // where its bytes went is unknown, so the whole text is redone.
            if (movedEdits.load() != editsTaken) {
                start = 0;
                end = m_file->Size();
            }
            id = set->AddRange(start, end, kParseRangeRules);
            parseRangeIds.push_back(id);
        }
    }
    emit onParseFinished(start, end, id);
}

RMovingRanges::Range TFormEdit::TakeParseRange(RMovingRanges::Id id)
{
    {
        std::lock_guard<std::mutex> guard(parseRangesMutex);
        auto it = std::find(parseRangeIds.begin(), parseRangeIds.end(), id);
        // Gone with the document the page left: nothing of it is known.
        if (it == parseRangeIds.end())
            return {0, GetFileSize()};
        parseRangeIds.erase(it);
    }
    // Only this thread drops the set.
    RMovingRanges *set = pagePositions.load();
    const RMovingRanges::Range r = set->Get(id);
    set->Release(id);
    return r;
}

void TFormEdit::On_ParseFinished(qlonglong start, qlonglong end, int rangeId)
{
    if (rangeId >= 0) {
        const RMovingRanges::Range r = TakeParseRange(rangeId);
        start = r.start;
        end = r.end;
    }
    SetColorsDirty(true);
    SetSyntaxParsePending(false);
    emit onInvalidateRange(start, end, 0);
    if (!highlightState && HasHighlightState())
        GetHighlightState();
    if (!symbolsJob)
        symbolsJob = std::make_unique<RPageSymbolsJob>(this);
    if (end > start && highlightState) {
        highlightState->MarkDirty(start, end);
        RThreadSymbols::GetOrCreate(1)->AddJob(symbolsJob.get());
    }
    if (!definitionState && HasDefinitionState()) {
        GetDefinitionState();
        if (end <= start)
            return;
    }
    if (end > start && definitionState) {
        definitionState->MarkDirty(start, end);
        RThreadSymbols::GetOrCreate(0)->AddJob(symbolsJob.get());
    }
}

// ---- queries

int TFormEdit::GetSyntaxTreeText(QString *out, Rint64 first, Rint64 second)
{
    // first, second: the range to dump (second 0: to the end).
    std::shared_lock<std::shared_mutex> lock(*locks[0]);
    if (!parseState)
        return -1;
    QTemporaryDir dir;
    if (!dir.isValid())
        return -1;
    const QString path = dir.filePath(QStringLiteral("tree.txt"));
    // The dump takes a start and a length.
    const Rint64 length = second > first ? second - first : 0;
    if (parseState->GetBlockCount() == 0)
        parseState->GetBlock(first, length);
    if (parseState->DumpTree(path, first, length) != 0)
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    *out = QString::fromUtf8(file.readAll());
    return 0;
}

void TFormEdit::On_CalculateMatchingBraces(qlonglong position, qint64 *start1, qint64 *size1,
                                           qint64 *start2, qint64 *size2)
{
    FindMatchingBrace(position, start1, size1, start2, size2, nullptr);
}

bool TFormEdit::FindMatchingBrace(Rint64 position, qint64 *start1, qint64 *size1, qint64 *start2,
                                  qint64 *size2, int *kind)
{
    if (size1)
        *size1 = 0;
    if (!syntax || !SyntaxHasQuery(syntax, RSyntax::Match))
        return false;
    std::shared_lock<std::shared_mutex> lock(*locks[0]);
    if (!parseState)
        return false;
    Rint64 os = 0, ol = 0, cs = 0, cl = 0;
    if (parseState->FindMatchingBraces(position, &os, &ol, &cs, &cl, kind) != 0 || ol == 0)
        return false;
    if (start1)
        *start1 = os;
    if (size1)
        *size1 = ol;
    if (start2)
        *start2 = cs;
    if (size2)
        *size2 = cl;
    return true;
}

bool TFormEdit::ExpandSelectionBySyntax(Rint64 start, Rint64 length, Rint64 *newStart,
                                        Rint64 *newLength)
{
    std::shared_lock<std::shared_mutex> lock(*locks[0]);
    if (!syntax || !parseState)
        return false;
    return parseState->ExpandSelection(start, length, newStart, newLength) == 1;
}

bool TFormEdit::ExpandSelectionByTemplate(Rint64 start, Rint64 length, Rint64 *newStart,
                                          Rint64 *newLength)
{
    if (!templateResults)
        return false;
    RList *path = RVariableRows::GetAuxList(templateResults);
    if (!path)
        return false;
    RVariableRows::FindRowAtPosition(templateResults, start, path);
    bool found = false;
    const Rint64 a = start, b = length;
    for (int i = 0; i < path->Count; ++i) {
        const auto *row = static_cast<const RVariableRow *>(path->Items[i]);
        const Rint64 s = row->Position, d = row->Size;
        if ((s < a && s + d >= a + b) || (s <= a && a + b < s + d)) {
            *newStart = s;
            *newLength = d;
            found = true;
        }
    }
    return found;
}

void TFormEdit::CanGotoDefinition(int *definition, int *declaration)
{
    *definition = *declaration = 0;
    if (!IsTextMode() || !HasDefinitionState() || !definitionState)
        return;
    std::shared_lock<std::shared_mutex> lock(*locks[1]);
    Rint64 s = 0, n = 0;
    const Rint64 caret = GetCursorPosition();
    *definition = definitionState->FindDefinition(1, caret, &s, &n);
    *declaration = definitionState->FindDefinition(0, caret, &s, &n);
}

void TFormEdit::GotoDefinition(int kind)
{
    if (!IsTextMode() || !HasDefinitionState() || !definitionState)
        return;
    Rint64 s = 0, n = 0;
    bool found;
    {
        std::shared_lock<std::shared_mutex> lock(*locks[1]);
        found = definitionState->FindDefinition(kind ? 1 : 0, GetCursorPosition(), &s, &n) == 1;
    }
    if (!found)
        return;
    SetSelection(s, n, 1);
    MoveCaretWithHistory(std::max(s + n, Rint64(bomLength)), RCaretScroll::Centre);
}

void TFormEdit::GetSyntaxName(QString *name, bool keepMarks)
{
    if (syntaxId > 0 && syntax) {
        *name = syntax->MenuText;
        if (!keepMarks)
            *name = StripMarks(*name);
    } else {
        *name = QStringLiteral("Plain");
    }
}

void TFormEdit::GetCommentMarkers(QString *line, QString *blockStart, QString *blockEnd)
{
    line->clear();
    blockStart->clear();
    blockEnd->clear();
    QString name = syntax ? StripMarks(syntax->MenuText).toUpper() : QString();
    if (name.isEmpty())
        name = QFileInfo(templateName).completeBaseName().toUpper();
    const int rows = int(sizeof(kCommentRows) / sizeof(kCommentRows[0]));
    const RCommentRow *found = &kCommentRows[rows - 1];
    for (int i = 0; i < rows - 1 && found == &kCommentRows[rows - 1]; ++i)
        for (const char *n : kCommentRows[i].names)
            if (n && name == QLatin1String(n)) {
                found = &kCommentRows[i];
                break;
            }
    *line = QLatin1String(found->line);
    *blockStart = QLatin1String(found->blockStart);
    *blockEnd = QLatin1String(found->blockEnd);
}

int TFormEdit::GetBeautifyMode()
{
    if (syntax)
        return syntax->Beautifier;
    return fileInterface ? fileInterface->beautifierIndex : -1;
}

void TFormEdit::SetBeautifyMode(int mode)
{
    if (syntax)
        syntax->Beautifier = mode;
    else if (fileInterface)
        fileInterface->beautifierIndex = mode;
}

// ---- selection commands

void TFormEdit::SelectWord()
{
    REditOrvo *v = CurrentView();
    if (!IsTextMode())
        return;
    Rint64 s = 0, n = 0;
    if (!v->GetWordAt(GetCursorPosition(), &s, &n, 1) || n <= 0)
        return;
    SetSelection(s, n, 1);
    v->SetCursorPosition(s + n, 0, 0, -1, 1, 1);
}

void TFormEdit::SelectLine()
{
    const Rint64 size = GetFileSize();
    const Rint64 selSize = GetSelectionSize();
    const Rint64 from = selSize > 0 ? GetSelectionStart() : GetCursorPosition();
    const Rint64 to = selSize > 0 ? GetSelectionStart() + selSize : GetCursorPosition();
    const Rint64 lines = GetLineCount();
    auto lineOf = [&](Rint64 p) {
        const Rint64 l = GetLineOfAddress(std::min(p, size)).first;
        return l < 0 ? std::max<Rint64>(lines - 1, 0) : l;
    };
    const Rint64 first = lineOf(from);
    const Rint64 last = lineOf(to);
    const Rint64 start = std::max<Rint64>(GetLineStart(first), 0);
    const Rint64 end = last + 1 < lines ? GetLineStart(last + 1) : size;
    SetSelection(start, std::max<Rint64>(end - start, 0), 1);
    CurrentView()->SetCursorPosition(std::max(end, start), 0, 0, -1, 1, 1);
}

void TFormEdit::SelectReverse()
{
    const Rint64 size = GetSelectionSize();
    if (size <= 0) {
        RPageHost::Get()->ShowStatusMessage(
            QStringLiteral("No selection has been made. Could not reverse selection."));
        return;
    }
    const Rint64 start = GetSelectionStart();
    const Rint64 target = GetCursorPosition() == start ? start + size : start;
    MoveCaretWithHistory(target, RCaretScroll::Centre);
}

int TFormEdit::MoveSelection(bool forward)
{
    const Rint64 l = GetSelectionSize();
    if (l <= 0) {
        RPageHost::Get()->ShowStatusMessage(
            QStringLiteral("Could not move selection since no bytes were selected."));
        return -1;
    }
    const Rint64 s = GetSelectionStart();
    const Rint64 size = GetFileSize();
    Rint64 step = forward ? l : -l;
    if (s + step < 0)
        step = -s;
    if (s + step + l > size)
        step = std::max<Rint64>(size - l - s, forward ? 0 : -s);
    SetSelection(s + step, l, 1);
    MoveCaretWithHistory(GetCursorPosition() + step, RCaretScroll::Centre);
    const Rint64 a = PositionToAddress(GetSelectionStart());
    RPageHost::Get()->ShowStatusMessage(FormatString("Moved selection to address %lld [%llXh]",
                                                     (long long)a, (unsigned long long)a));
    return 0;
}
