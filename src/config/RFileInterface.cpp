#include "config/RFileInterface.h"

#include "base/containers/RListInt.h"
#include "base/streams/RStream.h"
#include "config/RConfig.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>
#include <vector>

namespace RFileInterfaceImpl {

void InstallFree()
{
    RConfigOwned<RFileInterface>::Free = [](RFileInterface *p) { delete p; };
    RConfigOwned<RFileSettingsList>::Free = [](RFileSettingsList *p) { delete p; };
}

// Fonts travel as QFont::toString text.
void ReadInterfaceFont(QFont &font, FILE *stream)
{
    QString text;
    if (ReadString(text, stream))
        font.fromString(text);
}

void WriteInterfaceFont(const QFont &font, FILE *stream)
{
    WriteString(font.toString(), stream);
}

void ReadMiniMap(RFileInterface *fi, FILE *stream, int version)
{
    ReadInt32(fi->miniMapShown, stream);
    ReadInt32(fi->miniMapWidth, stream);
    ReadInt32(fi->miniMapZoom, stream);
    ReadInt32(fi->miniMapPosition, stream);
    ReadInt32(fi->miniMapContrast, stream);
    ReadInt32(fi->miniMapBrightness, stream);
    ReadInt32(fi->miniMapColorize, stream);
    ReadInt32(fi->miniMapScheme, stream);
    ReadInt32(fi->miniMapStartColor, stream);
    ReadInt32(fi->miniMapEndColor, stream);
    ReadInt32(fi->miniMapBytesPerRow, stream);
    ReadInt32(fi->miniMapAutoBytesPerRow, stream);
    ReadInt32(fi->miniMapSnap, stream);
    if (version >= 14009)
        ReadInt32(fi->miniMapHighlightStructs, stream);
}

} // namespace RFileInterfaceImpl

RFileInterface::RFileInterface() : font(GetDefaultEditorFont(false))
{
    RFileInterfaceImpl::InstallFree();
}

RFileInterface::~RFileInterface()
{
    delete highlights;
}

RFileInterface *RFileInterface::Clone() const
{
    RFileInterface *c = new RFileInterface;
    c->name = name;
    c->fileMasks = fileMasks;
    c->visible = visible;
    c->id = id;
    c->standard = standard;
    c->font = font;
    c->useDefaultFont = useDefaultFont;
    c->addressFormat = addressFormat;
    c->addressesHidden = addressesHidden;
    c->textMode = textMode;
    c->bytesPerLine = bytesPerLine;
    c->groupSize = groupSize;
    c->swapHexBytes = swapHexBytes;
    c->leftArea = leftArea;
    c->rightArea = rightArea;
    c->charSet = charSet;
    c->endian = endian;
    c->rulerShown = rulerShown;
    c->rulerDecimal = rulerDecimal;
    c->rulerLabels = rulerLabels;
    c->rulerArrows = rulerArrows;
    c->division = division;
    c->divisionOffset = divisionOffset;
    c->sectorLinesShown = sectorLinesShown;
    c->sectorSize = sectorSize;
    c->sectorOffset = sectorOffset;
    for (int i = 0; i < 3; ++i)
        c->splitterFractions[i] = splitterFractions[i];
    c->tabSize = tabSize;
    c->indentSize = indentSize;
    c->insertSpaces = insertSpaces;
    c->showWhitespace = showWhitespace;
    if (highlights) {
        c->highlights = new RListInt;
        for (int i = 0; i < highlights->Count; ++i)
            c->AddHighlight(highlights->Items[i]);
    }
    c->legacyKind = legacyKind;
    c->statusPositionFormat = statusPositionFormat;
    c->statusSizeFormat = statusSizeFormat;
    c->statusSizeCommas = statusSizeCommas;
    c->statusSelectionFormat = statusSelectionFormat;
    c->statusValueFormat = statusValueFormat;
    c->wordWrapMode = wordWrapMode;
    c->wrapColumn = wrapColumn;
    c->wrapAtLetters = wrapAtLetters;
    c->showWrapLine = showWrapLine;
    c->byteOrderMark = byteOrderMark;
    c->defaultLinefeeds = defaultLinefeeds;
    c->autoIndent = autoIndent;
    c->lineSpacing = lineSpacing;
    c->matchBraces = matchBraces;
    c->highlightAuto = highlightAuto;
    c->highlightMatchCase = highlightMatchCase;
    c->highlightWholeWord = highlightWholeWord;
    c->syntaxLines = syntaxLines;
    c->beautifierIndex = beautifierIndex;
    CopyMiniMap(this, c);
    return c;
}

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

