/*
 * Reads a process's memory regions (heaps) and modules through a replaceable set of platform
 * callbacks, links each heap to the module that fully contains it, and lays the readable heaps end
 * to end so each gets a local start in a document the size of all of them together. Load fetches
 * through the current platform, then SetContents sorts the modules, assigns module indexes and
 * numbers local starts, in that order. The Select calls narrow which heaps stay by taking away
 * their access bits and renumbering. The free functions build, sort, search and free RList
 * collections of RProcess pointers.
 */
#include "document/RProcess.h"

#include "base/containers/RList.h"
#include "base/containers/RListInt.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Guards gProcessPlatform; ProcessPlatform and SetProcessPlatform both take it.
std::mutex gProcessPlatformMutex;
RProcessPlatform gProcessPlatform = SystemProcessPlatform();

// Returns a copy, so callers run the callbacks without the mutex, and a SetProcessPlatform in
// between does not change a load already under way.
RProcessPlatform ProcessPlatform()
{
    std::lock_guard<std::mutex> lock(gProcessPlatformMutex);
    return gProcessPlatform;
}

// With slash set, a '/' goes between words only once text holds some; without it, words are joined
// with no separator.
void AppendProcessText(QString &text, const char *word, bool slash)
{
    if (slash && !text.isEmpty())
        text += QLatin1Char('/');
    text += QLatin1String(word);
}

// Which of count items the list names (indexes outside are ignored).
std::vector<bool> ProcessIndexSet(const RListInt &list, size_t count)
{
    // Indexes that are negative or not below count are skipped; a repeated index just sets the
    // same flag again.
    std::vector<bool> set(count, false);
    for (int i = 0; i < list.GetCount(); ++i) {
        const int32_t v = list.Items[i];
        if (v >= 0 && size_t(v) < count)
            set[size_t(v)] = true;
    }
    return set;
}

} // namespace

RProcessPlatform SystemProcessPlatform()
{
    RProcessPlatform p;
    p.listProcesses = [] {
        std::vector<RProcessPlatform::Listed> list;
        for (const RProcessMemory::Listed &l : RProcessMemory::ListProcesses())
            list.push_back({QString::fromLocal8Bit(l.name.c_str()), l.pid});
        return list;
    };
    // Returns an empty string on success; on error it returns Explain's text, or the strerror text
    // when Explain gives none, and adds nothing to heaps or modules.
    p.load = [](int32_t id, std::vector<RProcessHeap> &heaps,
                std::vector<RProcessModule> &modules) {
        const RProcessMemory::Snapshot snap = RProcessMemory::ReadSnapshot(id);
        if (snap.error != 0) {
            const std::string why = RProcessMemory::Explain(id, snap.error);
            return why.empty() ? QString::fromLocal8Bit(std::strerror(snap.error))
                               : QString::fromStdString(why);
        }
        for (const RProcessMemory::Region &r : snap.regions) {
            RProcessHeap h;
            h.start = Rint64(r.start);
            h.size = Rint64(r.size);
            h.flags = r.flags;
            heaps.push_back(h);
        }
        for (const RProcessMemory::Module &m : snap.modules) {
            RProcessModule mod;
            mod.name = QString::fromLocal8Bit(m.path.c_str());
            // Keeps only the file name, so a module is shown without its folder.
            StripModulePath(mod.name);
            mod.start = Rint64(m.start);
            mod.size = Rint64(m.size);
            modules.push_back(mod);
        }
        return QString();
    };
    return p;
}

// Takes effect for later Load and EnumerateProcesses calls; one already running keeps the copy it
// took.
void SetProcessPlatform(const RProcessPlatform &platform)
{
    std::lock_guard<std::mutex> lock(gProcessPlatformMutex);
    gProcessPlatform = platform;
}

RProcess::RProcess(const QString &name, int32_t id) : m_name(name), m_id(id)
{
}

RProcess::~RProcess()
{
    Clear();
}

void RProcess::Clear()
{
    m_heaps.clear();
    m_modules.clear();
}

