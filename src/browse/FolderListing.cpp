#include "browse/FolderListing.h"

#include "codecs/CameraRecord.h"

#include "platform/FolderReader.h"
#include "platform/KeyOrder.h"
#include "platform/LocalTime.h"
#include "platform/TextCompare.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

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

// The facts of listing entries as a sort asks for them; ReadFiles answers
// the same questions for files not yet made entries.
struct EntryFacts
{
    const std::vector<ListingEntry>& e;
    QStringView Name(size_t i) const { return e[i].fileName; }
    qint64 Size(size_t i) const { return e[i].size; }
    qint64 DateSecs(size_t i) const { return e[i].dateSecs; }
    qint64 TakenSecs(size_t i) const { return e[i].takenSecs; }
};

// The positions 0 to n - 1 of facts in display order, ties in their given
// order.
template <typename Facts>
std::vector<int> DisplayOrder(size_t n, SortKey key, SortOrder order, const Facts& facts)
{
    const bool descending = order == SortOrder::Descending;
    if (key == SortKey::Name)
        return StableOrderByName(
            int(n), [&facts](int i) { return facts.Name(size_t(i)); }, descending);
    if (key == SortKey::Size)
        return StableOrderByValue(
            n, [&facts](size_t i) { return facts.Size(i); }, descending);
    if constexpr (requires { facts.TakenSecs(0); }) {
        if (key == SortKey::Taken)
            return StableOrderByValue(
                n, [&facts](size_t i) { return facts.TakenSecs(i); }, descending);
    }
    return StableOrderByValue(
        n, [&facts](size_t i) { return facts.DateSecs(i); }, descending);
}

// Puts entry perm[i] at place i. The entries are gathered into the
// listing's sort space, which then becomes the entries: the gather's reads
// do not depend on each other, so they overlap where moving entries along
// the permutation's cycles waits on each in turn. What the gather leaves
// behind are entries without names, kept as the next sort's space.
void PermuteEntries(FolderListing& listing, const std::vector<int>& perm)
{
    std::vector<ListingEntry>& e = listing.entries;
    std::vector<ListingEntry>& out = listing.sortSpace;
    const size_t n = e.size();
    out.resize(n);
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            // An entry most often spans two cache lines.
            const char* ahead = reinterpret_cast<const char*>(&e[size_t(perm[i + kAhead])]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(ListingEntry) - 1);
        }
        out[i] = std::move(e[size_t(perm[i])]);
    }
    e.swap(out);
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
    if (key == SortKey::Taken) {
        // The dates come from the files: the entries are made first.
        if (!listing.readFiles.IsEmpty())
            TakeReadFiles(listing, {});
        ReadTakenDates(listing);
    }
    const ReadFiles& read = listing.readFiles;
    if (!read.IsEmpty()) {
        const size_t n = read.Count();
        TakeReadFiles(listing, DisplayOrder(n, key, order, read));
        return;
    }
    std::vector<ListingEntry>& e = listing.entries;
    if (e.size() < 2)
        return;
    PermuteEntries(listing, DisplayOrder(e.size(), key, order, EntryFacts{e}));
}

void ReadTakenDates(FolderListing& listing)
{
    std::vector<int> unread;
    for (int i = 0; i < listing.Count(); ++i)
        if (listing[i].takenSecs == ListingEntry::kTakenUnread)
            unread.push_back(i);
    if (unread.empty())
        return;
    QtConcurrent::blockingMap(unread, [&listing](int i) {
        ListingEntry& e = listing[i];
        if (const auto taken = DateTakenOfFile(listing.folder + e.fileName)) {
            e.takenSecs = taken->toSecsSinceEpoch();
            e.takenOffset = taken->offsetFromUtc();
        } else {
            e.takenSecs = e.dateSecs;
            e.takenOffset = e.dateOffset;
        }
    });
}
