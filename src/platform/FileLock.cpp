/*
 * Opens a file, takes an exclusive lock on it without waiting, and keeps the descriptor only when
 * both succeed, so a valid descriptor is the proof of the lock. Reading and writing use that same
 * descriptor, each starting again from offset zero, and closing it in the destructor gives the
 * lock up.
 */
#include "platform/FileLock.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString& path, Open open) : path_(path)
{
    const int flags = O_RDWR | O_CLOEXEC | (open == Open::Create ? O_CREAT : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0)
        return;
    // LOCK_NB makes a lock held elsewhere fail at once; fd_ then stays -1, just as after a failed
    // open.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        close(fd_);
}

void FileLock::Write(const QByteArray& content)
{
    const auto fail = [this](int err) {
        throw TarnivoError(QStringLiteral("'%1' を書き込めません (%2)。").arg(path_, SystemErrorText(err)));
    };
    if (fd_ < 0)
        fail(EBADF);
    // Truncating does not move the offset: without the seek, a write after Read() would leave a
    // gap of zero bytes at the front.
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0)
        fail(errno);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd_, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        done += n;
    }
    if (fsync(fd_) != 0)
        fail(errno);
    // The file's name must reach the disk too.
    const int folder = ::open(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

QByteArray FileLock::Read() const
{
    QByteArray out;
    if (fd_ < 0 || lseek(fd_, 0, SEEK_SET) != 0)
        return out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}
