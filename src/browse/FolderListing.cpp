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

    std::vector<ListingEntry> sorted;
    sorted.reserve(n);
    for (int i : perm)
        sorted.push_back(std::move(listing.entries[size_t(i)]));
    listing.entries = std::move(sorted);
}
