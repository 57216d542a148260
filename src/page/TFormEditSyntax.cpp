// The syntax binding of a page (parse, highlight and definition states),
// the queries other commands make of it (braces, syntax tree, definitions,
// expand selection), the comment markers of the comment commands and the
// page's selection commands.
#include "page/TFormEdit.h"

#include "base/containers/RList.h"
#include "base/text/RFormat.h"
#include "base/threads/RQueueThreads.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RSyntax.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/RSyntaxStandIn.h"

#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace {

// The symbol threads' view of a page: collects the symbols of the page's
// highlight (kind 1) or definition (kind 0) state under the page's locks.
class RPageSymbolsJob : public RSymbolsJob
{
public:
    RPageSymbolsJob(std::shared_mutex *syntaxLock, std::shared_mutex *definitionsLock)
        : m_syntaxLock(syntaxLock), m_definitionsLock(definitionsLock)
    {}
    void BuildSymbols(int) override
    {
        std::shared_lock<std::shared_mutex> a(*m_syntaxLock);
        std::shared_lock<std::shared_mutex> b(*m_definitionsLock);
        builds.fetch_add(1);
    }
    std::atomic<int> builds{0};

private:
    std::shared_mutex *m_syntaxLock;
    std::shared_mutex *m_definitionsLock;
};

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
        syntax = id > 0 && gConfig ? gConfig->FindSyntax(id) : nullptr;
    }
    UpdateSyntaxHighlighter(true);
    On_InvalidateAll(0);
    return true;
}

void TFormEdit::RefreshSyntaxObject()
{
    {
        std::unique_lock<std::shared_mutex> lock(*locks[0]);
        syntax = syntaxId > 0 && gConfig ? gConfig->FindSyntax(syntaxId) : nullptr;
    }
    UpdateSyntaxHighlighter(false);
}

// Highlighting needs a syntax with a highlighting grammar and an interface
// that allows it (every text interface until interfaces carry the switch).
bool TFormEdit::HasHighlightState()
{
    return syntax && RSyntaxSupport::HasHighlighting(syntax) && IsTextMode();
}

RSyntaxHighlighter *TFormEdit::GetHighlightState()
{
    if (!highlightState && HasHighlightState()) {
        std::unique_lock<std::shared_mutex> lock(*locks[0]);
        highlightState = std::make_unique<RSyntaxHighlighter>(1);
    }
    return highlightState.get();
}

void TFormEdit::RefreshHighlightState()
{
    if (highlightState)
        highlightState->Refresh();
}

bool TFormEdit::HasDefinitionState()
{
    return syntax && RSyntaxSupport::HasDefinitions(syntax);
}

RSyntaxHighlighter *TFormEdit::GetDefinitionState()
{
    if (!definitionState && HasDefinitionState()) {
        std::unique_lock<std::shared_mutex> lock(*locks[1]);
        definitionState = std::make_unique<RSyntaxHighlighter>(0);
    }
    return definitionState.get();
}

void TFormEdit::RefreshDefinitionState()
{
    if (definitionState)
        definitionState->Refresh();
}

void TFormEdit::UpdateSyntaxHighlighter(bool reparse)
{
    if (!syntax) {
        DropSyntaxObjects();
        return;
    }
    if (!parseState) {
        std::unique_lock<std::shared_mutex> lock(*locks[0]);
        parseState = std::make_unique<RSyntaxParseState>();
    }
    parseState->Bind(syntax, GetFile(), this);
    parseState->RepointTrees();
    if (!reparse)
        return;
    parseState->DropTrees();
    if (HasHighlightState()) {
        GetHighlightState()->Refresh();
        return;
    }
    DropHighlightState();
}

void TFormEdit::DropHighlightState()
{
    if (!highlightState)
        return;
    // The symbol thread may be working on this page: it finishes first.
    if (symbolsJob)
        if (RThreadSymbols *t = RThreadSymbols::Get(1))
            t->RemoveJob(symbolsJob.get());
    std::unique_lock<std::shared_mutex> lock(*locks[0]);
    highlightState.reset();
}

