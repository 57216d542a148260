/*
 * Reads and writes file-interface records and the list of remembered per-file view settings
 * through RStreamIO. A single Serialize call writes or reads depending on the stream's direction,
 * and version checks pick the fields that a given file layout holds. RFileInterface owns its
 * highlight-id list, which AddHighlight creates on first use; Clone and a reading Serialize
 * rebuild it so records never share one. RFileSettingsList keys each remembered file by the MD5 of
 * its name, keeps the newest entry first and trims to Maximum on each Remember.
 */
#include "config/RFileInterface.h"

#include "base/containers/RListInt.h"
#include "base/streams/RStream.h"
#include "base/streams/RStreamFont.h"
#include "config/RConfig.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace RConfigVersion;

namespace RFileInterfaceImpl {

// Fonts travel as QFont::toString text.
void SerializeFont(RStreamIO &io, QFont &font)
{
    if (io.IsWriting()) {
        WriteFont(font, io.Stream());
        return;
    }
    // Text that names no font keeps ours; only a stream that ends fails.
    if (ReadFont(font, io.Stream()) != 0 && (std::feof(io.Stream()) || std::ferror(io.Stream())))
        io.Fail();
}

// The stored order of the mini-map fields. Only the highlight-structs flag is gated by version, so
// reading a file before kV14009 leaves that field at whatever value it already had.
void SerializeMiniMap(RFileInterface &fi, RStreamIO &io)
{
    io.Value(fi.miniMapShown);
    io.Value(fi.miniMapWidth);
    io.Value(fi.miniMapZoom);
    io.Value(fi.miniMapPosition);
    io.Value(fi.miniMapContrast);
    io.Value(fi.miniMapBrightness);
    io.Value(fi.miniMapColorize);
    io.Value(fi.miniMapScheme);
    io.Value(fi.miniMapStartColor);
    io.Value(fi.miniMapEndColor);
    io.Value(fi.miniMapBytesPerRow);
    io.Value(fi.miniMapAutoBytesPerRow);
    io.Value(fi.miniMapSnap);
    if (io.Since(kV14009))
        io.Value(fi.miniMapHighlightStructs);
}

} // namespace RFileInterfaceImpl

RFileInterface::RFileInterface() : font(GetDefaultEditorFont(false)) {}

RFileInterface::~RFileInterface()
{
    delete highlights;
}

RFileInterface *RFileInterface::Clone() const
{
    // Every field is copied; the highlight list is the copy's own.
    auto *c = new RFileInterface(*this);
    // The private copy constructor copied the pointer itself. Nulling it makes AddHighlight build
    // a new list for the copy, instead of appending to the original's list, which both destructors
    // would then delete.
    c->highlights = nullptr;
    // The loop counts the original's highlights, so an original with a null list yields a copy
    // whose list also stays null.
    for (int i = 0; i < GetHighlightCount(); ++i)
        c->AddHighlight(highlights->Items[i]);
    return c;
}

// Copies the same field set that SerializeMiniMap stores, including the highlight-structs flag.
void RFileInterface::CopyMiniMap(const RFileInterface *from, RFileInterface *to)
{
    to->miniMapShown = from->miniMapShown;
    to->miniMapWidth = from->miniMapWidth;
    to->miniMapZoom = from->miniMapZoom;
    to->miniMapPosition = from->miniMapPosition;
    to->miniMapContrast = from->miniMapContrast;
    to->miniMapBrightness = from->miniMapBrightness;
    to->miniMapColorize = from->miniMapColorize;
    to->miniMapScheme = from->miniMapScheme;
    to->miniMapStartColor = from->miniMapStartColor;
    to->miniMapEndColor = from->miniMapEndColor;
    to->miniMapBytesPerRow = from->miniMapBytesPerRow;
    to->miniMapAutoBytesPerRow = from->miniMapAutoBytesPerRow;
    to->miniMapSnap = from->miniMapSnap;
    to->miniMapHighlightStructs = from->miniMapHighlightStructs;
}

