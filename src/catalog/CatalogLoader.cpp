#include "catalog/CatalogLoader.h"

#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "catalog/ExactNameIndex.h"
#include "platform/DevicePixels.h"
#include "platform/FolderReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

namespace {

// Pictures read per trip to the catalog by the worker.
constexpr int kFetchBatch = 32;

// Pointer, progress and status text back as they were, however the load ends.
class LoadShow
{
public:
    LoadShow(const CatalogThumbnails::Feedback& f, int count) : f_(f), count_(count)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        f_.Progress(0, count_);
        f_.Status(QStringLiteral("DB読み出し中．．．"));
    }
    ~LoadShow()
    {
        f_.Progress(count_, count_);
        QGuiApplication::restoreOverrideCursor();
        f_.Status(QString());
    }
    void Step(int value)
    {
        // In hundredths: a repaint per cell of 30,000 would cost more than the load.
        if (value - shown_ >= std::max(1, count_ / 100)) {
            shown_ = value;
            f_.Progress(value, count_);
        }
    }

private:
    const CatalogThumbnails::Feedback& f_;
    int count_;
    int shown_ = 0;
};

// "YYYY-MM-DD HH:MM:SS" as seconds of a wall clock that runs on UTC's
// calendar; false for any other text or an impossible date or time.
bool WallSecondsOfText(QByteArrayView t, qint64& wall)
{
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return false;
    const auto num = [&t](int from, int len) {
        int v = 0;
        for (int k = from; k < from + len; ++k) {
            if (t[k] < '0' || t[k] > '9')
                return -1;
            v = v * 10 + (t[k] - '0');
        }
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    constexpr qint64 kJulianDayOf1970 = 2440588;
    wall = (date.toJulianDay() - kJulianDayOf1970) * 86400 + h * 3600 + mi * 60 + s;
    return true;
}

// The row's stored date names the same wall-clock second as the file's
// date: the texts would be equal. The hour repeated when daylight saving
// ends has one text for two instants, and counts as one.
bool SameWallClock(QByteArrayView stored, const ListingEntry& file)
{
    qint64 wall = 0;
    if (WallSecondsOfText(stored, wall))
        return file.dateSecs + file.dateOffset == wall;
    return QString::fromUtf8(stored) == CatalogDb::DateText(file.Date());
}

} // namespace

CatalogThumbnails::CatalogThumbnails(ThumbnailGrid* grid, qint64 cacheBytes, QObject* parent)
    : QObject(parent), grid_(grid)
{
    cache_.setMaxCost(cacheBytes);
    pool_.setMaxThreadCount(1);
    grid_->SetPictureSource(this);
    connect(grid_, &ThumbnailGrid::visibleRangeChanged, this, &CatalogThumbnails::OnVisibleRangeChanged);
}

CatalogThumbnails::~CatalogThumbnails()
{
    ++generation_;
    pool_.clear();
    pool_.waitForDone();
    if (grid_)
        grid_->SetPictureSource(nullptr);
}

void CatalogThumbnails::Forget()
{
    ++generation_;
    pool_.clear();
    fileIdOfCell_.clear();
    nameOfCell_.clear();
    cache_.clear();
    wanted_.clear();
}

void CatalogThumbnails::CatalogReplaced(const QString& catalogPath)
{
    ++generation_;
    pool_.clear();
    cache_.clear();
    wanted_.clear();
    catalogPath_ = catalogPath;
    catalogId_ = IdentityOfFile(catalogPath);
    RefreshVisible();
}

void CatalogThumbnails::RefreshVisible()
{
    if (!grid_ || grid_->FirstVisibleCell() < 0)
        return;
    const int last = std::min(grid_->LastVisibleCell(), grid_->ShownCellCount() - 1);
    for (int i = grid_->FirstVisibleCell(); i <= last; ++i)
        if (grid_->Cells().HasPicture(i))
            grid_->UpdateCell(i);
}

