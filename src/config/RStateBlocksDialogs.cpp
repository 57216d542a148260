// State blocks of the tool dialogs: export, checksum, base converter, hex
// operations, histogram, range selection, compare, add bookmark, page
// setup, convert, open drive and process, repository, options, the plain
// value blocks, the character chart, beautify, sort and recovery.
#include "config/RStateBlocks.h"

#include <algorithm>

using namespace RConfigVersion;

// ---- Rows 9 to 15

void RExportDialogState::Serialize(RStreamIO &io)
{
    // No version gate guards these five values, so each stream carries them in this order, and
    // Serialize both reads and writes through the same io.Value calls.
    io.Value(width);
    io.Value(height);
    io.Value(fileHistory);
    io.Value(fileHistoryMaximum);
    io.Value(optionsExpanded);
}

// Compares exactly the five members Serialize moves; a member added to one of the two should be
// added to the other.
bool RExportDialogState::operator==(const RExportDialogState &o) const
{
    return width == o.width && height == o.height && fileHistory == o.fileHistory &&
           fileHistoryMaximum == o.fileHistoryMaximum && optionsExpanded == o.optionsExpanded;
}

// customCrc and crcTexts are in the stream only when io.Since(kV29) holds; reading an older stream
// leaves both with the values they had.
void RChecksumDialogState::Serialize(RStreamIO &io)
{
    io.Value(rangeMode);
    io.Value(algorithms);
    io.Value(ignoreRanges);
    io.Value(ignoreText);
    io.Value(width);
    io.Value(height);
    io.Value(optionsExpanded);
    if (io.Since(kV29)) {
        io.Value(customCrc);
        io.Value(crcTexts);
    }
    // The algorithm mask is adjusted on reading only, so a write saves the in-memory mask
    // unchanged. A stream without kV54 has its stored mask replaced whole by 0xFFFFF. For a stream
    // that passes kV54 and io.UpTo(kV11999), a read mask of 0x20000 becomes 0xA0000, and a mask
    // without 0x20000 stays as read.
    if (!io.IsReading())
        return;
    // SHA-384 (0x80000) came later; a set that held SHA-512 (0x20000) gets it.
    if (!io.Since(kV54))
        algorithms = 0xFFFFF;
    else if (io.UpTo(kV11999) && (algorithms & 0x20000))
        algorithms |= 0x80000;
}

// The raw arrays are compared entry by entry: 3 entries of customCrc and 6 of crcTexts. These
// bounds must keep step with the sizes the members are declared with.
bool RChecksumDialogState::operator==(const RChecksumDialogState &o) const
{
    for (int i = 0; i < 3; ++i)
        if (customCrc[i] != o.customCrc[i])
            return false;
    for (int i = 0; i < 6; ++i)
        if (crcTexts[i] != o.crcTexts[i])
            return false;
    return rangeMode == o.rangeMode && algorithms == o.algorithms &&
           ignoreRanges == o.ignoreRanges && ignoreText == o.ignoreText && width == o.width &&
           height == o.height && optionsExpanded == o.optionsExpanded;
}

// Three unversioned values; geometry goes through a single io.Value call as a whole array.
void RBaseConverterState::Serialize(RStreamIO &io)
{
    io.Value(geometry);
    io.Value(visible);
    io.Value(byteOrder);
}

bool RBaseConverterState::operator==(const RBaseConverterState &o) const
{
    // Four geometry entries are compared by hand because geometry is a raw array.
    for (int i = 0; i < 4; ++i)
        if (geometry[i] != o.geometry[i])
            return false;
    return visible == o.visible && byteOrder == o.byteOrder;
}

// Ten values with no version gate; their order here is the stream layout, so no line may be moved.
void ROperationDialogState::Serialize(RStreamIO &io)
{
    io.Value(operation);
    io.Value(type);
    io.Value(base);
    io.Value(range);
    io.Value(operand);
    io.Value(operandStep);
    io.Value(skipBytes);
    io.Value(width);
    io.Value(height);
    io.Value(optionsExpanded);
}

bool ROperationDialogState::operator==(const ROperationDialogState &o) const
{
    return operation == o.operation && type == o.type && base == o.base && range == o.range &&
           operand == o.operand && operandStep == o.operandStep && skipBytes == o.skipBytes &&
           width == o.width && height == o.height && optionsExpanded == o.optionsExpanded;
}