void TFormEdit::DropSyntaxObjects()
{
    if (symbolsJob) {
        for (int kind : {1, 0})
            if (RThreadSymbols *t = RThreadSymbols::Get(kind))
                t->RemoveJob(symbolsJob.get());
    }
    DropHighlightState();
    {
        std::unique_lock<std::shared_mutex> lock(*locks[1]);
        definitionState.reset();
    }
    std::unique_lock<std::shared_mutex> lock(*locks[0]);
    parseState.reset();
}

// Runs on the editing thread: the syntax objects are read under the page's
// locks, which the GUI thread holds for writing while it replaces them.
void TFormEdit::NotifySyntaxEdit(int kind, Rint64 position, Rint64 length)
{
    std::shared_lock<std::shared_mutex> syntaxLock(*locks[0]);
    if (parseState)
        parseState->OnEdit(kind, position, length);
    if (highlightState)
        highlightState->OnEdit(kind, position, length);
    std::shared_lock<std::shared_mutex> definitionsLock(*locks[1]);
    if (definitionState)
        definitionState->OnEdit(kind, position, length);
}

void TFormEdit::SetSyntaxParsePending(bool pending)
{
    const bool was = syntaxParsePending != 0;
    syntaxParsePending = pending ? 1 : 0;
    // The views repaint what they held back while waiting.
    if (was && !pending)
        emit onInvalidateAll(0);
}

void TFormEdit::On_ParseFinished(qlonglong start, qlonglong end)
{
    SetColorsDirty(true);
    SetSyntaxParsePending(false);
    emit onInvalidateRange(start, end, 0);
    if (!highlightState && HasHighlightState())
        GetHighlightState();
    if (!symbolsJob)
        symbolsJob = std::make_unique<RPageSymbolsJob>(locks[0].get(), locks[1].get());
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
        {
            std::unique_lock<std::shared_mutex> lock(*locks[1]);
            definitionState->MarkDirty(start, end);
        }
        RThreadSymbols::GetOrCreate(0)->AddJob(symbolsJob.get());
    }
}

int TFormEdit::GetSymbolBuildCount() const
{
    return symbolsJob ? static_cast<RPageSymbolsJob *>(symbolsJob.get())->builds.load() : 0;
}

// ---- queries

int TFormEdit::GetSyntaxTreeText(QString *out, int first, int second)
{
    if (!parseState)
        return -1;
    return parseState->GetSyntaxTreeText(out, first, second);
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
    std::shared_lock<std::shared_mutex> lock(*locks[0]);
    if (!syntax || !RSyntaxSupport::HasBraces(syntax) || !parseState)
        return false;
    return parseState->GetBraces(position, start1, size1, start2, size2, kind);
}

bool TFormEdit::ExpandSelectionBySyntax(Rint64 start, Rint64 length, Rint64 *newStart,
                                        Rint64 *newLength)
{
    if (!syntax || !parseState)
        return false;
    return parseState->ExpandSelection(start, length, newStart, newLength);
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
    *definition = definitionState->FindTarget(caret, 1, &s, &n) ? 1 : 0;
    *declaration = definitionState->FindTarget(caret, 0, &s, &n) ? 1 : 0;
}

void TFormEdit::GotoDefinition(int kind)
{
    if (!IsTextMode() || !HasDefinitionState() || !definitionState)
        return;
    Rint64 s = 0, n = 0;
    bool found;
    {
        std::shared_lock<std::shared_mutex> lock(*locks[1]);
        found = definitionState->FindTarget(GetCursorPosition(), kind ? 1 : 0, &s, &n);
    }
    if (!found)
        return;
    SetSelection(s, n, 1);
    MoveCaretWithHistory(std::max(s + n, Rint64(bomLength)), 2, 0);
}

void TFormEdit::GetSyntaxName(QString *name, bool keepMarks)
{
    if (syntaxId > 0) {
        *name = syntax ? syntax->MenuText : QString();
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
    if (syntax)
        RSyntaxSupport::GetCommentMarkers(syntax, line, blockStart, blockEnd);
    if (!line->isEmpty() || !blockStart->isEmpty() || !blockEnd->isEmpty())
        return;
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
    MoveCaretWithHistory(target, 2, 0);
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
    MoveCaretWithHistory(GetCursorPosition() + step, 2, 0);
    const Rint64 a = PositionToAddress(GetSelectionStart());
    RPageHost::Get()->ShowStatusMessage(FormatString("Moved selection to address %lld [%llXh]",
                                                     (long long)a, (unsigned long long)a));
    return 0;
}
