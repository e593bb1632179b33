#pragma once

#include <QString>
#include <functional>

// A file met by a tree walk. Its name is read from the folder; its size and
// time are measured only when asked, so a walk that turns most names down
// measures almost nothing.
class WalkFile
{
public:
    WalkFile(int folderFd, const char* rawName, QString name)
        : fd_(folderFd), raw_(rawName), name_(std::move(name))
    {
    }
    const QString& Name() const { return name_; }
    // Size in bytes and last modification (seconds since the epoch) of the
    // file, a link's target, or a broken link itself. False when the entry
    // is gone.
    bool Measure(qint64& size, qint64& modifiedSecs) const;

private:
    int fd_;
    const char* raw_;
    QString name_;
};

struct TreeWalkSteps
{
    // Whether the walk may go into a subfolder (path ends in '/') that lies
    // on file system device. Every subfolder when not set.
    std::function<bool(const QString& folder, quint64 device)> mayEnter;
    // The folder (ends in '/') was opened and its entries are read now.
    std::function<void(const QString& folder)> folderOpened;
    // An entry that is not a folder: a file, a link to one, a broken link or
    // a special file. Links to folders are neither files nor walked into.
    std::function<void(const QString& folder, const WalkFile& file)> file;
    // Asked after every entry and before every subfolder: false ends the
    // walk there, at every level.
    std::function<bool()> keepGoing;
    // The folder's files and all its subfolders are done.
    std::function<void(const QString& folder)> folderDone;
};

// Walks folder depth first: the entries of a folder in the order the file
// system gives them (hidden ones included, "." and ".." never), its files as
// they come, then its subfolders in the same order. Folders are opened on
// their parent's descriptor, so a path is never resolved again per entry;
// no link to a folder is followed, and a subfolder that cannot be opened or
// read is passed over. False when folder itself cannot be opened.
bool WalkTree(const QString& folder, const TreeWalkSteps& steps);
