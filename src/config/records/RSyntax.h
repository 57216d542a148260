#pragma once
// One row of the syntax table as the settings record keeps it. Loading the
// grammar and the queries belongs to the syntax engine; this is the row and
// its stored form.
#include "base/Types.h"
#include "config/records/RRecordIO.h"

#include "base/threads/RReadWriteLock.h"
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

class RSyntaxQuery;
struct TSLanguage;

// An int that copies by value but is read and set atomically: the load
// flags are tested from the GUI thread and the parse thread at once.
class RAtomicInt32
{
public:
    RAtomicInt32(int32_t v = 0) : m_v(v) {}
    RAtomicInt32(const RAtomicInt32 &o) : m_v(o.m_v.load()) {}
    RAtomicInt32 &operator=(const RAtomicInt32 &o)
    {
        m_v.store(o.m_v.load());
        return *this;
    }
    RAtomicInt32 &operator=(int32_t v)
    {
        m_v.store(v);
        return *this;
    }
    operator int32_t() const { return m_v.load(); }
    bool CompareExchange(int32_t expected, int32_t desired)
    {
        return m_v.compare_exchange_strong(expected, desired);
    }

private:
    std::atomic<int32_t> m_v;
};

// The row's loaded grammar and compiled queries. A copy of a row starts
// without them (a clone must load its own).
struct RSyntaxRunState
{
    using LanguageFn = const TSLanguage *(*)();
    RSyntaxRunState() = default;
    RSyntaxRunState(const RSyntaxRunState &) {}
    RSyntaxRunState &operator=(const RSyntaxRunState &) { return *this; }
    ~RSyntaxRunState();
    // Deletes the queries; installed by the syntax engine when it makes one.
    static void (*FreeQuery)(RSyntaxQuery *);

    std::atomic<LanguageFn> LanguageFunction{nullptr};
    std::atomic<RSyntaxQuery *> Slots[5] = {};
    // Writers: load and unload; readers: whoever runs a query of the row.
    std::unique_ptr<RReadWriteLock> Lock = std::make_unique<RReadWriteLock>();
};

class RSyntax : public RConfigRecord<RSyntax>
{
public:
    QString MenuText;
    int32_t Visible = 1;
    int32_t Id = -1;
    QString Masks;
    QString IdRegex;
    int32_t KeepOnTop = 0;
    int32_t LegacyKind = 0;
    QString LibraryFile;
    QString SyntaxFile;
    QString InjectionName;
    QString EditAs;
    int32_t Beautifier = -1;
    int32_t UserFlag = 0;

    // Not stored: the queries must be built before the next use.
    RAtomicInt32 NeedsLoad = 1;
    // Not stored: a load is running (test-and-set with NeedsLoad).
    RAtomicInt32 Loading = 0;
    RSyntaxRunState Run;

    // ---- run time (the syntax engine): grammar library and query slots
    enum QueryKind { Highlights = 0, Match = 1, Fold = 2, Symbols = 3, Injection = 4 };
    int Load();
    void Unload();
    const TSLanguage *GetLanguage();
    int CheckGrammarFiles();
    bool MatchesIdRegex(const void *bytes, Rint64 length, int charSet, bool bigEndian) const;
    static QString ExpandPath(const QString &path);
    // The query of a kind; only under the row's lock (read) or from a loader.
    RSyntaxQuery *GetQuery(int kind) const { return Run.Slots[kind].load(); }
    RReadWriteLock *GetLock() const { return Run.Lock.get(); }
    // MenuText without its accelerator marks.
    QString PlainName() const;

    RSyntax *Clone() const;
    void SetId(int id) { Id = id; }
    void SetNeedsLoad(int value) { NeedsLoad = value; }
    void MarkNeedsLoad() { NeedsLoad = 1; }
    bool IsBuiltIn() const { return Id < 99; }
    bool IsCustom() const { return Id > 98 || UserFlag != 0; }

    // Stored form.
    void Serialize(RStreamIO &io);
};
