#pragma once

#include <QByteArray>
#include <QString>

// Pictures that record how they were taken, written by exiftool (an
// independent writer) over pictures the tests make.
namespace TestCameraRecord {

// A small ICC profile of version 2 whose 'desc' tag names it name.
QByteArray ProfileNamed(const QString& name);
// The same in version 4's multi-language form, one entry per language
// (language codes like "en", "ja"), each giving its own name.
QByteArray ProfileNamedV4(const QList<std::pair<QByteArray, QString>>& names);

// Writes a 64 x 48 JPEG to path with a full EXIF block: the camera, lens,
// exposure, GPS and the notices below, and an embedded profile named
// "Test RGB". Empty on success, else what went wrong.
QString WriteFullJpeg(const QString& path);
// exiftool's arguments (tag=value) on a copy of a picture; empty on success.
QString RunExiftool(const QString& path, const QStringList& assignments);

// Copies every tag exiftool can write from one picture to another (the
// kinds' own homes of EXIF: PNG eXIf, WebP EXIF, TIFF, HEIF's Exif item).
QString CopyRecord(const QString& from, const QString& to);

// The taken date written by WriteFullJpeg.
inline constexpr const char* kTaken = "2026:05:01 12:34:56";

} // namespace TestCameraRecord
