#pragma once

#include "search/NameOrderWorker.h"
#include "search/SearchCriteria.h"

#include <QAbstractTableModel>
#include <QString>
#include <deque>
#include <vector>

// One find of a search.
struct FoundFile
{
    QString name;
    QString folder; // ends in '/'
    qint64 size = 0;
    WallSeconds modified = 0; // local time
};

// The result list ListView1: file name, folder, size ("###,##0") and date,
// kept sorted by file name (ties in the order they came). Finds are taken
// at once and shown in batches (Flush); their names are put in order on a
// worker thread meanwhile, so that a search adding 100,000 of them waits
// for little more than its last few.
class SearchResults : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SearchResults(QObject* parent = nullptr);
    ~SearchResults() override;

    // Takes a find; it shows after the next Flush.
    void Add(FoundFile file);
    // Merges what was taken into the sorted list.
    void Flush();
    void Clear();
    // Every find taken, shown or not yet.
    qsizetype Count() const { return qsizetype(items_.size()); }
    // The find shown at row (after a Flush).
    const FoundFile& At(int row) const { return items_[order_[size_t(row)]]; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The texts of the columns, as shown.
    static QString SizeText(qint64 size);
    static QString DateTimeText(WallSeconds modified);

private:
    // A deque: the worker reads the names of finds taken earlier while
    // more are added.
    std::deque<FoundFile> items_;
    std::vector<const QString*> unsorted_; // names not yet handed to the worker
    NameOrderWorker sorter_;               // after items_: it stops before they go
    std::vector<quint32> order_;           // sorted rows: indexes into items_
    size_t shown_ = 0;                     // items_[0, shown_) are in order_
    QString lastFolder_;                   // folders of consecutive finds share one text
};
