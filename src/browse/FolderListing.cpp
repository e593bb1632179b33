#include "browse/FolderListing.h"

#include "platform/FolderReader.h"
#include "platform/LocalTime.h"
#include "platform/TextCompare.h"

#include <QFile>

#include <algorithm>

namespace {

// Appends a name as QFile::decodeName gives it; most names are plain ASCII,
// which is widened without a string of its own.
void AppendName(std::vector<char16_t>& text, QByteArrayView bytes)
{
    const size_t at = text.size();
    text.resize(at + size_t(bytes.size()));
    char16_t* out = text.data() + at;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            text.resize(at);
            const QString decoded = QFile::decodeName(bytes.toByteArray());
            text.insert(text.end(), decoded.utf16(), decoded.utf16() + decoded.size());
            return;
        }
        *out++ = char16_t(c);
    }
}

// Entry i gets the name at order[i] of the read names (its own when order is
// empty). The names are made one after another, so they follow each other
// in memory as the entries do.
void MakeNames(FolderListing& listing, const std::vector<int>& order)
{
    const ReadNames& names = listing.readNames;
    const size_t n = listing.entries.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t from = order.empty() ? i : size_t(order[i]);
        // The block is read out of order after a sort: ask for a name ahead.
        if (!order.empty() && i + 8 < n)
            __builtin_prefetch(names.text.data() + names.start[size_t(order[i + 8])]);
        const QStringView name = names.Name(from);
        listing.entries[i].fileName = QString(reinterpret_cast<const QChar*>(name.utf16()), name.size());
    }
    ReadNames().Swap(listing.readNames);
}

// Moves entry perm[i] to place i along the permutation's cycles: a second
// array of a hundred thousand entries would be fresh memory each time. perm
// is marked while walking and is as it was afterwards.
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
            perm[to] = ~perm[to];
            to = from;
        }
        e[to] = std::move(first);
        perm[to] = ~perm[to];
    }
    for (int& p : perm)
        if (p < 0)
            p = ~p;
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
    ReadNames& names = listing.readNames;
    names.start.push_back(0);
    try {
        ReadFolderBytes(listing.folder, options, [&listing, &names](QByteArrayView name, FolderEntry&& f) {
            // Regular files only: opening a FIFO or a device would block a decode.
            // A broken link is listed with its own facts; it fails as a picture.
            if (f.kind != EntryKind::File && f.kind != EntryKind::BrokenLink)
                return;
            AppendName(names.text, name);
            names.start.push_back(quint32(names.text.size()));
            ListingEntry e;
            e.dateSecs = f.modifiedSecs;
            e.dateOffset = LocalUtcOffset(f.modifiedSecs);
            e.size = f.size;
            listing.entries.push_back(std::move(e));
        });
    } catch (...) {
        MakeNames(listing, {});
        throw;
    }
}

void ListFolderFiles(FolderListing& listing, const QString& folder)
{
    ReadFolderFiles(listing, folder);
    MakeNames(listing, {});
}

void SortListing(FolderListing& listing, SortKey key, SortOrder order)
{
    const size_t n = listing.entries.size();
    const bool namesRead = !listing.readNames.IsEmpty();
    if (n < 2) {
        if (namesRead)
            MakeNames(listing, {});
        return;
    }
    const bool descending = order == SortOrder::Descending;
    std::vector<int> perm;
    if (key == SortKey::Name) {
        const auto nameOf = [&listing, namesRead](int i) {
            return namesRead ? listing.readNames.Name(size_t(i)) : QStringView(listing.entries[size_t(i)].fileName);
        };
        perm = StableOrderByName(int(n), nameOf, descending);
    } else {
        perm.resize(n);
        for (size_t i = 0; i < n; ++i)
            perm[i] = int(i);
        std::vector<qint64> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const ListingEntry& e = listing.entries[i];
            keys[i] = key == SortKey::Size ? e.size : e.dateSecs;
        }
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            return descending ? keys[size_t(a)] > keys[size_t(b)] : keys[size_t(a)] < keys[size_t(b)];
        });
    }
    PermuteEntries(listing.entries, perm);
    if (namesRead)
        MakeNames(listing, perm);
}