// The eight values up to optionsExpanded are always moved. The four that follow need
// io.Since(kV16010).
void RHistogramDialogState::Serialize(RStreamIO &io)
{
    io.Value(range);
    io.Value(dataType);
    io.Value(buckets);
    io.Value(minimums);
    io.Value(maximums);
    io.Value(width);
    io.Value(height);
    io.Value(optionsExpanded);
    // Reading an older stream sets fixed defaults rather than keeping the earlier values: both
    // calculations on, 512 for blockSize and 10000000 for maximumBlocks. Writing for an older
    // version emits none of the four.
    if (io.Since(kV16010)) {
        io.Value(calculateHistogram);
        io.Value(calculateEntropy);
        io.Value(blockSize);
        io.Value(maximumBlocks);
    } else if (io.IsReading()) {
        calculateHistogram = 1;
        calculateEntropy = 1;
        blockSize = 512;
        maximumBlocks = 10000000;
    }
}

bool RHistogramDialogState::operator==(const RHistogramDialogState &o) const
{
    // Walks ten entries of each of buckets, minimums and maximums.
    for (int i = 0; i < 10; ++i)
        if (buckets[i] != o.buckets[i] || minimums[i] != o.minimums[i] ||
            maximums[i] != o.maximums[i])
            return false;
    return range == o.range && dataType == o.dataType && width == o.width && height == o.height &&
           optionsExpanded == o.optionsExpanded && calculateHistogram == o.calculateHistogram &&
           calculateEntropy == o.calculateEntropy && blockSize == o.blockSize &&
           maximumBlocks == o.maximumBlocks;
}

void RSelectDialogState::Serialize(RStreamIO &io)
{
    // byteValue comes first in every version; the mode table follows it.
    io.Value(byteValue);
    // Five modes, and from 13023 on a stored count of them.
    int32_t count = io.Since(kV13023) ? Modes : 5;
    // The second argument, 20, matches the five four-byte values of one mode. If io.Count fails,
    // nothing more is moved.
    if (io.Since(kV13023) && !io.Count(count, 20))
        return;
    // If a stream holds more modes than Modes, the extra ones are read into value and dropped. If
    // it holds fewer, the modes past the count keep their earlier values. When writing before
    // kV13023, count is 5: with Modes below 5 the missing rows are written as zeros, and with
    // Modes above 5 only the first five rows go out.
    for (int32_t m = 0; m < count; ++m)
        for (int k = 0; k < 5; ++k) {
            int32_t value = m < Modes ? modes[m][k] : 0;
            io.Value(value);
            if (io.IsReading() && m < Modes)
                modes[m][k] = value;
        }
}

// Covers all Modes rows of five values each, whichever count the stream held.
bool RSelectDialogState::operator==(const RSelectDialogState &o) const
{
    for (int m = 0; m < Modes; ++m)
        for (int k = 0; k < 5; ++k)
            if (modes[m][k] != o.modes[m][k])
                return false;
    return byteValue == o.byteValue;
}

// Two gated values sit in the middle of the record: maxOutputRows behind kV13019 and
// syncResultsScrolling behind kV86. Their gates must stay at these spots, or every later value
// would be read at the wrong place. Reading an older stream leaves both unchanged.
void RCompareDialogState::Serialize(RStreamIO &io)
{
    io.Value(fileA);
    io.Value(fileB);
    io.Value(matchCase);
    io.Value(ignoreWhitespace);
    io.Value(comparisonType);
    io.Value(minMatchLength);
    io.Value(maxLookAhead);
    io.Value(quickMatch);
    if (io.Since(kV13019))
        io.Value(maxOutputRows);
    io.Value(displayFiles);
    io.Value(syncScrolling);
    if (io.Since(kV86))
        io.Value(syncResultsScrolling);
    io.Value(hintCount);
    io.Value(limitA);
    io.Value(limitB);
    io.Value(limitStartA);
    io.Value(limitSizeA);
    io.Value(limitStartB);
    io.Value(limitSizeB);
    io.Value(width);
    io.Value(height);
    io.Value(optionsExpanded);
}

// Compares every member, including the two that older streams do not carry.
bool RCompareDialogState::operator==(const RCompareDialogState &o) const
{
    return fileA == o.fileA && fileB == o.fileB && matchCase == o.matchCase &&
           ignoreWhitespace == o.ignoreWhitespace && comparisonType == o.comparisonType &&
           minMatchLength == o.minMatchLength && maxLookAhead == o.maxLookAhead &&
           quickMatch == o.quickMatch && maxOutputRows == o.maxOutputRows &&
           displayFiles == o.displayFiles && syncScrolling == o.syncScrolling &&
           syncResultsScrolling == o.syncResultsScrolling && hintCount == o.hintCount &&
           limitA == o.limitA && limitB == o.limitB && limitStartA == o.limitStartA &&
           limitSizeA == o.limitSizeA && limitStartB == o.limitStartB &&
           limitSizeB == o.limitSizeB && width == o.width && height == o.height &&
           optionsExpanded == o.optionsExpanded;
}

