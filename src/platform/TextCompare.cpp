#include "platform/TextCompare.h"

#include "platform/KeyOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

// QCollator is not safe to share between threads; one per thread.
QCollator& Collator()
{
    thread_local QCollator collator = NewNameCollator();
    return collator;
}

} // namespace

QCollator NewNameCollator()
{
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(false);
    return c;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toCaseFolded() == b.toCaseFolded();
}

int CompareNames(const QString& a, const QString& b)
{
    const QString fa = a.toCaseFolded();
    const QString fb = b.toCaseFolded();
    if (fa == fb)
        return 0;
    const int c = Collator().compare(fa, fb);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return fa < fb ? -1 : 1;
}

NameKey MakeNameKey(const QString& name)
{
    return MakeNameKey(name, Collator());
}

NameKey MakeNameKey(const QString& name, const QCollator& collator)
{
    // Keys are made from the folded name: Qt's C-locale collator makes
    // case-sensitive keys even when told to ignore case.
    const QString folded = name.toCaseFolded();
    return NameKey{collator.sortKey(folded), folded};
}

int CompareNameKeys(const NameKey& a, const NameKey& b)
{
    // Equal folded names have equal keys, so the texts are compared only
    // where the keys tie.
    const int c = a.collated.compare(b.collated);
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (a.folded == b.folded)
        return 0;
    return a.folded < b.folded ? -1 : 1;
}

namespace {

// Appends name's Unicode case folding to text. Names of plain ASCII, the
// common case, are folded here without making a string.
void AppendFolded(std::vector<char16_t>& text, QStringView name)
{
    const size_t from = text.size();
    text.resize(from + size_t(name.size()));
    char16_t* out = text.data() + from;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            text.resize(from);
            const QString folded = name.toString().toCaseFolded();
            text.insert(text.end(), folded.utf16(), folded.utf16() + folded.size());
            return;
        }
        *out++ = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
}

// A name to sort: where its folded text lies, and its first units packed
// so that most comparisons of the plain order end on these words without
// reading the text.
struct NameSlot
{
    static constexpr int kHeadUnits = 12;
    quint64 head[kHeadUnits / 4] = {}; // earlier units in higher bits, 0 past the end
    quint32 start = 0;
    quint32 length = 0;
    qint32 index = 0;

    void SetHead(QStringView folded)
    {
        const int units = int(std::min<qsizetype>(kHeadUnits, folded.size()));
        for (int k = 0; k < units; ++k)
            head[k / 4] |= quint64(folded[k].unicode()) << (16 * (3 - k % 4));
    }
    // The plain order of the heads: a unit past the end counts as 0, below
    // every unit of a name. Equal heads decide nothing.
    static int CompareHeads(const NameSlot& a, const NameSlot& b)
    {
        for (int w = 0; w < kHeadUnits / 4; ++w)
            if (a.head[w] != b.head[w])
                return a.head[w] < b.head[w] ? -1 : 1;
        return 0;
    }
};

// Below this many names a comparison sort is as quick.
constexpr size_t kRadixFrom = 2048;

