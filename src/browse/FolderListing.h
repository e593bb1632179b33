#pragma once

#include "codecs/FileKind.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstring>
#include <limits>
#include <vector>

// One file of the current folder; entry i is shown by grid cell i.
// Kept small and with one block of its own (the name): a folder may list
// a hundred thousand of them. The path is the listing's folder and the name.
struct ListingEntry
{
    QString fileName;      // as the folder listing gave it
    qint64 dateSecs = 0;   // last modification, whole seconds since the epoch
    qint32 dateOffset = 0; // the local offset from UTC at that instant, seconds
    int picWidth = 0;      // pixels; 0 until a thumbnail is made or read from the catalog
    int picHeight = 0;
    qint32 takenOffset = 0; // with takenSecs
    qint64 size = 0;        // bytes
    // When the picture was taken (the modification when it records none),
    // seconds since the epoch; kTakenUnread until ReadTakenDates reads it.
    static constexpr qint64 kTakenUnread = std::numeric_limits<qint64>::min();
    qint64 takenSecs = kTakenUnread;

    // The modification as local wall-clock time with its offset.
    QDateTime Date() const { return QDateTime::fromSecsSinceEpoch(dateSecs, Qt::OffsetFromUTC, dateOffset); }
    QDateTime Taken() const
    {
        return takenSecs == kTakenUnread
                   ? Date()
                   : QDateTime::fromSecsSinceEpoch(takenSecs, Qt::OffsetFromUTC, takenOffset);
    }
    // Whole seconds, rounded down (also before 1970), as a listing has them.
    void SetDate(const QDateTime& date)
    {
        const qint64 ms = date.toMSecsSinceEpoch();
        dateSecs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        dateOffset = date.offsetFromUtc();
    }
};

// Files as a folder was read, before they are put in display order: each
// one's facts and name in a record, the records one after another in one
// block, so that reading a folder makes no string per file and the sort
// that follows finds a file's facts and name in one place.
class ReadFiles
{
public:
    bool IsEmpty() const { return start_.empty(); }
    size_t Count() const { return start_.empty() ? 0 : start_.size() - 1; }
    // The name as QFile::decodeName gives it.
    void Append(QByteArrayView name, qint64 dateSecs, qint32 dateOffset, qint64 size);
    QStringView Name(size_t i) const
    {
        return QStringView(block_.data() + start_[i] + kFactUnits,
                           qsizetype(start_[i + 1] - start_[i] - kFactUnits));
    }
    qint64 DateSecs(size_t i) const { return Fact<qint64>(i, 0); }
    qint64 Size(size_t i) const { return Fact<qint64>(i, 4); }
    // File i as a listing entry, its name made.
    ListingEntry Entry(size_t i) const;
    // Asks for file i's record ahead of its use; it most often spans two
    // cache lines.
    void Prefetch(size_t i) const
    {
        const char* at = reinterpret_cast<const char*>(block_.data() + start_[i]);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 63);
    }
    // Asks for where file i's record begins, a step before Prefetch(i).
    void PrefetchStart(size_t i) const { __builtin_prefetch(&start_[i]); }
    // Emptied, the memory given back.
    void Clear()
    {
        std::vector<char16_t>().swap(block_);
        std::vector<quint32>().swap(start_);
    }

private:
    // A record: the date's seconds, the size (four units each), the date's
    // offset (two units), then the name.
    static constexpr quint32 kFactUnits = 10;
    template <typename T> T Fact(size_t i, quint32 unit) const
    {
        T v;
        std::memcpy(&v, block_.data() + start_[i] + unit, sizeof v);
        return v;
    }

    std::vector<char16_t> block_;
    std::vector<quint32> start_; // where record i begins; one more at the end
};

// The current folder's picture and media files in display order.
class FolderListing
{
public:
    QString folder; // ends in '/'
    std::vector<ListingEntry> entries;
    // Between ReadFolderFiles and SortListing: the files read, which are
    // not yet entries.
    ReadFiles readFiles;
    // Where a sort puts the entries in their new order before the two
    // swap; kept, its entries without names, so that the next sort finds
    // its memory ready.
    std::vector<ListingEntry> sortSpace;

    int Count() const { return int(entries.size()); }
    // The name the rest of the program knows the count by.
    int ListingCount() const { return Count(); }
    bool IsEmpty() const { return entries.empty(); }
    ListingEntry& operator[](int i) { return entries[size_t(i)]; }
    const ListingEntry& operator[](int i) const { return entries[size_t(i)]; }
    QString FullPath(int i) const { return folder + entries[size_t(i)].fileName; }
    void Clear()
    {
        folder.clear();
        entries.clear();
        readFiles.Clear();
        std::vector<ListingEntry>().swap(sortSpace);
    }
};

// Rebuilds the listing from the files of the folder (dot-files included)
// whose kind is not 0, in the order the file system lists them, with picture
// sizes 0. Only regular files are listed: a link to one is listed with the
// file's size and date, a broken link with its own; folders, links to
// folders, FIFOs, devices and sockets are not. Does not sort. Throws
// TarnivoError with the system's description when the folder cannot be read
// or a file vanishes while it is measured; the listing then holds what was
// built so far.
void ListFolderFiles(FolderListing& listing, const QString& folder);
// The same, but the files stay in the listing's readFiles, and entries is
// empty, until SortListing makes the entries in display order: their names
// then lie in memory in the order they are shown, looked up and let go,
// which in a folder of many thousands costs far less than names scattered
// by the sort. On a failure the files read so far are made entries as
// ListFolderFiles leaves them.
void ReadFolderFiles(FolderListing& listing, const QString& folder);

enum class SortKey
{
    Name,
    Size,
    Date,
    Taken // 撮影日: the date taken, the modification when none is recorded
};
enum class SortOrder
{
    Ascending,
    Descending
};

// Stable sort in place: an entry passes an earlier one only when its key is
// strictly smaller (ascending) or greater (descending), so ties keep the
// listing order. Names compare case-blind with the program's one comparison.
// Files still in readFiles are made the entries, in the new order.
// By Taken, the dates are read first (ReadTakenDates).
void SortListing(FolderListing& listing, SortKey key, SortOrder order);

// Reads the date taken of every entry not yet read, files side by side on
// the pool's threads; a file that records none takes its modification.
void ReadTakenDates(FolderListing& listing);
