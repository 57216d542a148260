#pragma once
// A document's undo list, redo list and change journal. Undo records keep
// what is needed to take an edit back; the journal keeps every change since
// the last save with its new bytes, for the crash-recovery writer.
#include "base/Types.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

class RFile;
class RRangeList;

// The positions of an overwrite of many runs of equal length (ascending, not
// overlapping), shared by its undo and journal records.
using RRunPositions = std::shared_ptr<const std::vector<Rint64>>;

struct RUndoRecord
{
    int32_t editId = 0;
    uint8_t kind = 0;
    uint8_t state = 0; // 0 or 1 closes a step; 255 is part of one
    uint8_t singleByte = 0;
    uint8_t byteChanged = 0;
    Rint64 position = 0;
    Rint64 length = 0;
    uint8_t *saved = nullptr; // lengths 2 to 16383
    RFile *store = nullptr;   // kind 2, lengths of 16384 and more
    RRangeList *ranges = nullptr;
    // At least 0 instead of saved: the bytes (lengths 2 to 16383, which a
    // delete took unread) are still the document's own file's at this
    // offset. They are read before anything may change that file (saves,
    // reloads) or when the record is applied.
    Rint64 fileOffset = -1;
    // Set for an overwrite of many runs (kind of the overwrite category):
    // length is the length of each run, position the first run's, saved
    // holds every run's bytes one after the other (whatever the length) and
    // ranges the changed ranges from the first run to the end of the last.
    RRunPositions runs;
    RUndoRecord *older = nullptr;

    // Pooled: every edit makes one, and a long Delete Lines makes millions.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size) noexcept;
};

struct RJournalRecord
{
    int32_t editId = 0;
    uint8_t kind = 0;
    uint8_t state = 0;
    uint8_t byte = 0;
    uint8_t fill = 0;
    Rint64 position = 0;
    Rint64 length = 0;
    Rint64 recoveryOffset = 0;
    uint8_t *bytes = nullptr; // new bytes up to one piece
    RFile *store = nullptr;   // kind 5: larger new bytes, or an inserted document
    // Set for an overwrite of many runs: the record stands for one
    // overwrite of `length` bytes at each position, whose new bytes follow
    // one another in bytes (or all equal the fill byte); position is the
    // first run's.
    RRunPositions runs;
    RJournalRecord *older = nullptr;
    std::atomic<RJournalRecord *> newer{nullptr};

    // Pooled like the undo records.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size) noexcept;
};

class RUndoLog
{
public:
    explicit RUndoLog(int32_t fileId = -1);
    ~RUndoLog();
    RUndoLog(const RUndoLog &) = delete;
    RUndoLog &operator=(const RUndoLog &) = delete;

    void SetFileId(int32_t id) { m_fileId = id; }
    int32_t FileId() const { return m_fileId; }
    int UndoCount() const { return m_undoCount; }
    int RedoCount() const { return m_redoCount; }
    int CurrentUndoKind() const { return m_currentUndoKind; }
    int CurrentRedoKind() const { return m_currentRedoKind; }
    const RUndoRecord *UndoList() const { return m_undo; }
    const RUndoRecord *RedoList() const { return m_redo; }
    int32_t NextEditId() const { return m_nextEditId; }

    // The Log functions return AddRecord's result: 1, 0 for an empty length,
    // -1 when the bytes to keep could not be read (nothing is logged then).
    int LogOverwrite(Rint64 position, Rint64 length, int state, const uint8_t *bytes, int fill);
    int LogInsert(Rint64 position, Rint64 length, int state, const uint8_t *bytes, RFile *source,
                  int fill);
    int LogDelete(Rint64 position, Rint64 length, int state);
    // One record for an overwrite of `length` bytes at each position; run i's
    // new bytes are at bytes + i * stride.
    int LogOverwriteRuns(const RRunPositions &positions, Rint64 length, int state,
                         const uint8_t *bytes, Rint64 stride);
    int AddRecord(int kind, int32_t editId, Rint64 position, Rint64 length, int state, bool toUndo,
                  bool clearRedo);
    int JournalChange(int kind, int32_t editId, Rint64 position, Rint64 length, int state,
                      const uint8_t *bytes, RFile *source, int fill);
    // AddRecord and JournalChange for an overwrite of runs.
    int AddRunsRecord(int kind, int32_t editId, const RRunPositions &positions, Rint64 length,
                      int state, bool toUndo, bool clearRedo);
    int JournalRuns(int kind, int32_t editId, const RRunPositions &positions, Rint64 length,
                    int state, const uint8_t *bytes, Rint64 stride);

