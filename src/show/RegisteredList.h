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
    void Clear();

    // Adds every line of the file (UTF-8, CR LF or LF) and tells the change
    // once. Returns false when the file is missing or unreadable; the lines
    // read before stay added.
    bool ReadFile(const QString& path);

signals:
    void changed();

private:
    void AddAll(const QStringList& paths);
    QStringList entries_;
};
