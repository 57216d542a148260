#include "config/RStateBlocks.h"

#include "base/streams/RColor.h"
#include "base/streams/RStream.h"
#include "config/records/RRecordIO.h"

#include <memory>

RStateBlock::~RStateBlock() = default;

namespace {
// A row whose stored layout is not built into the program yet: it reads and
// writes nothing. The owner must register its block before such a row is
// written, or files lose their layout there.
class RStateBlockPlaceholder : public RStateBlock
{
public:
    void Write(FILE *, int) const override {}
    void Read(FILE *, int) override {}
    RStateBlock *Clone() const override { return new RStateBlockPlaceholder; }
    void Assign(const RStateBlock &) override {}
};

// The start page keeps all of its settings in the settings record; its
// block is empty. Anything it stores later comes with a version gate.
class RStartPageStateBlock : public RStateBlock
{
public:
    void Write(FILE *, int) const override {}
    void Read(FILE *, int) override {}
    RStateBlock *Clone() const override { return new RStartPageStateBlock; }
    void Assign(const RStateBlock &) override {}
};

struct RStateBlockRow
{
    const char *owner;
    std::unique_ptr<RStateBlock> block;
    bool layout = false;
};
} // namespace

static const char *const kStateBlockOwners[RStateBlocks::RowCount] = {"TFormOrvoEd",
                                                                      "TFormWorkspace",
                                                                      "TFormExplorer",
                                                                      "TFormOutput",
                                                                      "TFormInspector",
                                                                      "TFormVariables",
                                                                      "TFormBookmarks",
                                                                      "TFormWatches",
                                                                      "TFormExport",
                                                                      "TFormCheckSum",
                                                                      "TFormBaseConverter",
                                                                      "TFormOperation",
                                                                      "TFormHistogram",
                                                                      "TFormSelect",
                                                                      "TFormCompare",
                                                                      "TFormAddBookmark",
                                                                      "TFormPageSetup",
                                                                      "TFormConverter",
                                                                      "TFormEdit",
                                                                      "TFormOpenDrive",
                                                                      "TFormOpenProcess",
                                                                      "TFormStartup",
                                                                      "TFormFileBarList",
                                                                      "TFormGotoBar",
                                                                      "TFormSelectBar",
                                                                      "TFormFindBar",
                                                                      "TFormFindStrings",
                                                                      "TFormRepository",
                                                                      "TFormOptions",
                                                                      "TFormOutputFind",
                                                                      "TFormOutputFindInFiles",
                                                                      "TFormOutputCompare",
                                                                      "TFormOutputHistogram",
                                                                      "TFormOutputChecksum",
                                                                      "TFormOutputProcess",
                                                                      "TFormBreakpoints",
                                                                      "TFormCallStack",
                                                                      "TFormWindowList",
                                                                      "TFormFileList",
                                                                      "TFormQuickWatch",
                                                                      "RCharSetViewer",
                                                                      "TFormVisualize",
                                                                      "TFormDisasm",
                                                                      "TFormOutputDisasm",
                                                                      "TFormModified",
                                                                      "TFormOutputProject",
                                                                      "TFormProject",
                                                                      "TFormProjectFolder",
                                                                      "TFormBeautify",
                                                                      "RSort",
                                                                      "TFormRecovery",
                                                                      "RTheme"};

// Built-in blocks with a stored layout, by row; the rest are placeholders.
static RStateBlock *MakeBuiltInStateBlock(int row, bool &layout);
static RStateBlock *MakeStoredStateBlock(int row, bool &layout);

static RStateBlockRow *StateBlockRows()
{
    static RStateBlockRow rows[RStateBlocks::RowCount];
    static bool made = false;
    if (!made) {
        made = true;
        for (int i = 0; i < RStateBlocks::RowCount; ++i) {
            rows[i].owner = kStateBlockOwners[i];
            bool layout = false;
            RStateBlock *b = MakeBuiltInStateBlock(i + 1, layout);
            rows[i].block.reset(b ? b : new RStateBlockPlaceholder);
            rows[i].layout = b != nullptr && layout;
        }
    }
    return rows;
}

static RStateBlock *MakeBuiltInStateBlock(int row, bool &layout)
{
    layout = false;
    switch (row) {
    case 22:
        layout = true;
        return new RStartPageStateBlock;
    default:
        return MakeStoredStateBlock(row, layout);
    }
}

