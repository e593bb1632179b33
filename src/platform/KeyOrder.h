#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

// A 64-bit key and the position it belongs to.
struct SlotKey
{
    quint64 key;
    quint32 slot;
};

// Sorts by key, equal keys keeping their order, in time linear in the count
// (a least-significant-digit radix sort). other is scratch space; a digit
// that every key shares costs one counting pass and no moves.
void RadixSortByKey(std::vector<SlotKey>& keyed, std::vector<SlotKey>& other);

// Keys and scratch space kept by the calling thread between sorts, so that a
// large folder's sort writes into memory that is already there.
struct KeyedSlots
{
    std::vector<SlotKey> keyed;
    std::vector<SlotKey> other;
};
KeyedSlots& ThreadKeyedSlots();

// The positions 0 to n - 1 ordered by valueOf(i), ascending or descending;
// equal values keep their order.
std::vector<int> StableOrderByValue(size_t n, const std::function<qint64(size_t)>& valueOf, bool descending);
