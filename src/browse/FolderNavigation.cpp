/*
 * Keeps the current folder, its listing and the sort choice together: opening or rereading fills
 * the listing and then sorts it, while SetSort only stores the choice until the next sort.
 */
#include "browse/FolderNavigation.h"

void FolderNavigation::SetSort(SortKey key, SortOrder order)
{
    key_ = key;
    order_ = order;
}

void FolderNavigation::Open(const QString& folder, const std::function<void(const QString&)>& status)
{
    // Assigned first, because Reread takes its folder from this member.
    currentFolder_ = folder;
    Reread(status);
}

void FolderNavigation::Leave()
{
    currentFolder_.clear();
    listing_.Clear();
    listing_.folder.clear();
}

void FolderNavigation::Reread(const std::function<void(const QString&)>& status)
{
    ReadFolderFiles(listing_, currentFolder_);
    Sort(status);
}

void FolderNavigation::Sort(const std::function<void(const QString&)>& status)
{
    if (status)
        status(QStringLiteral("ファイルの並べ替え中．．．"));
    SortListing(listing_, key_, order_);
    if (takenNeeded_)
        ReadTakenDates(listing_);
    if (status)
        status(QString());
}
