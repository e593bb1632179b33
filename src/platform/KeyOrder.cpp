#include "platform/KeyOrder.h"

#include <algorithm>

void RadixSortByKey(std::vector<SlotKey>& keyed, std::vector<SlotKey>& other)
{
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t(1) << kBits;
    if (keyed.size() < 2)
        return;
    other.resize(keyed.size());
    std::vector<quint32> counts(kBuckets);
    for (int shift = 0; shift < 64; shift += kBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const SlotKey& k : keyed)
            ++counts[(k.key >> shift) & (kBuckets - 1)];
        if (counts[(keyed[0].key >> shift) & (kBuckets - 1)] == keyed.size())
            continue;
        quint32 sum = 0;
        for (quint32& c : counts) {
            const quint32 here = c;
            c = sum;
            sum += here;
        }
        for (const SlotKey& k : keyed)
            other[counts[(k.key >> shift) & (kBuckets - 1)]++] = k;
        keyed.swap(other);
    }
}

KeyedSlots& ThreadKeyedSlots()
{
    thread_local KeyedSlots scratch;
    return scratch;
}

std::vector<int> StableOrderByValue(size_t n, const std::function<qint64(size_t)>& valueOf, bool descending)
{
    KeyedSlots& scratch = ThreadKeyedSlots();
    std::vector<SlotKey>& keyed = scratch.keyed;
    keyed.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Flipping the sign bit puts negative values below the others in
        // unsigned order; inverting the key for a descending order keeps
        // equal values in their order.
        const quint64 key = quint64(valueOf(i)) ^ (quint64(1) << 63);
        keyed[i] = SlotKey{descending ? ~key : key, quint32(i)};
    }
    RadixSortByKey(keyed, scratch.other);
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(keyed[i].slot);
    return order;
}
