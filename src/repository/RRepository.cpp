/*
 * Holds the repository index of templates and scripts. ReadIndexFile turns the XML index into
 * entries kept in ascending id order. LoadIndex runs a fixed sequence: clear, read the user copy
 * or else the data-folder copy, read the base record, delete files of withdrawn versions, then
 * recompute the entry flags. UpdateEntryStates derives the deleted, newest, first, installed,
 * update and ignored flags that the lookups and BuildList filter on. The entry list owns its
 * records, while the template and script views only point into it.
 */
#include "repository/RRepository.h"

#include "base/containers/RListUInt64.h"
#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/files/RXmlTag.h"
#include "base/text/RFormat.h"
#include "base/text/RIdBytes.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

// Process-wide handle; the destructor resets it only while it still points at the object being
// destroyed.
RRepository *gRepository = nullptr;

namespace {

// A record's kind is its tag's position in this array; tags not listed start no record.
const char *const kReposKindNames[] = {"template", "script", "comment", "delete", "kill"};

int ReposKindOf(const QString &name)
{
    for (int i = 0; i < 5; ++i)
        if (name == QLatin1String(kReposKindNames[i]))
            return i;
    return -1;
}

void ReposSetField(RRepositoryEntry *e, const QString &tag, const QString &text)
{
    // Tags not listed below are ignored. An id that does not parse as an integer becomes 0.
    if (tag == QLatin1String("id")) {
        bool ok = false;
        const int v = text.toInt(&ok);
        e->id = ok ? v : 0;
    } else if (tag == QLatin1String("authors")) {
        e->authors = text;
    } else if (tag == QLatin1String("filename")) {
        e->filename = text;
    } else if (tag == QLatin1String("version")) {
        e->version = text;
    } else if (tag == QLatin1String("description")) {
        e->description = text;
    } else if (tag == QLatin1String("category")) {
        e->category = text;
    } else if (tag == QLatin1String("filemask")) {
        e->filemask = text;
    } else if (tag == QLatin1String("idbytes")) {
        e->idbytes = text;
    } else if (tag == QLatin1String("updatesversion")) {
        e->updatesversion = text;
    } else if (tag == QLatin1String("hash")) {
        e->hash = text;
    } else if (tag == QLatin1String("diffhash")) {
        e->diffhash = text;
    } else if (tag == QLatin1String("date")) {
        e->date = text;
    } else if (tag == QLatin1String("requiresversion")) {
        e->requiresversion = text;
    } else if (tag == QLatin1String("changeauthor")) {
        e->changeauthor = text;
    } else if (tag == QLatin1String("comment")) {
        e->comment = text;
    }
}

// Names and versions become file names in our folders: records whose texts
// could point elsewhere are not taken into the list.
bool ReposRecordIsSafe(const RRepositoryEntry *e)
{
    // An empty filename is allowed here. An empty version or updatesversion also passes, since
    // IsSafeVersion accepts the empty string.
    if (!e->filename.isEmpty() && !RRepository::IsSafeFileName(e->filename))
        return false;
    return RRepository::IsSafeVersion(e->version) &&
           RRepository::IsSafeVersion(e->updatesversion);
}

// A file name as a hash key, equal to another exactly when the two compare
// equal without case (each code point folded as the comparison folds it).
struct ReposFoldedName
{
    const QString *name;
    bool operator==(const ReposFoldedName &o) const
    {
        return name->compare(*o.name, Qt::CaseInsensitive) == 0;
    }
};

// Hashes case-folded code points, joining surrogate pairs first so characters outside the basic
// plane fold as whole characters. Names that fold alike must hash alike for the QHash in
// UpdateEntryStates to group them.
size_t qHash(const ReposFoldedName &key, size_t seed = 0)
{
    quint64 h = 0;
    const QString &s = *key.name;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), s.at(++i).unicode());
        h = h * 31 + QChar::toCaseFolded(c);
    }
    return ::qHash(h, seed);
}

} // namespace

namespace {
uint32_t ReposNextGeneration()
{
    // A single counter shared by every repository object, so no two generations handed out in the
    // process are equal.
    static std::atomic<uint32_t> last{0};
    return ++last;
}
} // namespace

