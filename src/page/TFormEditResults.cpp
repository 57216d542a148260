// The template and script results a page keeps. Until the results view
// lands the page only holds the results objects: the results area stays
// closed and the main window shows the rows in its own tree.
#include "page/TFormEdit.h"

#include "base/containers/RRangeList.h"
#include "lang/interp/RCompile.h"
#include "page/RPageHost.h"

RCompile *TFormEdit::PrepareTemplateResults()
{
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

void TFormEdit::SetTemplateResults(RCompile *results)
{
    templateResults = results;
    RebindTemplateResults();
    emit onInvalidateAll(1);
}

void TFormEdit::UpdateTemplateResults()
{
    ++resultsUpdates;
}

void TFormEdit::RebindTemplateResults()
{
    ++resultsUpdates;
}

void TFormEdit::ClearTemplateResults()
{
    if (!templateResults)
        return;
    if (OwnsTemplateResults())
        templateResults->Clear(true);
    templateColors.reset();
    templateResults = nullptr;
    RebindTemplateResults();
    emit onInvalidateAll(1);
}

void TFormEdit::ClearScriptResults()
{
    if (scriptResults)
        scriptResults->Clear(true);
    scriptResults = nullptr;
}

void TFormEdit::RebuildTemplateColors()
{
    if (!templateResults) {
        templateColors.reset();
        return;
    }
    RRangeList *ranges = GetTemplateColors(true);
    templateResults->CollectAllColorRanges(ranges);
    SetColorsDirty(true);
}
