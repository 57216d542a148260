#pragma once
// The state blocks that dialogs, panels and tools keep inside the
// configuration file, one per row, read and written in row order. The file
// carries no lengths, so every row always has a block with the real layout:
// the program's built-in blocks hold the stored values (with their defaults)
// until the owner registers its own block for the row.
//
// The configuration reader reads into scratch copies (Clone) and hands the
// values to the registered blocks (Assign) only after the whole file was
// read, so a damaged file changes no block.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "config/records/RThemeStyle.h"

class RStateBlock
{
public:
    virtual ~RStateBlock();
    virtual void Write(FILE *stream, int version) const = 0;
    virtual void Read(FILE *stream, int version) = 0;
    // A copy holding the same values, to read into.
    virtual RStateBlock *Clone() const = 0;
    // Takes the values of a block made by Clone.
    virtual void Assign(const RStateBlock &from) = 0;
};

// A block over a plain value type with Read(FILE *, int) and
// Write(FILE *, int) const.
template<class T> class RStateBlockOf : public RStateBlock
{
public:
    T Data;

    RStateBlockOf() = default;
    explicit RStateBlockOf(const T &data) : Data(data) {}
    void Write(FILE *stream, int version) const override { Data.Write(stream, version); }
    void Read(FILE *stream, int version) override { Data.Read(stream, version); }
    RStateBlock *Clone() const override { return new RStateBlockOf<T>(Data); }
    void Assign(const RStateBlock &from) override
    {
        Data = static_cast<const RStateBlockOf<T> &>(from).Data;
    }
};

// The current theme as the configuration keeps it: its name and what the
// user changed on top of the built-in theme of that name.
struct RThemeState
{
    QString name;
    std::map<int32_t, int32_t> modifiedSlots; // slot 0..324 -> value
    int64_t modifiedBits[6] = {0, 0, 0, 0, 0, 0};
    int32_t flags = 0;
    int32_t extraFlags = 0;
    int32_t styleFlags = 0;
    int32_t resetOnSwitch = 0;
    int32_t rememberResetChoice = 0;
    std::vector<std::pair<int32_t, int32_t>> customOverrides;
    QString customBaseName;
    QString customFileName;
    int32_t customFlags = 0;
    int32_t customExtraFlags = 0;
    int32_t customStyleFlags = 0;
    std::vector<RThemeStyle> styles;
    bool hasCustomStyles = false;
    std::vector<RThemeStyle> customStyles;

    static constexpr int SlotCount = 325;
    void Read(FILE *stream, int version);
    void Write(FILE *stream, int version) const;
    bool operator==(const RThemeState &o) const;
    // The theme's owner rebuilds the named built-in theme (reset 1, user
    // styles dropped) while a record is read.
    static inline void (*BuildHook)(RThemeState &state) = nullptr;
};

class RStateBlocks
{
public:
    // Rows 1 to RowCount, in file order.
    static constexpr int RowCount = 52;
    // The extra block that files up to this version hold between rows 15
    // and 16 (read and dropped).
    static constexpr int OldFindBarVersion = 27;

    // The block of a row (never null for rows 1..RowCount once Init ran).
    static RStateBlock *Get(int row);
    // Installs a block for a row; the registry owns it. A null block puts
    // the built-in block back.
    static void Register(int row, RStateBlock *block);
    // The owner's name of a row, for messages and checks.
    static const char *OwnerName(int row);
    // Whether the built-in block of the row keeps the real stored layout
    // (false: an empty placeholder that reads and writes nothing).
    static bool HasLayout(int row);
    // Puts every built-in block back.
    static void ResetAll();
    // Reads and drops the old find bar block.
    static void SkipOldFindBarBlock(FILE *stream, int version);
    // Writes an old find bar block of empty values (for old-layout files).
    static void WriteOldFindBarBlock(FILE *stream);

    // Styles of old files that the theme lacks are added to it (not "none").
    static void AddOldThemeStyles(std::vector<RThemeStyle *> &styles);

    template<class T> static T *BuiltIn(int row)
    {
        auto *b = dynamic_cast<RStateBlockOf<T> *>(Get(row));
        return b ? &b->Data : nullptr;
    }
};