RStateBlock *RStateBlocks::Get(int row)
{
    if (row < 1 || row > RowCount)
        return nullptr;
    return StateBlockRows()[row - 1].block.get();
}

void RStateBlocks::Register(int row, RStateBlock *block)
{
    Q_ASSERT(row >= 1 && row <= RowCount);
    RStateBlockRow &r = StateBlockRows()[row - 1];
    if (block) {
        r.block.reset(block);
        r.layout = true;
        return;
    }
    bool layout = false;
    RStateBlock *b = MakeBuiltInStateBlock(row, layout);
    r.block.reset(b ? b : new RStateBlockPlaceholder);
    r.layout = b != nullptr && layout;
}

const char *RStateBlocks::OwnerName(int row)
{
    return (row >= 1 && row <= RowCount) ? kStateBlockOwners[row - 1] : "";
}

bool RStateBlocks::HasLayout(int row)
{
    return row >= 1 && row <= RowCount && StateBlockRows()[row - 1].layout;
}

void RStateBlocks::ResetAll()
{
    for (int row = 1; row <= RowCount; ++row)
        Register(row, nullptr);
}

void RStateBlocks::SkipOldFindBarBlock(FILE *stream, int version)
{
    if (version > OldFindBarVersion)
        return;
    int32_t value = 0;
    QString text;
    RColor pair;
    ReadInt32(value, stream);
    ReadInt32(value, stream);
    ReadString(text, stream);
    ReadInt32(value, stream);
    ReadString(text, stream);
    ReadInt32(value, stream);
    ReadInt32(value, stream);
    pair.Read(stream);
    for (int i = 0; i < 6; ++i)
        ReadInt32(value, stream);
}

static RStateBlock *MakeStoredStateBlock(int row, bool &layout)
{
    layout = true;
    switch (row) {
    case 52:
        return new RStateBlockOf<RThemeState>;
    default:
        layout = false;
        return nullptr;
    }
}

// ---- Row 52: the current theme

static bool ReadThemeStyleList(std::vector<RThemeStyle> &list, FILE *stream, int version)
{
    int32_t count = 0;
    if (!ReadRecordCount(stream, count, 12))
        return false;
    list.clear();
    list.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        RThemeStyle style;
        style.Read(stream, version);
        if (std::feof(stream))
            return false;
        list.push_back(style);
    }
    return true;
}

void RThemeState::Read(FILE *f, int v)
{
    if (v < 87)
        return;
    ReadString(name, f);
    if (BuildHook)
        BuildHook(*this);
    int32_t n = 0;
    if (!ReadRecordCount(f, n, v < 8002 ? 4 : 8))
        return;
    for (int32_t i = 0; i < n; ++i) {
        int32_t slot = i, value = 0;
        if (v >= 8002)
            ReadInt32(slot, f);
        ReadInt32(value, f);
        if (slot >= 0 && slot < SlotCount)
            modifiedSlots[slot] = value;
    }
    const int words = v >= 16001 ? 6 : v >= 14010 ? 5 : v >= 10008 ? 4 : 2;
    for (int i = 0; i < words; ++i)
        ReadInt64(modifiedBits[i], f);
    int32_t dropped = 0;
    if (v >= 12000)
        ReadInt32(flags, f);
    else
        ReadInt32(dropped, f);
    ReadInt32(extraFlags, f);
    if (v >= 12001)
        ReadInt32(styleFlags, f);
    if (v <= 16004)
        styleFlags |= 0x30;
    else if (v <= 16025)
        styleFlags |= 0x20;
    ReadInt32(resetOnSwitch, f);
    ReadInt32(rememberResetChoice, f);
    customOverrides.clear();
    int32_t custom = 0;
    if (!ReadRecordCount(f, custom, 8))
        return;
    for (int32_t i = 0; i < custom; ++i) {
        int32_t slot = 0, value = 0;
        ReadInt32(slot, f);
        ReadInt32(value, f);
        customOverrides.emplace_back(slot, value);
    }
    ReadString(customBaseName, f);
    ReadString(customFileName, f);
    ReadInt32(customFlags, f);
    ReadInt32(customExtraFlags, f);
    if (v >= 12001)
        ReadInt32(customStyleFlags, f);
    if (name.startsWith(QLatin1String("Custom"))) {
        for (const auto &o : customOverrides)
            if (o.first >= 0 && o.first < SlotCount)
                modifiedSlots[o.first] = o.second;
        if (BuildHook)
            BuildHook(*this);
    }
    if (v < 8018)
        return;
    std::vector<RThemeStyle> aside;
    aside.swap(styles);
    if (!ReadThemeStyleList(styles, f, v))
        return;
    for (RThemeStyle &style : styles) {
        if (style.modified != 0 || style.userDefined != 0)
            continue;
        for (const RThemeStyle &d : aside)
            if (d.name == style.name) {
                style.CopyFrom(d);
                break;
            }
    }
    customStyles.clear();
    int32_t customCount = 0;
    if (ReadInt32(customCount, f) == 1 && customCount > 0) {
        hasCustomStyles = true;
        std::fseek(f, -4, SEEK_CUR);
        ReadThemeStyleList(customStyles, f, v);
    } else {
        hasCustomStyles = false;
    }
}

