/*
 * Keeps a project's item tree, reads it from and writes it to an XML file, and keeps live folders
 * in step with the directories they show. The items vector and every folder's children hold raw
 * pointers that the project owns and frees through FreeItem. Plain folders and files change only
 * by the edit calls here. A live folder's children come from ScanLiveFolder, and
 * MarkLiveFoldersForRescan clears its scanned flag. Walks, frees and the writer use explicit
 * stacks, so depth never grows the call stack. Paths are kept absolute in memory and stored
 * relative to the project's folder unless absolutePaths is set. The file's time is recorded after
 * each read and write, so CheckFileChanged can tell when another program changed it.
 */
#include "workspace/RProject.h"

#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "widgets/RWorkspaceLayout.h"
#include "base/files/RXmlTag.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

namespace {
// The root element's name; WriteProject writes the same name as a literal, so both must change
// together.
const QString kProjectRoot = QStringLiteral("_orvoeditor_project");
// The counter is shared by all projects and pre-incremented, so ids start at 1 and 0 is never
// given out.
uint64_t gProjectItemIds = 0;
// One space per level would make a file nested 100,000 deep gigabytes long;
// the reader ignores the indentation anyway.
constexpr int kProjectIndentLimit = 100;

// Any stat failure yields 0, so two checks of a file that is missing both times compare equal.
int64_t ProjectFileTime(const QString &path)
{
    struct stat st;
    if (::stat(path.toUtf8().constData(), &st) != 0)
        return 0;
    // For example, 10 seconds and 5 nanoseconds give 10000000005.
    return int64_t(st.st_mtim.tv_sec) * 1000000000LL + int64_t(st.st_mtim.tv_nsec);
}

QString ProjectFilePart(const QString &path)
{
    // A path without a slash gives lastIndexOf -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ProjectChopSlashes(QString path)
{
    // For example, "a/b//" becomes "a/b", and "/" becomes empty.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

const char *ProjectFlag(bool on)
{
    return on ? "true" : "false";
}

// A directory entry of a live folder: its full path, built once and kept by
// the item, the case-folded name to sort by when folding changes it, and
// that key's first four characters packed into a number, which settles most
// comparisons without touching the strings.
struct LiveEntry
{
    QString path;
    QString folded;
    uint64_t head = 0;
};

// The view points into the string's own UTF-16 data, so it must not outlive the text.
std::u16string_view LiveView(QStringView text)
{
    return std::u16string_view(text.utf16(), size_t(text.size()));
}

// Plain ASCII without capitals folds to itself, so such a name keeps a null folded key and is
// compared as it is.
bool LiveNeedsFolding(QStringView name)
{
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= 'A' && u <= 'Z'))
            return true;
    }
    return false;
}

// Sorts by folded name, then by name; in place, as the entries may be many.
void LiveSort(std::vector<LiveEntry> &entries, qsizetype nameAt)
{
    // The name is the part of the path after the folder prefix.
    auto name = [nameAt](const LiveEntry &e) {
        return LiveView(e.path).substr(size_t(nameAt));
    };
    auto key = [&](const LiveEntry &e) { return e.folded.isNull() ? name(e) : LiveView(e.folded); };
    std::sort(entries.begin(), entries.end(), [&](const LiveEntry &a, const LiveEntry &b) {
        // Equal heads fall back to the full key, and equal keys to the raw name. As a result, "a"
        // and "A" always land in the same order.
        if (a.head != b.head)
            return a.head < b.head;
        const int c = key(a).compare(key(b));
        return c < 0 || (c == 0 && name(a) < name(b));
    });
}

// Visits every item below the list depth first without recursion, so a
// project nested very deep cannot exhaust the stack. The visitor returns
// false to stop.
template<typename Visit> void ProjectWalk(const RProjectItemList &top, Visit visit)
{
    struct Frame
    {
        const RProjectItemList *list;
        size_t at;
    };
    // Each frame holds a list and the index of the next item to visit.
    std::vector<Frame> stack{{&top, 0}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.at >= f.list->size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before any push, because push_back may move the frames that f refers
        // to.
        const size_t index = f.at++;
        RProjectItem *item = (*f.list)[index];
        const RProjectItemList *list = f.list;
        if (!visit(item, list, int(index)))
            return;
        // Only folders that have children get a frame.
        if (item->IsFolder() && !item->children.empty())
            stack.push_back({&item->children, 0});
    }
}
} // namespace

