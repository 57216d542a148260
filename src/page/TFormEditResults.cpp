// The template and script results a page keeps, their binding to the
// page's results grid, the results header, and the variable queries the
// views ask while the mouse moves or the caret rests.
#include "page/TFormEdit.h"

#include "base/containers/RList.h"
#include "base/containers/RListUInt64.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RStateBlocks.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"
#include "widgets/RDockHeader.h"

#include <QFileInfo>

namespace {

// The layout lives in the configuration's block; without a registry (a
// bare test process) a process-wide record stands in.
RPageResultsState *SharedResultsLayout()
{
    if (RPageResultsState *s = RStateBlocks::BuiltIn<RPageResultsState>(19))
        return s;
    static RPageResultsState fallback;
    return &fallback;
}

// Chain of rows containing a position, outermost first; freed on scope exit.
struct PositionPath
{
    // Held while the path is read: a find worker may be opening rows.
    std::lock_guard<std::recursive_mutex> lock{RVariableRows::ViewLock()};
    RList rows;
    PositionPath(RCompile *results, Rint64 pos)
    {
        RVariableRows::FindRowAtPosition(results, pos, &rows);
    }
    ~PositionPath() { RVariableRows::ClearRows(&rows); }
    RVariableRow *At(int i) { return rows.At<RVariableRow>(i); }
};

bool IsStructRow(const RVariableRow *row)
{
    return RVariableRows::IsStructure(row->Variable) &&
           (row->ElementIndex >= 0 || row->Variable->ArrayCount < 0);
}

} // namespace

RPageResultsState *TFormEdit::ResultsLayout()
{
    return SharedResultsLayout();
}

void TFormEdit::BindResultsLayout()
{
    RPageResultsState *s = SharedResultsLayout();
    GridAuto->SetColumnState(7, s->columns.widths, s->columns.formats, &s->startMode,
                             &s->selectMode, &s->wheelSelects, nullptr);
}

RCompile *TFormEdit::PrepareTemplateResults()
{
    // The run refills these results: the grid must not read them meanwhile.
    if (GridAuto->Results())
        GridAuto->SetSource(this, nullptr, 1);
    // Results bound from elsewhere are not the page's to reuse.
    if (!OwnsTemplateResults()) {
        if (!ownedTemplateResults)
            ownedTemplateResults = std::make_unique<RCompile>();
        templateResults = ownedTemplateResults.get();
    }
    return templateResults;
}

RCompile *TFormEdit::GetScriptResults()
{
    if (!scriptResults) {
        if (!ownedScriptResults)
            ownedScriptResults = std::make_unique<RCompile>();
        scriptResults = ownedScriptResults.get();
    }
    return scriptResults;
}

// Realtime-highlighting results that were not run here colour the page
// only; their variables stay out of the grid.
bool TFormEdit::TemplateResultsHidden() const
{
    return templateResults && templateResults->HighlightLineFunction >= 0 && !templateRanHere;
}

int TFormEdit::BindTemplateResults()
{
    GridAuto->SetSource(this, TemplateResultsHidden() ? nullptr : templateResults, 1);
    return 0;
}

void TFormEdit::SetTemplateResults(RCompile *results)
{
    templateResults = results;
    RebindTemplateResults();
    emit onInvalidateAll(1);
}

void TFormEdit::UpdateTemplateResults()
{
    ++resultsUpdates;
    if (templateResults && gConfig)
        gConfig->TemplateResultsShown = 1;
    if (fileInterface && SetResultsRatio(fileInterface->splitterFractions[ResultsKind()]))
        UpdateSplitState();
    // Variable hints only where there are variables to describe.
    const bool hints = templateResults && (!gConfig || gConfig->ShowVariableHints);
    for (REditOrvo *view : {MainView(), SplitView()})
        if (view)
            view->SetTemplateHints(hints ? 1 : 0);
    RebindTemplateResults();
    UpdateResultsHeader();
}

void TFormEdit::UpdateResultsHeader()
{
    QString title = QStringLiteral("Template Results");
    const bool shown = templateResults && !templateName.isEmpty() && !TemplateResultsHidden();
    if (shown) {
        title += QStringLiteral(" - ") + QFileInfo(templateName).fileName();
        if (templateOffset > 0)
            title += QStringLiteral(" @ ") + templateOffsetText;
        if (templateSecondValue > 0)
            title += QStringLiteral(" | ") + templateSecondText;
    }
    DockHeader->setText(title);
    DockHeader->SetShowMenuButton(shown ? 1 : 0);
    DockHeader->SetShowRefresh(shown ? 1 : 0);
    DockHeader->SetOffsetIndicator(shown && templateOffset > 0 ? 1 : 0);
    DockHeader->UpdateLayout();
}