void RFileInterface::Serialize(RStreamIO &io)
{
    using namespace RFileInterfaceImpl;
    // On read, the old list is dropped so that the ids read below replace it rather than merge
    // with it. AddHighlight recreates the list only if the stream holds at least one id.
    if (io.IsReading()) {
        delete highlights;
        highlights = nullptr;
    }
    io.Value(name);
    io.Value(fileMasks);
    io.Value(visible);
    io.Value(id);
    io.Value(standard);
    SerializeFont(io, font);
    io.Value(addressFormat);
    if (io.Since(kV10007))
        io.Value(addressesHidden);
    io.Value(textMode);
    io.Value(bytesPerLine);
    io.Value(groupSize);
    io.Value(leftArea);
    io.Value(rightArea);
    io.Constant(0);
    io.Value(charSet);
    if (io.IsReading() && charSet == 16) // an id that was folded into 15
        charSet = 15;
    io.Value(endian);
    io.Value(rulerShown);
    io.Value(rulerDecimal);
    // From kV10000 the labels flag is stored, and the arrows flag only in later versions; reading
    // exactly kV10000 keeps the current arrows value. Older files derive labels from the mode: hex
    // (textMode 0) gets 1 and text gets 0.
    if (io.Since(kV10000)) {
        io.Value(rulerLabels);
        if (io.Version() != kV10000)
            io.Value(rulerArrows);
    } else if (io.IsReading()) {
        rulerLabels = textMode == 0 ? 1 : 0;
    }
    io.Value(division);
    io.Value(divisionOffset);
    io.Value(sectorLinesShown);
    io.Value(sectorSize);
    io.Value(sectorOffset);
    io.Value(tabSize);
    io.Value(indentSize);
    io.Value(insertSpaces);
    io.Value(splitterFractions[0]);
    io.Value(splitterFractions[1]);
    io.Value(statusPositionFormat);
    io.Value(statusSizeFormat);

    // Decides whether the wrap block and everything after it, up to the highlights, is present:
    // always from kV11001, and for older files only from kV31.
    bool wrapFields = true;
    // From kV11001 the layout adds size commas and the value format; the value format is skipped
    // at exactly kV11001. Older files lack both and hold useDefaultFont only from kV17.
    if (io.Since(kV11001)) {
        io.Value(statusSizeCommas);
        io.Value(statusSelectionFormat);
        if (io.Version() != kV11001)
            io.Value(statusValueFormat);
        io.Value(legacyKind);
        io.Value(useDefaultFont);
    } else {
        io.Value(statusSelectionFormat);
        io.Value(legacyKind);
        if (io.Since(kV17))
            io.Value(useDefaultFont);
        wrapFields = io.Since(kV31);
    }

    bool miniMapRead = false;
    if (wrapFields) {
        io.Value(wordWrapMode);
        io.Value(wrapColumn);
        io.Value(wrapAtLetters);
        if (!io.Since(kV11010)) {
            // The older tail: each field only when every earlier one was there.
            if (io.Since(kV36)) {
                io.Value(swapHexBytes);
                if (io.Since(kV41)) {
                    io.Value(byteOrderMark);
                    if (io.Since(kV51)) {
                        io.Value(showWhitespace);
                        if (io.Since(kV57)) {
                            io.Value(defaultLinefeeds);
                            if (io.Since(kV9001))
                                io.Value(splitterFractions[2]);
                        }
                    }
                }
            }
        } else {
            // From kV11010 the editor fields come first, in their own nested chain. They are
            // followed unconditionally by the swap, BOM, whitespace, linefeed and third-splitter
            // fields.
            io.Value(showWrapLine);
            if (io.Since(kV14001)) {
                io.Value(autoIndent);
                if (io.Since(kV14014)) {
                    io.Value(lineSpacing);
                    if (io.Since(kV15006)) {
                        io.Value(matchBraces);
                        if (io.Since(kV15007)) {
                            io.Value(highlightAuto);
                            if (io.Since(kV16022)) {
                                io.Value(highlightMatchCase);
                                io.Value(highlightWholeWord);
                            }
                            // Sits inside the kV15007 branch but outside the kV16022 one, so a
                            // file that has highlightAuto and is since kV15014 stores syntaxLines
                            // whether or not it has the match-case pair.
                            if (io.Since(kV15014))
                                io.Value(syntaxLines);
                        }
                    }
                }
            }
            io.Value(swapHexBytes);
            io.Value(byteOrderMark);
            io.Value(showWhitespace);
            io.Value(defaultLinefeeds);
            io.Value(splitterFractions[2]);
            if (io.Since(kV17000))
                io.Value(beautifierIndex);
            if (io.Since(kV12004))
                SerializeMiniMap(*this, io);
            // Files from 12000 to 12003 hold no mini map; the record keeps its own.
            miniMapRead = io.Since(kV12000);
        }
    }
    // When the stream held no mini map, reading resets it to defaults sized for the mode: width 50
    // for text and 32 for hex. That covers every file before kV12000 and every file taking the
    // older tail.
    if (io.IsReading() && !miniMapRead)
        ResetMiniMap(textMode != 0);

    // Writing stores the current count and reading replaces it. The 4 is the bytes of one stored
    // id, which Count weighs against the rest of the stream. A failed read returns with the
    // highlight list still null.
    int32_t count = GetHighlightCount();
    if (!io.Count(count, 4))
        return;
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = io.IsWriting() ? highlights->Items[i] : 0;
        io.Value(value);
        // A failed read stops the loop but keeps the ids already added.
        if (!io.Ok())
            break;
        // AddHighlight drops duplicates, so a stream listing one id twice ends with fewer ids than
        // its count.
        if (io.IsReading())
            AddHighlight(value);
    }
}

