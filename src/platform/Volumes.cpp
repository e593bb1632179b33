/*
 * Turns the kernel's mount table into the volume list, and tells which volume holds a path and how
 * full a file system is. ListVolumes reads the table and leaves the work to VolumesFromMountInfo,
 * which gives each mount a type code by file system, device and mount path and drops those that
 * get none. Volume paths are stored with a trailing slash, which the prefix test in VolumeIndexOf
 * depends on.
 */
#include "platform/Volumes.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTextStream>

#include <algorithm>
#include <blkid/blkid.h>
#include <cerrno>
#include <sys/statvfs.h>

namespace {

bool IsNetworkFs(const QString& t)
{
    return t == QLatin1String("nfs") || t == QLatin1String("nfs4") || t == QLatin1String("cifs") ||
           t == QLatin1String("smb3") || t == QLatin1String("smbfs") || t == QLatin1String("fuse.sshfs") ||
           t == QLatin1String("9p") || t == QLatin1String("afs");
}

bool IsOpticalFs(const QString& t)
{
    return t == QLatin1String("iso9660") || t == QLatin1String("udf");
}

bool IsRamFs(const QString& t)
{
    return t == QLatin1String("tmpfs") || t == QLatin1String("ramfs");
}

bool IsRemovableDevice(const QString& device, const QString& mountPath)
{
    if (mountPath.startsWith(QLatin1String("/media/")) || mountPath.startsWith(QLatin1String("/run/media/")))
        return true;
    // /sys/class/block/<name>/removable, or the parent disk's for a partition.
    const QString name = QFileInfo(device).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return false;
    // A partition has no removable file of its own. The kernel follows the sysfs link before it
    // applies "..", so for sda1 the second path ends at sda/removable. The first file that opens
    // decides.
    for (const QString& p : {QStringLiteral("/sys/class/block/%1/removable").arg(name),
                             QStringLiteral("/sys/class/block/%1/../removable").arg(name)}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

// A system folder whose RAM disk is no user volume (/run, /dev/shm, ...).
bool IsSystemPath(const QString& mountPath)
{
    // Whole path parts are compared: /dev matches /dev/shm but not /devel. The entry ending in a
    // slash matches what lies below /var/lib, but not /var/lib itself.
    for (const char* prefix :
         {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi", "/var/lib/", "/mnt/sandboxing"}) {
        const QString p = QString::fromLatin1(prefix);
        if (mountPath == p || mountPath.startsWith(p + QLatin1Char('/')) ||
            (p.endsWith(QLatin1Char('/')) && mountPath.startsWith(p)))
            return true;
    }
    return false;
}

QString LabelOf(const QString& device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return {};
    // libblkid allocates the string, and the caller has to free it.
    char* value = blkid_get_tag_value(nullptr, "LABEL", device.toLocal8Bit().constData());
    if (!value)
        return {};
    const QString label = QString::fromUtf8(value);
    free(value);
    return label;
}

} // namespace

QString WithSlash(QString p)
{
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString UnescapeMountField(const QByteArray& in)
{
    // Bytes are collected first and decoded as UTF-8 at the end, so a character escaped as several
    // bytes comes out whole.
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size()) {
            bool ok = false;
            // In \040 the digits are octal for 32, a blank. Adding 3 to i leaves it on the last
            // digit, and the loop's own step moves past it. A backslash without three octal digits
            // after it is copied as it is.
            const int v = in.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

QList<Volume> VolumesFromMountInfo(const QString& mountInfo, const QString& homePath)
{
    QList<Volume> rootAndHome;
    QList<Volume> others;
    QSet<QString> seen;
    // Set up before parsing, so the list has a root entry even when the text is empty.
    Volume root{QStringLiteral("/"), QString(), 3};
    const auto lines = mountInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        // A varying number of optional fields stands before the lone "-", so type and device are
        // counted from it. In "40 28 8:17 / /data rw shared:5 - ext4 /dev/sdb1 rw" it is field 7,
        // the type is field 8 and the device field 9.
        const int sep = f.indexOf(QStringLiteral("-"));
        if (f.size() < 5 || sep < 0 || sep + 2 >= f.size())
            continue;
        const QString mountPath = UnescapeMountField(f[4].toUtf8());
        const QString fsType = f[sep + 1];
        const QString device = UnescapeMountField(f[sep + 2].toUtf8());
        if (mountPath == QLatin1String("/")) {
            root.label = LabelOf(device);
            root.typeCode = IsRamFs(fsType) ? 6 : 3;
            continue;
        }
        // The first accepted mount at a path counts. A path is noted only once it has a type, so a
        // skipped mount does not block a later one.
        if (seen.contains(mountPath))
            continue;
        // Zero leaves the mount out.
        int type = 0;
        if (IsNetworkFs(fsType))
            type = 4;
        else if (IsOpticalFs(fsType))
            type = 5;
        else if (IsRamFs(fsType))
            type = IsSystemPath(mountPath) || mountPath == QLatin1String("/tmp") ? 0 : 6;
        else if (device.startsWith(QLatin1String("/dev/")) &&
                 !device.startsWith(QLatin1String("/dev/loop")) && !IsSystemPath(mountPath))
            type = IsRemovableDevice(device, mountPath) ? 2 : 3;
        if (type == 0)
            continue;
        seen.insert(mountPath);
        Volume v;
        v.mountPath = WithSlash(mountPath);
        v.typeCode = type;
        if (type != 2)
            v.label = LabelOf(device);
        others.append(v);
    }
    rootAndHome.append(root);
    if (!homePath.isEmpty() && WithSlash(homePath) != root.mountPath) {
        Volume home{WithSlash(homePath), QString(), 3};
        // A home folder that is a mount point of its own is that volume, shown once, in second place.
        const auto mounted = std::find_if(others.begin(), others.end(),
                                          [&](const Volume& v) { return v.mountPath == home.mountPath; });
        if (mounted != others.end()) {
            home = *mounted;
            others.erase(mounted);
        }
        rootAndHome.append(home);
    }
    std::sort(others.begin(), others.end(),
              [](const Volume& a, const Volume& b) { return a.mountPath < b.mountPath; });
    rootAndHome.append(others);
    return rootAndHome;
}

QList<Volume> ListVolumes()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    QString text;
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(f.readAll());
    return VolumesFromMountInfo(text, QDir::homePath());
}

int VolumeIndexOf(const QList<Volume>& volumes, const QString& path)
{
    int best = -1;
    qsizetype bestLen = -1;
    // With the slash, /home2/x does not fall under /home/, while /home itself does. For /home/a
    // both "/" (length 1) and "/home/" (length 6) match, and the longer one wins.
    const QString p = WithSlash(path);
    for (int i = 0; i < volumes.size(); ++i) {
        const QString& m = volumes[i].mountPath;
        if (p.startsWith(m) && m.size() > bestLen) {
            best = i;
            bestLen = m.size();
        }
    }
    return best;
}

DriveFigures FiguresOf(const QString& path)
{
    struct statvfs st;
    if (statvfs(QFile::encodeName(path).constData(), &st) != 0)
        throw SystemError(errno);
    DriveFigures d;
    // f_bavail leaves out the blocks reserved for root, so UsedBytes counts those as used. Both
    // figures are in f_frsize units: 1000 blocks of 4096 bytes make 4096000.
    d.freeBytes = qint64(st.f_bavail) * qint64(st.f_frsize);
    d.totalBytes = qint64(st.f_blocks) * qint64(st.f_frsize);
    return d;
}