RProject::RProject() = default;

RProject::RProject(const QString &name) : fileName(name) {}

RProject::~RProject()
{
    while (!items.empty()) {
        FreeItem(items.back());
        items.pop_back();
    }
}

void RProject::FreeItem(RProjectItem *item)
{
    // Each item's children are queued before the item is deleted, so the whole subtree is freed
    // without recursion; null entries are skipped.
    std::vector<RProjectItem *> pending{item};
    while (!pending.empty()) {
        RProjectItem *next = pending.back();
        pending.pop_back();
        if (!next)
            continue;
        pending.insert(pending.end(), next->children.begin(), next->children.end());
        next->children.clear();
        delete next;
    }
}

RProjectItem *RProject::NewItem(const QString &name, int type, bool open)
{
    auto *item = new RProjectItem;
    item->type = uint8_t(type);
    item->name = name;
    item->open = open ? 1 : 0;
    item->id = ++gProjectItemIds;
    // Once set, hasLiveFolders is not cleared here.
    if (type == PROJECT_ITEM_LIVE_FOLDER)
        hasLiveFolders = 1;
    return item;
}

RProjectItem *RProject::AddItem(const QString &name, RProjectItem *parent, int type, bool open,
                                bool sorted, int index)
{
    RProjectItem *item = NewItem(name, type, open);
    RProjectItemList &list = ChildList(parent);
    // Sorted wins over index. An index outside 0..size, such as the default -1, appends.
    if (sorted)
        InsertSorted(list, item);
    else if (index >= 0 && index <= int(list.size()))
        list.insert(list.begin() + index, item);
    else
        list.push_back(item);
    return item;
}

void RProject::AppendItem(RProjectItem *item)
{
    items.push_back(item);
}

void RProject::InsertItem(RProjectItem *item, int index)
{
    // For example, -3 inserts at the front and 99 at the end.
    index = std::clamp(index, 0, int(items.size()));
    items.insert(items.begin() + index, item);
}

RProjectItem *RProject::GetItem(int index, RProjectItem *parent) const
{
    const RProjectItemList &list = parent ? parent->children : items;
    if (index < 0 || index >= int(list.size()))
        return nullptr;
    return list[size_t(index)];
}

int RProject::GetItemCount(RProjectItem *parent) const
{
    return int(parent ? parent->children.size() : items.size());
}

// Both type and exact name must match; the result is -1 when nothing does.
int RProject::FindItem(const QString &name, RProjectItem *parent, int type) const
{
    const RProjectItemList &list = parent ? parent->children : items;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->type == type && list[i]->name == name)
            return int(i);
    return -1;
}

RProjectItemList *RProject::FindHoldingList(const RProjectItem *item, RProjectItem *root,
                                            int *index) const
{
    const RProjectItemList &top = root ? root->children : items;
    RProjectItemList *found = nullptr;
    ProjectWalk(top, [&](RProjectItem *each, const RProjectItemList *list, int at) {
        if (each != item)
            return true;
        // The walk hands out const lists, but they belong to this project, so the cast gives the
        // caller a list it can edit.
        found = const_cast<RProjectItemList *>(list);
        if (index)
            *index = at;
        return false;
    });
    return found;
}

int RProject::GetItemIndex(const RProjectItem *item, RProjectItem *root) const
{
    int index = -1;
    return FindHoldingList(item, root, &index) ? index : -1;
}

// Returns 1 when the item was found and taken out, and 0 otherwise. With free false, the caller
// owns the item afterwards.
int RProject::RemoveItem(RProjectItem *item, RProjectItem *root, bool free)
{
    int index = -1;
    RProjectItemList *list = FindHoldingList(item, root, &index);
    if (!list)
        return 0;
    list->erase(list->begin() + index);
    if (free)
        FreeItem(item);
    return 1;
}

