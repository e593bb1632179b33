/*
 * Walks a folder tree over open directory descriptors. WalkTree opens the start folder and hands
 * the descriptor to a Walker, whose Walk passes files to the callbacks as they are read and holds
 * subfolder names back until the reading ends. Walk then calls itself for each of those names. One
 * stop flag is shared by all levels, so a single refusal from keepGoing unwinds the whole
 * recursion.
 */
#include "platform/TreeWalk.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirCloser
{
    DIR* dir = nullptr;
    // closedir also closes the descriptor given to fdopendir, so Walk closes fd itself only when
    // fdopendir failed.
    ~DirCloser()
    {
        if (dir)
            closedir(dir);
    }
};

struct Walker
{
    const TreeWalkSteps& steps;
    bool stopped = false;

    bool KeepGoing()
    {
        if (!stopped && steps.keepGoing && !steps.keepGoing())
            stopped = true;
        return !stopped;
    }

    // Reads the folder open on fd (taken over) and walks below it.
    void Walk(int fd, const QString& folder)
    {
        DirCloser closer{fdopendir(fd)};
        if (!closer.dir) {
            close(fd);
            return;
        }
        if (steps.folderOpened)
            steps.folderOpened(folder);
        QList<QByteArray> subfolders;
        for (;;) {
            const dirent* d = readdir(closer.dir);
            if (!d)
                break; // the end, or a folder that stops being readable: what was read stays
            const char* n = d->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            unsigned char type = d->d_type;
            // Some file systems report no type, and a link's type says nothing about its target,
            // so both need a stat.
            if (type == DT_UNKNOWN || type == DT_LNK) {
                struct stat st;
                if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone meanwhile
                if (S_ISDIR(st.st_mode)) {
                    type = DT_DIR;
                } else if (S_ISLNK(st.st_mode)) {
                    struct stat target;
                    // A link to a folder is neither a file nor a way in.
                    if (fstatat(fd, n, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
                        if (!KeepGoing())
                            break;
                        continue;
                    }
                    type = DT_LNK;
                } else {
                    type = DT_REG;
                }
            }
            if (type == DT_DIR) {
                subfolders.append(QByteArray(n));
            } else if (steps.file) {
                // Borrows fd and the readdir buffer, so a callback must not keep the WalkFile
                // after it returns.
                const WalkFile file(fd, n, QFile::decodeName(n));
                steps.file(folder, file);
            }
            if (!KeepGoing())
                break;
        }
        // fd stays open until the subfolders are done, because openat needs it: one open
        // descriptor per level of depth.
        for (const QByteArray& name : subfolders) {
            if (!KeepGoing())
                break;
            // O_NOFOLLOW makes this fail if the name was swapped for a link after it was read.
            const int sub = openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                continue;
            struct stat st;
            const QString path = folder + QFile::decodeName(name) + QLatin1Char('/');
            if (fstat(sub, &st) != 0 || (steps.mayEnter && !steps.mayEnter(path, quint64(st.st_dev)))) {
                close(sub);
                continue;
            }
            Walk(sub, path);
        }
        // Also reached after a stop, so folderOpened and folderDone stay paired.
        if (steps.folderDone)
            steps.folderDone(folder);
    }
};

} // namespace

bool WalkFile::Measure(qint64& size, qint64& modifiedSecs) const
{
    struct stat st;
    if (fstatat(fd_, raw_, &st, 0) != 0 && fstatat(fd_, raw_, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    size = qint64(st.st_size);
    modifiedSecs = qint64(st.st_mtim.tv_sec);
    return true;
}

bool WalkTree(const QString& folder, const TreeWalkSteps& steps)
{
    QString start = folder;
    if (!start.endsWith(QLatin1Char('/')))
        start += QLatin1Char('/');
    // No O_NOFOLLOW here, unlike for subfolders: the start folder may itself be a link.
    const int fd = open(QFile::encodeName(start).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    Walker walker{steps};
    walker.Walk(fd, start);
    return true;
}