// ---- Row 16: Add Bookmark dialog

void RAddBookmarkState::Serialize(RStreamIO &io)
{
    // The first five values are in every stream. The last four need io.Since(kV8015); an older
    // read leaves them as they were.
    io.Value(lastType);
    io.Value(movesWithCaret);
    io.Value(arraySizes);
    io.Value(arraySizesMaximum);
    io.Value(customColors);
    if (io.Since(kV8015)) {
        io.Value(useCustomColors);
        io.Value(width);
        io.Value(height);
        io.Value(optionsExpanded);
    }
}

// Field-by-field comparison of the same nine members Serialize moves.
bool RAddBookmarkState::operator==(const RAddBookmarkState &o) const
{
    return lastType == o.lastType && movesWithCaret == o.movesWithCaret &&
           arraySizes == o.arraySizes && arraySizesMaximum == o.arraySizesMaximum &&
           customColors == o.customColors && useCustomColors == o.useCustomColors &&
           width == o.width && height == o.height && optionsExpanded == o.optionsExpanded;
}

// ---- Rows 17, 18, 20 and 21

void RPageSetupState::Serialize(RStreamIO &io)
{
    // The printer font of files before 11016 is not taken.
    QString font = printerFont;
    // The font always passes through the local copy so the stream layout stays the same. A write
    // puts out printerFont as it is, and a read assigns it only when io.Since(kV11016) holds.
    io.Value(font);
    if (io.IsReading() && io.Since(kV11016))
        printerFont = font;
    io.Value(bytesPerRow);
    io.Value(texts);
    io.Value(margins);
    io.Value(units);
    io.Value(orientation);
    // headerLine and footerLine need kV16023. Reading an older stream instead empties the third
    // entry of texts.
    if (io.Since(kV16023)) {
        io.Value(headerLine);
        io.Value(footerLine);
    } else if (io.IsReading()) {
        texts[2].clear();
    }
}

// Six texts and four margins are compared entry by entry, then the scalar members.
bool RPageSetupState::operator==(const RPageSetupState &o) const
{
    for (int i = 0; i < 6; ++i)
        if (texts[i] != o.texts[i])
            return false;
    for (int i = 0; i < 4; ++i)
        if (margins[i] != o.margins[i])
            return false;
    return printerFont == o.printerFont && bytesPerRow == o.bytesPerRow && units == o.units &&
           orientation == o.orientation && headerLine == o.headerLine && footerLine == o.footerLine;
}

// reserved moves through one call; equality compares its first two entries. includeMark is last
// and needs kV40.
void RConvertDialogState::Serialize(RStreamIO &io)
{
    io.Value(range);
    io.Value(width);
    io.Value(height);
    io.Value(optionsExpanded);
    io.Value(replacement);
    io.Value(reserved);
    if (io.Since(kV40))
        io.Value(includeMark);
}

bool RConvertDialogState::operator==(const RConvertDialogState &o) const
{
    return range == o.range && width == o.width && height == o.height &&
           optionsExpanded == o.optionsExpanded && replacement == o.replacement &&
           reserved[0] == o.reserved[0] && reserved[1] == o.reserved[1] &&
           includeMark == o.includeMark;
}

// For newer streams the name is moved. For older ones two io.Constant(0) calls keep the old
// layout, and lastDriveName is left untouched.
void ROpenDriveState::Serialize(RStreamIO &io)
{
    // Files before 15 held two numbers in place of the drive name.
    if (io.Since(kV15)) {
        io.Value(lastDriveName);
    } else {
        io.Constant(0);
        io.Constant(0);
    }
    io.Value(openReadOnly);
}

// Eighteen unversioned values in fixed order; columnWidths moves as one array, which operator==
// reads as 14 entries.
void ROpenProcessState::Serialize(RStreamIO &io)
{
    io.Value(sort);
    io.Value(lastProcessId);
    io.Value(lastProcessName);
    io.Value(readOnly);
    io.Value(writeableOnly);
    io.Value(customRange);
    io.Value(selectedHeaps);
    io.Value(startText);
    io.Value(sizeText);
    io.Value(tab);
    io.Value(width);
    io.Value(height);
    io.Value(optionsExpanded);
    io.Value(columnWidths);
    io.Value(startHistory);
    io.Value(startHistoryMaximum);
    io.Value(sizeHistory);
    io.Value(sizeHistoryMaximum);
}

