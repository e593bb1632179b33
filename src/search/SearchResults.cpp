/*
 * Serves search finds to a view as table rows without moving the finds themselves: items_ stays in
 * arrival order and order_ maps a shown row to an item number. Add stores a find and passes names
 * on in batches; Flush appends the new rows, copies the sorter's order into order_ and moves the
 * persistent indexes. The sorter reads names through pointers into items_, so a stored find must
 * keep its name and place until Clear.
 */
#include "search/SearchResults.h"

#include "platform/LocaleFormat.h"

#include <algorithm>

namespace {

// Names handed to the worker at a time: few enough that the last batch of a
// search costs little to sort once the scan ends.
constexpr size_t kSortBatch = 1024;

} // namespace

SearchResults::SearchResults(QObject* parent) : QAbstractTableModel(parent) {}

SearchResults::~SearchResults() = default;

void SearchResults::Add(FoundFile file)
{
    // Assigning the equal text makes both QStrings share one buffer, so a folder with many finds
    // stores its path once.
    if (file.folder == lastFolder_)
        file.folder = lastFolder_;
    else
        lastFolder_ = file.folder;
    items_.push_back(std::move(file));
    // push_back on a deque leaves references to its elements valid, so this pointer holds while
    // more finds arrive.
    unsorted_.push_back(&items_.back().name);
    if (unsorted_.size() >= kSortBatch) {
        sorter_.Take(std::move(unsorted_));
        unsorted_.clear();
        unsorted_.reserve(kSortBatch);
    }
}

void SearchResults::Flush()
{
    if (shown_ == items_.size())
        return;
    // May be empty, as when exactly 1024 finds came since the last Flush and Add passed them all
    // on; Take ignores an empty batch.
    sorter_.Take(std::move(unsorted_));
    unsorted_.clear();
    const size_t oldCount = shown_;
    const size_t newCount = items_.size();
    // First the new rows at the end, then one reordering into place.
    beginInsertRows(QModelIndex(), int(oldCount), int(newCount - 1));
    // New rows first map to their own item numbers (3 shown and 2 new append 3 and 4), so views
    // can read them during endInsertRows.
    for (size_t i = oldCount; i < newCount; ++i)
        order_.push_back(quint32(i));
    shown_ = newCount;
    endInsertRows();

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The sorter numbers names from 0 in the order taken, which makes its numbers indexes into
    // items_. The reference is into its working data, hence the copy before any further Take.
    const std::vector<quint32>& sorted = sorter_.Order();
    Q_ASSERT(sorted.size() == newCount);
    std::copy(sorted.begin(), sorted.end(), order_.begin());
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        // An index carries the item it was made for (see index()), so the
        // view's current and selected rows follow their items.
        std::vector<int> rowOf(newCount);
        // Inverts order_: with {2, 0, 1}, rowOf becomes {1, 2, 0}, so an index made for item 0
        // moves to row 1.
        for (size_t r = 0; r < newCount; ++r)
            rowOf[order_[r]] = int(r);
        QModelIndexList to;
        to.reserve(persistent.size());
        for (const QModelIndex& from : persistent)
            to.append(index(rowOf[quint32(from.internalId())], from.column()));
        changePersistentIndexList(persistent, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SearchResults::Clear()
{
    beginResetModel();
    // This waits until the worker is no longer reading names, so it must come before items_ is
    // emptied.
    sorter_.Clear();
    items_.clear();
    unsorted_.clear();
    order_.clear();
    shown_ = 0;
    lastFolder_.clear();
    endResetModel();
}

QModelIndex SearchResults::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, quintptr(order_[size_t(row)]));
}

int SearchResults::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_);
}

int SearchResults::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QString SearchResults::SizeText(qint64 size)
{
    return FormatGrouped(size, false);
}

QString SearchResults::DateTimeText(WallSeconds modified)
{
    const QDateTime wall = FromWallSeconds(modified);
    return FormatDateTime(QDateTime(wall.date(), wall.time()));
}

QVariant SearchResults::data(const QModelIndex& index, int role) const
{
    // At checks no bounds, so rows not yet shown are turned away here.
    if (!index.isValid() || index.row() >= int(shown_))
        return {};
    const FoundFile& f = At(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return f.name;
        case 1:
            return f.folder;
        case 2:
            return SizeText(f.size);
        case 3:
            return DateTimeText(f.modified);
        }
    } else if (role == Qt::TextAlignmentRole && index.column() == 2) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant SearchResults::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        static const char* const headers[] = {"ﾌｧｲﾙ名", "ﾌｫﾙﾀﾞ名", "ｻｲｽﾞ", "更新日時"};
        if (section >= 0 && section < 4)
            return QString::fromUtf8(headers[section]);
    } else if (role == Qt::TextAlignmentRole && section == 2) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}