    // Whether the pages should hear of the record just logged: a run of
    // compound records (one step of many edits) tells them at most every
    // 50 ms, and the untold rest is owed to the step's end.
    bool TellPages();
    bool TakeOwedPageCalls();

    int Undo();
    int Redo();
    // Forgets every redo step (after an edit was taken back that must not
    // be redone).
    void DiscardRedo();

    static QString GetOperationName(int kind);
    static int GetAction(int kind, bool undo);
    int SetOperationKind(int kind);
    bool IsCurrentKind(int kind) const;
    int SetModifiedState(int state);
    bool IsUndoReplace() const;
    bool IsRedoReplace() const;
    bool IsLargeUndo() const;
    bool IsLargeRedo() const;
    void SetMark();
    bool IsChangedSinceMark() const;

    void Clear();
    void ClearJournal();
    // After the document's own file was written: no step leads back to an
    // unmodified document any more, only a later undo or redo to the state
    // just saved does.
    void MarkSaved();
    Rint64 JournalCount() const { return m_journalCount; }
    RJournalRecord *GetNewestJournalRecord() const { return m_journal.load(); }
    RJournalRecord *GetOldestJournalRecord() const;
    std::shared_mutex &JournalLock() { return m_journalLock; }
    std::atomic<int> &JournalBusy() { return m_journalBusy; }

    Rint64 BytesFromFile(int32_t fileId) const;
    // 0, or R_FAIL when bytes a record refers to could not be read (the
    // file must not change then).
    int DetachFile(int32_t fileId);
    // Reads every record's bytes that still lie in the document's file;
    // false on a read error.
    bool ReadFileRefs();

private:
    RFile *Document() const;
    void ApplyRecord(RUndoRecord *r, RFile *doc, bool undo, bool lastOfStep);
    void ApplyRunsRecord(RUndoRecord *r, RFile *doc, bool undo, bool lastOfStep);
    // Modified state and journal after a record was undone or redone.
    void FinishApplied(RUndoRecord *r, RFile *doc, bool undo, bool lastOfStep);
    void PushRecord(RUndoRecord *rec, bool toUndo, bool clearRedo);
    void PushJournal(RJournalRecord *j);
    // Bytes a record changes: every run's for an overwrite of runs.
    static Rint64 ChangedLength(const RUndoRecord *r);
    void FreeRecord(RUndoRecord *r);
    void FreeChain(RUndoRecord *r);
    void TrimUndo();
    void RemoveNewestJournal();
    static void FreeJournalRecord(RJournalRecord *j);
    bool ReadFileRef(RUndoRecord *r, RFile *doc);
    // ReadFileRef for every record of the step starting at first.
    bool ReadStepFileRefs(RUndoRecord *first, bool undoList, RFile *doc);
    static Rint64 StepBytesFrom(const RUndoRecord *first, const RUndoRecord *end, int32_t fileId);
    // The first record not counted within the budget (null: all count).
    const RUndoRecord *BudgetCut(const RUndoRecord *list, bool undoList, int32_t fileId,
                                 Rint64 *total) const;

    int32_t m_fileId;
    int m_undoCount = 0;
    int m_redoCount = 0;
    RUndoRecord *m_undo = nullptr;
    RUndoRecord *m_redo = nullptr;
    // Records of either list that hold a store.
    Rint64 m_storeCount = 0;
    // Bytes of records that still refer to the document's file.
    Rint64 m_fileRefBytes = 0;
    int m_currentUndoKind = 0;
    int m_currentRedoKind = 0;
    const RUndoRecord *m_mark = nullptr;
    int32_t m_nextEditId = 0;
    std::atomic<RJournalRecord *> m_journal{nullptr};
    RJournalRecord *m_journalOldest = nullptr;
    std::atomic<Rint64> m_journalCount{0};
    std::shared_mutex m_journalLock;
    std::atomic<int> m_journalBusy{0};
    // Set when trimming left the undo list as one step: every record but
    // the newest has state 255.
    bool m_undoOneStep = false;
    int64_t m_pagesToldAt = 0; // steady clock, ns
    bool m_pageCallsOwed = false;
};