int RProject::DeleteItemAt(int index, RProjectItem *parent, bool free)
{
    RProjectItemList &list = ChildList(parent);
    if (index < 0 || index >= int(list.size()))
        return 0;
    RProjectItem *item = list[size_t(index)];
    list.erase(list.begin() + index);
    if (free)
        FreeItem(item);
    return 1;
}

int RProject::CompareItems(const RProjectItem *a, const RProjectItem *b)
{
    const bool aFile = a->type == PROJECT_ITEM_FILE, bFile = b->type == PROJECT_ITEM_FILE;
    if (aFile != bFile)
        return (bFile ? 1 : 0) - (aFile ? 1 : 0);
    if (!aFile)
        return b->name.compare(a->name, Qt::CaseSensitive);
    return ProjectFilePart(b->name).compare(ProjectFilePart(a->name), Qt::CaseSensitive);
}

void RProject::InsertSorted(RProjectItemList &list, RProjectItem *item)
{
    if (item->type != PROJECT_ITEM_FILE) {
        // After folders of an equal name.
        size_t i = 0;
        // Every item that goes before or ties with the new one is skipped.
        while (i < list.size() && CompareItems(list[i], item) >= 0)
            ++i;
        list.insert(list.begin() + long(i), item);
        return;
    }
    // Before files of an equal name.
    for (size_t i = list.size(); i > 0; --i) {
        if (CompareItems(list[i - 1], item) > 0) {
            list.insert(list.begin() + long(i), item);
            return;
        }
    }
    list.insert(list.begin(), item);
}

void RProject::ResortItem(RProjectItem *parent, RProjectItem *item)
{
    RProjectItemList &list = ChildList(parent);
    auto it = std::find(list.begin(), list.end(), item);
    // An item that is not in the list is left where it is.
    if (it == list.end())
        return;
    list.erase(it);
    InsertSorted(list, item);
}

QString RProject::MakeUniqueName(const QString &base, RProjectItem *parent, int type,
                                 bool numbered) const
{
    // With numbered, names run Base1, Base2 and so on; without it, Base, Base1, Base2.
    QString candidate = numbered ? base + QLatin1Char('1') : base;
    int counter = numbered ? 2 : 1;
    // FindItem compares the type too, so a same-named item of another type does not force a new
    // name.
    while (FindItem(candidate, parent, type) >= 0)
        candidate = base + QString::number(counter++);
    return candidate;
}

