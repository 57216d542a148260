/*
 * Implements a list that owns heap-allocated QString pointers on top of RListCore's growth and
 * index helpers, and a most-recently-used list built on it. RStringList deletes each string itself
 * before RListCore shrinks, frees or closes up its slot array, and reads a null slot left by
 * SetCount as the shared empty string. ReadStringList and WriteStringList give the stream form
 * that RHistoryList::Read and Write extend with the maximum. RHistoryList keeps its newest text at
 * slot 0 by deleting a matching entry, inserting at the front and trimming the tail to Maximum.
 */
#include "base/containers/RStringList.h"

#include "base/Assert.h"
#include "base/containers/RListCore.h"
#include "base/streams/RStream.h"

#include <cstdlib>

namespace {
const QString &RStringListEmptyText()
{
    // A function-local static gives one empty string that outlives every caller, so Get can return
    // a reference for a null slot without allocating.
    static const QString Empty;
    return Empty;
}
} // namespace

RStringList::~RStringList()
{
    Clear();
}

const QString &RStringList::Get(int Index) const
{
    // Index must lie within 0 .. Count-1; a null slot exposed by SetCount reads as the shared
    // empty string.
    const QString *S = Items[Index];
    return S ? *S : RStringListEmptyText();
}

void RStringList::Clear()
{
    // Each owned string must be deleted before the slot array is released, or nothing would still
    // point to it.
    for (int32_t i = 0; i < Count; ++i)
        delete Items[i];
    RListCore::Free(Items, Count, Capacity);
}

void RStringList::SetCount(int N)
{
    // A negative size acts as 0, which deletes every string.
    if (N < 0)
        N = 0;
    // Strings past the new count are deleted and their slots nulled while Count still covers them.
    for (int32_t i = N; i < Count; ++i) {
        delete Items[i];
        Items[i] = nullptr;
    }
    const int32_t Old = Count;
    RListCore::SetCount(Items, Count, Capacity, N);
    // Growing nulls every new slot so Get, Clear and Delete treat it as empty; Count 2 and
    // SetCount(5) null slots 2, 3 and 4.
    for (int32_t i = Old; i < N; ++i)
        Items[i] = nullptr;
}

void RStringList::SetCapacity(int N)
{
    if (N < 0)
        N = 0;
    // A capacity below Count drops the strings that no longer fit; Count 5 and SetCapacity(3)
    // delete slots 3 and 4.
    for (int32_t i = N; i < Count; ++i) {
        delete Items[i];
        Items[i] = nullptr;
    }
    RListCore::SetCapacity(Items, Count, Capacity, N);
}

void RStringList::Insert(int Index, const QString *Text)
{
    // Checked here: the shared insert would take -1 as "append".
    R_LIST_CHECK(Index >= 0 && Index <= Count, "RStringList", "Insert");
    // The copy exists before the shared insert; if that insert throws, the copy is deleted and the
    // exception passed on.
    QString *Copy = Text ? new QString(*Text) : new QString();
    try {
        // 2 is the first capacity, used when the array has not been made yet.
        RListCore::Insert(Items, Count, Capacity, 2, Index, Copy, "RStringList");
    } catch (...) {
        delete Copy;
        throw;
    }
}

void RStringList::Delete(int Index)
{
    R_LIST_CHECK(Index >= 0 && Index < Count, "RStringList", "Delete");
    // The string is deleted first, because once the shared Delete closes the gap its pointer is
    // gone from the array.
    delete Items[Index];
    RListCore::Delete(Items, Count, Index, "RStringList");
}

int RStringList::IndexOf(const QString &Text) const
{
    for (int32_t i = 0; i < Count; ++i)
        if (Get(i) == Text)
            return i;
    return -1;
}

int RStringList::CompareSlots(const void *A, const void *B)
{
    // qsort passes pointers to slots, so each is dereferenced once to reach the string pointer,
    // which may be null.
    const QString *X = *static_cast<QString *const *>(A);
    const QString *Y = *static_cast<QString *const *>(B);
    const QString &L = X ? *X : RStringListEmptyText();
    const QString &R = Y ? *Y : RStringListEmptyText();
    return QString::compare(L, R, Qt::CaseSensitive);
}

