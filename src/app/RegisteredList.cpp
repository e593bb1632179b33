/*
 * Keeps a list of file paths in case-insensitive text order and emits changed() after edits. Each
 * way of adding relies on entries_ being sorted already and leaves it so; duplicates are kept. The
 * list is saved as UTF-8 lines, and ReadFile merges such lines into the present entries instead of
 * replacing them.
 */
#include "app/RegisteredList.h"

#include "codecs/FileKind.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/FolderReader.h"

#include <QFile>
#include <QSet>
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
    // Only the new tail is sorted, then merged. Entries {a, c} with {b, A} give the tail {A, b}
    // and the result {a, A, b, c}.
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

// Unlike AddAll, this signals for an empty list too, since the old entries are gone.
void RegisteredList::Replace(const QStringList& paths)
{
    entries_.clear();
    entries_.append(paths);
    std::stable_sort(entries_.begin(), entries_.end(), TextOrder);
    emit changed();
}

void RegisteredList::RemoveAt(const QList<int>& positions)
{
    if (positions.isEmpty())
        return;
    // Positions refer to the list before any removal, so their order and repeats do not matter,
    // and those out of range match nothing.
    const QSet<int> drop(positions.begin(), positions.end());
    QStringList kept;
    kept.reserve(entries_.size());
    for (int i = 0; i < int(entries_.size()); ++i)
        if (!drop.contains(i))
            kept.append(entries_[i]);
    entries_ = kept;
    emit changed();
}

void RegisteredList::WriteFile(const QString& path) const
{
    QByteArray content;
    for (const QString& e : entries_)
        content += e.toUtf8() + "\r\n";
    WriteFileAtomically(path, content);
}

// Returns the number of pictures found, including those that were registered before.
int RegisteredList::RegisterFolder(const QString& folder)
{
    const QStringList found = PicturesIn(folder);
    AddAll(found);
    return int(found.size());
}

QStringList RegisteredList::PicturesIn(const QString& folder)
{
    QStringList found;
    try {
        FolderReadOptions options;
        // The name is tested first, the entry kind in the loop. The folder must end in '/', as
        // names are appended directly.
        options.acceptName = [](const QString& name) { return PictureKindOf(name) == 1; };
        for (const FolderEntry& e : ReadFolder(folder, options))
            if (e.kind == EntryKind::File)
                found.append(folder + e.name);
    } catch (const SystemError& e) {
        // A folder that is gone (or was never one) has nothing to register.
        if (!e.NothingThere())
            throw;
    }
    // The listing's order is the file system's; names are taken in by name.
    std::stable_sort(found.begin(), found.end());
    return found;
}

bool RegisteredList::ReadFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QStringList lines;
    bool ok = true;
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        // A blank line still carries its line end here, so empty data with an error set means a
        // failed read.
        if (line.isEmpty() && f.error() != QFile::NoError) {
            ok = false;
            break;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    // Lines read before a failure are still added, although the result is then false.
    AddAll(lines);
    ok = ok && f.error() == QFile::NoError;
    if (!ok && error)
        *error = f.errorString();
    return ok;
}
