#pragma once
// One record of the repository index: a version of a template or script, or
// a comment, delete or kill record, with the state bits derived from the
// settings. Owned by RRepository; holders keep ids, since a reload of the
// index deletes every entry.
#include <QString>
#include <cstdint>

enum RRepositoryKind : uint8_t {
    REPOS_TEMPLATE = 0,
    REPOS_SCRIPT = 1,
    REPOS_COMMENT = 2,
    REPOS_DELETE = 3,
    REPOS_KILL = 4,
};

enum RRepositoryFlag : uint32_t {
    REPOS_FLAG_NEWEST = 0x01,
    REPOS_FLAG_INSTALLED = 0x02,
    REPOS_FLAG_UPDATE = 0x04,
    REPOS_FLAG_IGNORED = 0x08,
    REPOS_FLAG_FIRST = 0x10,
    REPOS_FLAG_DELETED = 0x20,
};

enum RRepositoryShow : int {
    REPOS_SHOW_ALL = 0,
    REPOS_SHOW_INSTALLED = 1,
    REPOS_SHOW_UNINSTALLED = 2,
    REPOS_SHOW_UPDATE = 3,
};

enum RRepositorySort : int {
    REPOS_SORT_CATEGORY = 0,
    REPOS_SORT_ALPHABETIC = 1,
    REPOS_SORT_NEWEST = 2,
};

class RRepositoryEntry
{
public:
    // What the list builds read of every entry shares its first cache line.
    int32_t id = 0;
    uint8_t kind = REPOS_TEMPLATE;
    uint32_t flags = 0;
    QString filename;
    QString category;
    QString authors;
    QString description;
    QString version;
    QString filemask;
    QString idbytes;
    QString updatesversion;
    QString requiresversion;
    QString hash;
    QString diffhash;
    QString date;
    QString comment;
    QString changeauthor;
};
