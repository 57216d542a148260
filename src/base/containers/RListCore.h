#pragma once
// Shared growth and move rules of the program's value and pointer lists.
// Items are plain values (pointers, integers, small records), so slots
// move with memmove and growth copies them with memcpy. Each list class keeps
// its own array, count and capacity fields and calls these with its unit name
// so that a bad index names the class that was misused ("RList::Insert").
#include "base/Assert.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace RListCore {

[[noreturn]] inline void BadIndex(const char *Condition, const char *Unit, const char *Operation)
{
    char Where[128];
    std::snprintf(Where, sizeof Where, "%s::%s", Unit, Operation);
    RAssertFail(Condition, Where, Unit);
}

#define R_LIST_CHECK(cond, Unit, Operation)                                                        \
    do {                                                                                           \
        if (!(cond))                                                                               \
            RListCore::BadIndex(#cond, Unit, Operation);                                           \
    } while (0)

// Doubling must stay within a signed 32-bit capacity; beyond that the list
// fails the way an allocation failure does.
inline int32_t DoubledCapacity(int32_t Capacity, int32_t First)
{
    if (Capacity == 0)
        return First;
    if (Capacity > INT32_MAX / 2)
        throw std::bad_alloc();
    return Capacity * 2;
}

template<class T> T *Allocate(int32_t N)
{
    static_assert(std::is_trivially_copyable<T>::value, "list items move as raw memory");
    if (N <= 0)
        return nullptr;
    return new T[static_cast<size_t>(N)];
}

template<class T>
void Insert(T *&Items, int32_t &Count, int32_t &Capacity, int32_t FirstCapacity, int32_t Index,
            T Item, const char *Unit)
{
    if (Index == -1)
        Index = Count;
    R_LIST_CHECK(Index >= 0 && Index <= Count, Unit, "Insert");
    if (Count == Capacity) {
        const int32_t NewCapacity = DoubledCapacity(Capacity, FirstCapacity);
        T *NewItems = Allocate<T>(NewCapacity);
        if (Index > 0)
            std::memcpy(NewItems, Items, sizeof(T) * Index);
        NewItems[Index] = Item;
        if (Count > Index)
            std::memcpy(NewItems + Index + 1, Items + Index, sizeof(T) * (Count - Index));
        delete[] Items;
        Items = NewItems;
        Capacity = NewCapacity;
    } else {
        if (Count > Index)
            std::memmove(Items + Index + 1, Items + Index, sizeof(T) * (Count - Index));
        Items[Index] = Item;
    }
    ++Count;
}

template<class T> void Delete(T *Items, int32_t &Count, int32_t Index, const char *Unit)
{
    R_LIST_CHECK(Index >= 0 && Index < Count, Unit, "Delete");
    if (Count - Index - 1 > 0)
        std::memmove(Items + Index, Items + Index + 1, sizeof(T) * (Count - Index - 1));
    --Count;
}

template<class T>
void InsertRange(T *&Items, int32_t &Count, int32_t &Capacity, int32_t Index, int32_t N,
                 const char *Unit)
{
    R_LIST_CHECK(Index >= 0 && Index <= Count, Unit, "InsertRange");
    if (N <= 0)
        return;
    if (static_cast<int64_t>(Count) + N >= Capacity) {
        const int64_t Needed = static_cast<int64_t>(Count) + N;
        int32_t NewCapacity = Capacity;
        // Keep at least one free slot behind the opened range.
        while (NewCapacity <= Needed)
            NewCapacity = DoubledCapacity(NewCapacity, 2);
        T *NewItems = Allocate<T>(NewCapacity);
        if (Count > 0)
            std::memcpy(NewItems, Items, sizeof(T) * Count);
        delete[] Items;
        Items = NewItems;
        Capacity = NewCapacity;
    }
    if (Count > Index)
        std::memmove(Items + Index + N, Items + Index, sizeof(T) * (Count - Index));
    Count += N;
}

template<class T>
void DeleteRange(T *Items, int32_t &Count, int32_t Index, int32_t N, const char *Unit)
{
    R_LIST_CHECK(Index >= 0 && Index < Count, Unit, "DeleteRange");
    // A range running past the end removes only what is there, so a miscounted
    // caller cannot move memory from outside the array.
    if (N > Count - Index)
        N = Count - Index;
    if (N <= 0)
        return;
    if (Count - Index - N > 0)
        std::memmove(Items + Index, Items + Index + N, sizeof(T) * (Count - Index - N));
    Count -= N;
}

template<class T> void SetCount(T *&Items, int32_t &Count, int32_t &Capacity, int32_t N)
{
    if (N > Capacity) {
        T *NewItems = Allocate<T>(N);
        if (Count > 0)
            std::memcpy(NewItems, Items, sizeof(T) * Count);
        delete[] Items;
        Items = NewItems;
        Capacity = N;
    }
    Count = N;
}

template<class T> void SetCapacity(T *&Items, int32_t &Count, int32_t &Capacity, int32_t N)
{
    if (N < 0)
        N = 0;
    T *NewItems = Allocate<T>(N);
    if (Count > N)
        Count = N;
    if (Count > 0)
        std::memcpy(NewItems, Items, sizeof(T) * Count);
    delete[] Items;
    Items = NewItems;
    Capacity = N;
}

template<class T> void Free(T *&Items, int32_t &Count, int32_t &Capacity)
{
    delete[] Items;
    Items = nullptr;
    Count = 0;
    Capacity = 0;
}

template<class T> int32_t IndexOf(const T *Items, int32_t Count, T Item)
{
    for (int32_t i = 0; i < Count; ++i)
        if (Items[i] == Item)
            return i;
    return -1;
}

} // namespace RListCore