// Compares with the exact captions, ampersand mnemonics included, so a name that differs only by
// its ampersand does not match.
bool RFileInterface::IsCharSetInterface() const
{
    return name == QLatin1String("E&BCDIC") || name == QLatin1String("UTF-&8") ||
           name == QLatin1String("&Unicode") || name == QLatin1String("&Text");
}

// Each id is kept once, in the order it was first added.
void RFileInterface::AddHighlight(int32_t highlightId)
{
    if (!highlights)
        highlights = new RListInt;
    if (highlights->IndexOf(highlightId) < 0)
        highlights->Append(highlightId);
}

// The list stays allocated even when its last id is removed, so the count then comes from an empty
// list rather than a null one.
void RFileInterface::RemoveHighlight(int32_t highlightId)
{
    if (!highlights)
        return;
    const int i = highlights->IndexOf(highlightId);
    if (i >= 0)
        highlights->Delete(i);
}

int RFileInterface::IndexOfHighlight(int32_t highlightId) const
{
    return highlights ? highlights->IndexOf(highlightId) : -1;
}

int RFileInterface::GetHighlightCount() const
{
    return highlights ? highlights->Count : 0;
}

// Makes no null or range check. The caller must keep index below GetHighlightCount, which also
// guarantees the list exists.
int32_t RFileInterface::GetHighlightId(int index) const
{
    return highlights->Items[index];
}

// Pairs each id with its position in the config's highlight list and sorts by that position,
// descending. Example: ids at positions 2, 5 and 0 come out as 5, 2, 0. std::sort is not stable,
// so ids with equal keys may swap places.
void RFileInterface::SortHighlights(RConfig *config)
{
    if (!config)
        config = gConfig;
    // Does nothing when there are fewer than two ids or when neither the argument nor gConfig
    // gives a config.
    if (!highlights || highlights->Count < 2 || !config)
        return;
    std::vector<std::pair<int, int32_t>> keyed;
    keyed.reserve(size_t(highlights->Count));
    for (int i = 0; i < highlights->Count; ++i)
        keyed.emplace_back(config->IndexOfHighlight(highlights->Items[i]), highlights->Items[i]);
    std::sort(keyed.begin(), keyed.end(),
              [](const std::pair<int, int32_t> &a, const std::pair<int, int32_t> &b) {
                  return a.first > b.first;
              });
    for (int i = 0; i < highlights->Count; ++i)
        highlights->Items[i] = keyed[size_t(i)].second;
}

// Matches the in-class defaults, except that the width follows the mode.
void RFileInterface::ResetMiniMap(bool text)
{
    miniMapShown = 1;
    miniMapWidth = GetDefaultMiniMapWidth(text);
    miniMapZoom = 2;
    miniMapPosition = 1;
    miniMapContrast = 128;
    miniMapBrightness = 0;
    miniMapColorize = 0;
    miniMapScheme = 1;
    miniMapStartColor = 0;
    miniMapEndColor = 0xFFFFFF;
    miniMapBytesPerRow = 16;
    miniMapAutoBytesPerRow = 1;
    miniMapSnap = 16;
    miniMapHighlightStructs = 1;
}

// Example: width 50 at zoom 2 gives 25, and snap 16 cuts that to 16. Width 20 at zoom 2 gives 10,
// which snaps to 0, so the row falls back to 16. Manual mode and a zoom of zero or less leave the
// value as it is; the zoom check also avoids dividing by zero.
void RFileInterface::UpdateMiniMapBytesPerRow()
{
    if (!miniMapAutoBytesPerRow || miniMapZoom <= 0)
        return;
    int32_t perRow = miniMapWidth / miniMapZoom;
    if (miniMapSnap > 0)
        perRow -= perRow % miniMapSnap;
    // A snap of 0 or less must not leave rows of no bytes.
    if (perRow <= 0)
        perRow = std::max<int32_t>(miniMapSnap, 1);
    miniMapBytesPerRow = perRow;
}

// ---- remembered files

void MakeFileNameKey(const QString &fileName, uint8_t key[16])
{
    // The hash runs over the exact bytes, so two spellings of one path (different case or
    // separators) give different keys.
    const QByteArray digest = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Md5);
    if (digest.size() == 16)
        std::memcpy(key, digest.constData(), 16);
    else
        std::memset(key, 0, 16);
}

RFileSettingsList::RFileSettingsList(int32_t maximum) : Maximum(maximum) {}

RFileSettingsList::~RFileSettingsList()
{
    ClearEntries();
}

