#pragma once

#include <QList>
#include <QString>

// A volume as the folder tree shows it: a mounted file system (or the user's
// home folder) with its label and the type code that picks its picture.
struct Volume
{
    QString mountPath; // ends in '/'
    QString label;     // file-system label as read, empty when none
    int typeCode = 3;  // 2 removable, 3 fixed, 4 network, 5 CD-ROM, 6 RAM disk
};

struct DriveFigures
{
    qint64 freeBytes = 0;
    qint64 totalBytes = 0;
    qint64 UsedBytes() const { return totalBytes - freeBytes; }
};

// Root file system first, then the home folder, then the other real mounted
// file systems sorted by mount path. Pseudo file systems are left out.
QList<Volume> ListVolumes();

// path with one trailing '/'.
QString WithSlash(QString path);
// A field of mountinfo or fstab, whose blanks and tabs are written as \ooo.
QString UnescapeMountField(const QByteArray& field);

// Parses /proc/self/mountinfo-format text; split out so it can be tested.
QList<Volume> VolumesFromMountInfo(const QString& mountInfo, const QString& homePath);

// The volume whose mount path is the longest prefix of path, or -1.
int VolumeIndexOf(const QList<Volume>& volumes, const QString& path);

// Free and total bytes of the file system holding path; throws TarnivoError.
DriveFigures FiguresOf(const QString& path);
