#include "lang/builtins/RVariableFind.h"
#include "base/containers/RList.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "search/RFindSettings.h"

bool MatchVariableText(const QString &text, const QString &pattern, bool matchCase,
                       bool wholeWord, int *fullMatches)
{
    if (pattern.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (fullMatches && text.size() == pattern.size() && text.compare(pattern, cs) == 0)
        ++*fullMatches;
    const qsizetype length = pattern.size();
    for (qsizetype at = text.indexOf(pattern, 0, cs); at >= 0;
         at = text.indexOf(pattern, at + 1, cs)) {
        if (!wholeWord)
            return true;
        const qsizetype end = at + length;
        const bool startOk = at == 0 || text[at - 1].category() != pattern[0].category();
        const bool endOk =
            end >= text.size() || text[end].category() != pattern[length - 1].category();
        if (startOk && endOk)
            return true;
    }
    return false;
}

bool VariableTextMatches(const QString &candidate, const RVariableFindQuery &query)
{
    return MatchVariableText(candidate, query.Text, query.MatchCase, query.WholeWord);
}

static QString VariableRowText(RCompile *compile, RList *rows, int index, int findType)
{
    switch (findType) {
    case FIND_VAR_NAME:
        return RRowTexts::GetRowName(compile, rows, index, false);
    case FIND_VAR_VALUE:
        return RRowTexts::GetRowValue(compile, rows, index, 0);
    case FIND_VAR_COMMENT: {
        // Plain comment texts are string ids with bit 30 set; comment
        // functions give no text to search.
        const RVariableRow *row = rows->At<RVariableRow>(index);
        int32_t id = row->Variable ? row->Variable->Rare().Comment : 0;
        if (!(id & 0x40000000))
            return QString();
        RCompile *root = compile;
        while (root->Parent)
            root = root->Parent;
        const char *text = root->GetString(id & ~0x40000000);
        return QString::fromUtf8(text ? text : "");
    }
    default:
        return QString();
    }
}

int FindVariableRow(RCompile *compile, int view, const RVariableFindQuery &query, int from)
{
    if (!compile || !IsVariableFindType(query.FindType))
        return -1;
    RList *rows = RVariableRows::GetRowList(compile, view);
    int count = rows ? rows->Count : 0;
    if (count == 0)
        return -1;
    int step = query.Down ? 1 : -1;
    int index = from < 0 ? (query.Down ? 0 : count - 1) : from + step;
    for (int visited = 0; visited < count; ++visited, index += step) {
        if (index >= count || index < 0) {
            if (!query.Wrap || from < 0)
                return -1;
            index = query.Down ? 0 : count - 1;
        }
        if (from >= 0 && index == from && visited > 0)
            return -1;
        if (VariableTextMatches(VariableRowText(compile, rows, index, query.FindType), query))
            return index;
    }
    return -1;
}
