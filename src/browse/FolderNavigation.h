#pragma once

#include "browse/FolderListing.h"

#include <QString>
#include <functional>

// Where the user is: the current folder, its files in display order, and the
// sort key and direction. The window's status bar and labels show these; they
// are read from here, never back from a widget.
class FolderNavigation
{
public:
    // The current folder, ending in '/' ("" before the first folder).
    const QString& CurrentFolder() const { return currentFolder_; }
    FolderListing& Listing() { return listing_; }
    const FolderListing& Listing() const { return listing_; }

    SortKey Key() const { return key_; }
    SortOrder Order() const { return order_; }
    void SetSort(SortKey key, SortOrder order);
    // Whether every listing reads its files' dates taken (for the captions)
    // whatever the sort key; only the Taken key reads them otherwise.
    void SetTakenDatesNeeded(bool needed) { takenNeeded_ = needed; }

    // The folder becomes the current one, and its files are listed and sorted.
    // status gets "ファイルの並べ替え中．．．" while sorting, "" after it.
    // Throws TarnivoError; the folder is current all the same.
    void Open(const QString& folder, const std::function<void(const QString&)>& status = {});
    // No folder is current any more (it was taken away): no files listed.
    void Leave();
    // The current folder's files again (after an operation changed them).
    void Reread(const std::function<void(const QString&)>& status = {});
    // The listing in the current order.
    void Sort(const std::function<void(const QString&)>& status = {});

private:
    QString currentFolder_;
    FolderListing listing_;
    SortKey key_ = SortKey::Name;
    SortOrder order_ = SortOrder::Ascending;
    bool takenNeeded_ = false;
};
