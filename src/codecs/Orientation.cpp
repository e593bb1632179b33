#include "codecs/Orientation.h"

#include <QTransform>
#include <libexif/exif-data.h>

#include <cstring>

namespace {

quint32 Big32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

quint32 Little32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[3]) << 24) | (quint32(u[2]) << 16) | (quint32(u[1]) << 8) | u[0];
}

} // namespace

int ExifOrientationOf(QByteArrayView data)
{
    if (data.size() < 8)
        return 1;
    // libexif takes a JPEG file, or a block that starts with the mark; a bare
    // TIFF-ordered block gets the mark in front.
    QByteArray marked;
    const bool jpeg = uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8;
    if (!jpeg && std::memcmp(data.data(), "Exif\0\0", 6) != 0) {
        marked = QByteArray("Exif\0\0", 6) + data.toByteArray();
        data = marked;
    }
    ExifData* ed = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(data.data()),
                                           static_cast<unsigned int>(data.size()));
    if (!ed)
        return 1;
    int orientation = 1;
    if (ExifEntry* e = exif_data_get_entry(ed, EXIF_TAG_ORIENTATION);
        e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->data) {
        const int v = exif_get_short(e->data, exif_data_get_byte_order(ed));
        if (v >= 1 && v <= 8)
            orientation = v;
    }
    exif_data_unref(ed);
    return orientation;
}

int ContainerOrientationOf(QByteArrayView file)
{
    const char* d = file.data();
    const qsizetype n = file.size();
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) {
        // Chunks: length, type, data, CRC.
        for (qsizetype at = 8; at + 12 <= n;) {
            const quint32 length = Big32(d + at);
            if (length > quint32(n - at - 12))
                break;
            if (std::memcmp(d + at + 4, "eXIf", 4) == 0)
                return ExifOrientationOf(QByteArrayView(d + at + 8, length));
            if (std::memcmp(d + at + 4, "IDAT", 4) == 0 || std::memcmp(d + at + 4, "IEND", 4) == 0)
                break;
            at += 12 + qsizetype(length);
        }
        return 1;
    }
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) {
        for (qsizetype at = 12; at + 8 <= n;) {
            const quint32 length = Little32(d + at + 4);
            if (length > quint32(n - at - 8))
                break;
            if (std::memcmp(d + at, "EXIF", 4) == 0)
                return ExifOrientationOf(QByteArrayView(d + at + 8, length));
            at += 8 + qsizetype(length) + (length & 1);
        }
    }
    return 1;
}

bool OrientationTurns(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QSize UprightSize(QSize stored, int orientation)
{
    return OrientationTurns(orientation) ? stored.transposed() : stored;
}

QImage Upright(const QImage& stored, int orientation)
{
    if (stored.isNull())
        return stored;
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.transformed(QTransform().rotate(180));
    case 4:
        return stored.mirrored(false, true);
    case 5: // mirrored along the top-left to bottom-right diagonal
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7:
        return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}