// The plain order of many names: by a key of the units that follow what
// every name begins with, in time linear in the count, then each run of
// equal keys by comparing the folded names. Names are folded one at a time
// into a small buffer rather than all into a block: a hundred thousand names
// would otherwise need megabytes of fresh memory for every sort.
std::vector<int> PlainOrderByKeys(size_t n, const std::function<QStringView(int)>& nameOf, bool descending)
{
    KeyedSlots& scratch = ThreadKeyedSlots();
    std::vector<SlotKey>& keyed = scratch.keyed;
    std::vector<char16_t> unit;
    const auto fold = [&](size_t i) {
        unit.clear();
        AppendFolded(unit, nameOf(int(i)));
        return QStringView(unit.data(), qsizetype(unit.size()));
    };

    fold(0);
    const std::vector<char16_t> first = unit;
    size_t common = first.size();
    for (size_t i = 1; i < n && common > 0; ++i) {
        const QStringView name = fold(i);
        const size_t limit = std::min<size_t>(common, size_t(name.size()));
        size_t k = 0;
        while (k < limit && name[qsizetype(k)].unicode() == first[k])
            ++k;
        common = k;
    }

    // Each key packs the units after the shared head in their order, a unit
    // past the end counting as 0: a larger key means a later name, equal keys
    // decide nothing. Eight units of a byte each when every such unit fits
    // one, else four of 16 bits. Inverted for a descending order, so the sort
    // by key stays stable.
    keyed.resize(n);
    const auto makeKeys = [&](bool bytes) {
        const int units = bytes ? 8 : 4;
        const int bits = bytes ? 8 : 16;
        for (size_t i = 0; i < n; ++i) {
            const QStringView name = fold(i);
            quint64 key = 0;
            for (int u = 0; u < units; ++u) {
                const qsizetype k = qsizetype(common) + u;
                const quint64 v = k < name.size() ? name[k].unicode() : 0;
                if (bytes && v >= 0x100)
                    return false;
                key = (key << bits) | v;
            }
            keyed[i] = SlotKey{descending ? ~key : key, quint32(i)};
        }
        return true;
    };
    if (!makeKeys(true))
        makeKeys(false);
    RadixSortByKey(keyed, scratch.other);

    std::vector<int> order(n);
    std::vector<std::pair<QString, int>> run;
    for (size_t from = 0; from < n;) {
        size_t to = from + 1;
        while (to < n && keyed[to].key == keyed[from].key)
            ++to;
        if (to - from == 1) {
            order[from] = int(keyed[from].slot);
        } else {
            run.clear();
            for (size_t k = from; k < to; ++k) {
                const QStringView name = fold(keyed[k].slot);
                run.emplace_back(name.toString(), int(keyed[k].slot));
            }
            std::stable_sort(run.begin(), run.end(), [descending](const auto& a, const auto& b) {
                const int c = QStringView(a.first).compare(QStringView(b.first), Qt::CaseSensitive);
                return descending ? c > 0 : c < 0;
            });
            for (size_t k = from; k < to; ++k)
                order[k] = run[k - from].second;
        }
        from = to;
    }
    return order;
}

} // namespace

std::vector<int> StableOrderByName(int count, const std::function<QStringView(int)>& nameOf, bool descending)
{
    const size_t n = size_t(std::max(0, count));
    QCollator& collator = Collator();
    const bool plain = collator.locale().language() == QLocale::C;
    if (plain && n >= kRadixFrom)
        return PlainOrderByKeys(n, nameOf, descending);
    std::vector<char16_t> text;
    text.reserve(n * 16);
    std::vector<NameSlot> named(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = text.size();
        AppendFolded(text, nameOf(int(i)));
        NameSlot& slot = named[i];
        slot.start = quint32(from);
        slot.length = quint32(text.size() - from);
        slot.index = qint32(i);
        slot.SetHead(QStringView(text.data() + from, qsizetype(slot.length)));
    }
    const auto folded = [&text](const NameSlot& s) {
        return QStringView(text.data() + s.start, qsizetype(s.length));
    };

    // Without a locale's collation (the C locale) the collator compares the
    // names folded once more, unit by unit; folding is idempotent, so on
    // folded names that is the plain comparison of their UTF-16 units. A real
    // collation is slow to run per comparison: its keys are made once.
    std::vector<QCollatorSortKey> keys;
    if (!plain) {
        keys.reserve(n);
        for (const NameSlot& s : named)
            keys.push_back(collator.sortKey(folded(s).toString()));
    }
    const auto compare = [&](const NameSlot& a, const NameSlot& b) {
        if (plain) {
            if (const int c = NameSlot::CompareHeads(a, b))
                return c;
            return folded(a).compare(folded(b), Qt::CaseSensitive);
        }
        const QStringView fa = folded(a);
        const QStringView fb = folded(b);
        if (fa == fb)
            return 0;
        const int c = keys[size_t(a.index)].compare(keys[size_t(b.index)]);
        if (c != 0)
            return c;
        return fa.compare(fb, Qt::CaseSensitive);
    };
    std::stable_sort(named.begin(), named.end(), [&](const NameSlot& a, const NameSlot& b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = named[i].index;
    return order;
}
