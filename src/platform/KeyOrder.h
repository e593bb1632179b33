#pragma once

#include <QtGlobal>
#include <vector>

// A 64-bit key and the position it belongs to.
struct SlotKey
{
    quint64 key;
    quint32 slot;
};

// Sorts by key, equal keys keeping their order, in time linear in the count
// (a least-significant-digit radix sort). other is scratch space. Bits that
// every key shares cost nothing: the passes cover only the span of bits in
// which keys differ.
void RadixSortByKey(std::vector<SlotKey>& keyed, std::vector<SlotKey>& other);

// Keys and scratch space kept by the calling thread between sorts, so that a
// large folder's sort writes into memory that is already there.
struct KeyedSlots
{
    std::vector<SlotKey> keyed;
    std::vector<SlotKey> other;
    // Keys alone, and the same words holding a key's differing bits and its
    // position, with scratch space for their sort.
    std::vector<quint64> keys;
    std::vector<quint64> words;
};
KeyedSlots& ThreadKeyedSlots();

// The positions of keys ordered by key, equal keys keeping their order.
// differ has the bits in which some key differs from the first; keys is
// used up.
std::vector<int> StableOrderOfKeys(std::vector<quint64>& keys, quint64 differ);

// The positions 0 to n - 1 ordered by valueOf(i), a qint64, ascending or
// descending; equal values keep their order.
template <typename ValueOf>
std::vector<int> StableOrderByValue(size_t n, const ValueOf& valueOf, bool descending)
{
    std::vector<quint64>& keys = ThreadKeyedSlots().keys;
    keys.resize(n);
    // Flipping the sign bit puts negative values below the others in
    // unsigned order; inverting the key for a descending order keeps equal
    // values in their order.
    const quint64 invert = descending ? ~quint64(0) : 0;
    const auto keyOf = [&](size_t i) { return (quint64(qint64(valueOf(i))) ^ (quint64(1) << 63)) ^ invert; };
    const quint64 first = n == 0 ? 0 : keyOf(0);
    quint64 differ = 0;
    for (size_t i = 0; i < n; ++i) {
        keys[i] = keyOf(i);
        differ |= keys[i] ^ first;
    }
    return StableOrderOfKeys(keys, differ);
}
