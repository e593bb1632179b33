#include "platform/KeyOrder.h"

#include <QtAlgorithms>

namespace {

// Which bits of keys need sorting on: the span in which some differ.
struct KeySpan
{
    int low = 0;
    int width = 0;
};
KeySpan SpanOfDiffering(quint64 differ)
{
    if (differ == 0)
        return {};
    const int low = int(qCountTrailingZeroBits(differ));
    return {low, 64 - int(qCountLeadingZeroBits(differ)) - low};
}

// The digits of a least-significant-digit radix sort by bits [low, low +
// width) of a key: the fewest passes of at most 11 bits, their digits as even
// as can be (fewer buckets where they cost no extra pass), and the count of
// each digit's keys in each pass.
class RadixDigits
{
public:
    explicit RadixDigits(KeySpan span)
        : low_(span.low), passes_((span.width + kMostBits - 1) / kMostBits),
          bits_(passes_ == 0 ? 0 : (span.width + passes_ - 1) / passes_), mask_((quint64(1) << bits_) - 1),
          counts_(size_t(passes_) << bits_)
    {
    }
    int Passes() const { return passes_; }
    size_t Digit(quint64 key, int pass) const { return (key >> (low_ + pass * bits_)) & mask_; }
    void Count(quint64 key)
    {
        for (int p = 0; p < passes_; ++p)
            ++counts_[(size_t(p) << bits_) + Digit(key, p)];
    }
    // Where each digit's keys begin in the order after pass p; the counts
    // of all keys must have been taken.
    quint32* Starts(int pass)
    {
        quint32* at = counts_.data() + (size_t(pass) << bits_);
        quint32 sum = 0;
        for (size_t b = 0; b <= mask_; ++b) {
            const quint32 here = at[b];
            at[b] = sum;
            sum += here;
        }
        return at;
    }

private:
    static constexpr int kMostBits = 11;
    int low_;
    int passes_;
    int bits_;
    quint64 mask_;
    std::vector<quint32> counts_;
};

// Passes 0 to end - 1 over items, each from items into other, which then
// swap; digits holds the counts of every item's key.
template <typename Item, typename KeyOf>
void RadixPasses(std::vector<Item>& items, std::vector<Item>& other, RadixDigits& digits, int end,
                 const KeyOf& keyOf)
{
    other.resize(items.size());
    for (int p = 0; p < end; ++p) {
        quint32* at = digits.Starts(p);
        for (const Item& item : items)
            other[at[digits.Digit(keyOf(item), p)]++] = item;
        items.swap(other);
    }
}

// Sorts keyed by the bits of span, the only bits in which keys differ.
void SortKeyedBySpan(std::vector<SlotKey>& keyed, std::vector<SlotKey>& other, KeySpan span)
{
    RadixDigits digits(span);
    for (const SlotKey& k : keyed)
        digits.Count(k.key);
    RadixPasses(keyed, other, digits, digits.Passes(), [](const SlotKey& k) { return k.key; });
}

} // namespace

void RadixSortByKey(std::vector<SlotKey>& keyed, std::vector<SlotKey>& other)
{
    if (keyed.empty())
        return;
    quint64 differ = 0;
    const quint64 first = keyed[0].key;
    for (const SlotKey& k : keyed)
        differ |= k.key ^ first;
    SortKeyedBySpan(keyed, other, SpanOfDiffering(differ));
}

KeyedSlots& ThreadKeyedSlots()
{
    thread_local KeyedSlots scratch;
    return scratch;
}

std::vector<int> StableOrderOfKeys(std::vector<quint64>& keys, quint64 differ)
{
    const size_t n = keys.size();
    std::vector<int> order(n);
    const KeySpan span = SpanOfDiffering(differ);
    if (span.width == 0) {
        for (size_t i = 0; i < n; ++i)
            order[i] = int(i);
        return order;
    }
    KeyedSlots& scratch = ThreadKeyedSlots();
    if (span.width > 32) {
        std::vector<SlotKey>& keyed = scratch.keyed;
        keyed.resize(n);
        for (size_t i = 0; i < n; ++i)
            keyed[i] = SlotKey{keys[i], quint32(i)};
        SortKeyedBySpan(keyed, scratch.other, span);
        for (size_t i = 0; i < n; ++i)
            order[i] = int(keyed[i].slot);
        return order;
    }
    // The bits that differ and the position fit one word, so each pass
    // moves half what a key and a slot apart would. The last pass writes
    // the positions themselves.
    RadixDigits digits(KeySpan{32, span.width});
    for (size_t i = 0; i < n; ++i) {
        const quint64 word = ((keys[i] >> span.low) << 32) | i;
        keys[i] = word;
        digits.Count(word);
    }
    const int last = digits.Passes() - 1;
    RadixPasses(keys, scratch.words, digits, last, [](quint64 word) { return word; });
    quint32* at = digits.Starts(last);
    for (const quint64 word : keys)
        order[at[digits.Digit(word, last)]++] = int(quint32(word));
    return order;
}
