/*
 * Finds a picture's EXIF orientation and turns decoded pixels to match. The value is read through
 * libexif from a JPEG file or an EXIF block, and a PNG or WebP chunk's body goes the same way.
 * Whatever cannot be read falls back to 1, which leaves size and pixels as stored.
 */
#include "codecs/Orientation.h"

#include "codecs/ContainerChunks.h"

#include <QTransform>
#include <libexif/exif-data.h>

#include <cstring>

int ExifOrientationOf(QByteArrayView data)
{
    // Eight bytes also cover the two-byte and six-byte comparisons below.
    if (data.size() < 8)
        return 1;
    // libexif takes a JPEG file, or a block that starts with the mark; a bare
    // TIFF-ordered block gets the mark in front.
    QByteArray marked;
    const bool jpeg = uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8;
    if (!jpeg && std::memcmp(data.data(), "Exif\0\0", 6) != 0) {
        marked = QByteArray("Exif\0\0", 6) + data.toByteArray();
        // The view now points into marked, which is declared outside this block so that its bytes
        // outlast the parse.
        data = marked;
    }
    ExifData* ed = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(data.data()),
                                           static_cast<unsigned int>(data.size()));
    if (!ed)
        return 1;
    int orientation = 1;
    if (ExifEntry* e = exif_data_get_entry(ed, EXIF_TAG_ORIENTATION);
        e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->data) {
        // The entry belongs to ed, so its value is copied out before the unref.
        const int v = exif_get_short(e->data, exif_data_get_byte_order(ed));
        if (v >= 1 && v <= 8)
            orientation = v;
    }
    exif_data_unref(ed);
    return orientation;
}

int ContainerOrientationOf(QByteArrayView file)
{
    int orientation = 1;
    // A PNG's eXIf chunk comes before its pixels; a WebP's anywhere.
    if (!ForEachPngChunk(file, [&](const ContainerChunk& c) {
            if (c.type == "eXIf") {
                orientation = ExifOrientationOf(c.body);
                return false;
            }
            // Stopping at the first IDAT spares a walk over the pixel data.
            return c.type != "IDAT" && c.type != "IEND";
        }))
        ForEachWebpChunk(file, [&](const ContainerChunk& c) {
            if (c.type != "EXIF")
                return true;
            orientation = ExifOrientationOf(c.body);
            return false;
        });
    return orientation;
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
        // The clockwise quarter turn takes the top-left pixel to the top right and the mirror
        // brings it back, so rows become columns.
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7:
        // Here the top-left pixel goes to the bottom left, then to the bottom right: a flip along
        // the other diagonal.
        return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}
