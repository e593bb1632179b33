/*
 * Wraps the system calls that a folder move or copy is built from, and turns a failed call into a
 * SystemError carrying its errno. A few expected outcomes, such as a folder that is not empty,
 * come back as return values instead. File contents are left to CopyFileTo, while replacing a link
 * and renaming a path share one helper that guards an existing target. A folder's mode, owner and
 * times are read into a stamp that can later be applied to another folder.
 */
#include "platform/FolderCopy.h"

#include "platform/FileCopy.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void Fail(int errorNumber)
{
    throw SystemError(errorNumber);
}

// Closes a descriptor on every way out.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int Release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// A fresh name beside path for a file in the making; hidden, so a listing
// shows no half file even while the copy runs.
QString TemporaryBeside(const QString& path)
{
    const QFileInfo info(path);
    // The name stays in path's own folder, so the later rename does not cross file systems. For
    // "/a/b" and the random number 0x2f it is "/a/.b.tarnivo-0000002f".
    return info.path() + QStringLiteral("/.") + info.fileName() +
           QStringLiteral(".tarnivo-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

void RenameEncoded(const QByteArray& from, const QByteArray& to, bool replace)
{
    int rc;
    if (replace) {
        rc = ::rename(from.constData(), to.constData());
    } else {
        // With RENAME_NOREPLACE the kernel checks and renames in one step, and a taken name fails
        // with EEXIST.
        rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // No such flag on this file system: the look and the rename are two steps.
            struct stat st;
            if (::lstat(to.constData(), &st) == 0) {
                // rc still holds the failure of renameat2, so setting errno is enough for the
                // check below to throw EEXIST.
                errno = EEXIST;
            } else {
                rc = ::rename(from.constData(), to.constData());
            }
        }
    }
    if (rc != 0)
        Fail(errno);
}

} // namespace

void CopyFileInPlace(const QString& from, const QString& to, bool replace, bool keepOwner)
{
    // The originals of a folder move are deleted after their copies: synced.
    CopyFileTo(from, to, {.keepOwner = keepOwner, .replace = replace, .sync = true});
}

QString LinkText(const QString& path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(Encoded(path).constData(), buffer.data(), size_t(buffer.size()));
    if (n < 0)
        Fail(errno);
    // readlink writes no terminating zero; its return value is the only sign of where the text
    // ends.
    buffer.truncate(n);
    return QFile::decodeName(buffer);
}

void MakeLink(const QString& text, const QString& path, bool replace)
{
    const QByteArray target = Encoded(text);
    // symlink itself fails with EEXIST when the name is taken, so this case needs no look
    // beforehand.
    if (!replace) {
        if (::symlink(target.constData(), Encoded(path).constData()) != 0)
            Fail(errno);
        return;
    }
    // symlink cannot replace an entry, but rename can: the link is made under a temporary name and
    // then takes path's name in one step. If the rename fails, the temporary link is removed
    // before the error goes on.
    const QByteArray temporary = Encoded(TemporaryBeside(path));
    if (::symlink(target.constData(), temporary.constData()) != 0)
        Fail(errno);
    try {
        RenameEncoded(temporary, Encoded(path), true);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
}

void RenamePath(const QString& from, const QString& to, bool replace)
{
    RenameEncoded(Encoded(from), Encoded(to), replace);
}

void MakeFolder(const QString& path, bool existingIsFine, unsigned mode)
{
    const QByteArray p = Encoded(path);
    if (::mkdir(p.constData(), mode_t(mode)) == 0)
        return;
    // Kept at once, because the lstat below may overwrite errno and the error to report is
    // mkdir's.
    const int e = errno;
    struct stat st;
    // lstat does not follow a link, so a link to a folder at path still counts as a failure.
    if (e == EEXIST && existingIsFine && ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    Fail(e);
}

bool MakePrivateFolder(const QString& path)
{
    const QByteArray p = Encoded(path);
    if (::mkdir(p.constData(), 0700) != 0) {
        const int e = errno;
        struct stat st;
        if (e == EEXIST && ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return false;
        Fail(e);
    }
    // The umask may have taken away more than 0700 leaves.
    if (::chmod(p.constData(), 0700) != 0)
        Fail(errno);
    return true;
}

FolderStamp StampOf(const QString& path)
{
    struct stat st;
    if (::lstat(Encoded(path).constData(), &st) != 0)
        Fail(errno);
    FolderStamp s;
    // The mask drops the file type bits, which st_mode holds together with the permissions.
    s.mode = unsigned(st.st_mode & 07777);
    s.owner = unsigned(st.st_uid);
    s.group = unsigned(st.st_gid);
    s.accessedNs = qint64(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

void ApplyStamp(const QString& path, const FolderStamp& stamp, bool withOwner)
{
    const QByteArray p = Encoded(path);
    // Only EPERM is passed over, as an ordinary process may not give a folder away; other errors
    // still stop here.
    if (withOwner && ::lchown(p.constData(), uid_t(stamp.owner), gid_t(stamp.group)) != 0 && errno != EPERM)
        Fail(errno);
    if (::chmod(p.constData(), mode_t(stamp.mode)) != 0)
        Fail(errno);
    const auto spec = [](qint64 ns) {
        timespec t;
        // Rounds down, also before the epoch, because tv_nsec must lie between 0 and 999999999.
        // For -1500000000 ns the seconds are -2 and the rest is 500000000; plain division would
        // give -1 and a negative rest.
        t.tv_sec = time_t(ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000));
        t.tv_nsec = long(ns - qint64(t.tv_sec) * 1000000000);
        return t;
    };
    const timespec times[2] = {spec(stamp.accessedNs), spec(stamp.modifiedNs)};
    if (::utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        Fail(errno);
}

bool RemoveEmptyFolder(const QString& path)
{
    if (::rmdir(Encoded(path).constData()) == 0)
        return true;
    // POSIX lets rmdir report a folder that is not empty with either of these two errors.
    if (errno == ENOTEMPTY || errno == EEXIST)
        return false;
    Fail(errno);
}

std::optional<quint64> EntryDevice(const QString& path)
{
    struct stat st;
    // Any failed lstat gives nullopt here, where StampOf would throw.
    if (::lstat(Encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.st_dev);
}

SystemError TransferError(TransferFault fault)
{
    switch (fault) {
    case TransferFault::Missing:
        return SystemError(ENOENT);
    case TransferFault::NotAFolder:
        return SystemError(ENOTDIR);
    case TransferFault::InTheWay:
        return SystemError(EEXIST);
    case TransferFault::IsAFolder:
        return SystemError(EISDIR);
    case TransferFault::Incomplete:
        // Incomplete has no errno of its own and shares the general I/O error below.
        break;
    }
    return SystemError(EIO);
}

bool IsCrossDevice(const SystemError& error)
{
    return error.ErrorNumber() == EXDEV;
}
