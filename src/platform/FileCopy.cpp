#include "platform/FileCopy.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void ThrowErrno(int err)
{
    throw SystemError(err);
}

// Closes a descriptor on every way out.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now; returns errno of a failed close (a late write error), else 0.
    int Close()
    {
        const int rc = close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

QString SameFileText(const QString& source, const QString& target)
{
    return QStringLiteral("'%1' と '%2' は同じファイルです。").arg(source, target);
}

bool SameFile(const struct stat& a, const QString& path)
{
    struct stat b;
    if (stat(Encoded(path).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The bytes from in to out at their current offsets; returns errno, 0 when done.
int CopyBytes(int in, int out)
{
    constexpr size_t kChunk = size_t(1) << 30;
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return 0;
            // Kernels and file systems that cannot: the plain way from here on.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF) {
                kernelCopy = false;
                continue;
            }
            if (errno == EINTR)
                continue;
            return errno;
        }
        // On the heap when first used: a thread-local array is part of every
        // thread's own static storage, which the C library zeroes (makes
        // resident) for every thread the program starts.
        static thread_local std::unique_ptr<char[]> kept;
        constexpr size_t kBufferBytes = 1 << 20;
        if (!kept)
            kept.reset(new char[kBufferBytes]);
        char* const buffer = kept.get();
        const ssize_t n = read(in, buffer, kBufferBytes);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

bool ProcFdUsable()
{
    static const bool usable = access("/proc/self/fd", X_OK) == 0;
    return usable;
}

// A hidden, short name beside the target: a long target name plus a suffix
// could pass the file system's name limit.
QString TempNameIn(const QString& folder)
{
    return folder + QStringLiteral("/.tarnivo-copy-%1")
                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// The file of one copy, written and then given its name.
class CopyTarget
{
public:
    CopyTarget(const QString& target) : target_(target), folder_(QFileInfo(target).absolutePath())
    {
        if (ProcFdUsable()) {
            fd_ = open(Encoded(folder_).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                unnamed_ = true;
                return;
            }
            // Only "this file system cannot" falls back; a full or read-only one is the answer.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                ThrowErrno(errno);
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            tempName_ = TempNameIn(folder_);
            fd_ = open(Encoded(tempName_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ >= 0)
                return;
            if (errno != EEXIST)
                ThrowErrno(errno);
        }
        ThrowErrno(EEXIST);
    }
    ~CopyTarget()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!placed_ && !tempName_.isEmpty())
            unlink(Encoded(tempName_).constData());
    }
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;

    int Get() const { return fd_; }

    // Gives the complete file target's name, replacing what is there only
    // when replace is set.
    void Place(bool replace)
    {
        if (unnamed_) {
            const QByteArray self = QByteArray("/proc/self/fd/") + QByteArray::number(fd_);
            if (linkat(AT_FDCWD, self.constData(), AT_FDCWD, Encoded(target_).constData(),
                       AT_SYMLINK_FOLLOW) == 0) {
                placed_ = true;
                CloseChecked();
                return;
            }
            if (errno != EEXIST || !replace)
                ThrowErrno(errno);
            // A link cannot replace a file: a named step first, then the rename does.
            for (int attempt = 0;; ++attempt) {
                tempName_ = TempNameIn(folder_);
                if (linkat(AT_FDCWD, self.constData(), AT_FDCWD, Encoded(tempName_).constData(),
                           AT_SYMLINK_FOLLOW) == 0)
                    break;
                const int err = errno;
                tempName_.clear();
                if (err != EEXIST || attempt >= 100)
                    ThrowErrno(err);
            }
        }
        CloseChecked();
        if (!replace && !unnamed_) {
            // link() never replaces; the temporary name goes with the destructor.
            if (link(Encoded(tempName_).constData(), Encoded(target_).constData()) != 0)
                ThrowErrno(errno);
            return;
        }
        if (rename(Encoded(tempName_).constData(), Encoded(target_).constData()) != 0)
            ThrowErrno(errno);
        placed_ = true;
    }

private:
    void CloseChecked()
    {
        const int rc = close(fd_);
        fd_ = -1;
        if (rc != 0 && !placed_)
            ThrowErrno(errno);
    }

    QString target_;
    QString folder_;
    QString tempName_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool placed_ = false;
};

} // namespace

void CopyFileTo(const QString& source, const QString& target, const CopyOptions& options)
{
    // Not blocking on a FIFO put in the file's place: it is refused below.
    Fd in(open(Encoded(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.Get() < 0)
        ThrowErrno(errno);
    struct stat st;
    if (fstat(in.Get(), &st) != 0)
        ThrowErrno(errno);
    if (S_ISDIR(st.st_mode))
        ThrowErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        throw TarnivoError(QStringLiteral("'%1' は通常のファイルではありません。").arg(source));
    if (SameFile(st, target))
        throw TarnivoError(SameFileText(source, target));
    fcntl(in.Get(), F_SETFL, fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    CopyTarget out(target);
    if (const int err = CopyBytes(in.Get(), out.Get()); err != 0)
        ThrowErrno(err);
    // The owner first: changing it clears set-user-ID bits that the mode then restores.
    if (options.keepOwner && fchown(out.Get(), st.st_uid, st.st_gid) != 0) {
        // Not ours to give: the copy stays the mover's, as cp leaves it.
    }
    if (fchmod(out.Get(), st.st_mode & 07777) != 0)
        ThrowErrno(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out.Get(), times) != 0)
        ThrowErrno(errno);
    if (options.sync && fsync(out.Get()) != 0)
        ThrowErrno(errno);
    out.Place(options.replace);
}

void MoveFileTo(const QString& source, const QString& target)
{
    struct stat st;
    if (lstat(Encoded(source).constData(), &st) != 0)
        ThrowErrno(errno);
    // rename() leaves two names of one file both in place and calls it done;
    // and a link at target that leads to source is no place to move it to.
    struct stat followed;
    if (stat(Encoded(source).constData(), &followed) == 0 && SameFile(followed, target))
        throw TarnivoError(SameFileText(source, target));
    if (rename(Encoded(source).constData(), Encoded(target).constData()) == 0)
        return;
    if (errno != EXDEV)
        ThrowErrno(errno);
    CopyFileTo(source, target, {.keepOwner = true, .sync = true});
    if (unlink(Encoded(source).constData()) != 0)
        ThrowErrno(errno);
}

void RemoveFile(const QString& path)
{
    if (unlink(Encoded(path).constData()) != 0)
        ThrowErrno(errno);
}

PathKind KindAtPath(const QString& path)
{
    struct stat st;
    if (lstat(Encoded(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return PathKind::Nothing;
        ThrowErrno(errno);
    }
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}
