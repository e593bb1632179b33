#pragma once

#include <QObject>
#include <QStringList>

// The registered pictures of the slideshow and the wallpaper change: a list
// kept sorted like a sorted list box. File.txt holds one full path per line.
class RegisteredList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QStringList& Entries() const { return entries_; }
    int Count() const { return int(entries_.size()); }
    void Add(const QString& path);
    // Adds many at once (sorted in as one by one would), telling the change once.
    void AddAll(const QStringList& paths);
    void Clear();
    // Replaces every entry (sorted in), telling the change once.
    void Replace(const QStringList& paths);
    // Drops the entries at the given positions, keeping the others in order.
    void RemoveAt(const QList<int>& positions);

    // Adds every line of the file (UTF-8, CR LF or LF) and tells the change
    // once. Returns false when the file is missing or unreadable; the lines
    // read before stay added; *error then holds the description.
    bool ReadFile(const QString& path, QString* error = nullptr);
    // Writes every entry, each ended by CR LF, UTF-8, into a temporary file
    // beside path that is then renamed over it: a failure or a kill half-way
    // leaves the old file whole. Throws TarnivoError.
    void WriteFile(const QString& path) const;

    // The picture files (by name) of one folder, ending in '/': every entry
    // that is a file, hidden ones included, no subfolders. A folder that is
    // gone adds nothing. Returns how many were added.
    int RegisterFolder(const QString& folder);
    // The full paths RegisterFolder would add, in the order it adds them,
    // without adding them. A folder that is gone has none; throws
    // SystemError when the folder cannot be read.
    static QStringList PicturesIn(const QString& folder);

signals:
    void changed();

private:
    QStringList entries_;
};
