#pragma once
// Piecewise mapping between document positions and displayed addresses: a
// pair (position, address) maps that position and the ones after it, up to
// the next pair, with slope 1. Pairs are added in increasing order.
#include "base/Types.h"

#include <mutex>

class RList;

class RAddressMap
{
public:
    RAddressMap();
    ~RAddressMap();
    RAddressMap(const RAddressMap &) = delete;
    RAddressMap &operator=(const RAddressMap &) = delete;

    void Clear();
    void Add(Rint64 position, Rint64 address);
    Rint64 PositionToAddress(Rint64 position) const;
    Rint64 AddressToPosition(Rint64 address) const;
    int Count() const;

private:
    struct Pair
    {
        Rint64 position;
        Rint64 address;
    };
    const Pair *Lookup(Rint64 value, bool byAddress) const;

    RList *m_pairs;
    mutable std::recursive_mutex m_mutex;
};