int RFileInterface::Read(FILE *stream, int version)
{
    using namespace RFileInterfaceImpl;
    delete highlights;
    highlights = nullptr;

    int32_t unused = 0;
    ReadString(name, stream);
    ReadString(fileMasks, stream);
    ReadInt32(visible, stream);
    ReadInt32(id, stream);
    ReadInt32(standard, stream);
    ReadInterfaceFont(font, stream);
    ReadInt32(addressFormat, stream);
    if (version >= 10007)
        ReadInt32(addressesHidden, stream);
    ReadInt32(textMode, stream);
    ReadInt32(bytesPerLine, stream);
    ReadInt32(groupSize, stream);
    ReadInt32(leftArea, stream);
    ReadInt32(rightArea, stream);
    ReadInt32(unused, stream);
    ReadInt32(charSet, stream);
    if (charSet == 16) // an id that was folded into 15
        charSet = 15;
    ReadInt32(endian, stream);
    ReadInt32(rulerShown, stream);
    ReadInt32(rulerDecimal, stream);
    if (version >= 10000) {
        ReadInt32(rulerLabels, stream);
        if (version != 10000)
            ReadInt32(rulerArrows, stream);
    } else {
        rulerLabels = textMode == 0 ? 1 : 0;
    }
    ReadInt32(division, stream);
    ReadInt32(divisionOffset, stream);
    ReadInt32(sectorLinesShown, stream);
    ReadInt32(sectorSize, stream);
    ReadInt32(sectorOffset, stream);
    ReadInt32(tabSize, stream);
    ReadInt32(indentSize, stream);
    ReadInt32(insertSpaces, stream);
    ReadFloat(splitterFractions[0], stream);
    ReadFloat(splitterFractions[1], stream);
    ReadInt32(statusPositionFormat, stream);
    ReadInt32(statusSizeFormat, stream);

    bool wrapFields = true;
    if (version >= 11001) {
        ReadInt32(statusSizeCommas, stream);
        ReadInt32(statusSelectionFormat, stream);
        if (version != 11001)
            ReadInt32(statusValueFormat, stream);
        ReadInt32(legacyKind, stream);
        ReadInt32(useDefaultFont, stream);
    } else {
        ReadInt32(statusSelectionFormat, stream);
        ReadInt32(legacyKind, stream);
        if (version < 17) {
            wrapFields = false;
        } else {
            ReadInt32(useDefaultFont, stream);
            if (version < 31)
                wrapFields = false;
        }
    }

    bool miniMapRead = false;
    if (wrapFields) {
        ReadInt32(wordWrapMode, stream);
        ReadInt32(wrapColumn, stream);
        ReadInt32(wrapAtLetters, stream);
        if (version < 11010) {
            // The older tail: each field only when every earlier one was there.
            if (version >= 36) {
                ReadInt32(swapHexBytes, stream);
                if (version >= 41) {
                    ReadInt32(byteOrderMark, stream);
                    if (version >= 51) {
                        ReadInt32(showWhitespace, stream);
                        if (version >= 57) {
                            ReadInt32(defaultLinefeeds, stream);
                            if (version >= 9001)
                                ReadFloat(splitterFractions[2], stream);
                        }
                    }
                }
            }
        } else {
            ReadInt32(showWrapLine, stream);
            if (version >= 14001) {
                ReadInt32(autoIndent, stream);
                if (version >= 14014) {
                    ReadInt32(lineSpacing, stream);
                    if (version >= 15006) {
                        ReadInt32(matchBraces, stream);
                        if (version >= 15007) {
                            ReadInt32(highlightAuto, stream);
                            if (version >= 16022) {
                                ReadInt32(highlightMatchCase, stream);
                                ReadInt32(highlightWholeWord, stream);
                            }
                            if (version >= 15014)
                                ReadInt32(syntaxLines, stream);
                        }
                    }
                }
            }
            ReadInt32(swapHexBytes, stream);
            ReadInt32(byteOrderMark, stream);
            ReadInt32(showWhitespace, stream);
            ReadInt32(defaultLinefeeds, stream);
            ReadFloat(splitterFractions[2], stream);
            if (version >= 17000) {
                ReadInt32(beautifierIndex, stream);
                ReadMiniMap(this, stream, version);
                miniMapRead = true;
            } else if (version >= 12004) {
                ReadMiniMap(this, stream, version);
                miniMapRead = true;
            } else if (version >= 12000) {
                miniMapRead = true; // these files hold no mini map; keep the record's
            }
        }
    }
    if (!miniMapRead)
        ResetMiniMap(textMode != 0);

    int32_t count = 0;
    ReadInt32(count, stream);
    if (count > 0) {
        if (!StreamCountFits(stream, count, 4)) {
            StreamMarkDamaged(stream);
            return R_FAIL;
        }
        for (int32_t i = 0; i < count; ++i) {
            int32_t value = 0;
            if (ReadInt32(value, stream) != 1)
                break;
            AddHighlight(value);
        }
    }
    return 0;
}

