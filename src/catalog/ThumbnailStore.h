#pragma once

#include "browse/FolderListing.h"
#include "platform/SqliteDb.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Writes thumbnail rows for one folder. A file that already has a row under
// the folder (exactly its name; the first in name order) gets that row
// edited in place, never a second one; the folder's row is added when
// missing. One connection is kept for the writer's life and rows are
// committed in batches, so a run that is killed keeps every batch committed
// before. Throws DbError; a failed row leaves the writer usable.
class ThumbnailStore
{
public:
    ThumbnailStore(const QString& catalogPath, const QString& folder);
    ~ThumbnailStore(); // commits what is pending, silently

    ThumbnailStore(const ThumbnailStore&) = delete;
    ThumbnailStore& operator=(const ThumbnailStore&) = delete;

    const QString& Folder() const { return folder_; }

    // Stores the entry's name, date and size with the thumbnail bytes and
    // picture size; returns the row's FileID. Committed with the batch.
    qint64 Store(const ListingEntry& entry, const QByteArray& png, QSize pictureSize);
    // Commits the open batch now.
    void Commit();
    // Runs after every batch that reached the catalog.
    std::function<void()> onCommitted;

    // Rows per batch, and the longest time a stored row waits uncommitted.
    static constexpr int kBatchRows = 64;
    static constexpr int kBatchMillis = 1000;

private:
    void Open();
    void Begin();

    QString catalogPath_;
    QString folder_;
    std::unique_ptr<SqliteDb> db_;
    std::optional<DbTransaction> batch_; // the open batch; ends before db_
    qint64 dirId_ = 0;
    QHash<QString, qint64> rowOfName_; // exact name -> FileID
    int batchRows_ = 0;
    QElapsedTimer batchAge_;
};

// One thumbnail stored with its own connection: the copy of a file under its
// new folder, a single cell. Catches catalog errors and shows "DB画像登録　"
// followed by the description; false then.
bool RegisterThumbnail(const QString& catalogPath, const ListingEntry& entry, const QImage& thumbnail,
                       QSize pictureSize, const QString& folder);

// The message of a failed catalog write.
QString RegisterErrorText(const QString& description);
