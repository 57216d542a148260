#pragma once
// A file interface ("Edit As"): how one kind of file is shown and edited —
// hex or text, font, character set, line width, grouping, number formats,
// rulers, wrap, tabs, highlighting and the mini map. The settings record owns
// the list; pages point into it. Also the remembered view settings of
// recently closed files. GUI thread only.
#include "base/containers/RList.h"
#include "config/records/RRecordIO.h"

#include <QFont>
#include <QString>
#include <cstdint>
#include <cstdio>

class RListInt;
class RConfig;

// Display-format codes of the address column and the status-bar fields.
enum RDisplayFormat {
    R_FORMAT_HEX = 0,
    R_FORMAT_DECIMAL = 1,
    R_FORMAT_BOTH = 2,
    R_FORMAT_OCTAL = 3,
    R_FORMAT_LINE = 4,
    R_FORMAT_SECTOR_HEX = 5,
    R_FORMAT_SECTOR_DECIMAL = 6,
    R_FORMAT_NONE = 7,
    R_FORMAT_SHORT_HEX = 8,
    R_FORMAT_SHORT_DECIMAL = 9,
    R_FORMAT_BINARY = 10
};

// Ids of the two built-in interfaces that cannot be deleted.
enum { R_INTERFACE_SCRIPT_ID = -100, R_INTERFACE_TEMPLATE_ID = -200 };

class RFileInterface : public RConfigRecord<RFileInterface>
{
public:
    RFileInterface();
    ~RFileInterface();
    RFileInterface &operator=(const RFileInterface &) = delete;

    RFileInterface *Clone() const;
    static void CopyMiniMap(const RFileInterface *from, RFileInterface *to);

    // Any earlier layout of the record (version of the enclosing file). A
    // highlight count that cannot fit in the rest of the stream marks the
    // stream damaged.
    void Serialize(RStreamIO &io);

    bool IsHexMode() const { return textMode == 0; }
    bool IsCharSetInterface() const;
    void SetFont(const QFont &f) { font = f; }

    void AddHighlight(int32_t highlightId);
    void RemoveHighlight(int32_t highlightId);
    int IndexOfHighlight(int32_t highlightId) const;
    int GetHighlightCount() const;
    int32_t GetHighlightId(int index) const;
    // Orders the enabled ids by their rule's position in the settings'
    // highlight list (gConfig when none is given), latest first; unknown ids last.
    void SortHighlights(RConfig *config = nullptr);

    void ResetMiniMap(bool text);
    static int GetDefaultMiniMapWidth(bool text) { return text ? 50 : 32; }
    static int GetMiniMapMargin() { return 0; }
    void UpdateMiniMapBytesPerRow();