// The 14 column widths are compared by hand, then every other serialized member.
bool ROpenProcessState::operator==(const ROpenProcessState &o) const
{
    for (int i = 0; i < 14; ++i)
        if (columnWidths[i] != o.columnWidths[i])
            return false;
    return sort == o.sort && lastProcessId == o.lastProcessId &&
           lastProcessName == o.lastProcessName && readOnly == o.readOnly &&
           writeableOnly == o.writeableOnly && customRange == o.customRange &&
           selectedHeaps == o.selectedHeaps && startText == o.startText && sizeText == o.sizeText &&
           tab == o.tab && width == o.width && height == o.height &&
           optionsExpanded == o.optionsExpanded && startHistory == o.startHistory &&
           startHistoryMaximum == o.startHistoryMaximum && sizeHistory == o.sizeHistory &&
           sizeHistoryMaximum == o.sizeHistoryMaximum;
}

// ---- Rows 28 and 29: the repository and options dialogs' layouts

void RRepositoryDialogState::Serialize(RStreamIO &io)
{
    // The number of stored values depends on the version: 0 before kV62, 16 when io.UpTo(kV73)
    // also holds, and 40 otherwise. On reading, entries at n and above keep their earlier values;
    // on writing, they are not put out.
    const int n = !io.Since(kV62) ? 0 : io.UpTo(kV73) ? 16 : 40;
    for (int i = 0; i < n; ++i)
        io.Value(values[i]);
}

// All 40 entries are compared, even for a stream that held only 16.
bool RRepositoryDialogState::operator==(const RRepositoryDialogState &o) const
{
    return std::equal(values, values + 40, o.values);
}

void ROptionsDialogState::Serialize(RStreamIO &io)
{
    // The count is 0 before kV70, 4 before kV87 and 10 from then on.
    const int n = !io.Since(kV70) ? 0 : !io.Since(kV87) ? 4 : 10;
    for (int i = 0; i < n; ++i)
        io.Value(values[i]);
    // This runs after the loop, so on reading before kV15011, values[8] becomes 60 even if that
    // stream had stored it.
    if (io.IsReading() && !io.Since(kV15011))
        values[8] = 60;
}

bool ROptionsDialogState::operator==(const ROptionsDialogState &o) const
{
    // Compares all ten values, stored or not.
    return std::equal(values, values + 10, o.values);
}

// ---- Rows 39, 43, 45 and 47: plain values

void RIntValuesState::Serialize(RStreamIO &io)
{
    // The gate uses the per-instance firstVersion, so the one class serves several rows that start
    // at different versions.
    if (!io.Since(firstVersion))
        return;
    // Each entry of values is moved in order; the stream holds as many as the array has.
    for (int32_t &x : values)
        io.Value(x);
}

// ---- Row 41: the character chart

void RCharChartState::Serialize(RStreamIO &io)
{
    // Streams before kV9009 hold nothing for this row.
    if (!io.Since(kV9009))
        return;
    io.Value(useSharedFont);
    // On reading, the flag just read decides whether a font follows. Any value other than 1 means
    // no font is stored, and sharedFont keeps its earlier value.
    if (useSharedFont == 1)
        io.Value(sharedFont);
}

// ---- Row 49: the beautifier's settings