void RProcess::Load()
{
    Clear();
    const RProcessPlatform platform = ProcessPlatform();
    std::vector<RProcessHeap> heaps;
    std::vector<RProcessModule> modules;
    // Cleared here so an earlier error does not remain when the readHeaps/readModules path, which
    // reports none, is taken.
    m_accessError.clear();
    // A load callback wins over the separate readers; any callback that is missing leaves its list
    // empty.
    if (platform.load) {
        m_accessError = platform.load(m_id, heaps, modules);
    } else {
        if (platform.readHeaps)
            heaps = platform.readHeaps(m_id);
        if (platform.readModules)
            modules = platform.readModules(m_id);
    }
    SetContents(std::move(heaps), std::move(modules));
}

// Modules are sorted before AssignHeapModules because it stores indexes into the sorted m_modules;
// local starts come last.
void RProcess::SetContents(std::vector<RProcessHeap> heaps, std::vector<RProcessModule> modules)
{
    m_heaps = std::move(heaps);
    m_modules = std::move(modules);
    SortModules();
    AssignHeapModules();
    NumberLocalStarts();
}

QString RProcess::GetHeapModuleName(const RProcessHeap &heap) const
{
    // Covers -1, a heap outside every module, as well as any stale index: both give an empty name.
    if (heap.moduleIndex < 0 || heap.moduleIndex >= GetModuleCount())
        return QString();
    return m_modules[size_t(heap.moduleIndex)].name;
}

// Guarded and Free take precedence over the access bits; otherwise e.g. Read plus Write gives
// "Read/Write", and no bit gives "No access".
QString RProcess::GetHeapAccessText(const RProcessHeap &heap)
{
    if (heap.flags & HeapGuarded)
        return QStringLiteral("No access (Guarded)");
    if (heap.flags & HeapFree)
        return QStringLiteral("Unallocated");
    QString text;
    if (heap.flags & HeapRead)
        AppendProcessText(text, "Read", true);
    if (heap.flags & HeapWrite)
        AppendProcessText(text, "Write", true);
    if (heap.flags & HeapWriteCopy)
        AppendProcessText(text, "WriteCopy", true);
    if (text.isEmpty())
        text = QStringLiteral("No access");
    return text;
}

QString RProcess::GetHeapStateText(const RProcessHeap &heap)
{
    QString text;
    if (heap.flags & HeapCommitted)
        AppendProcessText(text, "Committed", false);
    if (heap.flags & HeapFree)
        AppendProcessText(text, "Free", false);
    if (heap.flags & HeapReserved)
        AppendProcessText(text, "Reserved", false);
    return text;
}

QString RProcess::GetHeapTypeText(const RProcessHeap &heap)
{
    QString text;
    if (heap.flags & HeapImage)
        AppendProcessText(text, "Image", false);
    if (heap.flags & HeapMapped)
        AppendProcessText(text, "Mapped", false);
    if (heap.flags & HeapPrivate)
        AppendProcessText(text, "Private", false);
    return text;
}

// Prints four 16-bit hex groups, dropping the top group when it is zero: 0x7FFE12345678 gives
// "7FFE 1234 5678". markerStyle 1 prefixes "0x", 0 appends 'h', any other value adds neither.
QString RProcess::FormatHeapAddress(Rint64 address, int markerStyle)
{
    const uint64_t a = uint64_t(address);
    const unsigned g3 = unsigned(a >> 48) & 0xFFFF, g2 = unsigned(a >> 32) & 0xFFFF,
                   g1 = unsigned(a >> 16) & 0xFFFF, g0 = unsigned(a) & 0xFFFF;
    QString text = g3 == 0 ? QString::asprintf("%04X %04X %04X", g2, g1, g0)
                           : QString::asprintf("%04X %04X %04X %04X", g3, g2, g1, g0);
    if (markerStyle == 1)
        text.prepend(QStringLiteral("0x"));
    else if (markerStyle == 0)
        text += QLatin1Char('h');
    return text;
}

Rint64 RProcess::LocalToHeapAddress(Rint64 position) const
{
    // Walks from the last heap back, so where heaps overlap the later one wins; unreadable heaps
    // are skipped because their local start of 0 means nothing. The subtraction form keeps start
    // plus size from overflowing. -1 when no readable heap holds the position.
    for (size_t i = m_heaps.size(); i-- > 0;) {
        const RProcessHeap &h = m_heaps[i];
        if (h.IsReadable() && h.localStart <= position && position - h.localStart < h.size)
            return position - h.localStart + h.start;
    }
    return -1;
}

