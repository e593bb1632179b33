#include "show/RegisteredList.h"

#include <QFile>
#include <algorithm>

namespace {

bool TextOrder(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

void RegisteredList::Add(const QString& path)
{
    // A sorted list box keeps its entries in text order; an equal one goes after.
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), path, TextOrder), path);
    emit changed();
}

void RegisteredList::AddAll(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The same order as adding one by one: a stable sort keeps equal texts
    // in the order they came.
    const qsizetype old = entries_.size();
    entries_.append(paths);
    std::stable_sort(entries_.begin() + old, entries_.end(), TextOrder);
    std::inplace_merge(entries_.begin(), entries_.begin() + old, entries_.end(), TextOrder);
    emit changed();
}

void RegisteredList::Clear()
{
    entries_.clear();
    emit changed();
}

bool RegisteredList::ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QStringList lines;
    bool ok = true;
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        if (line.isEmpty() && f.error() != QFile::NoError) {
            ok = false;
            break;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    AddAll(lines);
    return ok && f.error() == QFile::NoError;
}
