/*
 * Keeps a short list of decoded pictures and gives stretched views of them. Load uses the entry
 * that matches the file's stamp, waiting if its decode still runs, and otherwise decodes on the
 * calling thread; ReadAhead queues a decode on the pool. The list is touched by the calling thread
 * alone: the worker gets its own copy of the file and a share of the cancel flag, and answers
 * through the future.
 */
#include "viewer/PictureReadAhead.h"

#include "codecs/FileKind.h"
#include "codecs/Pictures.h"
#include "platform/Error.h"
#include "viewer/PictureLoad.h"

#include <QFileInfo>
#include <QtConcurrent>

namespace {

// The default values stand for a path that is no existing file.
struct FileStamp
{
    qint64 size = -1;
    qint64 modified = 0;
    bool exists = false;
};

FileStamp StampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch(), true};
}

} // namespace

PictureReadAhead::PictureReadAhead(int capacity) : capacity_(qMax(1, capacity))
{
    // With one worker thread, read-aheads are decoded one at a time.
    pool_.setMaxThreadCount(1);
}

PictureReadAhead::~PictureReadAhead()
{
    // Clear waits only for entries still in the list. Decodes that DropPath or MakeRoom cancelled
    // and dropped may still be running, and waitForDone covers those.
    Clear();
    pool_.waitForDone();
}

void PictureReadAhead::Clear()
{
    // Every flag is set before the first wait, so queued decodes are already cancelled while the
    // running one is waited for.
    for (Entry& e : entries_)
        e.cancel->store(true);
    for (Entry& e : entries_)
        e.future.waitForFinished();
    entries_.clear();
}

PictureReadAhead::Decoded PictureReadAhead::DecodeAt(PictureFile file,
                                                     std::shared_ptr<std::atomic<bool>> cancel)
{
    Decoded d;
    DecodeControl control;
    // The control holds a bare pointer. The shared pointer taken by value keeps the flag alive
    // even after the entry has been erased.
    control.cancelled = cancel.get();
    QString error;
    d.full = DecodePicture(file, &error, control);
    if (d.full.isNull())
        d.error = PictureFailureText(file, error);
    return d;
}

std::list<PictureReadAhead::Entry>::iterator PictureReadAhead::Find(const QString& path, qint64 size,
                                                                    qint64 modified)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->path == path && it->size == size && it->modified == modified)
            return it;
    return entries_.end();
}

void PictureReadAhead::DropPath(const QString& path)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->path == path) {
            it->cancel->store(true);
            it = entries_.erase(it); // a cancelled decode ends on its own
        } else {
            ++it;
        }
    }
}

void PictureReadAhead::MakeRoom(int free)
{
    // With a capacity of 3, MakeRoom(1) drops entries from the back until at most 2 are left.
    while (int(entries_.size()) > capacity_ - free) {
        entries_.back().cancel->store(true);
        entries_.pop_back();
    }
}

ZoomedView PictureReadAhead::Load(const PictureFile& file, double factor)
{
    if (!file.IsPicture())
        return ZoomedView();
    const QString& path = file.path;
    const FileStamp stamp = StampOf(path);
    auto it = stamp.exists ? Find(path, stamp.size, stamp.modified) : entries_.end();
    if (it == entries_.end()) {
        // Not kept, or the file changed (or is gone): read it now.
        DropPath(path);
        if (!stamp.exists) {
            LoadPictureScaled(file, factor); // throws with the decoder's text
            return ZoomedView();
        }
        Entry e;
        e.path = path;
        e.size = stamp.size;
        e.modified = stamp.modified;
        e.cancel = std::make_shared<std::atomic<bool>>(false);
        // Decoded and checked before MakeRoom, so a file that cannot be read pushes no other
        // picture out.
        Decoded d = DecodeAt(file, e.cancel);
        if (d.full.isNull())
            throw TarnivoError(d.error);
        MakeRoom(1);
        e.future = QtFuture::makeReadyFuture(d);
        entries_.push_front(std::move(e));
        it = entries_.begin();
    } else if (it != entries_.begin()) {
        // Splicing relinks the entry at the front without copying it or its future.
        entries_.splice(entries_.begin(), entries_, it);
        it = entries_.begin();
    }
    // Blocks until a read-ahead still in work has finished.
    const Decoded d = it->future.result();
    if (d.full.isNull()) {
        // A read-ahead that failed is not trusted: ask the file again.
        entries_.erase(it);
        // Goes one level deep at most: a path has no second entry, so the repeated call decodes
        // the file itself and either keeps a picture or throws.
        return Load(file, factor);
    }
    return ZoomedView::Of(d.full, factor);
}

void PictureReadAhead::ReadAhead(const PictureFile& file)
{
    if (!file.IsPicture())
        return;
    const QString& path = file.path;
    const FileStamp stamp = StampOf(path);
    if (!stamp.exists)
        return;
    if (auto it = Find(path, stamp.size, stamp.modified); it != entries_.end())
        return;
    // An entry left under this path has an older stamp. Dropping it keeps one entry per path,
    // which IsKept and IsReady rely on as they stop at the first match.
    DropPath(path);
    // With a capacity of 1 this empties the list, so the insertion below must cope with having no
    // first entry.
    MakeRoom(1);
    Entry e;
    e.path = path;
    e.size = stamp.size;
    e.modified = stamp.modified;
    e.cancel = std::make_shared<std::atomic<bool>>(false);
    e.future = QtConcurrent::run(&pool_, &PictureReadAhead::DecodeAt, file, e.cancel);
    // Behind the picture shown: that one stays the most recently used.
    entries_.insert(entries_.empty() ? entries_.end() : std::next(entries_.begin()), std::move(e));
}

// Goes by path alone: an entry whose file has changed counts until Load or ReadAhead drops it.
bool PictureReadAhead::IsKept(const QString& path) const
{
    for (const Entry& e : entries_)
        if (e.path == path)
            return true;
    return false;
}

bool PictureReadAhead::IsReady(const QString& path) const
{
    for (const Entry& e : entries_)
        if (e.path == path)
            return e.future.isFinished();
    return false;
}
