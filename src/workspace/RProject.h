#pragma once
// The open project: a user-ordered tree of files, folders and live folders
// (folders that mirror a directory through a file-mask filter), kept in a
// ".1pj" file and, optionally, a companion ".1wk" workspace beside it.
#include "workspace/RWorkspaceFile.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct RStoredLayout;

enum RProjectItemType : uint8_t {
    PROJECT_ITEM_FILE = 0,
    PROJECT_ITEM_FOLDER = 1,
    PROJECT_ITEM_LIVE_FOLDER = 2,
    PROJECT_ITEM_LIVE_SUBFOLDER = 3,
};

struct RProjectItem
{
    uint8_t type = PROJECT_ITEM_FILE;
    uint8_t open = 0;
    uint8_t subdirs = 1;
    uint8_t scanned = 0;
    // Folders: the shown name; files: the full path.
    QString name;
    std::vector<RProjectItem *> children; // owned
    // Live folders: the directory (absolute, no trailing separator) and masks.
    QString dir;
    QString filter;
    // Unique within the run: drag records carry it, never an address.
    uint64_t id = 0;

    bool IsFolder() const { return type != PROJECT_ITEM_FILE; }
    bool IsLive() const
    {
        return type == PROJECT_ITEM_LIVE_FOLDER || type == PROJECT_ITEM_LIVE_SUBFOLDER;
    }
};

using RProjectItemList = std::vector<RProjectItem *>;

class RProject
{
public:
    RProject();
    explicit RProject(const QString &name);
    ~RProject();
    RProject(const RProject &) = delete;
    RProject &operator=(const RProject &) = delete;

    // 0 read, 203 read but the root's end tag was missing, -1 not read
    // (reported).
    int ReadProject();
    // 0 written, -1 not (the old file stays).
    int WriteProject();
    // 1 the companion workspace was read into GetLayout(), 0 the project
    // keeps none, -1 it could not be read.
    int ReadWorkspace();
    static QString GetWorkspaceFileName(const QString &projectFile);
    RStoredLayout &GetLayout();

    RProjectItem *AddItem(const QString &name, RProjectItem *parent, int type, bool open,
                          bool sorted, int index);
    RProjectItem *AddItemSorted(const QString &name, RProjectItem *parent, int type, bool open)
    {
        return AddItem(name, parent, type, open, true, -1);
    }
    void AppendItem(RProjectItem *item);
    void InsertItem(RProjectItem *item, int index);
    RProjectItem *GetItem(int index, RProjectItem *parent) const;
    int GetItemCount(RProjectItem *parent) const;
    int FindItem(const QString &name, RProjectItem *parent, int type) const;
    int GetItemIndex(const RProjectItem *item, RProjectItem *root) const;
    int RemoveItem(RProjectItem *item, RProjectItem *root, bool free);
    int DeleteItemAt(int index, RProjectItem *parent, bool free);
    static void FreeItem(RProjectItem *item);
    static void InsertSorted(RProjectItemList &list, RProjectItem *item);
    void ResortItem(RProjectItem *parent, RProjectItem *item);
    static int CompareItems(const RProjectItem *a, const RProjectItem *b);
    QString MakeUniqueName(const QString &base, RProjectItem *parent, int type,
                           bool numbered) const;
    void ScanLiveFolder(RProjectItem *folder);
    void RestoreOpenSubfolders(RProjectItemList &fresh, const RProjectItemList &old);
    void MarkLiveFoldersForRescan(RProjectItem *root);
    int MoveItem(RProjectItem *item, RProjectItem *target, int index, RProjectItem *targetParent);
    int AddFileAt(const QString &path, RProjectItem *target, int index,
                  RProjectItem *targetParent);
    QString MakeAbsolutePath(const QString &stored) const;
    QString MakeRelativePath(const QString &path) const;
    QString GetStoredPath(const QString &path) const;
    // 1 when the file's modification time differs from the one kept (which
    // is then replaced), else 0.
    int CheckFileChanged();
    int UpdateFileTime();

    // The item with that id in this project, or null (freed or foreign).
    RProjectItem *FindItemById(uint64_t id) const;
    RProjectItemList &ChildList(RProjectItem *parent) { return parent ? parent->children : items; }

    QString fileName;
    int32_t modified = 0;
    int32_t untitled = 0;
    RProjectItemList items; // owned
    int32_t hasLiveFolders = 0;
    // Nanoseconds, so that two changes within one second still differ.
    int64_t fileTime = 0;
    // 0 ask, 1 always reload, 2 always ignore.
    int32_t reloadPolicy = 0;
    int32_t includeWorkspace = 1;
    int32_t autoSave = 1;
    int32_t absolutePaths = 0;
    std::unique_ptr<RStoredLayout> layout;

    // Test seam: when set, ReadProject hands the whole read to it.
    static inline int (*Reader)(RProject *project) = nullptr;

private:
    RProjectItem *NewItem(const QString &name, int type, bool open);
    // The list holding the item within the subtree of root (null: the whole
    // project), and its index there; null when it is not found.
    RProjectItemList *FindHoldingList(const RProjectItem *item, RProjectItem *root,
                                      int *index) const;
    QString ProjectFolder() const;
};

struct RFindProjectItem;
// The project as find in files walks it: files, plain folders as groups of
// their children, live folders as folders with their masks.
std::vector<RFindProjectItem> ProjectFindItems(const RProject &project);
// The copy that find in files reads from its worker thread: set on the GUI
// thread whenever the project changes (null: no project), copied out under
// a lock. False while no project is open.
void SetFindProjectSnapshot(const RProject *project);
bool CopyFindProjectSnapshot(std::vector<RFindProjectItem> &out);
