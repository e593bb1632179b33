#pragma once

#include "codecs/WmfRecords.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QVector>

// Device-independent bitmaps embedded in metafile records: the header and
// colour table are read and checked first, the pixels decoded only when the
// bitmap is drawn.
namespace Wmf {

struct Dib
{
    int width = 0, height = 0; // of the decoded picture
    int bpp = 0;
    quint32 compression = 0; // 0 rows, 1 RLE8, 2 RLE4, 3 bit fields, 4 JPEG, 5 PNG
    bool topDown = false;
    quint32 masks[3] = {0, 0, 0};
    QVector<QRgb> table; // 256 entries
    const uchar* bits = nullptr;
    qsizetype bitsSize = 0;
};

// Reads a packed DIB (header, colour table, bits) and checks that every part
// lies inside the record. palColors: the table holds 16-bit indices into
// palette instead of colours. The bits stay in the record, so the Dib lives
// no longer than the file's bytes.
bool ParseDib(Reader r, bool palColors, const QVector<QRgb>& palette, Dib* dib, QString* why);

// Bytes a pixel of the decoded picture takes: 1 up to 8 bits per pixel, else 4.
int DecodedDepth(const Dib& dib);
// The bytes decoding takes: the picture, and for an embedded stream as much
// again for its reader.
qint64 DecodedBytes(const Dib& dib);

// The pixels: Format_Indexed8 up to 8 bits per pixel, else RGB32 (an embedded
// JPEG or PNG comes as its reader gives it).
bool DecodeDib(const Dib& dib, QImage* out, QString* why);

} // namespace Wmf
