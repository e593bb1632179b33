#pragma once

#include "browse/CellPictureSource.h"
#include "browse/FolderListing.h"
#include "catalog/Thumbnailer.h"
#include "platform/FolderReader.h"

#include "platform/WorkHooks.h"
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <utility>
#include <vector>

class QProgressBar;
class ThumbnailGrid;

// What a catalog load tells while it runs: the status text "DB読み出し中．．．"
// ("" at the end), and its progress from (0, entries) when it starts, in
// hundredths, to (entries, entries) when it ends, however it ends.
using CatalogLoadFeedback = WorkHooks;

// A load's progress on a bar: shown from the start, hidden at the end.
std::function<void(qint64 done, qint64 total)> ProgressOnBar(QProgressBar* bar);

// Fills the grid's cells from the catalog (LoadThumbnailsFromCatalog) and
// then serves their stored thumbnails to the grid.
//
// A load reads the folder's rows in one query without their pictures; each
// matched cell is marked with its thumbnail's size, and the pictures of the
// cells on screen are read and decoded before the load returns. Every other
// picture is read by its FileID and decoded on a worker thread when its cell
// is painted, then kept in a cache bounded in bytes; the grid repaints the
// cell when it arrives. Requests for cells that have left the screen are
// dropped when the visible range changes; a result that arrives after the
// next load (or Forget, or CatalogReplaced) is thrown away.
//
// A later read asks for the row by FileID and takes its picture only while
// the row still belongs to the cell's file (the folder's Dir名 and the
// File名): FileIDs are used again after a catalog is cleared, a batch rolled
// back or another catalog chosen, and then name other files. Such a cell is
// left empty, never given another file's picture. When the catalog file at
// the path is found replaced, the cached pictures are dropped.
class CatalogThumbnails : public QObject, public CellPictureSource
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultCacheBytes = 64LL * 1024 * 1024;

    CatalogThumbnails(ThumbnailGrid* grid, qint64 cacheBytes = kDefaultCacheBytes, QObject* parent = nullptr);
    ~CatalogThumbnails() override;

    using Feedback = CatalogLoadFeedback;

    // Puts each row of the folder into the cell of the entry of exactly the
    // same name (the first such row in name order), takes the picture size
    // into the listing, rebuilds the caption and marks the frame stale when
    // the row's date or size differ from the file's. Dates are compared as
    // the local wall-clock text the catalog holds, so a file changed in the
    // repeated hour of a daylight-saving change is current. Opens no picture
    // file.
    // Throws DbError (no catalog, a damaged one); the pointer, the bar and
    // the status text are put back all the same.
    void Load(const QString& catalogPath, const QString& folder, FolderListing& listing,
              const ThumbnailCell& cell, const Feedback& feedback = {});

    // The cells were rebuilt for another listing: nothing is known of them.
    void Forget();

    // The catalog was cleared or another one chosen (catalogPath, possibly
    // the same path): cached pictures and reads in flight are dropped, and
    // the cells are read again from catalogPath as they are painted, each
    // only from a row that still belongs to its file.
    void CatalogReplaced(const QString& catalogPath);

    // A thumbnail made since the load whose row is committed: from now on it
    // is served like a loaded one, from the cache or again from the catalog,
    // so the grid need not keep a copy of every picture a run makes.
    void Adopt(int cell, qint64 fileId, const QImage& picture);

    QImage CellPicture(int i) override;

    qint64 CachedBytes() const { return cache_.totalCost(); }
    qint64 CacheLimit() const { return cache_.maxCost(); }
    int RequestsWaiting() const { return int(wanted_.size()); }
    bool Fetching() const { return fetching_; }

signals:
    // A cell's stored picture has been read and the cell repainted (without
    // a picture when the row had none any more).
    void pictureArrived(int i);

private:
    struct Fetched
    {
        int cell = -1;
        QImage picture;
    };
    void OnVisibleRangeChanged(int first, int last);
    void ScheduleFetch();
    void StartFetch();
    void OnFetched(quint64 generation, FileIdentity catalogId, const std::vector<Fetched>& results);
    void Keep(int cell, const QImage& picture);
    void RefreshVisible();

    QPointer<ThumbnailGrid> grid_;
    QString catalogPath_;
    FileIdentity catalogId_;
    QString folder_;
    std::vector<qint64> fileIdOfCell_; // 0: no row, or nothing more to read
    std::vector<QString> nameOfCell_;  // the file each cell was loaded for
    QCache<int, QImage> cache_;
    QSet<int> wanted_;
    bool fetching_ = false;
    bool fetchScheduled_ = false;
    quint64 generation_ = 0;
    QThreadPool pool_;
};
