#include "browse/FolderListing.h"

#include "platform/FolderReader.h"
#include "platform/KeyOrder.h"
#include "platform/LocalTime.h"
#include "platform/TextCompare.h"

#include <QFile>

#include <algorithm>

void ReadFiles::Append(QByteArrayView name, qint64 dateSecs, qint32 dateOffset, qint64 size)
{
    if (start_.empty())
        start_.push_back(0);
    const size_t at = block_.size();
    block_.resize(at + kFactUnits + size_t(name.size()));
    char16_t* out = block_.data() + at;
    std::memcpy(out, &dateSecs, sizeof dateSecs);
    std::memcpy(out + 4, &size, sizeof size);
    std::memcpy(out + 8, &dateOffset, sizeof dateOffset);
    out += kFactUnits;
    // Most names are plain ASCII, widened without a string of their own.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            block_.resize(at + kFactUnits);
            const QString decoded = QFile::decodeName(name.toByteArray());
            block_.insert(block_.end(), decoded.utf16(), decoded.utf16() + decoded.size());
            break;
        }
        *out++ = char16_t(c);
    }
    start_.push_back(quint32(block_.size()));
}

ListingEntry ReadFiles::Entry(size_t i) const
{
    ListingEntry e;
    const QStringView name = Name(i);
    e.fileName = QString(reinterpret_cast<const QChar*>(name.utf16()), name.size());
    e.dateSecs = DateSecs(i);
    e.dateOffset = Fact<qint32>(i, 8);
    e.size = Size(i);
    return e;
}

namespace {

// The read files become the entries, file order[i] (file i when order is
// empty) at place i. The entries and their names are made one after
// another, so the names follow each other in memory as the entries do.
void TakeReadFiles(FolderListing& listing, const std::vector<int>& order)
{
    const ReadFiles& read = listing.readFiles;
    const size_t n = read.Count();
    listing.entries.clear();
    listing.entries.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // After a sort the records are read out of order. Where a record
        // begins is asked for before the record, so that neither is waited
        // for once a folder's records outgrow the processor's cache.
        if (!order.empty()) {
            constexpr size_t kAhead = 8;
            if (i + 2 * kAhead < n)
                read.PrefetchStart(size_t(order[i + 2 * kAhead]));
            if (i + kAhead < n)
                read.Prefetch(size_t(order[i + kAhead]));
        }
        listing.entries.push_back(read.Entry(order.empty() ? i : size_t(order[i])));
    }
    listing.readFiles.Clear();
}

// The positions 0 to n - 1 in display order, ties in their given order.
std::vector<int> DisplayOrder(size_t n, SortKey key, SortOrder order, const std::function<QStringView(int)>& nameOf,
                              const std::function<qint64(size_t)>& sizeOf,
                              const std::function<qint64(size_t)>& dateOf)
{
    const bool descending = order == SortOrder::Descending;
    if (key == SortKey::Name)
        return StableOrderByName(int(n), nameOf, descending);
    return StableOrderByValue(n, key == SortKey::Size ? sizeOf : dateOf, descending);
}

// Moves entry perm[i] to place i along the permutation's cycles: a second
// array of a hundred thousand entries would be fresh memory each time.
void PermuteEntries(std::vector<ListingEntry>& e, std::vector<int>& perm)
{
    const size_t n = e.size();
    for (size_t start = 0; start < n; ++start) {
        if (perm[start] < 0 || size_t(perm[start]) == start)
            continue;
        ListingEntry first = std::move(e[start]);
        size_t to = start;
        // The cycle is known ahead from perm, which is small: the entry a few
        // steps on is asked for while this one moves.
        size_t ahead = start;
        for (int k = 0; k < 6 && size_t(perm[ahead]) != start; ++k)
            ahead = size_t(perm[ahead]);
        while (size_t(perm[to]) != start) {
            const size_t from = size_t(perm[to]);
            if (ahead != start) {
                ahead = size_t(perm[ahead]);
                __builtin_prefetch(&e[ahead]);
            }
            e[to] = std::move(e[from]);
            perm[to] = -1;
            to = from;
        }
        e[to] = std::move(first);
        perm[to] = -1;
    }
}

} // namespace

void ReadFolderFiles(FolderListing& listing, const QString& folder)
{
    listing.Clear();
    listing.folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');

    // Only names of the program's kinds are measured; a file that vanishes
    // before it is measured fails the listing, as any unreadable entry does.
    FolderReadOptions options;
    // Decided on the name's bytes, so that files of other kinds cost no text.
    options.acceptNameBytes = [](QByteArrayView name) { return PictureKindOf(name) != 0; };
    options.vanishedIsError = true;
    RefreshLocalTimeZone();
    ReadFiles& read = listing.readFiles;
    try {
        ReadFolderBytes(listing.folder, options, [&read](QByteArrayView name, FolderEntry&& f) {
            // Regular files only: opening a FIFO or a device would block a decode.
            // A broken link is listed with its own facts; it fails as a picture.
            if (f.kind != EntryKind::File && f.kind != EntryKind::BrokenLink)
                return;
            read.Append(name, f.modifiedSecs, LocalUtcOffset(f.modifiedSecs), f.size);
        });
    } catch (...) {
        TakeReadFiles(listing, {});
        throw;
    }
}

void ListFolderFiles(FolderListing& listing, const QString& folder)
{
    ReadFolderFiles(listing, folder);
    TakeReadFiles(listing, {});
}

void SortListing(FolderListing& listing, SortKey key, SortOrder order)
{
    const ReadFiles& read = listing.readFiles;
    if (!read.IsEmpty()) {
        const size_t n = read.Count();
        const std::vector<int> perm = DisplayOrder(
            n, key, order, [&read](int i) { return read.Name(size_t(i)); },
            [&read](size_t i) { return read.Size(i); }, [&read](size_t i) { return read.DateSecs(i); });
        TakeReadFiles(listing, perm);
        return;
    }
    std::vector<ListingEntry>& e = listing.entries;
    if (e.size() < 2)
        return;
    std::vector<int> perm = DisplayOrder(
        e.size(), key, order, [&e](int i) { return QStringView(e[size_t(i)].fileName); },
        [&e](size_t i) { return e[i].size; }, [&e](size_t i) { return e[i].dateSecs; });
    PermuteEntries(e, perm);
}