int RFileInterface::Write(FILE *stream) const
{
    using namespace RFileInterfaceImpl;
    WriteString(name, stream);
    WriteString(fileMasks, stream);
    WriteInt32(visible, stream);
    WriteInt32(id, stream);
    WriteInt32(standard, stream);
    WriteInterfaceFont(font, stream);
    WriteInt32(addressFormat, stream);
    WriteInt32(addressesHidden, stream);
    WriteInt32(textMode, stream);
    WriteInt32(bytesPerLine, stream);
    WriteInt32(groupSize, stream);
    WriteInt32(leftArea, stream);
    WriteInt32(rightArea, stream);
    WriteInt32(0, stream);
    WriteInt32(charSet, stream);
    WriteInt32(endian, stream);
    WriteInt32(rulerShown, stream);
    WriteInt32(rulerDecimal, stream);
    WriteInt32(rulerLabels, stream);
    WriteInt32(rulerArrows, stream);
    WriteInt32(division, stream);
    WriteInt32(divisionOffset, stream);
    WriteInt32(sectorLinesShown, stream);
    WriteInt32(sectorSize, stream);
    WriteInt32(sectorOffset, stream);
    WriteInt32(tabSize, stream);
    WriteInt32(indentSize, stream);
    WriteInt32(insertSpaces, stream);
    WriteFloat(splitterFractions[0], stream);
    WriteFloat(splitterFractions[1], stream);
    WriteInt32(statusPositionFormat, stream);
    WriteInt32(statusSizeFormat, stream);
    WriteInt32(statusSizeCommas, stream);
    WriteInt32(statusSelectionFormat, stream);
    WriteInt32(statusValueFormat, stream);
    WriteInt32(legacyKind, stream);
    WriteInt32(useDefaultFont, stream);
    WriteInt32(wordWrapMode, stream);
    WriteInt32(wrapColumn, stream);
    WriteInt32(wrapAtLetters, stream);
    WriteInt32(showWrapLine, stream);
    WriteInt32(autoIndent, stream);
    WriteInt32(lineSpacing, stream);
    WriteInt32(matchBraces, stream);
    WriteInt32(highlightAuto, stream);
    WriteInt32(highlightMatchCase, stream);
    WriteInt32(highlightWholeWord, stream);
    WriteInt32(syntaxLines, stream);
    WriteInt32(swapHexBytes, stream);
    WriteInt32(byteOrderMark, stream);
    WriteInt32(showWhitespace, stream);
    WriteInt32(defaultLinefeeds, stream);
    WriteFloat(splitterFractions[2], stream);
    WriteInt32(beautifierIndex, stream);
    WriteInt32(miniMapShown, stream);
    WriteInt32(miniMapWidth, stream);
    WriteInt32(miniMapZoom, stream);
    WriteInt32(miniMapPosition, stream);
    WriteInt32(miniMapContrast, stream);
    WriteInt32(miniMapBrightness, stream);
    WriteInt32(miniMapColorize, stream);
    WriteInt32(miniMapScheme, stream);
    WriteInt32(miniMapStartColor, stream);
    WriteInt32(miniMapEndColor, stream);
    WriteInt32(miniMapBytesPerRow, stream);
    WriteInt32(miniMapAutoBytesPerRow, stream);
    WriteInt32(miniMapSnap, stream);
    WriteInt32(miniMapHighlightStructs, stream);
    const int count = GetHighlightCount();
    WriteInt32(count, stream);
    for (int i = 0; i < count; ++i)
        WriteInt32(highlights->Items[i], stream);
    return 0;
}

