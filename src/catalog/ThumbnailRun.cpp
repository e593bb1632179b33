#include "catalog/ThumbnailRun.h"

#include "browse/GridCells.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "catalog/ExactNameIndex.h"
#include "catalog/ThumbnailPipeline.h"
#include "catalog/ThumbnailStore.h"
#include "codecs/Pictures.h"
#include "platform/SqliteDb.h"

#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

namespace {

// Decodes asked for ahead of the cell being applied, per worker thread.
constexpr int kAheadPerThread = 6;

// Enough of a stored PNG to pass its header chunks and reach the pixels.
constexpr int kPictureStartBytes = 512;

// Marks for making again each current cell whose stored thumbnail was made
// at another screen scale than scale. Only the first bytes of each stored
// picture are read: the scale sits before the pixels. Without a catalog to
// read nothing is marked (storing the run's rows says so).
void MarkRowsOfAnotherScale(const QString& catalogPath, const QString& folder,
                            const std::vector<ListingEntry>& files, const GridCells& cells, double scale,
                            std::vector<char>& remake)
{
    const int n = int(files.size());
    try {
        const auto db = CatalogDb::Open(catalogPath);
        const auto dirId = CatalogRows::FindDir(*db, folder);
        if (!dirId)
            return;
        ExactNameIndex index(n, [&files](int i) { return QStringView(files[size_t(i)].fileName); });
        std::vector<char> seen(size_t(n), 0);
        const auto look = [&](const CatalogRows::RowName& row, QByteArrayView start) {
            const int i = index.Find(row.fileName);
            // Rows come by FileID: of rows with one name the first counts.
            if (i < 0 || seen[size_t(i)])
                return;
            seen[size_t(i)] = 1;
            const std::optional<double> stored = StoredThumbnailScale(start);
            if (stored && !SameThumbnailScale(*stored, scale) && !cells.IsStale(i) && cells.HasPicture(i))
                remake[size_t(i)] = 1;
        };
        CatalogRows::ForEachPictureStart(*db, *dirId, kPictureStartBytes, look);
    } catch (const DbError&) {
    }
}

} // namespace

