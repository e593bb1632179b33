#include "platform/FolderReader.h"

#include "platform/Error.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the folder on every way out, also when an error leaves.
struct DirCloser
{
    DIR* dir = nullptr;
    ~DirCloser()
    {
        if (dir)
            closedir(dir);
    }
};

EntryKind KindOfMode(mode_t mode, bool link)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return link ? EntryKind::LinkToFolder : EntryKind::Folder;
    return EntryKind::Special;
}

void Fill(FolderEntry& e, const struct stat& st)
{
    e.size = qint64(st.st_size);
    e.modifiedSecs = qint64(st.st_mtim.tv_sec);
    e.device = quint64(st.st_dev);
}

// Measures name in the folder dirFd: the entry itself first, then, for a
// link, what it points to. Returns the errno of the first look when that
// fails, else 0.
int Measure(int dirFd, const char* name, FolderEntry& e)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    e.link = S_ISLNK(st.st_mode);
    if (e.link) {
        struct stat target;
        if (fstatat(dirFd, name, &target, 0) == 0) {
            e.kind = KindOfMode(target.st_mode, true);
            Fill(e, target);
            return 0;
        }
        // Missing target, a loop or a target out of reach: the link's own facts.
        e.kind = EntryKind::BrokenLink;
        Fill(e, st);
        return 0;
    }
    e.kind = KindOfMode(st.st_mode, false);
    Fill(e, st);
    return 0;
}

bool NotAFolderByType(unsigned char type)
{
    return type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
}

} // namespace

void ReadFolder(const QString& folder, const FolderReadOptions& options,
                const std::function<void(FolderEntry&& entry)>& take)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw SystemError(errno);
    DirCloser closer{fdopendir(fd)};
    if (!closer.dir) {
        const int err = errno;
        close(fd);
        throw SystemError(err);
    }

    for (;;) {
        errno = 0;
        const dirent* d = readdir(closer.dir);
        if (!d) {
            if (errno != 0)
                throw SystemError(errno);
            break;
        }
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (options.foldersOnly && NotAFolderByType(d->d_type))
            continue;
        FolderEntry e;
        e.name = QFile::decodeName(n);
        if (options.acceptName && !options.acceptName(e.name))
            continue;
        if (const int err = Measure(fd, n, e); err != 0) {
            if (err == ENOENT && !options.vanishedIsError)
                continue;
            throw SystemError(err);
        }
        if (options.foldersOnly && !IsFolderKind(e.kind))
            continue;
        take(std::move(e));
    }
}

std::vector<FolderEntry> ReadFolder(const QString& folder, const FolderReadOptions& options)
{
    std::vector<FolderEntry> entries;
    ReadFolder(folder, options, [&](FolderEntry&& e) { entries.push_back(std::move(e)); });
    return entries;
}

std::optional<FolderEntry> MeasureEntry(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    FolderEntry e;
    e.name = p.section(QLatin1Char('/'), -1);
    if (Measure(AT_FDCWD, QFile::encodeName(p).constData(), e) != 0)
        return std::nullopt;
    return e;
}

std::optional<quint64> FolderDevice(const QString& folder)
{
    struct stat st;
    if (stat(QFile::encodeName(folder).constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.st_dev);
}

FileIdentity IdentityOfFile(const QString& path)
{
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}
