#pragma once
// A running process as a document: its memory regions ("heaps") laid end to
// end. The platform half lists processes and reads regions and modules (on
// Linux from /proc, RProcessMemory); the portable half orders, numbers and
// converts whatever it gets.
#include "base/Types.h"
#include "platform/RProcessMemory.h"

#include <QString>

#include <functional>
#include <vector>

class RList;
class RListInt;


struct RProcessHeap
{
    Rint64 start = 0;
    Rint64 size = 0;
    int32_t flags = 0;
    int32_t moduleIndex = -1;
    Rint64 localStart = 0;
    // The access bits a narrowing took away: the heap is not in the
    // document, yet the process still grants that access.
    int32_t leftOutAccess = 0;

    bool IsReadable() const { return (flags & 7) != 0; }
    bool IsWriteable() const { return (flags & 6) != 0; }
    // The flags as the system reports them, narrowing or not.
    int32_t ProcessFlags() const { return flags | leftOutAccess; }
};

struct RProcessModule
{
    QString name;
    Rint64 start = 0;
    Rint64 size = 0;
};

// The platform half; every member may be empty (nothing listed or read).
struct RProcessPlatform
{
    struct Listed
    {
        QString name;
        int32_t id = 0;
    };
    std::function<std::vector<Listed>()> listProcesses;
    std::function<std::vector<RProcessHeap>(int32_t id)> readHeaps;
    std::function<std::vector<RProcessModule>(int32_t id)> readModules;
    // Reads regions and modules together; the result says why the process
    // could not be read (empty when it could). Used in place of the two
    // above when set.
    std::function<QString(int32_t id, std::vector<RProcessHeap> &heaps,
                          std::vector<RProcessModule> &modules)>
        load;
};

// Replaces the platform half (tests); a default-made one lists nothing.
void SetProcessPlatform(const RProcessPlatform &platform);
// The system's platform half (what the program starts with).
RProcessPlatform SystemProcessPlatform();

class RProcess
{
public:
    RProcess(const QString &name, int32_t id);
    ~RProcess();
    RProcess(const RProcess &) = delete;
    RProcess &operator=(const RProcess &) = delete;

    const QString &Name() const { return m_name; }
    int32_t Id() const { return m_id; }
    Rint64 ReadableSize() const { return m_readableSize; }
    // Why the last Load could not read the process, in words for the user
    // (which rule refused it and what to do); empty when it could.
    const QString &AccessError() const { return m_accessError; }

    void Clear();
    void Load();
    // Takes these regions and modules, then runs the portable steps of Load.
    void SetContents(std::vector<RProcessHeap> heaps, std::vector<RProcessModule> modules);

    int32_t GetHeapCount() const { return int32_t(m_heaps.size()); }
    const RProcessHeap &GetHeap(int i) const { return m_heaps[size_t(i)]; }
    int32_t GetModuleCount() const { return int32_t(m_modules.size()); }
    const RProcessModule &GetModule(int i) const { return m_modules[size_t(i)]; }

    QString GetHeapModuleName(const RProcessHeap &heap) const;
    static QString GetHeapAccessText(const RProcessHeap &heap);
    static QString GetHeapStateText(const RProcessHeap &heap);
    static QString GetHeapTypeText(const RProcessHeap &heap);
    // Groups of four hex digits; style 1 "0x" before, 0 "h" after.
    static QString FormatHeapAddress(Rint64 address, int markerStyle);

    Rint64 LocalToHeapAddress(Rint64 position) const;
    Rint64 HeapToLocalAddress(Rint64 address) const;
    int32_t FindHeapByLocalAddress(Rint64 position) const;

    void SortModules();
    void AssignHeapModules();
    void NumberLocalStarts();

    // Narrow the document to what the user chose. access 1 admits every
    // readable heap, 7 only writeable ones. -1 when nothing is left to read,
    // 1 when part of the chosen bytes were unreadable, else 0.
    int32_t SelectAccess(int32_t access);
    int32_t SelectHeaps(int32_t access, const RListInt &heaps);
    int32_t SelectModules(int32_t access, const RListInt &modules);
    int32_t SelectRange(int32_t access, Rint64 start, Rint64 size);

private:
    bool Admits(const RProcessHeap &heap, int32_t access) const;
    int32_t Narrowed(bool partly);

    QString m_name;
    int32_t m_id = 0;
    std::vector<RProcessHeap> m_heaps;
    std::vector<RProcessModule> m_modules;
    Rint64 m_readableSize = 0;
    QString m_accessError;
};

// The processes running, by name; the caller owns the list and its objects
// (RProcess, named only). Never null.
RList *EnumerateProcesses();
void SortProcessesByName(RList *list);
void SortProcessesById(RList *list);
RProcess *FindProcessByName(RList *list, const QString &name);
RProcess *FindProcessById(RList *list, int32_t id);
// Deletes the list's objects and the list.
void FreeProcessList(RList *list);
// Keeps the text after the last "\" or "/".
void StripModulePath(QString &path);
// Lets go of what the platform half holds; called once while quitting.
void CloseProcessAccess();