    QString name;
    QString fileMasks;
    int32_t visible = 1;
    int32_t id = -1;
    int32_t standard = 0;
    QFont font;
    int32_t useDefaultFont = 1;
    int32_t addressFormat = R_FORMAT_HEX;
    int32_t addressesHidden = 0;
    int32_t textMode = 1;
    int32_t bytesPerLine = 16;
    int32_t groupSize = 1;
    int32_t swapHexBytes = 0;
    int32_t leftArea = 0;
    int32_t rightArea = 1;
    int32_t charSet = 1;
    int32_t endian = 0;
    int32_t rulerShown = 1;
    int32_t rulerDecimal = 0;
    int32_t rulerLabels = 1;
    int32_t rulerArrows = 1;
    int32_t division = 4;
    int32_t divisionOffset = 0;
    int32_t sectorLinesShown = 0;
    int32_t sectorSize = 512;
    int32_t sectorOffset = 0;
    float splitterFractions[3] = {0.5f, 0.0f, 0.0f};
    int32_t tabSize = 4;
    int32_t indentSize = 4;
    int32_t insertSpaces = 1;
    int32_t showWhitespace = 0;
    RListInt *highlights = nullptr; // enabled highlight-rule ids; null = none
    int32_t legacyKind = 0;
    int32_t statusPositionFormat = R_FORMAT_BOTH;
    int32_t statusSizeFormat = R_FORMAT_DECIMAL;
    int32_t statusSizeCommas = 1;
    int32_t statusSelectionFormat = R_FORMAT_BOTH;
    int32_t statusValueFormat = R_FORMAT_BOTH;
    int32_t wordWrapMode = 2; // 0 automatic, 1 on, 2 off
    int32_t wrapColumn = -1;
    int32_t wrapAtLetters = 0;
    int32_t showWrapLine = 0;
    int32_t byteOrderMark = 0;
    int32_t defaultLinefeeds = 2;
    int32_t autoIndent = 1;
    int32_t lineSpacing = 2;
    int32_t matchBraces = 1;
    int32_t highlightAuto = 1;
    int32_t highlightMatchCase = 1;
    int32_t highlightWholeWord = 1;
    int32_t syntaxLines = 1;
    int32_t beautifierIndex = -1;
    int32_t miniMapShown = 1;
    int32_t miniMapWidth = 32;
    int32_t miniMapZoom = 2;
    int32_t miniMapPosition = 1;
    int32_t miniMapContrast = 128;
    int32_t miniMapBrightness = 0;
    int32_t miniMapColorize = 0;
    int32_t miniMapScheme = 1;
    int32_t miniMapStartColor = 0x000000;
    int32_t miniMapEndColor = 0xFFFFFF;
    int32_t miniMapBytesPerRow = 16;
    int32_t miniMapAutoBytesPerRow = 1;
    int32_t miniMapSnap = 16;
    int32_t miniMapHighlightStructs = 1;

private:
    // Copies are made by Clone only, which gives the copy its own highlight
    // list.
    RFileInterface(const RFileInterface &) = default;
};

// One remembered file: its view settings when it was last closed.
struct RFileSettingsEntry
{
    uint8_t key[16] = {};
    int32_t interfaceId = -1;
    int32_t modeInterfaceId = -1;
    int32_t charSet = -1;
    int32_t syntax = -1;
    int32_t bytesPerLine = -1;
    uint8_t flags = 0; // bit 0 big-endian, bit 1 word wrap, bit 2 column selection
};

class RFileSettingsList : public RConfigRecord<RFileSettingsList>
{
public:
    explicit RFileSettingsList(int32_t maximum = 256);
    ~RFileSettingsList();
    RFileSettingsList(const RFileSettingsList &) = delete;
    RFileSettingsList &operator=(const RFileSettingsList &) = delete;

    void Remember(const QString &fileName, int32_t interfaceId, int bigEndian, int wordWrap,
                  int columnSelection, int32_t modeInterfaceId, int32_t charSet,
                  int32_t bytesPerLine, int32_t syntax);
    // Fills the given outputs from the file's entry and returns its index;
    // -1 leaves them untouched.
    int Find(const QString &fileName, int32_t *interfaceId = nullptr, int *bigEndian = nullptr,
             int *wordWrap = nullptr, int *columnSelection = nullptr,
             int32_t *modeInterfaceId = nullptr, int32_t *charSet = nullptr,
             int32_t *bytesPerLine = nullptr, int32_t *syntax = nullptr) const;
    void ClearEntries();

    // An entry count that cannot fit in the rest of the stream marks the
    // stream damaged.
    void Serialize(RStreamIO &io);

    int GetCount() const { return Entries.Count; }
    const RFileSettingsEntry *GetEntry(int index) const
    {
        return Entries.At<RFileSettingsEntry>(index);
    }

    RList Entries; // RFileSettingsEntry, most recent first
    int32_t Maximum = 256;
};

// MD5 of the name's UTF-8 bytes (16 zero bytes should the digest be short).
void MakeFileNameKey(const QString &fileName, uint8_t key[16]);
