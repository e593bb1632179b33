#include "show/RegisteredList.h"

#include <QFile>
#include <algorithm>

void RegisteredList::Add(const QString& path)
{
    // A sorted list box keeps its entries in text order.
    const auto at =
        std::upper_bound(entries_.begin(), entries_.end(), path, [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    entries_.insert(at, path);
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
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        if (line.isEmpty() && f.error() != QFile::NoError)
            return false;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        Add(QString::fromUtf8(line));
    }
    return f.error() == QFile::NoError;
}