ThumbnailRunResult MakeCellThumbnails(const QString& catalogPath, const QString& folder,
                                      FolderListing& listing, GridCells& cells, const ThumbnailCell& cell,
                                      ThumbnailPick pick, ThumbnailPipeline& pipeline,
                                      const ThumbnailRunFeedback& feedback, bool recheckSizes,
                                      bool recheckColours)
{
    ThumbnailRunResult result;
    // Everything the rows are made of is taken now: the folder, and each
    // file's name, date and size as listed.
    const QString filesFolder = listing.folder;
    const std::vector<ListingEntry> files = listing.entries;
    const int n = int(files.size());
    // Files of another folder are never stored under this one.
    if (n == 0 || cells.Count() != n || filesFolder != folder)
        return result;
    const auto pathOf = [&](int i) { return filesFolder + files[size_t(i)].fileName; };

    // Cells whose current row is made again: made turned, made under the other
    // colour choice, or at another scale. A row whose size is not the file's
    // upright one was made turned. Each
    // file's header and EXIF block are read for it: on the pool's threads, while
    // this one keeps the window answering and the stop button working.
    std::vector<char> remake(size_t(n), 0);
    if ((recheckSizes || recheckColours) && pick == ThumbnailPick::MissingOrStale) {
        QList<int> kept;
        for (int i = 0; i < n; ++i)
            if (!cells.IsStale(i) && cells.HasPicture(i))
                kept.append(i);
        QFuture<void> reading = QtConcurrent::map(kept, [&](int i) {
            const ListingEntry& e = files[size_t(i)];
            const PictureFile file = PictureFileOf(pathOf(i));
            if (recheckSizes) {
                const QSize upright = UprightSizeOf(file);
                remake[size_t(i)] = upright.isValid() && upright != QSize(e.picWidth, e.picHeight);
            }
            if (recheckColours && !remake[size_t(i)])
                remake[size_t(i)] = MayCarryColourProfile(file);
        });
        while (!reading.isFinished()) {
            if (!feedback.work.KeepGoing()) {
                reading.cancel();
                reading.waitForFinished();
                return result;
            }
            if (feedback.yield)
                feedback.yield();
            QThread::msleep(2);
        }
    }
    if (pick == ThumbnailPick::MissingOrStale)
        MarkRowsOfAnotherScale(catalogPath, folder, files, cells, cell.scale, remake);
    std::vector<int> todo;
    for (int i = 0; i < n; ++i) {
        const bool wanted = pick == ThumbnailPick::Selected
                                ? cells.IsSelected(i)
                                : (cells.IsStale(i) || !cells.HasPicture(i) || remake[size_t(i)]);
        if (wanted)
            todo.push_back(i);
    }
    if (todo.empty()) {
        result.complete = true;
        return result;
    }
    if (feedback.first)
        std::stable_partition(todo.begin(), todo.end(), feedback.first);

    // The cell still shows the file the run decoded.
    const auto sameCell = [&](int i) {
        return i < listing.Count() && cells.Count() == listing.Count() && listing.folder == filesFolder &&
               listing[i].fileName == files[size_t(i)].fileName;
    };

    ThumbnailStore store(catalogPath, folder);
    // Rows stored but not yet committed. Once a batch is in the catalog its
    // cells are served from there, so a run over a large folder holds only a
    // batch of pictures and the cache.
    struct Pending
    {
        int cell;
        qint64 fileId;
    };
    std::vector<Pending> pending;
    store.onCommitted = [&] {
        for (const Pending& p : pending)
            if (feedback.committed && sameCell(p.cell) && !cells.OwnPicture(p.cell).isNull())
                feedback.committed(p.cell, p.fileId, cells.OwnPicture(p.cell));
        pending.clear();
    };
    const auto fail = [&](const QString& fullPath) {
        if (feedback.failed)
            feedback.failed(fullPath);
    };

    pipeline.Cancel();
    const int ahead = std::max(2, pipeline.ThreadCount() * kAheadPerThread);
    size_t requested = 0;
    const auto requestAhead = [&](size_t from) {
        requested = std::max(requested, from);
        while (requested < todo.size() && requested < from + size_t(ahead)) {
            const int i = todo[requested++];
            if (PictureKindOf(files[size_t(i)].fileName) == 1)
                pipeline.Request(i, pathOf(i), cell);
        }
    };

    const bool counted = pick == ThumbnailPick::MissingOrStale;
    size_t k = 0;
    for (; k < todo.size(); ++k) {
        if (!feedback.work.KeepGoing())
            break;
        const int i = todo[k];
        const ListingEntry& file = files[size_t(i)];
        requestAhead(k);
        if (counted && feedback.fileStarted)
            feedback.fileStarted(file);

        ThumbnailPipeline::Result r;
        if (PictureKindOf(file.fileName) == 1) {
            if (!pipeline.Wait(i))
                break; // the program is ending
            r = pipeline.Take(i);
        } else {
            r.made = MakeThumbnail(pathOf(i), cell);
            if (r.made.ok)
                r.png = EncodeThumbnail(r.made.thumbnail);
        }
        const bool made = r.made.ok && !r.png.isEmpty();

        if (sameCell(i)) {
            if (made) {
                cells.SetPicture(i, r.made.thumbnail);
                listing[i].picWidth = r.made.pictureSize.width();
                listing[i].picHeight = r.made.pictureSize.height();
            } else {
                // A picture that cannot be decoded leaves its cell empty.
                cells.ClearPicture(i);
                listing[i].picWidth = 0;
                listing[i].picHeight = 0;
            }
            cells.SetStale(i, false);
            cells.Select(i, false);
            if (counted)
                cells.InvalidateCaption(i);
        }
        if (!made)
            fail(pathOf(i));
        if (counted) {
            if (feedback.first)
                feedback.work.Progress(qint64(k) + 1, qint64(todo.size()));
            else
                feedback.work.Progress(i + 1, n);
        }
        if (made) {
            ++result.made;
            try {
                const qint64 id = store.Store(file, r.png, r.made.pictureSize);
                if (sameCell(i))
                    pending.push_back({i, id});
            } catch (const DbError& e) {
                result.catalogError = e.Description();
                fail(pathOf(i));
                break;
            }
        }
        if (feedback.yield)
            feedback.yield();
    }
    pipeline.Cancel();
    // What was stored before a failure may still reach the catalog.
    try {
        store.Commit();
    } catch (const DbError& e) {
        if (result.catalogError.isEmpty())
            result.catalogError = e.Description();
    }
    // Rows never committed were rolled back with their batch.
    for (const Pending& p : pending)
        fail(pathOf(p.cell));
    store.onCommitted = nullptr;
    result.complete = k == todo.size() && result.catalogError.isEmpty();
    return result;
}
