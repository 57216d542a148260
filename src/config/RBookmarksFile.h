#pragma once
// The bookmarks file: one entry per document file name with the position of
// its stored bookmark set, and the sets loaded when a page opens the file.
//
// A bookmark set is what the language side keeps as a compile whose
// top-level variables are the bookmarks. Until that side installs its own
// factory (RBookmarkSet::Factory), sets are kept as RBookmarkStore: the
// stored types and variables as plain data, read and written in every
// version of the stored form.
#include "base/streams/RColor.h"
#include "base/streams/RStreamIO.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class RConfig;
class QObject;

// What the bookmarks file needs of a set.
class RBookmarkSet
{
public:
    virtual ~RBookmarkSet();
    // The stored form of one set at the stream's position, in the given
    // version (1 to 6). ReadStore returns 0, or -1 when the stored set is
    // damaged (then the set is left empty).
    virtual int ReadStore(FILE *stream, int version) = 0;
    virtual int WriteStore(FILE *stream, int version) const = 0;
    // Top-level variables (the bookmarks) and their colour pairs.
    virtual int GetVariableCount() const = 0;
    virtual RColor GetVariableColor(int index) const = 0;
    virtual void SetVariableColor(int index, const RColor &color) = 0;

    // Makes an empty set: the language side's compile once it installs
    // Factory, else an RBookmarkStore.
    static RBookmarkSet *Create();
    static inline RBookmarkSet *(*Factory)() = nullptr;
};

// Stored bookmark set as plain data.
class RBookmarkStore : public RBookmarkSet
{
public:
    struct Constant
    {
        QString name;
        int32_t typeIndex = 0;
        int32_t valueType = 0;
        int32_t valueLength = 0;
        QByteArray data; // element bytes of an array value, else 8 payload bytes
        bool operator==(const Constant &o) const;
    };
    struct Type
    {
        QString name;
        int64_t flags = 0;
        int16_t baseCode = 0;
        int32_t arraySize = 0;
        int16_t readFunction = 0;
        int16_t writeFunction = 0;
        int64_t elementSize = 0;
        std::vector<Constant> constants;
        bool operator==(const Type &o) const;
    };
    struct Variable
    {
        QString name;
        int64_t position = 0;
        int64_t size = 0;
        int64_t arrayCount = -1;
        int32_t duplicate = -1;
        int64_t flags = 0;
        int16_t typeIndex = 0;
        RColor color{0, 0};
        std::vector<Variable> members;
        bool operator==(const Variable &o) const;
    };

    std::vector<Type> types;
    std::vector<Variable> variables;

    // The stored form of the set in the version of the stream.
    void Serialize(RStreamIO &io);
    int ReadStore(FILE *stream, int version) override;
    int WriteStore(FILE *stream, int version) const override;
    int GetVariableCount() const override { return int(variables.size()); }
    RColor GetVariableColor(int index) const override { return variables[size_t(index)].color; }
    void SetVariableColor(int index, const RColor &color) override
    {
        variables[size_t(index)].color = color;
    }
    // Bytes of an array value's elements for a type code; 0 for codes that
    // hold no element buffer.
    static int ArrayElementSize(int32_t code);
};

class RBookmarkFile
{
public:
    QString fileName;
    int64_t storedPosition = -1;
    RColor colors{0, 0};
    QObject *page = nullptr; // the page that shows the set; not owned
    RBookmarkSet *set = nullptr;

    RBookmarkFile() = default;
    ~RBookmarkFile();
    RBookmarkFile(const RBookmarkFile &) = delete;
    RBookmarkFile &operator=(const RBookmarkFile &) = delete;

    // The directory entry in the bookmarks file version of the stream.
    void Serialize(RStreamIO &io);
    int Read(FILE *stream, int version);
    int Write(FILE *stream, int version) const;
    int32_t GetSize() const { return 24 + 2 * int32_t(fileName.size()); }
    RBookmarkSet *GetCompile() const { return set; }
    // Re-colours the bookmarks that still carry the entry's colours; false
    // when the pair is the entry's own.
    bool SetColors(const RColor &pair);
};

// The bookmarks file operations of the settings record.
namespace RBookmarksFile {
// The entries that a directory may hold: a larger count is a damaged file.
constexpr int32_t MaxEntries = 1 << 20;

// Reads the directory of entries into config.BookmarkFiles (which must be
// empty); version gets the file's version. False without a message when no
// file exists or its version is not 1 to 6.
bool ReadBookmarkFile(RConfig &config, int32_t &version);
// Writes every loaded or loadable set; the old file is replaced only once
// the new one is complete.
bool WriteBookmarkFile(RConfig &config);
RBookmarkSet *LoadBookmarkSet(RConfig &config, RBookmarkFile *entry);
// Frees every entry and empties the list.
void ClearBookmarkFiles(RConfig &config);

// The bookmark colour pair of the current theme; installed by the theme
// side, (-1, 0xFFFFC4) until then.
inline RColor (*ThemeBookmarkColors)() = nullptr;
RColor CurrentBookmarkColors();
} // namespace RBookmarksFile