Rint64 RProcess::HeapToLocalAddress(Rint64 address) const
{
    for (size_t i = m_heaps.size(); i-- > 0;) {
        const RProcessHeap &h = m_heaps[i];
        if (h.IsReadable() && h.start <= address && address - h.start < h.size)
            return address - h.start + h.localStart;
    }
    return -1;
}

int32_t RProcess::FindHeapByLocalAddress(Rint64 position) const
{
    // Only readable heaps have a place in the document; the others carry a
    // local start of 0 and would break the search's order.
    std::vector<int32_t> readable;
    for (size_t i = 0; i < m_heaps.size(); ++i)
        if (m_heaps[i].IsReadable())
            readable.push_back(int32_t(i));
    // With no readable heap this gives heap 0 if any heap exists, else -1.
    if (readable.empty())
        return m_heaps.empty() ? -1 : 0;
    // upper_bound finds the first readable heap starting past position; the one before it holds or
    // precedes it. With local starts 0, 100 and 300, position 150 gives the heap at 100; a
    // position before the first start gives the first readable heap.
    auto it = std::upper_bound(
        readable.begin(), readable.end(), position,
        [this](Rint64 p, int32_t i) { return p < m_heaps[size_t(i)].localStart; });
    return it == readable.begin() ? readable.front() : *(it - 1);
}

void RProcess::SortModules()
{
    std::sort(m_modules.begin(), m_modules.end(),
              [](const RProcessModule &a, const RProcessModule &b) { return a.start < b.start; });
}

// Picks the first module in start order that holds the whole heap. Module at 1000 of size 500 and
// heap at 1200 of size 300: 200 <= 500 and 300 <= 300, so it fits.
void RProcess::AssignHeapModules()
{
    for (RProcessHeap &h : m_heaps) {
        h.moduleIndex = -1;
        for (size_t m = 0; m < m_modules.size(); ++m) {
            const RProcessModule &mod = m_modules[m];
            // Compared as distances, so no sum can overflow.
            if (mod.start <= h.start && h.size >= 0 && h.start - mod.start <= mod.size &&
                h.size <= mod.size - (h.start - mod.start)) {
                h.moduleIndex = int32_t(m);
                break;
            }
        }
    }
}

// Readable heaps get running local starts in heap order: sizes 100 (readable), 50 (not) and 200
// (readable) give starts 0, 0 and 100 and a readable size of 300.
void RProcess::NumberLocalStarts()
{
    m_readableSize = 0;
    for (RProcessHeap &h : m_heaps) {
        if (h.IsReadable()) {
            h.localStart = m_readableSize;
            m_readableSize += h.size;
        } else {
            h.localStart = 0;
        }
    }
}

bool RProcess::Admits(const RProcessHeap &heap, int32_t access) const
{
    // An access value of 7 also needs a writeable heap; any other value needs only a readable one.
    return heap.IsReadable() && (access != 7 || heap.IsWriteable());
}

int32_t RProcess::Narrowed(bool partly)
{
    // Renumbers after heaps were left out; -1 when no readable bytes remain, otherwise 1 when
    // partly was set and 0 when not.
    NumberLocalStarts();
    if (m_readableSize <= 0)
        return -1;
    return partly ? 1 : 0;
}

// A heap left out loses its access bits: it stays listed but takes no room.
// What it lost is kept so that it is still shown as the process grants it.
static void LeaveOut(RProcessHeap &h)
{
    // Or-ing keeps the bits an earlier Select call took away, so a heap left out twice still
    // remembers what it had.
    h.leftOutAccess |= h.flags & 7;
    h.flags &= ~7;
}

int32_t RProcess::SelectAccess(int32_t access)
{
    for (RProcessHeap &h : m_heaps)
        if (!Admits(h, access))
            LeaveOut(h);
    return Narrowed(false);
}

int32_t RProcess::SelectHeaps(int32_t access, const RListInt &heaps)
{
    const std::vector<bool> chosen = ProcessIndexSet(heaps, m_heaps.size());
    bool partly = false;
    for (size_t i = 0; i < m_heaps.size(); ++i) {
        RProcessHeap &h = m_heaps[i];
        // partly marks a chosen heap that was already unreadable and so cannot be part of the
        // result.
        if (chosen[i] && !h.IsReadable())
            partly = true;
        if (!chosen[i] || !Admits(h, access))
            LeaveOut(h);
    }
    return Narrowed(partly);
}