RRepository::RRepository(QObject *parent) : QObject(parent), m_generation(ReposNextGeneration()) {}

RRepository::~RRepository()
{
    ClearEntries();
    if (gRepository == this)
        gRepository = nullptr;
}

void RRepository::ClearEntries()
{
    // The list owns the entries. The template and script views hold the same pointers, so they are
    // cleared too, or they would point at freed records.
    for (int i = 0; i < m_entries.Count; ++i)
        delete GetEntry(i);
    m_entries.Clear();
    m_generation = ReposNextGeneration();
    m_templateView.Clear();
    m_scriptView.Clear();
}

void RRepository::SetFolders(const QString &configDir, const QString &dataDir)
{
    m_configDir = configDir;
    m_dataDir = dataDir;
    // The trailing separator lets GetLocalDirectory and GetIndexFileName append names directly;
    // empty folders stay empty so the getters fall back to the defaults.
    if (!m_configDir.isEmpty())
        SetTrailingSeparator(m_configDir, true);
    if (!m_dataDir.isEmpty())
        SetTrailingSeparator(m_dataDir, true);
}

QString RRepository::GetLocalDirectory() const
{
    const QString config = m_configDir.isEmpty() ? GetConfigDir(true) : m_configDir;
    return config + QStringLiteral("Repository/");
}

QString RRepository::GetDataDirectory() const
{
    return m_dataDir.isEmpty() ? GetProgramDataDir(true) : m_dataDir;
}

QString RRepository::GetIndexFileName(bool user) const
{
    if (user)
        return GetLocalDirectory() + QStringLiteral("OrvoRepository170.xml");
    return GetDataDirectory() + QStringLiteral("OrvoRepository.xml");
}

bool RRepository::IsSafeFileName(const QString &name)
{
    // Rejects anything that could name another folder or a special entry: "..", "a/b" and "a\b"
    // all fail, as do control characters.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    return true;
}

