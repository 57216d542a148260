#pragma once
// RStringList: array of owned strings with the growth rule and index checks
// of RList. RHistoryList: most-recently-used texts behind the editable combo
// boxes and recent-item lists, most recent first, at most Maximum entries.
// Neither is locked; each is used by one thread at a time.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>

class RStringList
{
public:
    // Slots 0 .. Count-1 point to strings the list owns. A slot exposed by
    // SetCount and not yet filled by the caller is null and reads as empty.
    QString **Items = nullptr;
    int32_t Count = 0;
    int32_t Capacity = 0;

    RStringList() = default;
    ~RStringList();
    RStringList(const RStringList &) = delete;
    RStringList &operator=(const RStringList &) = delete;

    int GetCount() const { return Count; }
    bool IsEmpty() const { return Count == 0; }
    const QString &Get(int Index) const;

    // Deletes every string and the array.
    void Clear();
    // Exact sizes. Slots past a new, smaller count or capacity have their
    // strings deleted; new slots are null until the caller fills them.
    void SetCount(int N);
    void SetCapacity(int N);

    // Stores a copy of Text (empty for a null pointer) before slot Index;
    // Index must be within 0 .. Count (-1 is not accepted).
    void Insert(int Index, const QString *Text);
    void Insert(int Index, const QString &Text) { Insert(Index, &Text); }
    void Append(const QString *Text) { Insert(Count, Text); }
    void Append(const QString &Text) { Insert(Count, &Text); }
    void Delete(int Index);

    // First slot equal to Text (case-sensitive), or -1.
    int IndexOf(const QString &Text) const;
    // Case-sensitive UTF-16 order; not stable.
    void Sort();
    // 1 when the counts or any strings at the same index differ, else 0.
    int Differs(const RStringList &Other) const;

private:
    static int CompareSlots(const void *A, const void *B);
};

// Stream form: signed 32-bit count, then each string. Reading empties the
// list first; a count the stream cannot hold leaves it empty. Returns false
// on a damaged stream, keeping the strings read so far.
bool ReadStringList(RStringList &List, FILE *Stream);
void WriteStringList(const RStringList &List, FILE *Stream);

class RHistoryList
{
public:
    RStringList Entries;
    int32_t Maximum;
    // 0: entries match only when equal character for character; otherwise
    // case is ignored. Every list the program makes uses 0.
    int32_t IgnoreCase = 0;

    explicit RHistoryList(int Maximum);
    RHistoryList(const RHistoryList &) = delete;
    RHistoryList &operator=(const RHistoryList &) = delete;

    int GetCount() const { return Entries.Count; }
    const QString &Get(int Index) const { return Entries.Get(Index); }

    // Moves Text to the front (removing an equal entry), then trims to Maximum.
    void Add(const QString &Text);
    int IndexOf(const QString &Text) const;
    // 1 when an equal entry was deleted.
    int Remove(const QString &Text);
    // -1 does nothing.
    void DeleteAt(int Index);
    void Clear();
    void SetMaximum(int N);

    // Entries as a string list, then the maximum. Read does not trim: a
    // smaller stored maximum takes effect at the next Add or SetMaximum.
    bool Read(FILE *Stream);
    void Write(FILE *Stream) const;

    QStringList ToStringList() const;

private:
    bool Matches(const QString &Entry, const QString &Text) const;
};
