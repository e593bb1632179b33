#include "platform/FolderReader.h"

#include "platform/Error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The folder's descriptor, closed on every way out, also when an error leaves.
struct FdCloser
{
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

constexpr unsigned kFacts = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

EntryKind KindOfMode(unsigned mode, bool link)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return link ? EntryKind::LinkToFolder : EntryKind::Folder;
    return EntryKind::Special;
}

void Fill(FolderEntry& e, const struct statx& sx)
{
    e.size = qint64(sx.stx_size);
    e.modifiedSecs = qint64(sx.stx_mtime.tv_sec);
    e.device = quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor));
}

// Measures name in the folder dirFd: the entry itself first, then, for a
// link, what it points to. Returns the errno of the first look when that
// fails, else 0. Like lstat, it never sets off an automount.
int Measure(int dirFd, const char* name, FolderEntry& e)
{
    struct statx sx;
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kFacts, &sx) != 0)
        return errno;
    e.link = S_ISLNK(sx.stx_mode);
    if (e.link) {
        struct statx target;
        if (statx(dirFd, name, AT_NO_AUTOMOUNT, kFacts, &target) == 0) {
            e.kind = KindOfMode(target.stx_mode, true);
            Fill(e, target);
            return 0;
        }
        // Missing target, a loop or a target out of reach: the link's own facts.
        e.kind = EntryKind::BrokenLink;
        Fill(e, sx);
        return 0;
    }
    e.kind = KindOfMode(sx.stx_mode, false);
    Fill(e, sx);
    return 0;
}

bool NotAFolderByType(unsigned char type)
{
    return type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
}

// Hands every name of the open folder fd but "." and ".." to visit, with its
// length and the type the folder gives it, in the order the file system
// keeps them. Reads many entries per call, so a large folder takes few calls.
template <typename Visit> void ScanFolder(int fd, Visit&& visit)
{
    // Per call: a take may read another folder before this one is done.
    constexpr size_t kBytes = 64 * 1024;
    const std::unique_ptr<char[]> owned(new char[kBytes]);
    char* const buffer = owned.get();
    for (;;) {
        const ssize_t got = getdents64(fd, buffer, kBytes);
        if (got < 0)
            throw SystemError(errno);
        if (got == 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += d->d_reclen;
            const char* n = d->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            visit(n, d->d_type);
        }
    }
}

int OpenFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw SystemError(errno);
    return fd;
}

// Every entry the options let through, measured, with its name's bytes; the
// name is decoded only when asked, before the entry is measured.
template <typename Take>
void ReadEntries(const QString& folder, const FolderReadOptions& options, bool decode, Take&& take)
{
    FdCloser closer{OpenFolder(folder)};
    const int fd = closer.fd;
    ScanFolder(fd, [&](const char* n, unsigned char type) {
        if (options.foldersOnly && NotAFolderByType(type))
            return;
        const QByteArrayView bytes(n, qsizetype(strlen(n)));
        if (options.acceptNameBytes && !options.acceptNameBytes(bytes))
            return;
        FolderEntry e;
        if (decode) {
            e.name = QFile::decodeName(n);
            if (options.acceptName && !options.acceptName(e.name))
                return;
        }
        if (const int err = Measure(fd, n, e); err != 0) {
            if (err == ENOENT && !options.vanishedIsError)
                return;
            throw SystemError(err);
        }
        if (options.foldersOnly && !IsFolderKind(e.kind))
            return;
        take(bytes, std::move(e));
    });
}

} // namespace

void ReadFolder(const QString& folder, const FolderReadOptions& options,
                const std::function<void(FolderEntry&& entry)>& take)
{
    ReadEntries(folder, options, true, [&take](QByteArrayView, FolderEntry&& e) { take(std::move(e)); });
}

void ReadFolderBytes(const QString& folder, const FolderReadOptions& options,
                     const std::function<void(QByteArrayView name, FolderEntry&& entry)>& take)
{
    ReadEntries(folder, options, false, take);
}

std::vector<FolderEntry> ReadFolder(const QString& folder, const FolderReadOptions& options)
{
    std::vector<FolderEntry> entries;
    ReadFolder(folder, options, [&](FolderEntry&& e) { entries.push_back(std::move(e)); });
    return entries;
}

int MeasureFolderOnly(const QString& folder)
{
    FdCloser closer{OpenFolder(folder)};
    int measured = 0;
    ScanFolder(closer.fd, [&](const char* n, unsigned char) {
        struct statx sx;
        if (statx(closer.fd, n, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kFacts, &sx) != 0) {
            if (errno != ENOENT)
                throw SystemError(errno);
            return;
        }
        ++measured;
    });
    return measured;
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
