/*
 * Tells a folder that is really gone from one whose volume is merely not mounted. PresenceOf looks
 * at the folder first and reads the two mount tables only after a missing-path error, then leaves
 * the verdict to OnAbsentVolume, which works on strings alone. Paths are compared with a closing
 * slash, so /mnt/a/ is no prefix of /mnt/ab/.
 */
#include "platform/FolderPresence.h"

#include "platform/Volumes.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The longest entry of points that is a prefix of path; empty when none.
QString LongestPrefix(const QString& path, const QStringList& points)
{
    QString best;
    for (const QString& p : points)
        if (path.startsWith(p) && p.size() > best.size())
            best = p;
    return best;
}

} // namespace

bool OnAbsentVolume(const QString& folder, const QStringList& mountPoints, const QStringList& fstabPoints)
{
    const QString path = WithSlash(folder);
    const QString holder = LongestPrefix(path, mountPoints);
    const QString configured = LongestPrefix(path, fstabPoints);
    // For /data/photos/ with only / mounted and /data/ in fstab, 6 characters beat 1: absent. Once
    // /data/ is mounted, both are 6 and the test fails. The root is excluded because it would beat
    // an empty holder.
    if (configured.size() > holder.size() && configured != QLatin1String("/"))
        return true;
    for (const char* area : {"/media/", "/run/media/", "/mnt/"}) {
        const QString a = QLatin1String(area);
        // /media/stick/ held by / is absent; held by a mount at /media/stick/ it is not.
        if (path.startsWith(a) && !holder.startsWith(a))
            return true;
    }
    return false;
}

QStringList CurrentMountPoints()
{
    QStringList out;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // Field 4, counted from 0, is the mount point; the empty piece after the last newline has
        // one field and drops out.
        if (fields.size() > 4)
            out.append(WithSlash(UnescapeMountField(fields[4])));
    }
    return out;
}

QStringList FstabMountPoints()
{
    QStringList out;
    QFile f(QStringLiteral("/etc/fstab"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        // Collapses tabs and runs of spaces, so that splitting at single spaces keeps the field
        // numbers right.
        const QByteArray line = raw.simplified();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        // Swap entries have no path in this field.
        if (fields.size() > 1 && fields[1].startsWith('/'))
            out.append(WithSlash(UnescapeMountField(fields[1])));
    }
    return out;
}

FolderPresence PresenceOf(const QString& folder)
{
    struct stat st;
    // stat follows links, so a link to a folder is present; a file under that name counts as gone.
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? FolderPresence::Present : FolderPresence::Gone;
    if (errno != ENOENT && errno != ENOTDIR)
        return FolderPresence::Unavailable;
    if (OnAbsentVolume(folder, CurrentMountPoints(), FstabMountPoints()))
        return FolderPresence::Unavailable;
    return FolderPresence::Gone;
}
