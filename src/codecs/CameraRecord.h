#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// What a picture file records of how it was taken, as lines to show: a
// photograph's EXIF block (JPEG, TIFF and the RAW kinds built on it, PNG's
// eXIf, WebP's EXIF, HEIF's Exif item), the colour profile's name, and a
// PNG's text chunks. A damaged block gives what could be read of it.
struct CameraRecord
{
    struct Line
    {
        QString heading;
        QString value;
    };
    std::vector<Line> lines;
    // When it was taken: local wall-clock time, with its offset from UTC
    // where the file records one (Qt::OffsetFromUTC), else Qt::LocalTime.
    std::optional<QDateTime> taken;

    bool IsEmpty() const { return lines.empty(); }
    // The value under heading; empty when there is none.
    QString Value(const QString& heading) const;
};

// How much of a file is looked at: the record of every kind lies well
// within it, except HEIF, whose file is read whole up to kHeifReadLimit.
inline constexpr qint64 kRecordReadLimit = 16LL * 1024 * 1024;
inline constexpr qint64 kHeifReadLimit = 128LL * 1024 * 1024;

// The record of the file whose first bytes (up to kRecordReadLimit, or the
// whole HEIF file) are data; the kind is told by the bytes, not a name.
CameraRecord CameraRecordOf(QByteArrayView data);
// The record of the file at path; empty when it cannot be read.
CameraRecord CameraRecordOfFile(const QString& path);
// Only the date taken, reading as little of the file as it can.
std::optional<QDateTime> DateTakenOfFile(const QString& path);
