/*
 * Stores position/address pairs as heap-allocated Pair objects in an RList that owns them, behind
 * a recursive mutex that every public method takes. Add appends without sorting, and the
 * conversions binary-search by either field. This assumes both fields increase along the list.
 * Lookup takes no lock, so it is called only from methods that already hold the mutex.
 */
#include "document/RAddressMap.h"

#include "base/containers/RList.h"

RAddressMap::RAddressMap() : m_pairs(new RList) {}

RAddressMap::~RAddressMap()
{
    Clear();
    delete m_pairs;
}

void RAddressMap::Clear()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    // The list holds raw owning pointers, so each Pair is deleted before the list is emptied.
    for (int i = 0; i < m_pairs->Count; ++i)
        delete static_cast<Pair *>(m_pairs->Items[i]);
    m_pairs->Clear();
}

void RAddressMap::Add(Rint64 position, Rint64 address)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    m_pairs->Append(new Pair{position, address});
}

int RAddressMap::Count() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return m_pairs->Count;
}

// Returns the pair with the largest key at or below value, or the first pair when value is below
// every key. With keys 0, 100, 200 and value 150: middle 1 gives 100 < 150, so low becomes 2 and
// the loop ends. Key 200 > 150, so low steps back to 1.
const RAddressMap::Pair *RAddressMap::Lookup(Rint64 value, bool byAddress) const
{
    int n = m_pairs->Count;
    if (n == 0)
        return nullptr;
    auto key = [&](int i) {
        const Pair *p = static_cast<const Pair *>(m_pairs->Items[i]);
        return byAddress ? p->address : p->position;
    };
    int low = 0, high = n - 1;
    while (low < high) {
        int middle = (low + high) / 2;
        Rint64 k = key(middle);
        if (k == value) {
            low = middle;
            break;
        }
        if (k < value)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (low < 0)
        low = 0;
    // The search can stop one pair past the answer, and this step moves it back.
    if (low > 0 && key(low) > value)
        --low;
    return static_cast<const Pair *>(m_pairs->Items[low]);
}

Rint64 RAddressMap::PositionToAddress(Rint64 position) const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    const Pair *p = Lookup(position, false);
    // With pair (100, 0x4000), position 150 maps to 0x4032. An empty map returns the value
    // unchanged.
    return p ? position - p->position + p->address : position;
}

Rint64 RAddressMap::AddressToPosition(Rint64 address) const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    const Pair *p = Lookup(address, true);
    return p ? address - p->address + p->position : address;
}
