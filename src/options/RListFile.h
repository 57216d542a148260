#pragma once
// Script (".1sl") and template (".1tl") list files: the records of one list
// followed by the bytes of the files they name, so that both can be made
// again in another installation. No widget code; GUI thread only.
//
// Layout: tag and version, the record count, the records, a table of
// (offset, size) pairs, the embedded files (each followed by one 0x0A that
// its size leaves out), and the trailer "%EOF" 1. Offsets are int32, so a
// list file stays below 2 GiB.
#include "base/containers/RList.h"

#include <QString>
#include <QStringList>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

class RScriptRecord;
class RTemplateEntry;

// The kinds are the page numbers of the Scripts and Templates pages.
enum : int { R_LIST_FILE_SCRIPTS = 17, R_LIST_FILE_TEMPLATES = 18 };
constexpr int32_t R_LIST_FILE_VERSION = 17013;

// The largest list file written: offsets are int32. Tests lower it.
inline int64_t gListFileLimit = INT32_MAX;

struct RListFileEntry
{
    int32_t offset = 0; // 0: no file embedded
    int32_t size = 0;
};

// Writes the list file through a temporary file and a rename; errors and
// the files that could not be read are shown to the user.
void WriteListFile(int kind, const RList &list, const QString &path);

// The writer itself: 0 when the list file was written (`unreadable` then
// names the files left out), -1 with `error` set when nothing was written.
int WriteListFileTo(int kind, const RList &list, const QString &path, QString &error,
                    QStringList &unreadable);

class RListFileReader
{
public:
    RListFileReader() = default;
    ~RListFileReader();
    RListFileReader(const RListFileReader &) = delete;
    RListFileReader &operator=(const RListFileReader &) = delete;

    // Reads the header, the records and the file table. False with Error
    // set when the file is refused; nothing from it is kept then.
    bool Load(int kind, const QString &path);
    void Clear();

    int Count() const { return Records.Count; }
    RScriptRecord *Script(int i) const;
    RTemplateEntry *Template(int i) const;
    QString Name(int i) const;
    // The stored path, with "/" for every "\".
    QString FilePath(int i) const;
    RListFileEntry Entry(int i) const { return Table[size_t(i)]; }

    // Copies embedded file i from the open list file to `target` through a
    // temporary file and a rename; false (target untouched) when the list
    // came short or the target could not be written.
    bool ExtractFile(FILE *list, int i, const QString &target) const;

    int Kind = 0;
    QString Path;
    QString Error;
    int32_t Version = 0;
    int64_t TablePos = 0;
    int64_t FileSize = 0;
    RList Records; // owned: RScriptRecord or RTemplateEntry by kind
    std::vector<RListFileEntry> Table;
};

