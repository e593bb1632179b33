/*
 * Follows folders through one inotify descriptor and hands on what happens in them as batches of
 * FolderChange. SetFolders compares the wanted paths with those held, drops the surplus and lets
 * Add take on the new ones; the notifier then runs ReadEvents whenever the descriptor has
 * something to read. Three maps are kept in step: path to descriptor, descriptor to the one path
 * that names it in changes, and descriptor to the number of paths sharing it. Whatever alters one
 * of them must alter the others too.
 */
#include "platform/FolderWatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The last two are not events: IN_ONLYDIR makes adding a watch fail on anything but a folder, and
// IN_EXCL_UNLINK silences files that were removed but are still open somewhere.
constexpr uint32_t kMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                           IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// File systems whose changes inotify does not see (made on another machine,
// or made up by the kernel as they are read). FUSE is watched: a local drive
// (ntfs-3g, exFAT) tells what goes through it, and a remote one (sshfs) only
// stays quiet.
bool WithoutNotices(__fsword_t type)
{
    // Where the type is a signed 32-bit word, 0xFF534D42 arrives as a negative number; the cast
    // makes it equal to the constant again.
    switch (static_cast<unsigned long>(type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case 0x6B414653UL: // AFS (kAFS)
    case V9FS_MAGIC:
    case 0x47504653UL: // GPFS
    case 0x013111A8UL: // IBRIX
    case CEPH_SUPER_MAGIC:
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent)
{
    // ReadEvents reads until nothing is left, so a blocking descriptor would hang it on its last
    // read.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        std::fprintf(stderr, "tarnivo: folders are not followed: inotify: %s\n", std::strerror(errno));
        limitReported_ = true;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatch::ReadEvents);
}

FolderWatch::~FolderWatch()
{
    // Closing the descriptor ends its watches too, so none is removed singly.
    if (fd_ >= 0)
        close(fd_);
}

bool FolderWatch::GivesChangeNotices(const QString& path)
{
    struct statfs fs;
    if (statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return false;
    // A path that cannot be looked at was answered with false above, so Add leaves it unwatched as
    // well.
    return !WithoutNotices(fs.f_type);
}

bool FolderWatch::IsWatched(const QString& folder) const
{
    return descriptors_.contains(folder);
}

void FolderWatch::ReportLimit(const QString& folder)
{
    if (limitReported_)
        return;
    limitReported_ = true;
    std::fprintf(stderr,
                 "tarnivo: the limit of folder watches is reached (fs.inotify.max_user_watches or the "
                 "program's own %d); %s and further folders are not followed\n",
                 maxWatches_, QFile::encodeName(folder).constData());
}

bool FolderWatch::Add(const QString& folder)
{
    if (fd_ < 0)
        return false;
    if (watches_.size() >= maxWatches_) {
        ReportLimit(folder);
        return false;
    }
    if (!GivesChangeNotices(folder))
        return false;
    // For a folder that is already watched under another path, inotify returns the descriptor it
    // gave before.
    const int wd = inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kMask);
    if (wd < 0) {
        // Only ENOSPC means the limit; a folder that is gone or may not be read is refused without
        // a word.
        if (errno == ENOSPC) {
            ReportLimit(folder);
        }
        return false;
    }
    // Two paths of one folder (a link) share a descriptor: the first names it.
    if (!watches_.contains(wd))
        watches_.insert(wd, folder);
    descriptors_.insert(folder, wd);
    // Counts paths, so Add must not be called for a path already held; SetFolders checks that.
    // With "/b/" a link to "/a/", both get, say, descriptor 1: watches_ holds 1 → "/a/" and uses_
    // holds 1 → 2. Dropping "/a/" later leaves a count of 1 and renames descriptor 1 to "/b/".
    ++uses_[wd];
    return true;
}

void FolderWatch::SetFolders(const QStringList& folders)
{
    const QSet<QString> wanted(folders.begin(), folders.end());
    // Letting go comes first, so that the freed watches count as room for the new folders.
    for (auto it = descriptors_.begin(); it != descriptors_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        const int wd = it.value();
        // A copy, because the key goes with the entry erased next and is still compared below.
        const QString gone = it.key();
        it = descriptors_.erase(it);
        if (--uses_[wd] == 0) {
            inotify_rm_watch(fd_, wd);
            watches_.remove(wd);
            uses_.remove(wd);
        } else if (watches_.value(wd) == gone) {
            // Another path of the same folder names it from now on.
            watches_.insert(wd, descriptors_.key(wd));
        }
    }
    for (const QString& f : folders) {
        if (watches_.size() >= maxWatches_) {
            ReportLimit(f);
            break;
        }
        if (!descriptors_.contains(f))
            Add(f);
    }
}

void FolderWatch::ReadEvents()
{
    QList<FolderChange> out;
    // Events are read in place, hence the alignment.
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The usual way out is EAGAIN: the queue is empty.
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // Moves on before any continue below can skip it. The length covers the name with its
            // padding of zero bytes.
            at += ssize_t(sizeof(struct inotify_event) + e->len);
            FolderChange c;
            // Comes before the lookup, since an overflow belongs to no watch and carries
            // descriptor -1.
            if (e->mask & IN_Q_OVERFLOW) {
                c.kind = FolderChange::Overflow;
                out.append(c);
                continue;
            }
            const auto w = watches_.constFind(e->wd);
            // Events still queued for a watch that SetFolders let go end here, its closing
            // IN_IGNORED included.
            if (w == watches_.constEnd())
                continue;
            c.folder = w.value();
            if (e->len > 0)
                c.name = QFile::decodeName(QByteArray(e->name));
            c.isFolder = (e->mask & IN_ISDIR) != 0;
            c.cookie = e->cookie;
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                c.kind = FolderChange::FolderGone;
                c.name.clear();
            } else if (e->mask & IN_IGNORED) {
                // The watch ended (its folder went): forget it.
                for (auto d = descriptors_.begin(); d != descriptors_.end();)
                    d = d.value() == e->wd ? descriptors_.erase(d) : std::next(d);
                // For a removed folder IN_DELETE_SELF came earlier, so FolderGone was already
                // queued under its name. With the maps cleared, a later SetFolders can watch the
                // path afresh.
                watches_.remove(e->wd);
                uses_.remove(e->wd);
                continue;
            } else if (e->mask & IN_CREATE) {
                c.kind = FolderChange::Created;
            } else if (e->mask & IN_CLOSE_WRITE) {
                c.kind = FolderChange::Closed;
            } else if (e->mask & IN_MODIFY) {
                c.kind = FolderChange::Written;
            } else if (e->mask & IN_ATTRIB) {
                c.kind = FolderChange::Changed;
            } else if (e->mask & IN_DELETE) {
                c.kind = FolderChange::Deleted;
            } else if (e->mask & IN_MOVED_FROM) {
                c.kind = FolderChange::MovedOut;
            } else if (e->mask & IN_MOVED_TO) {
                c.kind = FolderChange::MovedIn;
            } else {
                // Events without a kind of their own, such as IN_UNMOUNT, are dropped.
                continue;
            }
            out.append(c);
        }
    }
    if (!out.isEmpty())
        emit changed(out);
}
