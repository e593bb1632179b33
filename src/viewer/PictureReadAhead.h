#pragma once

#include "codecs/FileKind.h"
#include "viewer/ZoomedView.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <list>
#include <memory>

// The viewer's decoded pictures: the one shown and those read ahead on a
// worker thread. A picture is known by its path, file size and modification
// time, so a file changed since it was decoded is read again. At most
// `capacity` decoded pictures are kept; the least recently used goes first,
// and a read-ahead still in work when it goes is cancelled.
//
// Requests: Load and ReadAhead are called on one thread (the user-interface
// thread). A read-ahead that Load needs before it is done is waited for, not
// started again. The destructor cancels what is in work and waits for it.
class PictureReadAhead
{
public:
    explicit PictureReadAhead(int capacity = 3);
    ~PictureReadAhead();
    PictureReadAhead(const PictureReadAhead&) = delete;
    PictureReadAhead& operator=(const PictureReadAhead&) = delete;

    // The file's picture as LoadPictureScaled(file, factor) gives it, kept as
    // the decoded picture and its stretch (a null view for a file that is no
    // picture), from a kept picture when the file is unchanged. Throws
    // TarnivoError as LoadPictureScaled does.
    ZoomedView Load(const PictureFile& file, double factor);
    ZoomedView Load(const QString& path, double factor) { return Load(PictureFileOf(path), factor); }
    // Decodes the file on the worker thread, unless it is kept or in work
    // already. Not-pictures are ignored.
    void ReadAhead(const PictureFile& file);
    void ReadAhead(const QString& path) { ReadAhead(PictureFileOf(path)); }
    // Drops everything (tests; a memory squeeze).
    void Clear();

    // What is kept: for tests and the benchmark.
    int KeptCount() const { return int(entries_.size()); }
    bool IsKept(const QString& path) const;
    // The read-ahead of path has finished (decoded or failed).
    bool IsReady(const QString& path) const;

private:
    struct Decoded
    {
        QImage full;
        QString error; // when full is null
    };
    struct Entry
    {
        QString path;
        qint64 size = -1;
        qint64 modified = 0; // ms since the epoch
        std::shared_ptr<std::atomic<bool>> cancel;
        QFuture<Decoded> future;
    };
    std::list<Entry>::iterator Find(const QString& path, qint64 size, qint64 modified);
    void DropPath(const QString& path);
    void MakeRoom(int free);
    static Decoded DecodeAt(PictureFile file, std::shared_ptr<std::atomic<bool>> cancel);

    int capacity_;
    std::list<Entry> entries_; // most recently used first
    QThreadPool pool_;
};