void RThemeState::Write(FILE *f, int v) const
{
    // Older layouts are written only for conversions and checks.
    if (v < 87)
        return;
    WriteString(name, f);
    WriteInt32(int32_t(modifiedSlots.size()), f);
    for (const auto &slot : modifiedSlots) {
        if (v >= 8002)
            WriteInt32(slot.first, f);
        WriteInt32(slot.second, f);
    }
    const int words = v >= 16001 ? 6 : v >= 14010 ? 5 : v >= 10008 ? 4 : 2;
    for (int i = 0; i < words; ++i)
        WriteInt64(modifiedBits[i], f);
    WriteInt32(v >= 12000 ? flags : 0, f);
    WriteInt32(extraFlags, f);
    if (v >= 12001)
        WriteInt32(styleFlags, f);
    WriteInt32(resetOnSwitch, f);
    WriteInt32(rememberResetChoice, f);
    WriteInt32(int32_t(customOverrides.size()), f);
    for (const auto &o : customOverrides) {
        WriteInt32(o.first, f);
        WriteInt32(o.second, f);
    }
    WriteString(customBaseName, f);
    WriteString(customFileName, f);
    WriteInt32(customFlags, f);
    WriteInt32(customExtraFlags, f);
    if (v >= 12001)
        WriteInt32(customStyleFlags, f);
    if (v < 8018)
        return;
    WriteInt32(int32_t(styles.size()), f);
    for (const RThemeStyle &s : styles)
        s.Write(f, v);
    WriteInt32(hasCustomStyles ? int32_t(customStyles.size()) : 0, f);
    if (hasCustomStyles)
        for (const RThemeStyle &s : customStyles)
            s.Write(f, v);
}

bool RThemeState::operator==(const RThemeState &o) const
{
    for (int i = 0; i < 6; ++i)
        if (modifiedBits[i] != o.modifiedBits[i])
            return false;
    return name == o.name && modifiedSlots == o.modifiedSlots && flags == o.flags &&
           extraFlags == o.extraFlags && styleFlags == o.styleFlags &&
           resetOnSwitch == o.resetOnSwitch && rememberResetChoice == o.rememberResetChoice &&
           customOverrides == o.customOverrides && customBaseName == o.customBaseName &&
           customFileName == o.customFileName && customFlags == o.customFlags &&
           customExtraFlags == o.customExtraFlags && customStyleFlags == o.customStyleFlags &&
           styles == o.styles && customStyles == o.customStyles;
}

void RStateBlocks::AddOldThemeStyles(std::vector<RThemeStyle *> &old)
{
    RThemeState *theme = BuiltIn<RThemeState>(52);
    if (!theme)
        return;
    for (RThemeStyle *style : old) {
        if (!style || style->name == QLatin1String("none"))
            continue;
        bool present = false;
        for (const RThemeStyle &s : theme->styles)
            present = present || s.name == style->name;
        if (!present)
            theme->styles.push_back(*style);
    }
}

void RStateBlocks::WriteOldFindBarBlock(FILE *stream)
{
    WriteInt32(0, stream);
    WriteInt32(0, stream);
    WriteString(QString(), stream);
    WriteInt32(0, stream);
    WriteString(QString(), stream);
    WriteInt32(0, stream);
    WriteInt32(0, stream);
    RColor().Write(stream);
    for (int i = 0; i < 6; ++i)
        WriteInt32(0, stream);
}