void RProject::ScanLiveFolder(RProjectItem *folder)
{
    RProjectItemList old;
    // The old children stay alive until their open subfolders have been carried over, then they
    // are freed.
    old.swap(folder->children);
    DIR *d =
        folder->dir.isEmpty() ? nullptr : ::opendir(QFile::encodeName(folder->dir).constData());
    if (d) {
        // One pass over the directory with the entry types it reports, so a
        // plain file costs no stat and no file-info object, and its path is
        // the one allocation it needs.
        const QString prefix = folder->dir + QLatin1Char('/');
        const qsizetype nameAt = prefix.size();
        QString scratch = prefix;
        scratch.reserve(nameAt + 256);
        const bool allFiles = folder->filter.isEmpty();
        const RFileMaskList masks(folder->filter, true, true);
        std::vector<LiveEntry> dirs, files;
        // The directory descriptor lets fstatat resolve each name in place; flags 0 follows links.
        const int fd = ::dirfd(d);
        while (const dirent *e = ::readdir(d)) {
            // Hidden entries, "." and ".." are not shown.
            if (e->d_name[0] == '.')
                continue;
            bool isDir = e->d_type == DT_DIR;
            // DT_UNKNOWN, which some file systems report, also takes this stat path.
            if (e->d_type != DT_DIR && e->d_type != DT_REG) {
                // Links count as what they point to; dangling links, devices,
                // pipes and sockets are left out.
                struct stat st;
                if (::fstatat(fd, e->d_name, &st, 0) != 0 ||
                    !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
                    continue;
                isDir = S_ISDIR(st.st_mode);
            }
            if (isDir && !folder->subdirs)
                continue;
            // The name is decoded after the prefix in a reused buffer: a file
            // the masks leave out costs no allocation.
            scratch.truncate(nameAt);
            const size_t length = std::strlen(e->d_name);
            // A pure-ASCII name is appended as Latin-1 without going through decodeName.
            if (std::all_of(e->d_name, e->d_name + length, [](char c) { return uchar(c) < 0x80; }))
                scratch.append(QLatin1String(e->d_name, qsizetype(length)));
            else
                scratch.append(QFile::decodeName(e->d_name));
            const QStringView name = QStringView(scratch).mid(nameAt);
            if (!isDir && !allFiles && !masks.Match(name))
                continue;
            LiveEntry entry;
            // The string is built from the data, so the entry gets its own exact-sized buffer and
            // does not share scratch, which is cut back and refilled for the next entry.
            entry.path = QString(scratch.constData(), scratch.size());
            if (LiveNeedsFolding(name))
                entry.folded = name.toString().toCaseFolded();
            const std::u16string_view key =
                entry.folded.isNull() ? LiveView(name) : LiveView(entry.folded);
            // Four 16-bit units fill the 64 bits, and short keys are padded with 0. For example,
            // "ab" gets 'a'<<48 | 'b'<<32, which sorts before "abc".
            for (size_t c = 0; c < 4; ++c)
                entry.head = (entry.head << 16) | (c < key.size() ? key[c] : 0);
            (isDir ? dirs : files).push_back(std::move(entry));
        }
        ::closedir(d);
        LiveSort(dirs, nameAt);
        LiveSort(files, nameAt);
        folder->children.reserve(dirs.size() + files.size());
        for (LiveEntry &entry : dirs) {
            // A subfolder is named after its directory entry, while files keep their full path as
            // name.
            RProjectItem *sub = NewItem(entry.path.mid(nameAt), PROJECT_ITEM_LIVE_SUBFOLDER, false);
            sub->dir = std::move(entry.path);
            sub->filter = folder->filter;
            folder->children.push_back(sub);
        }
        for (LiveEntry &entry : files)
            folder->children.push_back(NewItem(entry.path, PROJECT_ITEM_FILE, false));
    }
    // Subfolders that were open before are matched by dir, reopened and rescanned, recursing down
    // the old tree.
    RestoreOpenSubfolders(folder->children, old);
    for (RProjectItem *item : old)
        FreeItem(item);
    folder->scanned = 1;
}

void RProject::RestoreOpenSubfolders(RProjectItemList &fresh, const RProjectItemList &old)
{
    for (const RProjectItem *was : old) {
        if (was->type != PROJECT_ITEM_LIVE_SUBFOLDER || !was->open)
            continue;
        for (RProjectItem *now : fresh) {
            if (now->type != PROJECT_ITEM_LIVE_SUBFOLDER || now->dir != was->dir)
                continue;
            now->open = 1;
            ScanLiveFolder(now);
            RestoreOpenSubfolders(now->children, was->children);
        }
    }
}

void RProject::MarkLiveFoldersForRescan(RProjectItem *root)
{
    // Only live folders are marked; subfolders are rebuilt when their live folder is scanned.
    if (root && root->type == PROJECT_ITEM_LIVE_FOLDER)
        root->scanned = 0;
    ProjectWalk(root ? root->children : items, [](RProjectItem *item, const RProjectItemList *, int) {
        if (item->type == PROJECT_ITEM_LIVE_FOLDER)
            item->scanned = 0;
        return true;
    });
}

int RProject::MoveItem(RProjectItem *item, RProjectItem *target, int index,
                       RProjectItem *targetParent)
{
    // Nothing may be moved into a live folder or next to an item inside one.
    if ((target && target->IsLive()) || (targetParent && targetParent->IsLive())) {
        ShowStatusWarning(QStringLiteral(
            "Could not move item into a live folder. Use a new folder instead."));
        return -1;
    }
    ClearStatusMessage();
    // An item never becomes its own child.
    if (!item || item == target || item == targetParent)
        return -1;
    RProjectItemList *dest = nullptr;
    if (!target) {
        dest = &items;
    } else if (target->IsFolder()) {
        // The target is searched for under item, which refuses a move of a folder into its own
        // subtree.
        if (GetItemIndex(target, item) >= 0)
            return -1;
        dest = &target->children;
    } else {
        const RProjectItemList &around = targetParent ? targetParent->children : items;
        auto at = std::find(around.begin(), around.end(), target);
        // Next to a non-folder target, the item goes right after it and the index passed in is
        // ignored; a target that cannot be found gives 0.
        index = at == around.end() ? 0 : int(at - around.begin()) + 1;
        if (targetParent && GetItemIndex(targetParent, item) >= 0)
            return -1;
        dest = &ChildList(targetParent);
    }
    auto was = std::find(dest->begin(), dest->end(), item);
    const int oldAt = was == dest->end() ? -1 : int(was - dest->begin());
    RemoveItem(item, nullptr, false);
    // For example, moving A in [A,B,C] to index 3 gives oldAt 0, so the index becomes 2 and the
    // result is [B,C,A].
    if (oldAt >= 0 && oldAt < index)
        --index;
    index = std::clamp(index, 0, int(dest->size()));
    dest->insert(dest->begin() + index, item);
    return 0;
}

int RProject::AddFileAt(const QString &path, RProjectItem *target, int index,
                        RProjectItem *targetParent)
{
    if ((target && target->IsLive()) || (targetParent && targetParent->IsLive())) {
        ShowStatusWarning(QStringLiteral(
            "Could not move item into a live folder. Use a new folder instead."));
        return -1;
    }
    ClearStatusMessage();
    // A non-folder target turns into its parent, with the file placed just after the target.
    if (target && !target->IsFolder()) {
        const RProjectItemList &around = targetParent ? targetParent->children : items;
        auto at = std::find(around.begin(), around.end(), target);
        index = at == around.end() ? 0 : int(at - around.begin()) + 1;
        target = targetParent;
    }
    // A path already in the destination is not added again, and the call still returns 0.
    if (FindItem(path, target, PROJECT_ITEM_FILE) >= 0)
        return 0;
    AddItem(path, target, PROJECT_ITEM_FILE, false, false, index);
    // Opening the target folder flags it so the new file is shown.
    if (target)
        target->open = 1;
    return 0;
}

QString RProject::ProjectFolder() const
{
    const int sep = fileName.lastIndexOf(QLatin1Char('/'));
    // The folder keeps its trailing slash; a file name without a slash gives an empty folder, and
    // paths then pass through unchanged.
    return sep < 0 ? QString() : fileName.left(sep + 1);
}

QString RProject::MakeAbsolutePath(const QString &stored) const
{
    // Names of devices other than plain files are stored as given.
    if (GetDeviceTypeFromName(stored) != RFile::DeviceFile)
        return stored;
    const QString folder = ProjectFolder();
    if (folder.isEmpty())
        return stored;
    const QString candidate = QDir::cleanPath(QDir(folder).absoluteFilePath(stored));
    if (candidate == stored)
        return stored;
    return ProjectChopSlashes(candidate);
}

QString RProject::MakeRelativePath(const QString &path) const
{
    const QString folder = ProjectFolder();
    if (folder.isEmpty())
        return path;
    const QString relative = QDir(folder).relativeFilePath(path);
    if (relative == path)
        return path;
    return ProjectChopSlashes(relative);
}

QString RProject::GetStoredPath(const QString &path) const
{
    return absolutePaths ? path : MakeRelativePath(path);
}

int RProject::CheckFileChanged()
{
    const int64_t before = fileTime;
    fileTime = ProjectFileTime(fileName);
    // The new time is stored as well, so a second call with no change in between returns 0.
    return fileTime != before ? 1 : 0;
}

int RProject::UpdateFileTime()
{
    fileTime = ProjectFileTime(fileName);
    return 0;
}

RProjectItem *RProject::FindItemById(uint64_t id) const
{
    RProjectItem *found = nullptr;
    if (id == 0)
        return nullptr;
    ProjectWalk(items, [&](RProjectItem *item, const RProjectItemList *, int) {
        if (item->id != id)
            return true;
        found = item;
        return false;
    });
    return found;
}

// ---- Files

QString RProject::GetWorkspaceFileName(const QString &projectFile)
{
    return ChangeFileExt(projectFile, QStringLiteral("1wk"));
}

RStoredLayout &RProject::GetLayout()
{
    // The layout is created on first use.
    if (!layout)
        layout = std::make_unique<RStoredLayout>();
    return *layout;
}

int RProject::ReadWorkspace()
{
    if (!includeWorkspace)
        return 0;
    // A project saved for the first time has no workspace beside it yet:
    // nothing to read rather than a warning at every open.
    const QString companion = GetWorkspaceFileName(fileName);
    // With a WorkspaceFileReader set, a read is attempted even when the file does not exist.
    if (!WorkspaceFileReader && !QFileInfo::exists(companion))
        return 0;
    RWorkspaceLayout view(GetLayout());
    if (ReadWorkspaceFile(view, companion, 0) >= 0)
        return 1;
    // A failed read drops the layout, so no partial state is used.
    layout.reset();
    return -1;
}

int RProject::ReadProject()
{
    // A Reader, when set, replaces the XML parse completely.
    if (Reader) {
        const int r = Reader(this);
        if (r >= 0)
            UpdateFileTime();
        return r;
    }
    FILE *f = std::fopen(fileName.toUtf8().constData(), "rb");
    if (!f) {
        ShowWarning(QStringLiteral("Could not open project file ") + fileName);
        return -1;
    }
    QStringList stack, attributes;
    QString name, text;
    int kind = 0;
    bool rootFound = false, rootClosed = false;
    std::vector<RProjectItem *> folders;
    while (ReadXmlTag(f, stack, name, text, kind, &attributes) == 0) {
        if (kind == XML_TAG_DECLARATION || kind == XML_TAG_NONE)
            continue;
        const int depth = int(stack.size());
        if (name == kProjectRoot) {
            // The stack includes the tag being opened, so the root opens at depth 1 and is closed
            // at depth 0.
            if (kind == XML_TAG_OPEN && depth == 1)
                rootFound = true;
            else if (kind == XML_TAG_CLOSE && depth == 0)
                rootClosed = true;
        }
        // Tags before the root are ignored.
        if (!rootFound)
            continue;
        RProjectItem *current = folders.empty() ? nullptr : folders.back();
        if (name == QLatin1String("folder")) {
            if (kind == XML_TAG_OPEN) {
                const QString dir = GetXmlAttribute(attributes, QStringLiteral("dir"));
                int type = PROJECT_ITEM_FOLDER;
                // A dir attribute makes the folder live, and a live folder nested in a live one
                // becomes a subfolder.
                if (!dir.isEmpty())
                    type = current && current->IsLive() ? PROJECT_ITEM_LIVE_SUBFOLDER
                                                        : PROJECT_ITEM_LIVE_FOLDER;
                RProjectItem *item = AddItem(
                    GetXmlAttribute(attributes, QStringLiteral("name")), current, type,
                    GetXmlAttribute(attributes, QStringLiteral("open")) == QLatin1String("true"),
                    false, -1);
                if (item->IsLive()) {
                    item->filter = GetXmlAttribute(attributes, QStringLiteral("filter"));
                    item->dir = MakeAbsolutePath(dir);
                    item->subdirs = GetXmlAttribute(attributes, QStringLiteral("subdirs")) ==
                                    QLatin1String("true");
                }
                folders.push_back(item);
            } else if (kind == XML_TAG_CLOSE && !folders.empty()) {
                folders.pop_back();
            }
        } else if (kind == XML_TAG_CLOSE && name == QLatin1String("file")) {
            if (!text.isEmpty())
                AddItem(MakeAbsolutePath(text), current, PROJECT_ITEM_FILE, false, false, -1);
        } else if (kind == XML_TAG_CLOSE && depth == 1 && !text.isEmpty()) {
            const bool isTrue = text == QLatin1String("true");
            if (name == QLatin1String("include_workspace"))
                includeWorkspace = isTrue;
            else if (name == QLatin1String("auto_save"))
                autoSave = isTrue;
            // Only an exact "false" turns relative paths off.
            else if (name == QLatin1String("relative_paths"))
                absolutePaths = text == QLatin1String("false");
        }
    }
    std::fclose(f);
    if (!rootFound) {
        ShowWarning(QStringLiteral("File '") + fileName +
                    QStringLiteral("' does not contain a valid project."));
        return -1;
    }
    UpdateFileTime();
    // A root that never closed still keeps what was read but returns 203 instead of 0.
    return rootClosed ? 0 : 203;
}

int RProject::WriteProject()
{
    QByteArray out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<_orvoeditor_project version=\"1.0\">\n";
    out += QByteArray(" <include_workspace>") + ProjectFlag(includeWorkspace) +
           "</include_workspace>\n";
    out += QByteArray(" <relative_paths>") + ProjectFlag(!absolutePaths) + "</relative_paths>\n";
    out += QByteArray(" <auto_save>") + ProjectFlag(autoSave) + "</auto_save>\n";
    // Without recursion: a frame per folder being written, closed when its
    // children are done.
    struct Frame
    {
        const RProjectItemList *list;
        size_t at;
        int indent;
        bool insideLive;
        bool wroteOpen;
    };
    // The top frame starts at indent 1, outside any live folder, and has no opening tag to close.
    std::vector<Frame> stack{{&items, 0, 1, false, false}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.at >= f.list->size()) {
            // The frame is copied before pop_back destroys it.
            const Frame done = f;
            stack.pop_back();
            if (done.wroteOpen)
                out += QByteArray(std::min(done.indent - 1, kProjectIndentLimit), ' ') +
                       "</folder>\n";
            continue;
        }
        const RProjectItem *item = (*f.list)[f.at++];
        const int n = f.indent;
        const bool insideLive = f.insideLive;
        const QByteArray pad(std::min(n, kProjectIndentLimit), ' ');
        if (item->type == PROJECT_ITEM_FILE) {
            // Files inside live folders are not written, because a rescan rebuilds them.
            if (!insideLive)
                out += pad + "<file>" + XmlEscapeText(GetStoredPath(item->name)).toUtf8() +
                       "</file>\n";
            continue;
        }
        bool wrote = false;
        bool childLive = insideLive;
        if (item->type == PROJECT_ITEM_FOLDER && !insideLive) {
            out += pad + "<folder name=\"" + XmlEscapeAttribute(item->name).toUtf8() +
                   "\" open=\"" + ProjectFlag(item->open) + "\">\n";
            wrote = true;
            childLive = false;
        } else if (item->type == PROJECT_ITEM_LIVE_FOLDER ||
                   (item->type == PROJECT_ITEM_LIVE_SUBFOLDER && item->open)) {
            out += pad + "<folder name=\"" + XmlEscapeAttribute(item->name).toUtf8() +
                   "\" open=\"" + ProjectFlag(item->open) + "\" dir=\"" +
                   XmlEscapeAttribute(GetStoredPath(item->dir)).toUtf8() + "\" filter=\"" +
                   XmlEscapeAttribute(item->filter).toUtf8() + "\" subdirs=\"" +
                   ProjectFlag(item->subdirs) + "\">\n";
            wrote = true;
            childLive = true;
        }
        // A frame is pushed for each non-file item; wroteOpen decides whether a closing tag is
        // written when the frame ends.
        stack.push_back({&item->children, 0, n + 1, childLive, wrote});
    }
    out += "</_orvoeditor_project>\n";
    // On a failed write, the result is -1 and the recorded time is left as it was.
    if (!WriteXmlFileSafely(fileName, out))
        return -1;
    // The new time is recorded, so this program's own save is not reported as an outside change.
    UpdateFileTime();
    return 0;
}
