// State blocks of the find options and the bars: the goto and select bars,
// the find bar with the options every search shares, and the Find Strings
// dialog.
#include "config/RStateBlocks.h"

using namespace RConfigVersion;

// ---- Row 24: the goto bar

void RGotoBarState::Serialize(RStreamIO &io)
{
    // Streams before kV22 hold nothing for this row.
    if (!io.Since(kV22))
        return;
    // format and type alternate per index in the stream: format[0], type[0], format[1], type[1].
    for (int i = 0; i < 2; ++i) {
        io.Value(format[i]);
        io.Value(type[i]);
    }
    // hideAfterGoto and focusAfterGoto need kV16025; an older read leaves both unchanged.
    if (io.Since(kV16025)) {
        io.Value(hideAfterGoto);
        io.Value(focusAfterGoto);
    }
}

bool RGotoBarState::operator==(const RGotoBarState &o) const
{
    return format[0] == o.format[0] && format[1] == o.format[1] && type[0] == o.type[0] &&
           type[1] == o.type[1] && hideAfterGoto == o.hideAfterGoto &&
           focusAfterGoto == o.focusAfterGoto;
}

// ---- Row 25: the select bar

void RSelectBarState::Serialize(RStreamIO &io)
{
    // Three values, all present from kV23 on.
    if (!io.Since(kV23))
        return;
    io.Value(formatText);
    io.Value(formatHex);
    io.Value(method);
}

bool RSelectBarState::operator==(const RSelectBarState &o) const
{
    return formatText == o.formatText && formatHex == o.formatHex && method == o.method;
}

// ---- Row 26: the find bar and the find options

void RFindSettingsData::Serialize(RStreamIO &io)
{
    // The values are moved in stream order, and equality lists them in a different order. Each
    // early return below ends the record for an older stream, and every later member keeps its
    // earlier value.
    io.Value(PadWithZeros);
    io.Value(MatchCase);
    io.Value(WholeWord);
    io.Value(FindAllOccurrences);
    io.Value(ShowAllReplacements);
    io.Value(Reserved);
    io.Value(Down);
    io.Value(Tolerance);
    io.Value(Method);
    io.Value(MaxWildcardLength);
    io.Value(AllowMultipleFindRanges);
    io.Value(UseCustomColor);
    io.Value(CustomColor);
    io.Value(InAllOpenFiles);
    // InCurrentProject needs kV13014; its slot lies before IncludeSubdirectories.
    if (io.Since(kV13014))
        io.Value(InCurrentProject);
    io.Value(IncludeSubdirectories);
    // A stream with kV11000 carries FollowSymbolicLinks and goes on. Without kV11000 but with
    // kV25, FollowSymbolicLinks is skipped yet AllowTypeSpecifiers and ListAllFiles are still
    // read. Without kV25, the record ends here.
    if (io.Since(kV11000))
        io.Value(FollowSymbolicLinks);
    else if (!io.Since(kV25))
        return;
    io.Value(AllowTypeSpecifiers);
    io.Value(ListAllFiles);
    // Each of the three gates below ends the record at a later version: kV37, kV56 and kV16017.
    if (!io.Since(kV37))
        return;
    io.Value(AllowWrapping);
    if (!io.Since(kV56))
        return;
    io.Value(HideFindBarAfterSearch);
    io.Value(LimitOccurrences);
    io.Value(OccurrenceLimit);
    if (!io.Since(kV16017))
        return;
    io.Value(IncrementalSearch);
    io.Value(QuickFindNextPrevious);
}

// Compares every member, including those that older streams do not carry.
bool RFindSettingsData::operator==(const RFindSettingsData &o) const
{
    return PadWithZeros == o.PadWithZeros && ShowAllReplacements == o.ShowAllReplacements &&
           MatchCase == o.MatchCase && WholeWord == o.WholeWord &&
           FindAllOccurrences == o.FindAllOccurrences && Reserved == o.Reserved && Down == o.Down &&
           Tolerance == o.Tolerance && Method == o.Method &&
           MaxWildcardLength == o.MaxWildcardLength &&
           AllowMultipleFindRanges == o.AllowMultipleFindRanges &&
           UseCustomColor == o.UseCustomColor && CustomColor == o.CustomColor &&
           InAllOpenFiles == o.InAllOpenFiles && InCurrentProject == o.InCurrentProject &&
           IncludeSubdirectories == o.IncludeSubdirectories &&
           FollowSymbolicLinks == o.FollowSymbolicLinks && AllowWrapping == o.AllowWrapping &&
           AllowTypeSpecifiers == o.AllowTypeSpecifiers && ListAllFiles == o.ListAllFiles &&
           HideFindBarAfterSearch == o.HideFindBarAfterSearch &&
           LimitOccurrences == o.LimitOccurrences && OccurrenceLimit == o.OccurrenceLimit &&
           IncrementalSearch == o.IncrementalSearch &&
           QuickFindNextPrevious == o.QuickFindNextPrevious;
}

void RFindBarState::Serialize(RStreamIO &io)
{
    // Streams before kV24 hold nothing for this row.
    if (!io.Since(kV24))
        return;
    // The find and replace types came with 55; older files hold zeros there.
    if (io.Since(kV55)) {
        for (int i = 0; i < 4; ++i) {
            io.Value(findType[i]);
            io.Value(replaceType[i]);
        }
    } else {
        // io.Zeros(32) covers the span the type arrays take in newer streams, so findType and
        // replaceType keep their earlier values.
        io.Zeros(32);
    }
    io.Value(findWidth);
    io.Value(findInWidth);
    io.Value(fileTypesWidth);
    // On reads up to kV86, each width grows by 16; a stored 200 becomes 216. Writing never
    // subtracts it again.
    if (io.IsReading() && io.UpTo(kV86)) {
        findWidth += 16;
        findInWidth += 16;
        fileTypesWidth += 16;
    }
    io.Value(advancedOptionsExpanded);
    // The shared find options come last, nested on the same io, so a failure in them ends this
    // record too.
    settings.Serialize(io);
}

// The four entries of both type arrays are compared pairwise, then the widths and the nested
// settings.
bool RFindBarState::operator==(const RFindBarState &o) const
{
    for (int i = 0; i < 4; ++i)
        if (findType[i] != o.findType[i] || replaceType[i] != o.replaceType[i])
            return false;
    return findWidth == o.findWidth && findInWidth == o.findInWidth &&
           fileTypesWidth == o.fileTypesWidth &&
           advancedOptionsExpanded == o.advancedOptionsExpanded && settings == o.settings;
}

// ---- Row 27: the Find Strings dialog

void RFindStringsState::Serialize(RStreamIO &io)
{
    // Streams before kV30 hold nothing; from then on, nine ungated values.
    if (!io.Since(kV30))
        return;
    io.Value(dialogWidth);
    io.Value(dialogHeight);
    io.Value(advancedExpanded);
    io.Value(minimumLength);
    io.Value(rangeSelection);
    io.Value(stringType);
    io.Value(requireNull);
    io.Value(charClasses);
    io.Value(customChars);
}

// Compares the nine members Serialize moves.
bool RFindStringsState::operator==(const RFindStringsState &o) const
{
    return dialogWidth == o.dialogWidth && dialogHeight == o.dialogHeight &&
           advancedExpanded == o.advancedExpanded && minimumLength == o.minimumLength &&
           rangeSelection == o.rangeSelection && stringType == o.stringType &&
           requireNull == o.requireNull && charClasses == o.charClasses &&
           customChars == o.customChars;
}