QString RBeautifyState::DefaultOptionText(int mode)
{
    // Builds the defaults from shared pieces: c is the common indent and padding list, and a and j
    // are the two style lines put in front of it.
    const QString c = QStringLiteral("indent=spaces=4\nindent-switches\npad-oper\npad-comma\n"
                                     "pad-header\nmax-code-length=100\nbreak-after-logical\n");
    const QString a = QStringLiteral("style=allman\n");
    const QString j = QStringLiteral("style=java\n");
    // Mode 1, for example, yields "style=allman\n", then all of c, then "add-braces\n". Modes 3
    // and 4 give the same text, as do modes 5 and 7. Mode 2 is a list of its own with no shared
    // piece, and any mode outside 0 to 7 gives an empty QString.
    switch (mode) {
    case 0:
        return a + c +
               QStringLiteral("indent-preproc-block\nindent-preproc-define\n"
                              "align-pointer=name\nalign-reference=name\n");
    case 1:
        return a + c + QStringLiteral("add-braces\n");
    case 2:
        return QStringLiteral(
            "indent=yes\nindent-spaces=2\ndrop-empty-elements\ndrop-empty-paras\n"
            "merge-divs=auto\nmerge-spans=auto\nncr\nquote-ampersand\nquote-nbsp\n"
            "anchor-as-name\ncoerce-endtags\ncss-prefix=c\nescape-scripts\nfix-backslash\n"
            "fix-bad-comments=auto\nfix-style-tags\nfix-uri\nlower-literals\n"
            "repeated-attributes=keep-last\nskip-nested\njoin-styles\nmerge-emphasis\n"
            "tab-size=4\nwrap-asp\nwrap-jste\nwrap-sections\nshow-body-only=auto\n"
            "doctype=auto\n");
    case 3:
    case 4:
        return j + c + QStringLiteral("add-braces\n");
    case 5:
    case 7:
        return QStringLiteral("indent=spaces=2\n");
    case 6:
        return a + c +
               QStringLiteral("add-braces\nattach-namespaces\npad-method-prefix\n"
                              "unpad-return-type\nunpad-param-type\nalign-method-colon\n"
                              "pad-method-colon=after\n");
    default:
        return QString();
    }
}

// Filling all eight texts here means a block whose stream predates kV17000, and so is never read,
// still holds the defaults.
RBeautifyState::RBeautifyState()
{
    for (int i = 0; i < 8; ++i)
        optionTexts[i] = DefaultOptionText(i);
}

void RBeautifyState::Serialize(RStreamIO &io)
{
    // Streams before kV17000 hold nothing for this row.
    if (!io.Since(kV17000))
        return;
    io.Value(width);
    io.Value(height);
    io.Value(splitter);
    io.Value(optionsExpanded);
    io.Value(showPreview);
    io.Value(lastOptionFile);
    // A count of option texts; the eight kept are the first.
    int32_t n = 8;
    // If io.Count fails, io.Prefix is skipped and optionTexts keeps its defaults or earlier
    // values.
    if (io.Count(n, 4))
        io.Prefix(optionTexts, 8, n);
}

// Eight option texts and both splitter entries are compared by hand.
bool RBeautifyState::operator==(const RBeautifyState &o) const
{
    for (int i = 0; i < 8; ++i)
        if (optionTexts[i] != o.optionTexts[i])
            return false;
    return width == o.width && height == o.height && splitter[0] == o.splitter[0] &&
           splitter[1] == o.splitter[1] && optionsExpanded == o.optionsExpanded &&
           showPreview == o.showPreview && lastOptionFile == o.lastOptionFile;
}

// ---- Row 50: the Sort dialog's saved settings

void RSortState::Serialize(RStreamIO &io)
{
    // Streams before kV17003 hold nothing for this row; ints moves first as a whole array.
    if (!io.Since(kV17003))
        return;
    io.Value(ints);
    io.Value(customDelimiter);
    io.Value(sortField);
    io.Value(handleQuotes);
    io.Value(recordSize);
    io.Value(keyType);
    io.Value(keyLength);
    io.Value(keyOffset);
    // On reads up to kV17011, the stored value is overwritten after reading; a write saves ints[4]
    // as it is.
    if (io.IsReading() && io.UpTo(kV17011))
        ints[4] = 0; // descending
}

// ints is compared over 15 entries, then the scalar members.
bool RSortState::operator==(const RSortState &o) const
{
    return std::equal(ints, ints + 15, o.ints) && customDelimiter == o.customDelimiter &&
           sortField == o.sortField && handleQuotes == o.handleQuotes &&
           recordSize == o.recordSize && keyType == o.keyType && keyLength == o.keyLength &&
           keyOffset == o.keyOffset;
}

// ---- Row 51: the Recover Changes dialog

void RRecoveryDialogState::Serialize(RStreamIO &io)
{
    // Streams before kV17011 hold nothing for this row.
    if (!io.Since(kV17011))
        return;
    io.Value(width);
    io.Value(height);
    // The count starts at 5 for writing. If io.Count fails, the widths keep their earlier values.
    int32_t n = 5;
    if (io.Count(n, 4))
        io.Prefix(columnWidths, 5, n);
}

bool RRecoveryDialogState::operator==(const RRecoveryDialogState &o) const
{
    // Compares the size and all five column widths.
    return width == o.width && height == o.height &&
           std::equal(columnWidths, columnWidths + 5, o.columnWidths);
}
