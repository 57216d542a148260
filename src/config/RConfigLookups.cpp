// Look-ups, copies and small rules over the lists of the settings record.
#include "config/RConfig.h"

#include "base/files/RPathUtils.h"
#include "base/files/RSystemUtils.h"
#include "base/text/RIdBytes.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "config/RBookmarksFile.h"
#include "config/RDefaultLists.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"

#include <QObject>

namespace RConfigLookupsImpl {

// Deletes each item through a cast to T, so T's destructor runs, and then empties the list. The
// list must hold only T objects.
template<class T> void FreeRecords(RList &list)
{
    for (int i = 0; i < list.Count; ++i)
        delete static_cast<T *>(list.Items[i]);
    list.Clear();
}

template<class T, class CloneFn> void CopyRecords(RList &target, const RList &source, CloneFn clone)
{
    // Copying a list onto itself is skipped: FreeRecords below would otherwise delete the very
    // items it was about to clone.
    if (&target == &source)
        return;
    // Whatever the target held is deleted first, so the target owns only the fresh clones
    // afterwards.
    FreeRecords<T>(target);
    // Sizes the target first so each slot can be written by index; slot i gets the clone of source
    // item i, keeping the order.
    target.SetCount(source.Count);
    for (int i = 0; i < source.Count; ++i)
        target.Items[i] = clone(static_cast<const T *>(source.Items[i]));
}

// Each copy gets a new object from the record's own Clone, so the two lists never share items and
// each can be freed on its own.
template<class T> void CopyByClone(RList &target, const RList &source)
{
    CopyRecords<T>(target, source, [](const T *r) { return r->Clone(); });
}

// Linear scan in list order that returns the first item the predicate accepts, or null when none
// does or the list is empty.
template<class T, class Pred> T *FindFirst(const RList &list, Pred pred)
{
    for (int i = 0; i < list.Count; ++i) {
        T *r = static_cast<T *>(list.Items[i]);
        if (pred(r))
            return r;
    }
    return nullptr;
}

// Category, then name, both ignoring case: > 0 when a sorts after b.
int CompareEntries(const QString &categoryA, const QString &nameA, const QString &categoryB,
                   const QString &nameB)
{
    const int c = categoryA.compare(categoryB, Qt::CaseInsensitive);
    if (c != 0)
        return c;
    return nameA.compare(nameB, Qt::CaseInsensitive);
}

// Keeps the list ordered by CompareEntries. It inserts before the first item that sorts strictly
// after the new entry and returns the index it used.
template<class T> int InsertEntrySorted(RList &list, T *entry)
{
    for (int i = 0; i < list.Count; ++i) {
        const T *r = static_cast<const T *>(list.Items[i]);
        // The comparison is strict, so an entry equal to existing ones goes after them. Example:
        // with categories "A","B" and a new "a", the new entry lands at index 1.
        if (CompareEntries(r->category, r->name, entry->category, entry->name) > 0) {
            list.Insert(i, entry);
            return i;
        }
    }
    // No item sorts after the entry, so it goes last; an empty list gives index 0.
    list.Append(entry);
    return list.Count - 1;
}

// A free name is returned unchanged. Otherwise numbers from 2 are tried in the form "Name (n)".
// Example: "Hex" and "Hex (2)" are taken, so the result is "Hex (3)".
template<class T> QString MakeUniqueEntryName(const RList &list, const QString &name)
{
    auto taken = [&list](const QString &text) {
        return FindFirst<T>(list, [&text](const T *r) { return r->name == text; }) != nullptr;
    };
    if (!taken(name))
        return name;
    // Has no upper bound: it stops only at the first unused number, and each try rescans the whole
    // list.
    for (int n = 2;; ++n) {
        const QString candidate =
            name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!taken(candidate))
            return candidate;
    }
}

// Matches the stored file name, or else its file-name part; or only the
// expanded path when asked.
template<class T, class ExpandFn>
T *FindEntryByFile(const RList &list, const QString &text, bool byExpandedPath, bool onlyRepository,
                   ExpandFn expand)
{
    // Returns the first item that matches in list order. With onlyRepository, items whose
    // repositoryId is zero or negative are skipped entirely.
    for (int i = 0; i < list.Count; ++i) {
        T *r = static_cast<T *>(list.Items[i]);
        if (onlyRepository && r->repositoryId <= 0)
            continue;
        // In expanded mode only the expanded path counts; the stored name and its file-name part
        // are not tried.
        if (byExpandedPath) {
            if (expand(r) == text)
                return r;
            continue;
        }
        // A bare name such as "a.bt" matches a stored "dir/a.bt" through its file-name part, so
        // the first item with that file name wins.
        if (r->fileName == text || ExtractFileName(r->fileName) == text)
            return r;
    }
    return nullptr;
}

} // namespace RConfigLookupsImpl

