#include "browse/FolderListing.h"

#include "platform/Error.h"
#include "platform/TextCompare.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

QString SystemErrorText(int err)
{
    return qt_error_string(err);
}

// Local wall-clock time of a file time, carrying the local offset of that
// instant. Qt's own local-time conversion re-reads the time-zone file for
// every value, which costs more than measuring the file.
QDateTime LocalDateTime(time_t secs)
{
    struct tm local;
    if (!localtime_r(&secs, &local))
        return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

// Closes the directory on every way out, also when a TarnivoError leaves.
struct DirCloser
{
    DIR* dir;
    ~DirCloser()
    {
        if (dir)
            closedir(dir);
    }
};

} // namespace

void ListFolderFiles(FolderListing& listing, const QString& folder)
{
    listing.Clear();
    listing.folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');

    DirCloser closer{opendir(QFile::encodeName(listing.folder).constData())};
    if (!closer.dir)
        throw TarnivoError(SystemErrorText(errno));
    const int dirFd = dirfd(closer.dir);
    tzset(); // once here, not once per file as a Qt::LocalTime conversion does

    for (;;) {
        errno = 0;
        const dirent* d = readdir(closer.dir);
        if (!d) {
            if (errno != 0)
                throw TarnivoError(SystemErrorText(errno));
            break;
        }
        if (d->d_type == DT_DIR)
            continue; // also skips "." and ".."
        const QString name = QFile::decodeName(d->d_name);
        if (PictureKindOf(name) == 0)
            continue;

        struct stat st;
        if (fstatat(dirFd, d->d_name, &st, 0) != 0) {
            const int err = errno;
            // A link whose target is gone is still an entry of the folder;
            // it is listed with the link's own length and date.
            if (err != ENOENT || fstatat(dirFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                throw TarnivoError(SystemErrorText(err));
        }
        if (S_ISDIR(st.st_mode))
            continue;

        ListingEntry e;
        e.fullPath = listing.folder + name;
        e.fileName = name;
        e.date = LocalDateTime(st.st_mtim.tv_sec);
        e.size = qint64(st.st_size);
        listing.entries.push_back(std::move(e));
    }
}

void SortListing(FolderListing& listing, SortKey key, SortOrder order)
{
    const size_t n = listing.entries.size();
    if (n < 2)
        return;
    std::vector<int> perm(n);
    for (size_t i = 0; i < n; ++i)
        perm[i] = int(i);

    const bool descending = order == SortOrder::Descending;
    if (key == SortKey::Name) {
        std::vector<NameKey> keys;
        keys.reserve(n);
        for (const ListingEntry& e : listing.entries)
            keys.push_back(MakeNameKey(e.fileName));
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const int c = CompareNameKeys(keys[size_t(a)], keys[size_t(b)]);
            return descending ? c > 0 : c < 0;
        });
    } else {
        std::vector<qint64> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const ListingEntry& e = listing.entries[i];
            keys[i] = key == SortKey::Size ? e.size : e.date.toSecsSinceEpoch();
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