void CatalogThumbnails::Load(const QString& catalogPath, const QString& folder, FolderListing& listing,
                             const ThumbnailCell& cell, const Feedback& feedback)
{
    Forget();
    const int n = listing.Count();
    if (n == 0)
        return;
    catalogPath_ = catalogPath;
    catalogId_ = IdentityOfFile(catalogPath);
    folder_ = folder;
    fileIdOfCell_.assign(size_t(n), 0);
    nameOfCell_.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        nameOfCell_[size_t(i)] = listing[i].fileName;
    LoadShow show(feedback, n);

    auto db = CatalogDb::Open(catalogPath);
    const auto dirId = CatalogRows::FindDir(*db, folder);
    if (!dirId)
        return;
    // Names are matched exactly: a.jpg and A.jpg are two files. Rows mostly
    // come in the byte order of their names, but nothing promises it; of rows
    // with one name the lowest FileID (the first in name order) wins,
    // whichever comes first.
    ExactNameIndex index(n, [&listing](int i) { return QStringView(listing[i].fileName); });
    GridCells& cells = grid_->Cells();
    int matched = 0;
    CatalogRows::ForEachListRow(*db, *dirId, [&](const CatalogRows::ListRowView& row) {
        const int i = index.FindUtf8(row.fileName);
        if (i < 0)
            return;
        qint64& have = fileIdOfCell_[size_t(i)];
        if (have != 0 && have < row.fileId)
            return;
        if (have == 0)
            show.Step(++matched);
        have = row.fileId;
        ListingEntry& e = listing[i];
        e.picWidth = row.width;
        e.picHeight = row.height;
        // The size it was made at; the decoded picture corrects it if the
        // cell size has changed since. The caption is due again.
        cells.SetLoaded(i, ThumbnailScreenSize(QSize(row.width, row.height), cell),
                        !(row.size == e.size && SameWallClock(row.dateText, e)));
    });
    show.Step(n);

    // The cells on screen get their pictures before the first paint.
    const int first = std::max(0, grid_->FirstVisibleCell());
    const int last = std::min(n - 1, grid_->LastVisibleCell());
    for (int i = first; i <= last && grid_->FirstVisibleCell() >= 0; ++i) {
        const qint64 id = fileIdOfCell_[size_t(i)];
        if (id != 0)
            Keep(i, DecodeThumbnail(CatalogRows::PictureOfRow(*db, id)));
    }
}

void CatalogThumbnails::Adopt(int cell, qint64 fileId, const QImage& picture)
{
    if (!grid_ || cell < 0 || cell >= grid_->ShownCellCount() || picture.isNull())
        return;
    if (int(fileIdOfCell_.size()) < grid_->ShownCellCount()) {
        fileIdOfCell_.resize(size_t(grid_->ShownCellCount()), 0);
        nameOfCell_.resize(size_t(grid_->ShownCellCount()));
    }
    // Read again later only for a cell whose file is known, so the row can be checked.
    fileIdOfCell_[size_t(cell)] = nameOfCell_[size_t(cell)].isEmpty() ? 0 : fileId;
    wanted_.remove(cell);
    cache_.insert(cell, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes()));
    grid_->Cells().MarkPicture(cell, ScreenSizeOf(picture));
}

void CatalogThumbnails::Keep(int cell, const QImage& picture)
{
    if (cell < 0 || cell >= int(fileIdOfCell_.size()))
        return;
    // A thumbnail made since the load is the grid's own; a cleared cell stays empty.
    if (!grid_->Cells().HasPicture(cell) || !grid_->Cells().OwnPicture(cell).isNull()) {
        fileIdOfCell_[size_t(cell)] = 0;
        return;
    }
    if (picture.isNull()) {
        // The row has gone or holds no readable picture: the cell has none.
        fileIdOfCell_[size_t(cell)] = 0;
        grid_->Cells().ClearPicture(cell);
        return;
    }
    cache_.insert(cell, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes()));
    if (grid_->Cells().PictureSize(cell) != ScreenSizeOf(picture))
        grid_->Cells().MarkPicture(cell, ScreenSizeOf(picture));
    else
        grid_->UpdateCell(cell);
}