int32_t RProcess::SelectModules(int32_t access, const RListInt &modules)
{
    const std::vector<bool> chosen = ProcessIndexSet(modules, m_modules.size());
    bool partly = false;
    for (RProcessHeap &h : m_heaps) {
        // A heap with no module never counts as chosen.
        const bool inChosen = h.moduleIndex >= 0 && chosen[size_t(h.moduleIndex)];
        if (inChosen && !h.IsReadable())
            partly = true;
        if (!inChosen || !Admits(h, access))
            LeaveOut(h);
    }
    return Narrowed(partly);
}

// Clips each admitted heap in place to the range, rewriting its start and size; heaps outside it
// are left out.
int32_t RProcess::SelectRange(int32_t access, Rint64 start, Rint64 size)
{
    if (start < 0 || size <= 0)
        return -1;
    // Inclusive bounds in unsigned arithmetic: start 0x1000 and size 0x100 give first 0x1000 and
    // last 0x10FF; when start + size - 1 wraps, last is held at UINT64_MAX.
    const uint64_t first = uint64_t(start);
    const uint64_t end = first + uint64_t(size) - 1;
    const uint64_t last = end < first ? UINT64_MAX : end;
    uint64_t covered = 0;
    for (RProcessHeap &h : m_heaps) {
        if (h.size <= 0 || !Admits(h, access)) {
            LeaveOut(h);
            continue;
        }
        const uint64_t hs = uint64_t(h.start), he = hs + uint64_t(h.size) - 1;
        const uint64_t a = std::max(hs, first), b = std::min(he, last);
        if (a > b) {
            LeaveOut(h);
            continue;
        }
        h.start = Rint64(a);
        h.size = Rint64(b - a + 1);
        covered += b - a + 1;
    }
    const int32_t r = Narrowed(false);
    // 1 when the clipped heaps cover fewer bytes than the range asked for, e.g. 100 of 256 bytes;
    // 0 when they cover it all.
    return r < 0 ? r : (covered < last - first + 1 ? 1 : 0);
}

// Always returns a list, empty without a listProcesses callback; the caller owns it and its
// processes and frees them with FreeProcessList.
RList *EnumerateProcesses()
{
    auto *list = new RList;
    const RProcessPlatform platform = ProcessPlatform();
    if (platform.listProcesses)
        for (const RProcessPlatform::Listed &p : platform.listProcesses())
            list->Append(new RProcess(p.name, p.id));
    SortProcessesByName(list);
    return list;
}

void SortProcessesByName(RList *list)
{
    if (!list)
        return;
    // Case-insensitive by name; std::sort is not stable, so processes with equal names keep no set
    // order.
    std::sort(list->Items, list->Items + list->Count, [](void *a, void *b) {
        return static_cast<RProcess *>(a)->Name().compare(static_cast<RProcess *>(b)->Name(),
                                                         Qt::CaseInsensitive) < 0;
    });
}

void SortProcessesById(RList *list)
{
    if (!list)
        return;
    std::sort(list->Items, list->Items + list->Count, [](void *a, void *b) {
        return static_cast<RProcess *>(a)->Id() < static_cast<RProcess *>(b)->Id();
    });
}

// Returns the first case-insensitive match; a null list or no match gives null.
RProcess *FindProcessByName(RList *list, const QString &name)
{
    for (int i = 0; list && i < list->Count; ++i) {
        auto *p = static_cast<RProcess *>(list->Items[i]);
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

RProcess *FindProcessById(RList *list, int32_t id)
{
    for (int i = 0; list && i < list->Count; ++i) {
        auto *p = static_cast<RProcess *>(list->Items[i]);
        if (p->Id() == id)
            return p;
    }
    return nullptr;
}

void FreeProcessList(RList *list)
{
    if (!list)
        return;
    // Each process is deleted before the list that holds the pointers.
    for (int i = 0; i < list->Count; ++i)
        delete static_cast<RProcess *>(list->Items[i]);
    delete list;
}

void StripModulePath(QString &path)
{
    // Cuts at whichever of the last backslash or slash comes later: "C:\dir\a.dll" becomes
    // "a.dll"; a path with neither stays as it is.
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0)
        path = path.mid(cut + 1);
}

void CloseProcessAccess()
{
    // Reads open nothing that outlives them here: nothing to release.
}
