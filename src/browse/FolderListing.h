#pragma once

#include "platform/FileKind.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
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
    qint64 size = 0; // bytes

    // The modification as local wall-clock time with its offset.
    QDateTime Date() const { return QDateTime::fromSecsSinceEpoch(dateSecs, Qt::OffsetFromUTC, dateOffset); }
    // Whole seconds, rounded down (also before 1970), as a listing has them.
    void SetDate(const QDateTime& date)
    {
        const qint64 ms = date.toMSecsSinceEpoch();
        dateSecs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        dateOffset = date.offsetFromUtc();
    }
};

// Names as a folder was read, one after another in one block, before they
// become the entries' strings: name i is text[start[i]] up to start[i + 1].
struct ReadNames
{
    std::vector<char16_t> text;
    std::vector<quint32> start;

    bool IsEmpty() const { return start.empty(); }
    QStringView Name(size_t i) const
    {
        return QStringView(text.data() + start[i], qsizetype(start[i + 1] - start[i]));
    }
    void Clear()
    {
        text.clear();
        start.clear();
    }
    void Swap(ReadNames& other)
    {
        text.swap(other.text);
        start.swap(other.start);
    }
};

// The current folder's picture and media files in display order.
class FolderListing
{
public:
    QString folder; // ends in '/'
    std::vector<ListingEntry> entries;
    // Between ReadFolderFiles and SortListing: the entries' names, whose
    // fileName is still empty.
    ReadNames readNames;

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
        readNames.Clear();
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
// The same, but the names stay in the listing's readNames until SortListing
// makes them, in display order: the names then lie in memory in the order
// they are shown, looked up and let go, which in a folder of many thousands
// costs far less than names scattered by the sort. On a failure the names
// read so far are made as ListFolderFiles leaves them.
void ReadFolderFiles(FolderListing& listing, const QString& folder);

enum class SortKey
{
    Name,
    Size,
    Date
};
enum class SortOrder
{
    Ascending,
    Descending
};

// Stable sort in place: an entry passes an earlier one only when its key is
// strictly smaller (ascending) or greater (descending), so ties keep the
// listing order. Names compare case-blind with the program's one comparison.
// Names still in readNames are made into the entries' strings in the new order.
void SortListing(FolderListing& listing, SortKey key, SortOrder order);
