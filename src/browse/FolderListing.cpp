#include "browse/FolderListing.h"

#include "platform/FolderReader.h"
#include "platform/LocalTime.h"
#include "platform/TextCompare.h"

#include <algorithm>

void ListFolderFiles(FolderListing& listing, const QString& folder)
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
    ReadFolder(listing.folder, options, [&listing](FolderEntry&& f) {
        // Regular files only: opening a FIFO or a device would block a decode.
        // A broken link is listed with its own facts; it fails as a picture.
        if (f.kind != EntryKind::File && f.kind != EntryKind::BrokenLink)
            return;
        ListingEntry e;
        e.fileName = std::move(f.name);
        e.dateSecs = f.modifiedSecs;
        e.dateOffset = LocalUtcOffset(f.modifiedSecs);
        e.size = f.size;
        listing.entries.push_back(std::move(e));
    });
}

void SortListing(FolderListing& listing, SortKey key, SortOrder order)
{
    const size_t n = listing.entries.size();
    if (n < 2)
        return;
    const bool descending = order == SortOrder::Descending;
    std::vector<int> perm;
    if (key == SortKey::Name) {
        perm = StableOrderByName(
            int(n), [&listing](int i) { return QStringView(listing.entries[size_t(i)].fileName); },
            descending);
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

    // Entries are moved into place along the permutation's cycles: a second
    // array of a hundred thousand entries would be fresh memory each time.
    std::vector<ListingEntry>& e = listing.entries;
    for (size_t start = 0; start < n; ++start) {
        if (perm[start] < 0 || size_t(perm[start]) == start)
            continue;
        ListingEntry first = std::move(e[start]);
        size_t to = start;
        while (size_t(perm[to]) != start) {
            const size_t from = size_t(perm[to]);
            e[to] = std::move(e[from]);
            perm[to] = -1;
            to = from;
        }
        e[to] = std::move(first);
        perm[to] = -1;
    }
}