// ---- bookmark sets

RBookmarkFile *RConfig::FindFileBookmarks(const QString &fileName)
{
    return RConfigLookupsImpl::FindFirst<RBookmarkFile>(
        BookmarkFiles, [&](const RBookmarkFile *b) { return b->fileName == fileName; });
}

RBookmarkFile *RConfig::FindFreeFileBookmarks(const QString &fileName)
{
    return RConfigLookupsImpl::FindFirst<RBookmarkFile>(BookmarkFiles, [&](const RBookmarkFile *b) {
        return b->fileName == fileName && b->page == nullptr;
    });
}

// The new set is appended and stays owned by BookmarkFiles; RemoveFileBookmarks is the matching
// way to free it.
RBookmarkFile *RConfig::AddFileBookmarks(const QString &fileName)
{
    RBookmarkFile *b = new RBookmarkFile;
    b->fileName = fileName;
    // The theme's colours that the set's new bookmarks get, so that a
    // theme switch finds and re-colours them.
    b->colors = RBookmarksFile::CurrentBookmarkColors();
    b->set = RBookmarkSet::Create();
    BookmarkFiles.Append(b);
    return b;
}

void RConfig::RemoveFileBookmarks(RBookmarkFile *set)
{
    // The set is deleted only when it was found in the list. A null pointer, or one not in
    // BookmarkFiles, is left alone.
    if (set && BookmarkFiles.Remove(set) >= 0)
        delete set;
}

// ---- file interfaces

RFileInterface *RConfig::FindInterface(int32_t id)
{
    return FindInterfaceInList(FileInterfaces, id);
}

RFileInterface *RConfig::FindInterfaceInList(const RList &list, int32_t id)
{
    return RConfigLookupsImpl::FindFirst<RFileInterface>(
        list, [id](const RFileInterface *fi) { return fi->id == id; });
}

RFileInterface *RConfig::FindInterfaceByName(const QString &name)
{
    using RConfigLookupsImpl::FindFirst;
    // An empty name matches nothing, even an interface whose name is empty.
    if (name.isEmpty())
        return nullptr;
    // An exact match anywhere in the list comes before any ampersand-stripped match. Only if none
    // exists is "Text" allowed to match a stored "&Text".
    if (RFileInterface *fi = FindFirst<RFileInterface>(
            FileInterfaces, [&name](const RFileInterface *r) { return r->name == name; }))
        return fi;
    return FindFirst<RFileInterface>(FileInterfaces, [&name](const RFileInterface *r) {
        return StripAmpersands(r->name) == name;
    });
}

RFileInterface *RConfig::FindScriptInterface()
{
    return FindInterface(R_INTERFACE_SCRIPT_ID);
}

RFileInterface *RConfig::FindTemplateInterface()
{
    return FindInterface(R_INTERFACE_TEMPLATE_ID);
}

RFileInterface *RConfig::FindInterfaceForFile(const QString &fileName, bool noDefault)
{
    // An empty list is first filled with the default interfaces, and the first one is returned
    // whatever the file name is. The result is null only if the defaults add nothing.
    if (FileInterfaces.Count == 0) {
        SetDefaultInterfaces(FileInterfaces);
        return FileInterfaces.Count > 0 ? FileInterfaces.At<RFileInterface>(0) : nullptr;
    }
    // Later interfaces win, so the search runs from the end.
    auto search = [this](const QString &name) -> RFileInterface * {
        // Interfaces with no masks are never picked by a mask here.
        for (int i = FileInterfaces.Count - 1; i >= 0; --i) {
            RFileInterface *fi = FileInterfaces.At<RFileInterface>(i);
            if (!fi->fileMasks.isEmpty() && MatchFileMaskList(fi->fileMasks, name, true, true))
                return fi;
        }
        return nullptr;
    };
    // The full path is tried first; only when no mask matches it is the file-name part tried.
    if (RFileInterface *fi = search(fileName))
        return fi;
    if (RFileInterface *fi = search(ExtractFileName(fileName)))
        return fi;
    // Without a match the first interface is the fallback, unless noDefault asks for null.
    return noDefault ? nullptr : FileInterfaces.At<RFileInterface>(0);
}