bool RRepository::IsSafeVersion(const QString &version)
{
    // Only ASCII letters, digits, ".", "-" and "_" pass, since a version becomes part of a file
    // name in GetVersionFileName and GetPatchFileName.
    for (QChar c : version) {
        const ushort u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
                        (u >= 'A' && u <= 'Z') || u == '.' || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool RRepository::ReadIndexFile(const QString &path)
{
    // Returns true whenever the file opens, even when it holds no records. LoadIndex therefore
    // falls back to the data-folder copy only when the user copy cannot be opened.
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return false;
    QStringList stack;
    QString tag, text;
    int kind = 0;
    RRepositoryEntry *open = nullptr;
    QString openName;
    int32_t lastId = -1;
    while (ReadXmlTag(f, stack, tag, text, kind, nullptr) == 0) {
        if (kind == XML_TAG_OPEN) {
            // A record starts at a kind-named tag at stack depth one, and only when no record is
            // open, so nested kind tags inside a record are not taken as records.
            if (stack.size() == 1 && !open) {
                const int k = ReposKindOf(tag);
                if (k >= 0) {
                    open = new RRepositoryEntry;
                    open->kind = uint8_t(k);
                    openName = tag;
                }
            }
        } else if (kind == XML_TAG_CLOSE && open) {
            // Tags closing at depth one inside the open record set its fields. The record's own
            // closing tag, seen with the stack empty, ends it.
            if (stack.size() == 1 && stack.first() == openName) {
                ReposSetField(open, tag, text);
            } else if (stack.isEmpty() && tag == openName) {
                // A record is kept only if its id is above the last kept id, which keeps the list
                // strictly ascending for the binary searches in FindEntry and FindFirstEntryAbove.
                // For example, ids 4, 4, 2, 7 keep the first 4 and the 7.
                if (open->id > lastId && ReposRecordIsSafe(open)) {
                    lastId = open->id;
                    m_entries.Append(open);
                } else {
                    delete open;
                }
                open = nullptr;
            }
        }
    }
    // A record still open at the end of the file is incomplete.
    delete open;
    std::fclose(f);
    return true;
}

void RRepository::LoadIndex()
{
    ClearEntries();
    // The user copy in the local Repository folder takes precedence over the copy in the program
    // data folder.
    if (!ReadIndexFile(GetIndexFileName(true)))
        ReadIndexFile(GetIndexFileName(false));
    ReadBaseRecord();
    DeleteRemovedVersionFiles();
    UpdateEntryStates();
    emit indexLoaded();
}

void RRepository::ReadBaseRecord()
{
    // The placeholder stays when the data-folder index cannot be opened or has no date.
    m_baseDate = QStringLiteral("(not available)");
    FILE *f = std::fopen(QFile::encodeName(GetIndexFileName(false)).constData(), "rb");
    if (!f)
        return;
    QStringList stack;
    QString tag, text;
    int kind = 0;
    while (ReadXmlTag(f, stack, tag, text, kind, nullptr) == 0) {
        // Base id and date come from closing tags at depth one, and a later one overwrites an
        // earlier one. This always reads the data-folder index, even when the user copy was
        // loaded.
        if (kind != XML_TAG_CLOSE || stack.size() != 1)
            continue;
        if (tag == QLatin1String("id")) {
            bool ok = false;
            const int v = text.toInt(&ok);
            m_baseId = ok ? v : 0;
        } else if (tag == QLatin1String("date")) {
            m_baseDate = text;
        }
    }
    std::fclose(f);
}

namespace {
// Positions of the entries of each file name (with case), ascending.
QHash<QString, std::vector<int>> ReposPositionsByName(const RList &entries)
{
    // Entries are visited in list order, so each vector holds ascending positions, and by the
    // ascending-id rule also ascending ids.
    QHash<QString, std::vector<int>> byName;
    for (int i = 0; i < entries.Count; ++i)
        byName[static_cast<RRepositoryEntry *>(entries.Items[i])->filename].push_back(i);
    return byName;
}
} // namespace

void RRepository::DeleteRemovedVersionFiles()
{
    const QString local = GetLocalDirectory();
    QHash<QString, std::vector<int>> byName;
    bool indexed = false;
    for (int i = 0; i < m_entries.Count; ++i) {
        const RRepositoryEntry *d = GetEntry(i);
        if (d->kind != REPOS_DELETE || d->filename.isEmpty())
            continue;
        // The name index is built only when a delete record with a name exists, so an index
        // without deletions costs no hash.
        if (!indexed) {
            byName = ReposPositionsByName(m_entries);
            indexed = true;
        }
        for (int p : byName.value(d->filename)) {
            // Positions ascend, so the first one after the delete record ends the search: a delete
            // record affects only itself and earlier records.
            if (p > i)
                break;
            const RRepositoryEntry *r = GetEntry(p);
            // Files are removed only for records whose version text equals the delete record's
            // version exactly. Names match with case here.
            if (r->version != d->version)
                continue;
            const QString v = local + GetVersionFileName(r->filename, r->version);
            const QString patch = local + GetPatchFileName(r->filename, r->updatesversion,
                                                           r->version);
            if (QFile::exists(v))
                QFile::remove(v);
            if (QFile::exists(patch))
                QFile::remove(patch);
        }
    }
}

void RRepository::UpdateEntryStates()
{
    // Flags are rebuilt from scratch on every call, so stale bits from a previous load or config
    // never remain.
    const int n = m_entries.Count;
    for (int i = 0; i < n; ++i)
        GetEntry(i)->flags = 0;
    // Withdrawals reach back from each delete record over its own name only.
    QHash<QString, std::vector<int>> byName;
    bool indexed = false;
    for (int i = 0; i < n; ++i) {
        const RRepositoryEntry *d = GetEntry(i);
        if (d->kind != REPOS_DELETE)
            continue;
        if (!indexed) {
            byName = ReposPositionsByName(m_entries);
            indexed = true;
        }
        // A version of "All" withdraws every earlier record of that exact name. For example, with
        // ids 3 (a, 1.0), 5 (a, 1.1) and 8 (delete a, 1.1), only id 5 is marked deleted.
        const bool all = d->version == QLatin1String("All");
        for (int p : byName.value(d->filename)) {
            if (p > i)
                break;
            RRepositoryEntry *r = GetEntry(p);
            if (all || r->version == d->version)
                r->flags |= REPOS_FLAG_DELETED;
        }
    }
    // One pass over the live records, grouped by name without case: sorting
    // them by name made the load grow faster than the index.
    struct Group
    {
        RRepositoryEntry *newest;
        RRepositoryEntry *first;
    };
    QHash<ReposFoldedName, Group> groups;
    groups.reserve(n);
    for (int i = 0; i < n; ++i) {
        RRepositoryEntry *e = GetEntry(i);
        if (e->flags & REPOS_FLAG_DELETED)
            continue;
        // The key points at the entry's own filename, which stays alive while the groups hash is
        // used.
        auto it = groups.find(ReposFoldedName{&e->filename});
        if (it == groups.end()) {
            groups.insert(ReposFoldedName{&e->filename}, Group{e, e});
            continue;
        }
        // The first of equal versions stays the newest.
        if (CompareVersions(e->version, it->newest->version) > 0)
            it->newest = e;
        // Each group tracks the lowest id as its first record, which GetHistoryType reports as
        // "New".
        if (e->id < it->first->id)
            it->first = e;
    }
    for (const Group &g : std::as_const(groups)) {
        g.newest->flags |= REPOS_FLAG_NEWEST;
        g.first->flags |= REPOS_FLAG_FIRST;
    }
    // Without a loaded configuration, installed, update and ignored stay clear.
    if (!gConfig)
        return;
    for (int i = 0; i < n; ++i) {
        RRepositoryEntry *e = GetEntry(i);
        if (!(e->flags & REPOS_FLAG_NEWEST))
            continue;
        int32_t installedId = -1;
        if (e->kind == REPOS_SCRIPT) {
            if (RScriptRecord *s = gConfig->FindScript(e->filename, false, true))
                installedId = s->repositoryId;
        } else if (e->kind == REPOS_TEMPLATE) {
            // A template that is not installed but whose name is on the configured ignore list is
            // marked ignored.
            if (RTemplateEntry *t = gConfig->FindTemplate(e->filename, false, true))
                installedId = t->repositoryId;
            else if (gConfig->IndexOfRepositoryName(e->filename) >= 0)
                e->flags |= REPOS_FLAG_IGNORED;
        }
        if (installedId >= 0) {
            e->flags |= REPOS_FLAG_INSTALLED;
            // An installed copy whose stored repository id differs from the newest record's id
            // marks that record as an update.
            if (installedId != e->id)
                e->flags |= REPOS_FLAG_UPDATE;
        }
    }
}

RRepositoryEntry *RRepository::FindEntry(int32_t id, bool skipDeleted) const
{
    // Ids ascend in the list.
    int lo = 0, hi = m_entries.Count - 1;
    // Binary search over the ascending ids. Finding a deleted entry with skipDeleted gives
    // nullptr, since ids are unique.
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        RRepositoryEntry *e = GetEntry(mid);
        if (e->id < id) {
            lo = mid + 1;
        } else if (e->id > id) {
            hi = mid - 1;
        } else {
            if (skipDeleted && (e->flags & REPOS_FLAG_DELETED))
                return nullptr;
            return e;
        }
    }
    return nullptr;
}

int RRepository::FindFirstEntryAbove(int32_t id) const
{
    // Returns the position of the first id above the given one, or Count when there is none. With
    // ids 2, 5, 9, asking for 5 gives 2 and asking for 9 gives 3.
    int lo = 0, hi = m_entries.Count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (GetEntry(mid)->id > id)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

RRepositoryEntry *RRepository::FindEntryByName(int kind, const QString &fileName,
                                               const QString &version, int32_t highestId,
                                               bool skipNewerRequired, bool skipDeleted) const
{
    // Scanning from the end returns the match with the highest id. Names compare with case, and an
    // empty version accepts any version.
    for (int i = m_entries.Count - 1; i >= 0; --i) {
        RRepositoryEntry *e = GetEntry(i);
        if (e->kind != kind || e->filename != fileName)
            continue;
        if (!version.isEmpty() && e->version != version)
            continue;
        if (skipDeleted && (e->flags & REPOS_FLAG_DELETED))
            continue;
        // A highestId below 1 sets no upper bound.
        if (highestId >= 1 && e->id > highestId)
            continue;
        // Entries for which CompareWithProgramVersion returns 1 for their required version are
        // skipped.
        if (skipNewerRequired && !e->requiresversion.isEmpty() &&
            CompareWithProgramVersion(e->requiresversion) == 1)
            continue;
        return e;
    }
    return nullptr;
}

bool RRepository::FindEntriesForFile(int kind, const QString &path, const uint8_t *bytes,
                                     int count, RListUInt64 &ids) const
{
    // ids is emptied first, so a false result always leaves it empty.
    ids.SetCount(0);
    const QString name = ExtractFileName(path);
    for (int i = 0; i < m_entries.Count; ++i) {
        const RRepositoryEntry *e = GetEntry(i);
        if (e->kind != kind || (e->flags & 0x0b) != REPOS_FLAG_NEWEST || e->filemask.isEmpty())
            continue;
        if (!MatchFileMaskList(e->filemask, name, true, false))
            continue;
        // The id-byte test runs only when bytes are given and the entry has idbytes. Otherwise the
        // file-mask match alone decides.
        if (bytes && !e->idbytes.isEmpty() && !ParseIdBytes(e->idbytes, bytes, count))
            continue;
        ids.Append(uint64_t(e->id));
    }
    return ids.Count > 0;
}

QStringList RRepository::GetCategories(int kind) const
{
    QStringList out;
    for (int i = 0; i < m_entries.Count; ++i) {
        const RRepositoryEntry *e = GetEntry(i);
        // Categories are collected with case and sorted by QString's code-unit order, so "Tools"
        // and "tools" are separate entries.
        if (e->kind == kind && (e->flags & REPOS_FLAG_NEWEST) && !e->category.isEmpty() &&
            !out.contains(e->category))
            out.append(e->category);
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
// Code-unit order of two folded names, four units at a time: the names in a
// large list share long prefixes.
int ReposCompareFolded(const char16_t *a, uint32_t na, const char16_t *b, uint32_t nb)
{
    const uint32_t n = std::min(na, nb);
    uint32_t i = 0;
    // On little-endian machines, four UTF-16 units load into one 64-bit word with the earliest
    // unit in the lowest bits. The lowest set bit of x ^ y, divided by 16, gives the first
    // differing unit. For "abcd" against "abce" only the top unit differs, so k is 3. x ^ y is
    // nonzero here, as __builtin_ctzll requires.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        for (; i + 4 <= n; i += 4) {
            uint64_t x, y;
            std::memcpy(&x, a + i, sizeof x);
            std::memcpy(&y, b + i, sizeof y);
            if (x != y) {
                const int k = __builtin_ctzll(x ^ y) / 16;
                return a[i + k] < b[i + k] ? -1 : 1;
            }
        }
    }
    for (; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    // With a common prefix, the shorter name sorts first.
    return na < nb ? -1 : na > nb ? 1 : 0;
}
} // namespace

int RRepository::BuildList(int kind, RList &target, int show, int sort, const QString &find)
{
    // The list keeps its slots from the last build: refills come often, at
    // every key typed in the find field.
    target.SetCount(0);
    // Entries are gathered in list order, that is ascending id, which the stable sorts below keep
    // for equal keys.
    std::vector<RRepositoryEntry *> list;
    for (int i = 0; i < m_entries.Count; ++i) {
        RRepositoryEntry *e = GetEntry(i);
        if (e->kind != kind || (e->flags & 0x21) != REPOS_FLAG_NEWEST)
            continue;
        const bool installed = e->flags & REPOS_FLAG_INSTALLED;
        bool pass = false;
        switch (show) {
        case REPOS_SHOW_ALL: pass = true; break;
        case REPOS_SHOW_INSTALLED: pass = installed; break;
        case REPOS_SHOW_UNINSTALLED: pass = !installed; break;
        // REPOS_SHOW_UPDATE needs both the installed and the update flags; an unknown show value
        // lets nothing through.
        case REPOS_SHOW_UPDATE: pass = installed && (e->flags & REPOS_FLAG_UPDATE); break;
        default: break;
        }
        // The find text narrows the list before it is sorted.
        if (pass && !find.isEmpty())
            pass = e->filename.contains(find, Qt::CaseInsensitive) ||
                   e->description.contains(find, Qt::CaseInsensitive) ||
                   e->filemask.contains(find, Qt::CaseInsensitive);
        if (pass)
            list.push_back(e);
    }
    // byName is used only for the date sort, as its tie-breaker.
    auto byName = [](const RRepositoryEntry *a, const RRepositoryEntry *b) {
        return a->filename.compare(b->filename, Qt::CaseInsensitive);
    };
    if (sort == REPOS_SORT_CATEGORY || sort == REPOS_SORT_ALPHABETIC) {
        // Case-folded names made once into one buffer: comparing them is the
        // case-insensitive order without folding on every comparison, and
        // without an allocation per key. The few categories are ranked
        // first, so most comparisons between them are of two numbers.
        struct Key
        {
            uint32_t rank, name, nameLength, index;
        };
        // Keys store offsets into this buffer rather than pointers, because every fold may grow it
        // and move its data.
        std::vector<char16_t> folded;
        folded.reserve(list.size() * 16);
        auto fold = [&folded](const QString &text) {
            const size_t at = folded.size();
            const qsizetype n = text.size();
            // out is taken after the resize, so it points into the current storage.
            folded.resize(at + size_t(n));
            const QChar *in = text.constData();
            char16_t *out = folded.data() + at;
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = in[i].unicode();
                if (c >= 0x80) {
                    // Anything beyond ASCII takes the full folding.
                    const QString f = text.toCaseFolded();
                    // On the first non-ASCII unit, the partly written ASCII fold is dropped and
                    // the whole text is refolded by Qt. The break stops the loop from writing
                    // through the now stale out pointer.
                    folded.resize(at);
                    folded.insert(folded.end(), f.utf16(), f.utf16() + f.size());
                    break;
                }
                out[i] = c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
            }
            return std::pair<uint32_t, uint32_t>(uint32_t(at), uint32_t(folded.size() - at));
        };
        std::vector<Key> keys(list.size());
        if (sort == REPOS_SORT_CATEGORY) {
            // Each spelling of a category once, then ranked by its folded form;
            // spellings folding alike share a rank.
            QHash<QString, uint32_t> spellings;
            std::vector<std::pair<uint32_t, uint32_t>> spelled;
            // keys[i].rank first holds the index of the category's spelling and is turned into the
            // real rank after sorting.
            for (size_t i = 0; i < list.size(); ++i) {
                auto it = spellings.constFind(list[i]->category);
                if (it == spellings.constEnd()) {
                    it = spellings.insert(list[i]->category, uint32_t(spelled.size()));
                    spelled.push_back(fold(list[i]->category));
                }
                keys[i].rank = *it;
            }
            // base is read after every category has been folded and is used only by this sort,
            // before the filenames are folded into the buffer.
            const char16_t *base = folded.data();
            auto view = [base](std::pair<uint32_t, uint32_t> at) {
                return std::u16string_view(base + at.first, at.second);
            };
            std::vector<uint32_t> order(spelled.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = uint32_t(i);
            std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                return view(spelled[a]) < view(spelled[b]);
            });
            // Spellings that fold alike get the rank of the first in their run. "Zip", "audio" and
            // "AUDIO" fold to "zip", "audio", "audio" and get ranks 2, 0, 0.
            std::vector<uint32_t> rank(spelled.size());
            for (size_t i = 0; i < order.size(); ++i)
                rank[order[i]] = i > 0 && view(spelled[order[i]]) == view(spelled[order[i - 1]])
                                     ? rank[order[i - 1]]
                                     : uint32_t(i);
            for (Key &k : keys)
                k.rank = rank[k.rank];
        } else {
            for (Key &k : keys)
                k.rank = 0;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const auto at = fold(list[i]->filename);
            keys[i].name = at.first;
            keys[i].nameLength = at.second;
            keys[i].index = uint32_t(i);
        }
        // base is read again here because folding the filenames may have moved the buffer.
        const char16_t *base = folded.data();
        // Entries with equal rank and folded name keep their ascending-id order because the sort
        // is stable.
        std::stable_sort(keys.begin(), keys.end(), [base](const Key &a, const Key &b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            return ReposCompareFolded(base + a.name, a.nameLength, base + b.name, b.nameLength) < 0;
        });
        std::vector<RRepositoryEntry *> sorted(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            sorted[i] = list[keys[i].index];
        list.swap(sorted);
    } else if (sort == REPOS_SORT_NEWEST) {
        // Dates are compared as text, newest first, with ties ordered by name without case.
        std::stable_sort(list.begin(), list.end(), [&](auto *a, auto *b) {
            const int c = a->date.compare(b->date);
            return c != 0 ? c > 0 : byName(a, b) < 0;
        });
    }
    // The target holds the same pointers as the entry list; it owns nothing. The return value is
    // always 0.
    target.SetCount(int(list.size()));
    if (!list.empty())
        std::copy(list.begin(), list.end(), target.Items);
    return 0;
}

int RRepository::BuildTemplateList(int show, int sort, const QString &find)
{
    return BuildList(REPOS_TEMPLATE, m_templateView, show, sort, find);
}

int RRepository::BuildScriptList(int show, int sort, const QString &find)
{
    return BuildList(REPOS_SCRIPT, m_scriptView, show, sort, find);
}

QString RRepository::GetHistoryType(const RRepositoryEntry *entry)
{
    if (!entry)
        return QString();
    switch (entry->kind) {
    case REPOS_COMMENT: return QStringLiteral("Comment");
    case REPOS_DELETE:
    case REPOS_KILL: return QStringLiteral("Delete");
    case REPOS_TEMPLATE:
    case REPOS_SCRIPT:
        // A template or script record counts as "New" only when it has the lowest id of its name
        // group; others are "Update".
        return (entry->flags & REPOS_FLAG_FIRST) ? QStringLiteral("New") : QStringLiteral("Update");
    default: return QString();
    }
}

int RRepository::SetEntryIgnored(RRepositoryEntry *entry, bool ignored)
{
    if (!entry)
        return -1;
    // The config ignore list changes only when it exists, while the entry's flag is always set or
    // cleared. A null entry gives -1.
    if (gConfig) {
        QStringList &list = gConfig->RepositoryIgnoredFiles;
        const int at = gConfig->IndexOfRepositoryName(entry->filename);
        if (ignored && at < 0)
            list.append(entry->filename);
        else if (!ignored && at >= 0)
            list.removeAt(at);
    }
    if (ignored)
        entry->flags |= REPOS_FLAG_IGNORED;
    else
        entry->flags &= ~uint32_t(REPOS_FLAG_IGNORED);
    return 0;
}

int RRepository::SetEntryIgnoredById(int32_t id, bool ignored)
{
    // Deleted entries can be found here, so they can still be marked ignored or not ignored.
    return SetEntryIgnored(FindEntry(id, false), ignored);
}

QString RRepository::GetVersionFileName(const QString &fileName, const QString &version)
{
    // With RemoveFileExt giving the name without its extension and ExtractFileExt the extension,
    // "Zip.bt" at version "2.1" becomes "Zip.v2.1.bt".
    return RemoveFileExt(fileName) + QStringLiteral(".v") + version + ExtractFileExt(fileName);
}

QString RRepository::GetPatchFileName(const QString &fileName, const QString &fromVersion,
                                      const QString &toVersion)
{
    // Under the same split, "Zip.bt" from "2.0" to "2.1" becomes "Zip.v2.0-v2.1.bt.bdiff".
    return RemoveFileExt(fileName) + QStringLiteral(".v") + fromVersion + QStringLiteral("-v") +
           toVersion + ExtractFileExt(fileName) + QStringLiteral(".bdiff");
}
