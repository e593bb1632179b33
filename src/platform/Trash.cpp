/*
 * Moves a file or folder into a trash, where files/ holds the things themselves and info/ one
 * record for each, and returns the new path. What lies on the home trash's file system goes there;
 * the rest goes to a trash folder at the top of its own mount, so the move need not cross file
 * systems. The record is made first because creating it claims the name, and it is removed again
 * if the rename fails. Errors leave as SystemError.
 */
#include "platform/Trash.h"

#include "platform/Error.h"
#include "platform/FolderCopy.h"
#include "platform/FolderPresence.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Makes folder and its parents (mode 0700 for the ones made here).
void MakeFolders(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    // The parent of "/" is "/" itself, which ends the recursion.
    const QString parent = QFileInfo(folder).path();
    if (parent != folder)
        MakeFolders(parent);
    // EEXIST is accepted because another process may have made the folder since the check above.
    if (::mkdir(Encoded(folder).constData(), 0700) != 0 && errno != EEXIST)
        throw SystemError(errno);
}

std::optional<quint64> DeviceOf(const QString& path)
{
    struct stat st;
    if (::stat(Encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.st_dev);
}

// The mount point holding path: the longest mount path that begins it.
QString TopFolderOf(const QString& path)
{
    // The caller appends a name directly to the result and cuts the path at its length, so the
    // result has to end in a slash. With a mount path "/mnt/usb/", the source "/mnt/usb/a.txt" is
    // recorded as "a.txt".
    QString best = QStringLiteral("/");
    for (const QString& m : CurrentMountPoints())
        if ((path + QLatin1Char('/')).startsWith(m) && m.size() > best.size())
            best = m;
    return best;
}

} // namespace

QString HomeTrashFolder()
{
    // Qt's own generic data folder; it must be absolute, or a trash would be
    // made relative to the working folder.
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data) + QStringLiteral("/Trash");
}

QString MoveToTrash(const QString& path)
{
    // Cleaning drops a trailing slash, which would leave fileName() below empty. Links are not
    // resolved, so a link is trashed and not its target.
    QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st;
    // lstat() looks at a link itself, so a dangling one passes and st_dev is the device the link
    // lies on.
    if (::lstat(Encoded(source).constData(), &st) != 0)
        throw SystemError(errno);
    if (source == QLatin1String("/"))
        throw SystemError(EBUSY);

    QString trash = HomeTrashFolder();
    MakeFolders(trash + QStringLiteral("/files"));
    MakeFolders(trash + QStringLiteral("/info"));
    // Path= is absolute for the home trash, relative to the top folder for
    // the trash of another file system.
    QString recorded = source;
    // If the trash's device cannot be found, the nullopt counts as unequal and this branch is
    // taken too.
    if (DeviceOf(trash) != std::optional<quint64>(quint64(st.st_dev))) {
        const QString top = TopFolderOf(source);
        trash = top + QStringLiteral(".Trash-%1").arg(::getuid());
        MakeFolders(trash + QStringLiteral("/files"));
        MakeFolders(trash + QStringLiteral("/info"));
        recorded = source.mid(top.size());
    }

    const QString base = QFileInfo(source).fileName();
    // Encoding keeps the slashes but turns "a b" into "a%20b" and a line break into "%0A", so that
    // a name cannot add lines to the record.
    const QByteArray info =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recorded, "/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\n";
    for (int n = 1;; ++n) {
        // A taken name gets a number at its end: "a.txt", then "a.txt.2", then "a.txt.3".
        const QString name = n == 1 ? base : base + QStringLiteral(".%1").arg(n);
        const QByteArray infoPath =
            Encoded(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        // O_EXCL makes the open fail if the record exists, so two processes cannot claim the same
        // name.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw SystemError(errno);
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        // Saved here because close() may overwrite errno.
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int e = written ? errno : writeError;
            ::unlink(infoPath.constData());
            throw SystemError(e);
        }
        const QString target = trash + QStringLiteral("/files/") + name;
        try {
            RenamePath(source, target, false);
        } catch (const SystemError& e) {
            ::unlink(infoPath.constData());
            if (e.ErrorNumber() == EEXIST)
                continue; // a file left without its info: take the next name
            throw;
        }
        return target;
    }
}