// Unlike the template and script names, the number is appended with no space and counting starts
// at 1. Example: "Text" taken gives "Text1", then "Text2".
QString RConfig::MakeUniqueInterfaceName(const QString &name)
{
    auto taken = [this](const QString &text) {
        return RConfigLookupsImpl::FindFirst<RFileInterface>(
                   FileInterfaces,
                   [&text](const RFileInterface *fi) { return fi->name == text; }) != nullptr;
    };
    if (!taken(name))
        return name;
    for (int n = 1;; ++n) {
        const QString candidate = name + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

// Inserts directly after the first interface with that name. When no interface has the name, it
// appends at the end.
void RConfig::InsertInterfaceAfter(RList &list, RFileInterface *fi, const QString &name)
{
    for (int i = 0; i < list.Count; ++i) {
        if (list.At<RFileInterface>(i)->name == name) {
            list.Insert(i + 1, fi);
            return;
        }
    }
    list.Append(fi);
}

// Resets the layout, font and minimap of an interface to the text-view values. The linefeed
// default depends on fi->charSet, so charSet must be set before this call.
void RConfig::SetTextInterfaceDefaults(RFileInterface *fi)
{
    fi->addressFormat = R_FORMAT_LINE;
    fi->addressesHidden = 0;
    fi->leftArea = 1;
    fi->rightArea = -1;
    fi->rulerDecimal = 1;
    fi->statusPositionFormat = R_FORMAT_LINE;
    fi->statusSelectionFormat = R_FORMAT_LINE;
    fi->division = 0;
    fi->font = GetDefaultMonospaceFont(false);
    fi->rulerLabels = 0;
    fi->ResetMiniMap(true);
    // The character-set id alone decides (3 EBCDIC, 4 Unicode).
    if (fi->charSet == 3)
        fi->defaultLinefeeds = DefaultLinefeedEbcdic;
    else if (fi->charSet == 4)
        fi->defaultLinefeeds = DefaultLinefeedUnicode;
    else
        fi->defaultLinefeeds = DefaultLinefeedAscii;
}

// Changes only the ruler labels, the font and automatic highlighting; every other field keeps its
// value.
void RConfig::SetHexInterfaceDefaults(RFileInterface *fi)
{
    fi->rulerLabels = 1;
    fi->font = GetDefaultEditorFont(false);
    fi->highlightAuto = 0;
}

// ---- highlight rules and syntaxes

RHighlight *RConfig::FindHighlightByName(const QString &name)
{
    return RConfigLookupsImpl::FindFirst<RHighlight>(
        Highlights, [&](const RHighlight *h) { return h->name == name; });
}

RHighlight *RConfig::FindHighlight(int32_t id)
{
    return RConfigLookupsImpl::FindFirst<RHighlight>(
        Highlights, [id](const RHighlight *h) { return h->id == id; });
}

// Returns the position of the first rule with this id, or -1.
int RConfig::IndexOfHighlight(int32_t id)
{
    for (int i = 0; i < Highlights.Count; ++i) {
        if (Highlights.At<RHighlight>(i)->id == id)
            return i;
    }
    return -1;
}

// Returns the rule with the largest id. On a tie the earlier rule stays, and an empty list gives
// null.
RHighlight *RConfig::GetHighestHighlight()
{
    RHighlight *best = nullptr;
    for (int i = 0; i < Highlights.Count; ++i) {
        RHighlight *h = Highlights.At<RHighlight>(i);
        if (!best || h->id > best->id)
            best = h;
    }
    return best;
}

RSyntax *RConfig::FindSyntaxByName(const QString &name)
{
    // The exact menu text is tried across all syntaxes first. Only then is a name without
    // ampersands matched against stripped menu texts.
    if (RSyntax *s = RConfigLookupsImpl::FindFirst<RSyntax>(
            Syntaxes, [&](const RSyntax *s) { return s->MenuText == name; }))
        return s;
    return RConfigLookupsImpl::FindFirst<RSyntax>(
        Syntaxes, [&](const RSyntax *s) { return StripAmpersands(s->MenuText) == name; });
}

RSyntax *RConfig::FindSyntax(int32_t id)
{
    return RConfigLookupsImpl::FindFirst<RSyntax>(Syntaxes,
                                                  [id](const RSyntax *s) { return s->Id == id; });
}

int32_t RConfig::GetSyntaxIdByLanguage(const QString &language)
{
    // The row's injection name is its language name.
    const RSyntax *s = RConfigLookupsImpl::FindFirst<RSyntax>(
        Syntaxes, [&](const RSyntax *s) { return s->InjectionName == language; });
    // Returns 0 when no syntax has that injection name.
    return s ? s->Id : 0;
}

// ---- templates and scripts

RTemplateEntry *RConfig::FindTemplateByName(const QString &name)
{
    return RConfigLookupsImpl::FindFirst<RTemplateEntry>(
        Templates, [&](const RTemplateEntry *t) { return t->name == name; });
}

RScriptRecord *RConfig::FindScriptByName(const QString &name)
{
    return RConfigLookupsImpl::FindFirst<RScriptRecord>(
        Scripts, [&](const RScriptRecord *s) { return s->name == name; });
}

RTemplateEntry *RConfig::FindTemplate(const QString &text, bool byExpandedPath, bool onlyRepository)
{
    return RConfigLookupsImpl::FindEntryByFile<RTemplateEntry>(
        Templates, text, byExpandedPath, onlyRepository,
        [](const RTemplateEntry *t) { return t->GetExpandedFileName(); });
}

RScriptRecord *RConfig::FindScript(const QString &text, bool byExpandedPath, bool onlyRepository)
{
    return RConfigLookupsImpl::FindEntryByFile<RScriptRecord>(
        Scripts, text, byExpandedPath, onlyRepository,
        [](const RScriptRecord *s) { return s->GetFilePath(); });
}

RTemplateEntry *RConfig::FindTemplateInList(const RList &list, const QString &text,
                                            bool byExpandedPath, bool onlyRepository)
{
    return RConfigLookupsImpl::FindEntryByFile<RTemplateEntry>(
        list, text, byExpandedPath, onlyRepository,
        [](const RTemplateEntry *t) { return t->GetExpandedFileName(); });
}

RScriptRecord *RConfig::FindScriptInList(const RList &list, const QString &text,
                                         bool byExpandedPath, bool onlyRepository)
{
    return RConfigLookupsImpl::FindEntryByFile<RScriptRecord>(
        list, text, byExpandedPath, onlyRepository,
        [](const RScriptRecord *s) { return s->GetFilePath(); });
}

RTemplateEntry *RConfig::FindTemplateByRepositoryId(int32_t id)
{
    return RConfigLookupsImpl::FindFirst<RTemplateEntry>(
        Templates, [id](const RTemplateEntry *t) { return t->repositoryId == id; });
}

RScriptRecord *RConfig::FindScriptByRepositoryId(int32_t id)
{
    return RConfigLookupsImpl::FindFirst<RScriptRecord>(
        Scripts, [id](const RScriptRecord *s) { return s->repositoryId == id; });
}

// Searches templates in list order. A template needs a mask match, then an id-byte match when the
// caller gave bytes and the template requires them.
RTemplateEntry *RConfig::FindTemplateForFile(const QString &fileName, const uint8_t *bytes,
                                             int byteCount)
{
    auto search = [&](const QString &name) -> RTemplateEntry * {
        for (int i = 0; i < Templates.Count; ++i) {
            RTemplateEntry *t = Templates.At<RTemplateEntry>(i);
            if (t->fileMasks.isEmpty() || !MatchFileMaskList(t->fileMasks, name, true, true))
                continue;
            // No byte buffer, no id bytes, or id bytes marked as not required all accept on the
            // mask alone.
            if (!bytes || t->idBytes.isEmpty() || t->idBytesRequired == 0)
                return t;
            // A negative byteCount is passed as 0. A template whose id bytes fail does not end the
            // search; later templates are still tried.
            if (ParseIdBytes(t->idBytes, bytes, byteCount < 0 ? 0 : byteCount))
                return t;
        }
        return nullptr;
    };
    if (RTemplateEntry *t = search(fileName))
        return t;
    // Same two-step order as FindInterfaceForFile: the full name first, then only the file-name
    // part.
    return search(ExtractFileName(fileName));
}

RScriptRecord *RConfig::FindScriptForFile(const QString &fileName)
{
    auto search = [&](const QString &name) {
        return RConfigLookupsImpl::FindFirst<RScriptRecord>(
            Scripts, [&name](const RScriptRecord *s) {
                // A script with no masks is never chosen for a file.
                return !s->fileMasks.isEmpty() && MatchFileMaskList(s->fileMasks, name, true, true);
            });
    };
    if (RScriptRecord *s = search(fileName))
        return s;
    return search(ExtractFileName(fileName));
}

bool RConfig::RemoveTemplate(RTemplateEntry *entry)
{
    // Returns false and deletes nothing when the entry is null or not in Templates; the caller
    // then still owns it.
    if (!entry || Templates.Remove(entry) < 0)
        return false;
    delete entry;
    return true;
}

bool RConfig::RemoveScript(RScriptRecord *record)
{
    if (!record || Scripts.Remove(record) < 0)
        return false;
    delete record;
    return true;
}

int RConfig::InsertTemplateSorted(RList &list, RTemplateEntry *entry)
{
    return RConfigLookupsImpl::InsertEntrySorted(list, entry);
}

int RConfig::InsertScriptSorted(RList &list, RScriptRecord *record)
{
    return RConfigLookupsImpl::InsertEntrySorted(list, record);
}

QString RConfig::MakeUniqueTemplateName(const RList &list, const QString &name)
{
    return RConfigLookupsImpl::MakeUniqueEntryName<RTemplateEntry>(list, name);
}

QString RConfig::MakeUniqueScriptName(const RList &list, const QString &name)
{
    return RConfigLookupsImpl::MakeUniqueEntryName<RScriptRecord>(list, name);
}

// ---- permissions

int32_t RConfig::GetTemplatePermissions(const QString &fileName)
{
    // Starts from the global deny bits in PermissionDeny, so these apply to every file, even one
    // with no usable key.
    int32_t word = PermissionDeny;
    // Matched on the canonical path only: a bare name, or another template
    // that happens to share the name, never picks up a record's answers.
    const QString key = TemplatePermissionKey(fileName);
    // A file with no canonical key gets only the global bits.
    if (!key.isEmpty()) {
        const RPermission *p = RConfigLookupsImpl::FindFirst<RPermission>(
            TemplatePermissions,
            [&](const RPermission *p) { return TemplatePermissionKey(p->name) == key; });
        if (p)
            word |= p->permissions;
    }
    // When a deny-all bit is set, the matching field is cleared by its mask and set to the fixed
    // value shown. The deny-all bit itself stays in the word.
    if (word & R_PERM_READ_DENY_ALL)
        word = (word & ~R_PERM_READ_MASK) | 0x2;
    if (word & R_PERM_WRITE_DENY_ALL)
        word = (word & ~R_PERM_WRITE_MASK) | 0x20;
    if (word & R_PERM_EXECUTE_DENY_ALL)
        word = (word & ~R_PERM_EXECUTE_MASK) | 0x200;
    return word;
}

// Stores answers so that a later GetTemplatePermissions for the same file returns them, with
// deny-all bits folded into PermissionDeny.
void RConfig::SetTemplatePermissions(const QString &fileName, int32_t permissions)
{
    // Nothing is stored when the word already equals the current answer, so no record is created
    // for a value that would change nothing.
    if (permissions == GetTemplatePermissions(fileName))
        return;
    // Deny-all answers become global and are not kept per template.
    if (permissions & R_PERM_READ_DENY_ALL) {
        PermissionDeny |= R_PERM_READ_DENY_ALL;
        // Clearing both the deny-all bit and its fixed value means the per-file record never
        // repeats what the global bit already enforces.
        permissions &= ~(0x2 | R_PERM_READ_DENY_ALL);
    }
    if (permissions & R_PERM_WRITE_DENY_ALL) {
        PermissionDeny |= R_PERM_WRITE_DENY_ALL;
        permissions &= ~(0x20 | R_PERM_WRITE_DENY_ALL);
    }
    if (permissions & R_PERM_EXECUTE_DENY_ALL) {
        PermissionDeny |= R_PERM_EXECUTE_DENY_ALL;
        permissions &= ~(0x200 | R_PERM_EXECUTE_DENY_ALL);
    }
    // When only deny-all bits were given, nothing is left to store per file.
    if (permissions == 0)
        return;
    const QString key = TemplatePermissionKey(fileName);
    if (key.isEmpty())
        return; // no path to tie the answers to
    // Records are compared by their key, so different spellings of one path share a single record.
    RPermission *p =
        RConfigLookupsImpl::FindFirst<RPermission>(TemplatePermissions, [&](const RPermission *p) {
            return TemplatePermissionKey(p->name) == key;
        });
    if (!p) {
        p = new RPermission;
        p->name = key;
        TemplatePermissions.Append(p);
    }
    // Overwrites the stored word rather than merging it with earlier answers.
    p->permissions = permissions;
}

void RConfig::ClearPermissions(RList &list)
{
    RConfigLookupsImpl::FreeRecords<RPermission>(list);
}

// ---- other lists

RExternalProgram *RConfig::FindExternalTool(const QString &name)
{
    return RConfigLookupsImpl::FindFirst<RExternalProgram>(
        ExternalTools, [&](const RExternalProgram *e) { return e->name == name; });
}

RCharSetRecord *RConfig::FindCharSetByMenuText(const QString &text)
{
    return RConfigLookupsImpl::FindFirst<RCharSetRecord>(
        CharSets, [&](const RCharSetRecord *s) { return s->name == text; });
}

RCharSetRecord *RConfig::FindCharSet(int32_t id)
{
    return RConfigLookupsImpl::FindFirst<RCharSetRecord>(
        CharSets, [id](const RCharSetRecord *s) { return s->id == id; });
}

// Searches the given list, not CharSets, and returns -1 when the id is absent.
int RConfig::IndexOfCharSet(const RList &list, int32_t id)
{
    for (int i = 0; i < list.Count; ++i) {
        if (list.At<RCharSetRecord>(i)->id == id)
            return i;
    }
    return -1;
}

RCharSetRecord *RConfig::FindCharSetByName(const QString &name, int *byteOrder)
{
    int order = -1;
    QString wanted = name;
    // Only a name ending in ')' is checked for a byte-order suffix. Example: "UTF-16 (Big Endian)"
    // is looked up as "UTF-16" with byte order 1, and Little Endian gives 0.
    if (wanted.endsWith(QLatin1Char(')'))) {
        int at = int(wanted.indexOf(QLatin1String(" (Little Endian)")));
        if (at >= 0) {
            order = 0;
        } else {
            at = int(wanted.indexOf(QLatin1String(" (Big Endian)")));
            if (at >= 0)
                order = 1;
        }
        if (at >= 0)
            wanted.truncate(at);
    }
    // Byte order is -1 when no suffix was found; the out-value is written even when no set
    // matches.
    if (byteOrder)
        *byteOrder = order;
    // The wanted name is compared with the stored names after their ampersands are removed.
    return RConfigLookupsImpl::FindFirst<RCharSetRecord>(
        CharSets, [&](const RCharSetRecord *s) { return StripAmpersands(s->name) == wanted; });
}

RNewFileType *RConfig::FindNewFileType(const QString &name)
{
    return RConfigLookupsImpl::FindFirst<RNewFileType>(
        NewFileTypes, [&](const RNewFileType *t) { return t->name == name; });
}

void RConfig::PurgeMarkedShortcuts()
{
    // Runs backwards so removing item i does not shift the items still to be checked.
    for (int i = Shortcuts.Count - 1; i >= 0; --i) {
        RShortcutRecord *s = Shortcuts.At<RShortcutRecord>(i);
        if (s->resetMark) {
            Shortcuts.Delete(i);
            delete s;
        }
    }
}

RToolBarInfo *RConfig::FindToolbarByName(const QString &name)
{
    return RConfigLookupsImpl::FindFirst<RToolBarInfo>(
        Toolbars, [&](const RToolBarInfo *t) { return t->name == name; });
}

void RConfig::AddToolbarInfo(RList &list, int index)
{
    // The toolbar hook may be unset; nothing is added then, nor when it returns no toolbar.
    if (!RDefaultListHooks::ToolbarByIndex)
        return;
    QString title;
    QObject *toolbar = RDefaultListHooks::ToolbarByIndex(index, &title);
    if (!toolbar)
        return;
    RToolBarInfo *info = new RToolBarInfo;
    info->name = title;
    info->toolbar = toolbar;
    list.Append(info);
}

int RConfig::FindRecentFile(const QString &path) const
{
    return RecentFiles.IndexOf(path);
}

int RConfig::IndexOfRepositoryName(const QString &text) const
{
    return int(RepositoryIgnoredFiles.indexOf(text));
}

int RConfig::IsMergeConflictFile(const QString &path) const
{
    return int(RepositoryMergeConflictFiles.indexOf(path));
}

void RConfig::AddMergeConflictFile(const QString &path)
{
    // Keeps each path at most once, so RemoveMergeConflictFile's single removal clears it.
    if (!RepositoryMergeConflictFiles.contains(path))
        RepositoryMergeConflictFiles.append(path);
}

void RConfig::RemoveMergeConflictFile(const QString &path)
{
    const qsizetype i = RepositoryMergeConflictFiles.indexOf(path);
    if (i >= 0)
        RepositoryMergeConflictFiles.removeAt(i);
}

int RConfig::InsertSyntaxSorted(RList &list, RSyntax *syntax)
{
    // Sorts by menu text without ampersands, ignoring case. Equal keys go after existing ones, and
    // the insert position is returned.
    const QString key = StripAmpersands(syntax->MenuText);
    for (int i = 0; i < list.Count; ++i) {
        if (StripAmpersands(list.At<RSyntax>(i)->MenuText).compare(key, Qt::CaseInsensitive) > 0) {
            list.Insert(i, syntax);
            return i;
        }
    }
    list.Append(syntax);
    return list.Count - 1;
}

int32_t RConfig::MakeSyntaxId()
{
    // The value 1000 is treated as the starting state, and the first id jumps to 1000 plus
    // RandomInt(10000). Every later call simply adds one.
    if (NextSyntaxId == 1000)
        NextSyntaxId = 1000 + RandomInt(10000);
    else
        ++NextSyntaxId;
    return NextSyntaxId;
}

// ---- most-recently-used orders (a syntax row keeps its order in LegacyKind)

void RConfig::MarkCharSetUsed(RCharSetRecord *set)
{
    if (!set)
        return;
    // Order 0 means never used. Only sets that were ahead of this one move back one place; sets
    // behind it keep their order.
    const int32_t order = set->recentOrder;
    for (int i = 0; i < CharSets.Count; ++i) {
        RCharSetRecord *s = CharSets.At<RCharSetRecord>(i);
        // Example: orders A=1, B=2, C=3; marking C gives A=2, B=3, C=1. Marking an unused set
        // (order 0) instead moves every used set back by one.
        if (s != set && s->recentOrder > 0 && (order == 0 || s->recentOrder < order))
            ++s->recentOrder;
    }
    set->recentOrder = 1;
}

// Same most-recently-used shift as MarkCharSetUsed, using LegacyKind as the order.
void RConfig::MarkSyntaxUsed(RSyntax *syntax)
{
    if (!syntax)
        return;
    const int32_t order = syntax->LegacyKind;
    for (int i = 0; i < Syntaxes.Count; ++i) {
        RSyntax *s = Syntaxes.At<RSyntax>(i);
        if (s != syntax && s->LegacyKind > 0 && (order == 0 || s->LegacyKind < order))
            ++s->LegacyKind;
    }
    syntax->LegacyKind = 1;
}

QStringList RConfig::GetRecentCharSetNames(bool strip, int count, bool includePinned)
{
    QStringList names;
    int32_t previous = 0;
    // Each pass picks the smallest order above the last one taken, so names come out most recent
    // first. Only one set per order value is taken.
    for (int n = 0; n < count; ++n) {
        const RCharSetRecord *next = nullptr;
        for (int i = 0; i < CharSets.Count; ++i) {
            const RCharSetRecord *s = CharSets.At<RCharSetRecord>(i);
            // Unused sets (order 0) are never listed. Pinned sets are skipped unless includePinned
            // is set.
            if (s->recentOrder <= previous || (s->keepOnTop && !includePinned))
                continue;
            if (!next || s->recentOrder < next->recentOrder)
                next = s;
        }
        // Stops early once no set has a higher order, so fewer than count names can come back.
        if (!next)
            break;
        names.append(strip ? StripAmpersands(next->name) : next->name);
        previous = next->recentOrder;
    }
    return names;
}

QStringList RConfig::GetCharSetMenuNames(bool strip, bool pinnedFirst, int recentCount,
                                         const QString &currentName, bool byteOrders)
{
    QStringList names;
    // Pinned sets come first, then recent ones, then the current name. The full list follows,
    // including sets already shown above.
    if (pinnedFirst) {
        for (int i = 0; i < CharSets.Count; ++i) {
            const RCharSetRecord *s = CharSets.At<RCharSetRecord>(i);
            if (s->keepOnTop)
                s->AddDisplayNames(names, strip, byteOrders);
        }
    }
    // Pinned sets are excluded from the recent part.
    if (recentCount > 0)
        names += GetRecentCharSetNames(strip, recentCount, false);
    if (!currentName.isEmpty())
        names.append(currentName);
    for (int i = 0; i < CharSets.Count; ++i)
        CharSets.At<RCharSetRecord>(i)->AddDisplayNames(names, strip, byteOrders);
    return names;
}

QStringList RConfig::GetRecentSyntaxNames(bool strip, int count)
{
    int pinned = 0;
    for (int i = 0; i < Syntaxes.Count; ++i) {
        const RSyntax *s = Syntaxes.At<RSyntax>(i);
        if (s->Visible && s->KeepOnTop)
            ++pinned;
    }
    // The limit is raised to the number of visible pinned rows, so all of them fit.
    if (count < pinned)
        count = pinned;
    // Visit orders 1, 2, ... until enough rows are covered or an order is unused.
    int total = 0;
    int32_t firstUnvisited = 1;
    // Example: count 3, one visible row each with orders 1, 2 and 3. The loop ends with
    // firstUnvisited 4. A missing order stops it early.
    while (total < count) {
        int withOrder = 0;
        for (int i = 0; i < Syntaxes.Count; ++i) {
            const RSyntax *s = Syntaxes.At<RSyntax>(i);
            if (s->Visible && s->LegacyKind == firstUnvisited)
                ++withOrder;
        }
        if (withOrder == 0)
            break;
        total += withOrder;
        ++firstUnvisited;
    }
    QStringList names;
    // Rows are listed in list order, not by recent order, and the list is cut at count.
    for (int i = 0; i < Syntaxes.Count && names.size() < count; ++i) {
        const RSyntax *s = Syntaxes.At<RSyntax>(i);
        if (!s->Visible)
            continue;
        // Visible pinned rows and rows with an order below firstUnvisited are both kept.
        if (s->KeepOnTop || (s->LegacyKind >= 1 && s->LegacyKind < firstUnvisited))
            names.append(strip ? StripAmpersands(s->MenuText) : s->MenuText);
    }
    return names;
}

// ---- copies

void RConfig::CopyInterfaces(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RFileInterface>(target, source);
}

void RConfig::CopyHighlights(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RHighlight>(target, source);
}

void RConfig::CopySyntaxes(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RSyntax>(target, source);
}

void RConfig::CopyTemplates(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RTemplateEntry>(target, source);
}

void RConfig::CopyScripts(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RScriptRecord>(target, source);
}

void RConfig::CopyTemplatePermissions(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RPermission>(target, source);
}

void RConfig::CopyExternalTools(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RExternalProgram>(target, source);
}

void RConfig::CopyCharSets(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RCharSetRecord>(target, source);
}

void RConfig::CopyNewFileTypes(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RNewFileType>(target, source);
}

void RConfig::CopyShortcuts(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RShortcutRecord>(target, source);
}

void RConfig::CopyToolbars(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RToolBarInfo>(target, source);
}

void RConfig::CopyCustomMenus(RList &target, const RList &source)
{
    RConfigLookupsImpl::CopyByClone<RCustomMenu>(target, source);
}

// ---- settings translations

int RConfig::StartupActionToIndex(int action)
{
    // The two tables are inverses. Example: action 2 maps to index 4, and index 4 maps back to
    // action 2. An action out of range gives -1.
    static const int kPositions[] = {1, 3, 4, 2, 0};
    return action >= 0 && action <= 4 ? kPositions[action] : -1;
}

int RConfig::IndexToStartupAction(int index)
{
    // An index out of range gives action 0.
    static const int kActions[] = {4, 0, 3, 1, 2};
    return index >= 0 && index <= 4 ? kActions[index] : 0;
}

bool RConfig::IsWarningEnabled(uint32_t bit) const
{
    // Bit 0 always counts as enabled, whatever WarningMask holds.
    return bit == 0 || (WarningMask & bit) != 0;
}

// Sets or clears every bit in the value at once, so a mask of several bits works too.
void RConfig::SetWarningEnabled(uint32_t bit, bool on)
{
    if (on)
        WarningMask |= bit;
    else
        WarningMask &= ~bit;
}

int64_t RConfig::GetImportByte() const
{
    // The parse error is not checked; whatever ParseInteger returns for ImportByte is passed on.
    int error = 0;
    return ParseInteger(ImportByte, 1, &error, false, false, nullptr);
}

// Removes the first matching prefix from an item id. Example: "ScriptFoo" gives "Foo". An id with
// none of these prefixes gives an empty string.
QString GetCommandItemName(const QString &itemId)
{
    static const char *const kPrefixes[] = {"External", "Highlight", "Interface",    "Script",
                                            "Template", "Syntax",    "New File Type"};
    for (const char *prefix : kPrefixes) {
        const QLatin1String p(prefix);
        if (itemId.startsWith(p))
            return itemId.mid(p.size());
    }
    return QString();
}