QImage CatalogThumbnails::CellPicture(int i)
{
    if (const QImage* p = cache_.object(i))
        return *p;
    if (i >= 0 && i < int(fileIdOfCell_.size()) && fileIdOfCell_[size_t(i)] != 0 && !wanted_.contains(i)) {
        wanted_.insert(i);
        ScheduleFetch();
    }
    return QImage();
}

void CatalogThumbnails::OnVisibleRangeChanged(int first, int last)
{
    // What has left the screen is not read; it is asked for again when painted.
    for (auto it = wanted_.begin(); it != wanted_.end();) {
        if (*it < first || *it > last)
            it = wanted_.erase(it);
        else
            ++it;
    }
}

void CatalogThumbnails::ScheduleFetch()
{
    if (fetching_ || fetchScheduled_)
        return;
    fetchScheduled_ = true;
    // After the paint that asked: one trip for all cells it wanted.
    QTimer::singleShot(0, this, [this] {
        fetchScheduled_ = false;
        StartFetch();
    });
}

void CatalogThumbnails::StartFetch()
{
    if (fetching_ || wanted_.isEmpty())
        return;
    QList<int> cells(wanted_.begin(), wanted_.end());
    std::sort(cells.begin(), cells.end());
    if (cells.size() > kFetchBatch)
        cells.resize(kFetchBatch);
    struct Job
    {
        int cell;
        qint64 fileId;
        QString fileName;
    };
    std::vector<Job> jobs;
    for (int c : cells) {
        wanted_.remove(c);
        if (c < int(fileIdOfCell_.size()) && fileIdOfCell_[size_t(c)] != 0)
            jobs.push_back({c, fileIdOfCell_[size_t(c)], nameOfCell_[size_t(c)]});
    }
    if (jobs.empty())
        return;
    fetching_ = true;
    const quint64 generation = generation_;
    const QString path = catalogPath_;
    const QString folder = folder_;
    pool_.start([this, generation, path, folder, jobs] {
        std::vector<Fetched> out;
        const FileIdentity id = IdentityOfFile(path);
        try {
            SqliteDb db(path);
            for (const Job& j : jobs)
                out.push_back(
                    {j.cell, DecodeThumbnail(CatalogRows::PictureOfFile(db, j.fileId, folder, j.fileName))});
        } catch (const DbError&) {
            // The catalog went away since the load: the cells stay without pictures.
            out.clear();
            for (const Job& j : jobs)
                out.push_back({j.cell, QImage()});
        }
        QMetaObject::invokeMethod(
            this, [this, generation, id, out = std::move(out)] { OnFetched(generation, id, out); },
            Qt::QueuedConnection);
    });
}

void CatalogThumbnails::OnFetched(quint64 generation, FileIdentity catalogId,
                                  const std::vector<Fetched>& results)
{
    fetching_ = false;
    if (generation == generation_) {
        if (catalogId != catalogId_) {
            // Another file is at the catalog's path now (cleared, compacted,
            // put back): what was cached came from the old one.
            catalogId_ = catalogId;
            cache_.clear();
            RefreshVisible();
        }
        for (const Fetched& f : results) {
            Keep(f.cell, f.picture);
            emit pictureArrived(f.cell);
        }
    }
    StartFetch();
}

std::function<void(qint64 done, qint64 total)> ProgressOnBar(QProgressBar* bar)
{
    return [bar](qint64 done, qint64 total) {
        if (!bar)
            return;
        if (done >= total) {
            bar->hide();
            return;
        }
        if (done == 0) {
            bar->setRange(0, int(std::max<qint64>(1, total)));
            bar->show();
        }
        bar->setValue(int(done));
    };
}
