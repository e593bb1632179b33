#include "platform/AtomicFile.h"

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

QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString CannotWrite(const QString& path, const QString& why)
{
    return QStringLiteral("'%1' を書き込めません (%2)。").arg(path, why);
}

// A rename is only on disk once its folder is. Not reported when it fails:
// the new file is in place by then, and some file systems cannot sync a folder.
void SyncFolder(const QString& folder)
{
    const int fd = open(Encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// The temporary file of one replacement: removed unless it was renamed into place.
class TempFile
{
public:
    explicit TempFile(const QString& beside, const QString& exactName = QString())
    {
        if (!exactName.isEmpty()) {
            name_ = exactName;
            fd_ = open(Encoded(name_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0)
                throw TarnivoError(CannotWrite(exactName, SystemErrorText(errno)));
            return;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = beside + QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                           QLatin1Char('0'));
            fd_ = open(Encoded(name_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0)
                return;
            if (errno != EEXIST)
                throw TarnivoError(CannotWrite(beside, SystemErrorText(errno)));
        }
        throw TarnivoError(CannotWrite(beside, SystemErrorText(EEXIST)));
    }
    ~TempFile()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!renamed_)
            unlink(Encoded(name_).constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return fd_; }
    const QString& Name() const { return name_; }
    // Syncs and closes the file; returns errno, 0 when all went well.
    int SyncAndClose()
    {
        // The first errno is saved before close can overwrite it, and close runs even after a
        // failed sync. Setting fd_ to -1 then keeps the destructor from closing the number a
        // second time.
        const int synced = fsync(fd_) == 0 ? 0 : errno;
        const int closed = close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return synced != 0 ? synced : closed;
    }
    void Renamed() { renamed_ = true; }

private:
    QString name_;
    int fd_ = -1;
    bool renamed_ = false;
};

void WriteVia(const QString& path, const QString& tempName, const std::function<bool(QIODevice& out)>& write)
{
    TempFile temp(path, tempName);
    struct stat old;
    if (stat(Encoded(path).constData(), &old) == 0)
        fchmod(temp.Fd(), old.st_mode & 07777);
    {
        QFile out;
        if (!out.open(temp.Fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            throw TarnivoError(CannotWrite(path, out.errorString()));
        const bool written = write(out);
        const bool flushed = out.flush();
        if (!written || !flushed || out.error() != QFileDevice::NoError)
            throw TarnivoError(out.error() != QFileDevice::NoError
                                   ? CannotWrite(path, out.errorString())
                                   : QStringLiteral("'%1' を書き込めません。").arg(path));
    }
    if (const int err = temp.SyncAndClose(); err != 0)
        throw TarnivoError(CannotWrite(path, SystemErrorText(err)));
    if (rename(Encoded(temp.Name()).constData(), Encoded(path).constData()) != 0)
        throw TarnivoError(CannotWrite(path, SystemErrorText(errno)));
    temp.Renamed();
    SyncFolder(FolderOf(path));
}

} // namespace

void WriteFileAtomically(const QString& path, const std::function<bool(QIODevice& out)>& write)
{
    WriteVia(path, QString(), write);
}

void WriteFileAtomically(const QString& path, const QByteArray& content)
{
    // A short or failed write gives a different count and so false; empty content gives 0 == 0 and
    // an empty file.
    WriteFileAtomically(path, [&](QIODevice& out) { return out.write(content) == content.size(); });
}

void MoveFileIntoPlace(const QString& from, const QString& to, const QString& copyName)
{
    // The bytes must be on disk before they stand in for the old file.
    {
        const int fd = open(Encoded(from).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw TarnivoError(QStringLiteral("'%1' を開けません (%2)。").arg(from, SystemErrorText(errno)));
        const int err = fsync(fd) == 0 ? 0 : errno;
        close(fd);
        if (err != 0)
            throw TarnivoError(CannotWrite(from, SystemErrorText(err)));
    }
    if (rename(Encoded(from).constData(), Encoded(to).constData()) == 0) {
        SyncFolder(FolderOf(to));
        if (FolderOf(from) != FolderOf(to))
            SyncFolder(FolderOf(from));
        return;
    }
    const int err = errno;
    if (err != EXDEV)
        throw TarnivoError(
            QStringLiteral("'%1' を '%2' に置き換えられません (%3)。").arg(from, to, SystemErrorText(err)));

    WriteVia(to, copyName, [&](QIODevice& out) {
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            throw TarnivoError(QStringLiteral("'%1' を開けません (%2)。").arg(from, in.errorString()));
        QByteArray chunk;
        while (!(chunk = in.read(1 << 20)).isEmpty())
            if (out.write(chunk) != chunk.size())
                return false;
        if (in.error() != QFileDevice::NoError)
            throw TarnivoError(QStringLiteral("'%1' を読めません (%2)。").arg(from, in.errorString()));
        return true;
    });
    unlink(Encoded(from).constData());
    SyncFolder(FolderOf(from));
}

void RenameIntoPlace(const QString& from, const QString& to, bool replace)
{
    const QByteArray src = Encoded(from);
    const QByteArray dst = Encoded(to);
    int rc = -1;
    if (replace) {
        rc = rename(src.constData(), dst.constData());
    } else {
        // With this flag the kernel does the check and the rename as one operation, and fails with
        // EEXIST when dst exists.
        rc = renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: the check and the rename are two steps there.
            if (access(dst.constData(), F_OK) == 0) {
                // rc is still -1, so the shared check below throws with this errno.
                errno = EEXIST;
            } else {
                rc = rename(src.constData(), dst.constData());
            }
        }
    }
    if (rc != 0)
        throw TarnivoError(SystemErrorText(errno));
    // The rename must reach the disk too, or a crash could leave neither file.
    SyncFolder(FolderOf(to));
}
