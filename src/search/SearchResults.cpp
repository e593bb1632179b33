/*
 * Keeps the finds of a search in the order they came and shows them through a separate list of
 * indexes sorted by name. Add appends a find without telling the view; Flush later brings the
 * waiting ones into the sorted list and announces them. A find keeps its index in items_ until
 * Clear, so order_ and the model indexes can both refer to it by that number.
 */
#include "search/SearchResults.h"

#include "platform/LocaleFormat.h"

#include <algorithm>

SearchResults::SearchResults(QObject* parent) : QAbstractTableModel(parent) {}

void SearchResults::Add(FoundFile file)
{
    if (file.folder == lastFolder_)
        file.folder = lastFolder_;
    else
        lastFolder_ = file.folder;
    // The key must be made before the next line moves file away and its name with it. It is stored
    // so that sorting need not build it again at every comparison.
    NameKey key = MakeNameKey(file.name);
    items_.push_back(Item{std::move(file), std::move(key)});
}

bool SearchResults::Before(quint32 a, quint32 b) const
{
    const int c = CompareNameKeys(items_[a].key, items_[b].key);
    // The index breaks ties between equal names, so no two different finds compare as equal.
    return c < 0 || (c == 0 && a < b);
}

void SearchResults::Flush()
{
    // With nothing new, the range given to beginInsertRows would end before it starts.
    if (shown_ == items_.size())
        return;
    const size_t oldCount = shown_;
    const size_t newCount = items_.size();
    // First the new rows at the end, then one reordering into place.
    beginInsertRows(QModelIndex(), int(oldCount), int(newCount - 1));
    for (size_t i = oldCount; i < newCount; ++i)
        order_.push_back(quint32(i));
    // The new count has to be in place before endInsertRows, because views may ask for the rows as
    // soon as they are told.
    shown_ = newCount;
    endInsertRows();

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const auto less = [this](quint32 a, quint32 b) { return Before(a, b); };
    // Only the tail needs sorting, as the front is in order from earlier batches. With b and d
    // shown as 0, 1 and c and a added as 2, 3, the tail becomes 3, 2 and the merge gives 3, 0, 2,
    // 1.
    std::stable_sort(order_.begin() + qsizetype(oldCount), order_.end(), less);
    std::inplace_merge(order_.begin(), order_.begin() + qsizetype(oldCount), order_.end(), less);
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        // An index carries the item it was made for (see index()), so the
        // view's current and selected rows follow their items.
        std::vector<int> rowOf(newCount);
        // This inverts order_, from item to row: with the order 3, 0, 2, 1, item 3 is in row 0 and
        // item 1 in row 3.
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
    items_.clear();
    order_.clear();
    shown_ = 0;
    lastFolder_.clear();
    endResetModel();
}

QModelIndex SearchResults::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks against rowCount, which keeps the read of order_ below within its bounds.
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
    // The same date and time are taken as local time, so 09:00 labelled UTC is shown as 09:00,
    // without a shift by the zone.
    return FormatDateTime(QDateTime(wall.date(), wall.time()));
}

QVariant SearchResults::data(const QModelIndex& index, int role) const
{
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