bool RFileInterface::IsCharSetInterface() const
{
    return name == QLatin1String("E&BCDIC") || name == QLatin1String("UTF-&8") ||
           name == QLatin1String("&Unicode") || name == QLatin1String("&Text");
}

void RFileInterface::AddHighlight(int32_t highlightId)
{
    if (!highlights)
        highlights = new RListInt;
    if (highlights->IndexOf(highlightId) < 0)
        highlights->Append(highlightId);
}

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

int32_t RFileInterface::GetHighlightId(int index) const
{
    return highlights->Items[index];
}

void RFileInterface::SortHighlights(RConfig *config)
{
    if (!config)
        config = gConfig;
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

void RFileInterface::UpdateMiniMapBytesPerRow()
{
    if (!miniMapAutoBytesPerRow || miniMapZoom <= 0)
        return;
    int32_t perRow = miniMapWidth / miniMapZoom;
    if (miniMapSnap > 0)
        perRow -= perRow % miniMapSnap;
    if (perRow <= 0)
        perRow = miniMapSnap;
    miniMapBytesPerRow = perRow;
}

// ---- remembered files

void MakeFileNameKey(const QString &fileName, uint8_t key[16])
{
    const QByteArray digest = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Md5);
    if (digest.size() == 16)
        std::memcpy(key, digest.constData(), 16);
    else
        std::memset(key, 0, 16);
}

RFileSettingsList::RFileSettingsList(int32_t maximum) : Maximum(maximum)
{
    RFileInterfaceImpl::InstallFree();
}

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

int RFileSettingsList::Read(FILE *stream, int version)
{
    ClearEntries();
    int32_t count = 0;
    ReadInt32(count, stream);
    // Smallest entry: key, interface and flags.
    if (count > 0 && !StreamCountFits(stream, count, 16 + 4 + 1)) {
        StreamMarkDamaged(stream);
        return R_FAIL;
    }
    for (int32_t i = 0; i < count; ++i) {
        RFileSettingsEntry *e = new RFileSettingsEntry;
        if (std::fread(e->key, 1, 16, stream) != 16) {
            delete e;
            break;
        }
        ReadInt32(e->interfaceId, stream);
        if (version >= 42) {
            ReadInt32(e->modeInterfaceId, stream);
            if (version >= 9007) {
                ReadInt32(e->charSet, stream);
                if (version >= 14016) {
                    ReadInt32(e->bytesPerLine, stream);
                    if (version >= 15022)
                        ReadInt32(e->syntax, stream);
                }
            }
        }
        ReadInt8(e->flags, stream);
        Entries.Append(e);
    }
    ReadInt32(Maximum, stream);
    return 0;
}

int RFileSettingsList::Write(FILE *stream) const
{
    WriteInt32(Entries.Count, stream);
    for (int i = 0; i < Entries.Count; ++i) {
        const RFileSettingsEntry *e = Entries.At<RFileSettingsEntry>(i);
        std::fwrite(e->key, 1, 16, stream);
        WriteInt32(e->interfaceId, stream);
        WriteInt32(e->modeInterfaceId, stream);
        WriteInt32(e->charSet, stream);
        WriteInt32(e->bytesPerLine, stream);
        WriteInt32(e->syntax, stream);
        WriteInt8(e->flags, stream);
    }
    WriteInt32(Maximum, stream);
    return 0;
}
