#include "catalog/ThumbnailStore.h"

#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "catalog/Thumbnailer.h"
#include "platform/Prompter.h"

ThumbnailStore::ThumbnailStore(const QString& catalogPath, const QString& folder)
    : catalogPath_(catalogPath), folder_(folder)
{
}

ThumbnailStore::~ThumbnailStore()
{
    try {
        Commit();
    } catch (const DbError&) {
        // The rows of this batch are made again at the next visit.
    }
}

void ThumbnailStore::Open()
{
    if (db_)
        return;
    auto db = CatalogDb::Open(catalogPath_);
    rowOfName_.clear();
    dirId_ = 0;
    if (const auto dir = CatalogRows::FindDir(*db, folder_)) {
        dirId_ = *dir;
        // FileID order: of two rows of one name, the first in name order
        // comes first. a.jpg and A.jpg are two files with a row each.
        for (const CatalogRows::RowName& r : CatalogRows::RowNamesOfDir(*db, dirId_)) {
            if (!rowOfName_.contains(r.fileName))
                rowOfName_.insert(r.fileName, r.fileId);
        }
    }
    db_ = std::move(db);
}

void ThumbnailStore::Begin()
{
    if (batch_)
        return;
    batch_.emplace(*db_);
    batchRows_ = 0;
    batchAge_.start();
}

qint64 ThumbnailStore::Store(const ListingEntry& entry, const QByteArray& png, QSize pictureSize)
{
    Open();
    Begin();
    qint64 fileId = 0;
    try {
        if (dirId_ == 0)
            dirId_ = CatalogRows::FindOrAddDir(*db_, folder_);
        CatalogRow row;
        row.dirId = dirId_;
        row.fileName = entry.fileName;
        row.size = entry.size;
        row.date = entry.Date();
        row.picture = png;
        row.width = pictureSize.width();
        row.height = pictureSize.height();
        if (const auto it = rowOfName_.constFind(entry.fileName); it != rowOfName_.constEnd()) {
            row.fileId = *it;
            CatalogRows::Update(*db_, row);
            fileId = row.fileId;
        } else {
            fileId = CatalogRows::Insert(*db_, row);
            rowOfName_.insert(entry.fileName, fileId);
        }
    } catch (const DbError&) {
        // A disk-level failure may have ended the whole transaction; the
        // next row then begins a new one. A new folder row rolled back with
        // it is looked up again.
        if (!batch_->Active()) {
            batch_.reset();
            db_.reset();
        }
        throw;
    }
    ++batchRows_;
    if (batchRows_ >= kBatchRows || batchAge_.elapsed() >= kBatchMillis)
        Commit();
    return fileId;
}

void ThumbnailStore::Commit()
{
    if (!batch_ || !db_)
        return;
    try {
        batch_->Commit();
    } catch (const DbError&) {
        batch_.reset(); // rolls back
        db_.reset();
        throw;
    }
    batch_.reset();
    if (onCommitted)
        onCommitted();
}

QString RegisterErrorText(const QString& description)
{
    return QStringLiteral("DB画像登録　") + description;
}

bool RegisterThumbnail(const QString& catalogPath, const ListingEntry& entry, const QImage& thumbnail,
                       QSize pictureSize, const QString& folder)
{
    try {
        ThumbnailStore store(catalogPath, folder);
        store.Store(entry, EncodeThumbnail(thumbnail), pictureSize);
        store.Commit();
        return true;
    } catch (const DbError& e) {
        Prompt().Message(RegisterErrorText(e.Description()));
        return false;
    }
}
