#pragma once

#include "platform/WorkHooks.h"

#include <QByteArrayView>
#include <QString>
#include <functional>

// The catalog search: the rows of 画像TBL with their folder's Dir名 that meet
// the conditions asked for.
namespace CatalogQuery {

// Each condition is tested only when made; every value is bound.
struct FileConditions
{
    bool byName = false;
    QString pattern; // File名 matched by NAMELIKE
    bool bySize = false;
    qint64 lowerSize = 0; // Fileサイズ, both ends included
    qint64 upperSize = 0;
    bool byDate = false;
    QString firstDate; // File日付 texts as stored, both ends included
    QString lastDate;
};

struct FoundRow
{
    QString folder; // Dir名
    QString fileName;
    qint64 size = 0;
    // File日付 as stored, in UTF-8: valid only while the sink takes the row
    // (a text per row would cost as much as the row's match).
    QByteArrayView dateText;
};

struct FoundRowSink
{
    std::function<void(FoundRow&& row)> take;
    // keepGoing is asked after every row, and every so often while the
    // engine looks for the next one; false ends the search quietly.
    WorkHooks work;
};

// Hands every row that meets the conditions to the sink, in no order to rely
// on. Throws DbError (also when the catalog cannot be opened).
void FindFiles(const QString& catalogPath, const FileConditions& conditions, const FoundRowSink& sink);

} // namespace CatalogQuery