void RFileSettingsList::ClearEntries()
{
    for (int i = 0; i < Entries.Count; ++i)
        delete Entries.At<RFileSettingsEntry>(i);
    Entries.Clear();
}

// An older entry with the same key is removed, so remembering a file moves it to the front rather
// than duplicating it. bigEndian counts only when it is exactly 1, while the other two flags count
// when non-zero. Example: 1, 0, 3 gives flags 1+4 = 5. With Maximum at 0 or below, trimming
// removes every entry, the new one included.
void RFileSettingsList::Remember(const QString &fileName, int32_t interfaceId, int bigEndian,
                                 int wordWrap, int columnSelection, int32_t modeInterfaceId,
                                 int32_t charSet, int32_t bytesPerLine, int32_t syntax)
{
    RFileSettingsEntry *e = new RFileSettingsEntry;
    MakeFileNameKey(fileName, e->key);
    for (int i = 0; i < Entries.Count; ++i) {
        RFileSettingsEntry *old = Entries.At<RFileSettingsEntry>(i);
        if (std::memcmp(old->key, e->key, 16) == 0) {
            delete old;
            Entries.Delete(i);
            break;
        }
    }
    e->interfaceId = interfaceId;
    e->modeInterfaceId = modeInterfaceId;
    e->charSet = charSet;
    e->bytesPerLine = bytesPerLine;
    e->syntax = syntax;
    e->flags = uint8_t((bigEndian == 1 ? 1 : 0) + (wordWrap != 0 ? 2 : 0) +
                       (columnSelection != 0 ? 4 : 0));
    Entries.Insert(0, e);
    while (Entries.Count > Maximum && Entries.Count > 0) {
        delete Entries.At<RFileSettingsEntry>(Entries.Count - 1);
        Entries.Delete(Entries.Count - 1);
    }
}

// Scans from the newest entry and returns the index of the first key match. Null output pointers
// are skipped, and the flag bits are returned as 0 or 1.
int RFileSettingsList::Find(const QString &fileName, int32_t *interfaceId, int *bigEndian,
                            int *wordWrap, int *columnSelection, int32_t *modeInterfaceId,
                            int32_t *charSet, int32_t *bytesPerLine, int32_t *syntax) const
{
    uint8_t key[16];
    MakeFileNameKey(fileName, key);
    for (int i = 0; i < Entries.Count; ++i) {
        const RFileSettingsEntry *e = Entries.At<RFileSettingsEntry>(i);
        if (std::memcmp(e->key, key, 16) != 0)
            continue;
        if (interfaceId)
            *interfaceId = e->interfaceId;
        if (bigEndian)
            *bigEndian = (e->flags & 1) ? 1 : 0;
        if (wordWrap)
            *wordWrap = (e->flags & 2) ? 1 : 0;
        if (columnSelection)
            *columnSelection = (e->flags & 4) ? 1 : 0;
        if (modeInterfaceId)
            *modeInterfaceId = e->modeInterfaceId;
        if (charSet)
            *charSet = e->charSet;
        if (bytesPerLine)
            *bytesPerLine = e->bytesPerLine;
        if (syntax)
            *syntax = e->syntax;
        return i;
    }
    return -1;
}

// Each entry stores its key, then versioned fields nested so that each one needs every earlier
// one, then its flags; Maximum follows all entries. Fields missing from older files keep the
// entry's -1 defaults. Entries read here are not trimmed to Maximum.
void RFileSettingsList::Serialize(RStreamIO &io)
{
    if (io.IsReading())
        ClearEntries();
    int32_t count = Entries.Count;
    // Smallest entry: key, interface and flags.
    if (!io.Count(count, 16 + 4 + 1))
        return;
    for (int32_t i = 0; i < count; ++i) {
        RFileSettingsEntry *e =
            io.IsReading() ? new RFileSettingsEntry : Entries.At<RFileSettingsEntry>(i);
        io.Bytes(e->key, 16);
        // A failed key read discards the half-built entry and stops, so earlier entries stay in
        // the list.
        if (!io.Ok()) {
            if (io.IsReading())
                delete e;
            break;
        }
        io.Value(e->interfaceId);
        if (io.Since(kV42)) {
            io.Value(e->modeInterfaceId);
            if (io.Since(kV9007)) {
                io.Value(e->charSet);
                if (io.Since(kV14016)) {
                    io.Value(e->bytesPerLine);
                    if (io.Since(kV15022))
                        io.Value(e->syntax);
                }
            }
        }
        io.Value(e->flags);
        if (io.IsReading())
            Entries.Append(e);
    }
    // Sits after the entries, so Maximum keeps its current value whenever Count fails and the
    // method returns early.
    io.Value(Maximum);
}