void TFormEdit::RebindTemplateResults()
{
    ++resultsUpdates;
    BindTemplateResults();
    if (RPageHost *host = RPageHost::Get())
        host->RefreshVariables(this);
}

void TFormEdit::ClearTemplateResults()
{
    if (!templateResults)
        return;
    // Unbind before the rows go, so the grid never reads freed rows.
    RCompile *old = templateResults;
    templateResults = nullptr;
    templateColors.reset();
    RebindTemplateResults();
    if (old == ownedTemplateResults.get())
        old->Clear(true);
    UpdateResultsHeader();
    emit onInvalidateAll(1);
}

void TFormEdit::ClearScriptResults()
{
    if (scriptResults)
        scriptResults->Clear(true);
    scriptResults = nullptr;
    if (RPageHost *host = RPageHost::Get())
        host->RefreshVariables(this);
}

void TFormEdit::RebuildTemplateColors()
{
    if (!templateResults) {
        templateColors.reset();
        return;
    }
    RRangeList *ranges = GetTemplateColors(true);
    // A run that coloured nothing has no ranges to find, and a large
    // template's variables are not walked for them.
    if (templateResults->AnyColorSet)
        templateResults->CollectAllColorRanges(ranges);
    else
        ranges->Clear();
    SetColorsDirty(true);
}

void TFormEdit::EditorGetHighlightVariable(Rint64 pos, int wantVariable, Rint64 &start,
                                           Rint64 &end, int wantStruct, Rint64 &structStart,
                                           Rint64 &structEnd, RListUInt64 *boundaries)
{
    start = end = structStart = structEnd = -1;
    if (!templateResults)
        return;
    PositionPath path(templateResults, pos);
    const int n = path.rows.Count;
    if (n == 0)
        return;
    RVariableRow *inner = path.At(n - 1);
    if (wantVariable && !IsStructRow(inner)) {
        start = inner->Position;
        end = inner->Position + inner->Size;
    }
    if (!wantStruct)
        return;
    RVariableRow *s = nullptr;
    for (int i = n - 1; i >= 0 && !s; --i)
        if (IsStructRow(path.At(i)))
            s = path.At(i);
    if (!s)
        return;
    structStart = s->Position;
    structEnd = s->Position + s->Size;
    if (!boundaries)
        return;
    boundaries->Clear();
    boundaries->Append(Ruint64(structStart));
    Rint64 last = structStart;
    RQuickList *members = MembersOf(s->Variable, templateResults);
    const Rint64 shift = s->Position - s->Variable->Start;
    for (int i = 0; members && i < members->Count && boundaries->Count <= 32768; ++i) {
        const RVariable *m = members->At<RVariable>(i);
        if (m->Flags & (VF_LOCAL | VF_TEXT_ONLY))
            continue;
        const Rint64 ms = m->Start + shift;
        for (Rint64 edge : {ms, ms + m->Size})
            if (edge >= structStart && edge <= structEnd && edge > last) {
                boundaries->Append(Ruint64(edge));
                last = edge;
            }
    }
}

void TFormEdit::EditorTemplateHint(Rint64 pos, int, QString &hint)
{
    if (!templateResults)
        return;
    PositionPath path(templateResults, pos);
    const int n = path.rows.Count;
    if (n == 0)
        return;
    const int d = path.At(n - 1)->Depth();
    const int from = d >= 5 ? d - 4 : 0;
    const bool dots = d >= 5;
    const int valueFormat = ResultsLayout()->columns.formats[1];
    QString text = dots ? QStringLiteral("...") : QString();
    bool first = !dots;
    for (int i = 0; i < n; ++i) {
        const int depth = path.At(i)->Depth();
        if (depth < from)
            continue;
        if (!first)
            text += QLatin1Char('\n');
        first = false;
        text += QString((depth - from) * 3 + (dots ? 3 : 0), QLatin1Char(' '));
        text += RRowTexts::GetRowName(templateResults, &path.rows, i, false, this);
        const QString value = RRowTexts::GetRowValue(templateResults, &path.rows, i,
                                                     valueFormat < 0 ? 2 : valueFormat & 0x7fff,
                                                     m_file, GetCharSetIndex());
        if (!value.isEmpty())
            text += QStringLiteral(" = ") + value;
    }
    hint = text;
}

// A format or column change in one results view reaches the grids of all
// other pages; the main window passes it on to its panels.
void TFormEdit::On_UpdateAllTemplateResults(int rebuild, RResultsGrid *source)
{
    RPageHost *host = RPageHost::Get();
    if (!host)
        return;
    for (TFormEdit *p : host->OpenPages())
        if (p)
            p->ApplyResultsSettings(rebuild, source);
    host->UpdateAllTemplateResults(this);
}