void RStringList::Sort()
{
    // Only the pointers move; each string stays owned by the list.
    if (Count > 1)
        std::qsort(Items, static_cast<size_t>(Count), sizeof(QString *), CompareSlots);
}

int RStringList::Differs(const RStringList &Other) const
{
    if (Count != Other.Count)
        return 1;
    for (int32_t i = 0; i < Count; ++i)
        if (Get(i) != Other.Get(i))
            return 1;
    return 0;
}

bool ReadStringList(RStringList &List, FILE *Stream)
{
    int32_t N = 0;
    // The list is emptied even when no count can be read, so old entries never mix with newly read
    // ones.
    const bool HaveCount = ReadInt32(N, Stream) == 1;
    List.Clear();
    if (!HaveCount)
        return false;
    // A zero or negative count gives an empty list and counts as success.
    if (N <= 0)
        return true;
    // Every string takes at least its 4-byte count.
    if (!StreamCountFits(Stream, N, 4)) {
        StreamMarkDamaged(Stream);
        return false;
    }
    QString S;
    for (int32_t i = 0; i < N; ++i) {
        if (!ReadString(S, Stream))
            return false;
        List.Append(S);
    }
    return true;
}

void WriteStringList(const RStringList &List, FILE *Stream)
{
    WriteInt32(List.Count, Stream);
    for (int32_t i = 0; i < List.Count; ++i)
        WriteString(List.Get(i), Stream);
}

RHistoryList::RHistoryList(int Max) : Maximum(Max) {}

bool RHistoryList::Matches(const QString &Entry, const QString &Text) const
{
    return QString::compare(Entry, Text, IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

int RHistoryList::IndexOf(const QString &Text) const
{
    for (int i = 0; i < Entries.Count; ++i)
        if (Matches(Entries.Get(i), Text))
            return i;
    return -1;
}

void RHistoryList::Add(const QString &Text)
{
    // Copy first: Text may be one of our own entries.
    const QString Copy = Text;
    // Matching follows IgnoreCase: with case ignored, adding "Abc" removes "abc" and puts "Abc" at
    // the front.
    const int Found = IndexOf(Copy);
    if (Found >= 0)
        Entries.Delete(Found);
    Entries.Insert(0, Copy);
    // Maximum 3 with 3 entries: the insert makes 4 and the last is deleted; a Maximum of 0 or less
    // empties the list.
    while (Entries.Count > Maximum && Entries.Count > 0)
        Entries.Delete(Entries.Count - 1);
}

int RHistoryList::Remove(const QString &Text)
{
    const int Found = IndexOf(Text);
    if (Found < 0)
        return 0;
    Entries.Delete(Found);
    return 1;
}

void RHistoryList::DeleteAt(int Index)
{
    // Any other out-of-range index is left to RStringList::Delete's check.
    if (Index != -1)
        Entries.Delete(Index);
}

void RHistoryList::Clear()
{
    while (Entries.Count > 0)
        Entries.Delete(Entries.Count - 1);
}

void RHistoryList::SetMaximum(int N)
{
    Maximum = N;
    while (Entries.Count > Maximum && Entries.Count > 0)
        Entries.Delete(Entries.Count - 1);
}

bool RHistoryList::Read(FILE *Stream)
{
    // The maximum is read even after a failed list read; when it cannot be read, false is returned
    // and Maximum keeps its old value.
    const bool Ok = ReadStringList(Entries, Stream);
    int32_t Max = 0;
    if (ReadInt32(Max, Stream) != 1)
        return false;
    Maximum = Max;
    return Ok;
}

void RHistoryList::Write(FILE *Stream) const
{
    WriteStringList(Entries, Stream);
    WriteInt32(Maximum, Stream);
}

QStringList RHistoryList::ToStringList() const
{
    QStringList Out;
    // Reserving Count avoids regrowth while appending.
    Out.reserve(Entries.Count);
    for (int i = 0; i < Entries.Count; ++i)
        Out.append(Entries.Get(i));
    return Out;
}
