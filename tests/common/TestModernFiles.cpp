/*
 * Builds test pictures in three ways: DNG files byte by byte, HEIF/AVIF and JPEG XL through the
 * libraries' encoders, and altered HEIC files by patching bytes of a finished one. The DNG code
 * describes directories as lists of entries, measures them with IfdSize to fix the file offsets,
 * and then writes them with IfdBytes. The HEIC patchers find boxes by position and return an empty
 * array when the layout is not the one they expect. LibraryJxl goes the other way and decodes a
 * file with libjxl, to give a picture to compare against.
 */
#include "TestModernFiles.h"

#include "TestPictures.h"
#include "codecs/HevcDecoding.h"

#include <QFile>
#include <QVector>
#include <QtEndian>

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <libheif/heif.h>

#include <algorithm>
#include <vector>

namespace {

// The numbers are TIFF's own field type codes, since IfdBytes writes them into the file as they
// stand.
enum Type : quint16
{
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    SRational = 10
};

// count is the number of values, not of bytes: three shorts have count 3 and a value of 6 bytes.
// IfdBytes asserts that the two agree.
struct Entry
{
    quint16 tag;
    Type type;
    quint32 count;
    QByteArray value; // little-endian, count values of the type
};

int TypeSize(Type t)
{
    switch (t) {
    case Byte:
    case Ascii:
        return 1;
    case Short:
        return 2;
    case Long:
        return 4;
    case SRational:
        return 8;
    }
    return 1;
}

void Put16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void Put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

Entry Shorts(quint16 tag, std::initializer_list<quint16> values)
{
    Entry e{tag, Short, quint32(values.size()), {}};
    for (quint16 v : values)
        Put16(e.value, v);
    return e;
}

Entry Longs(quint16 tag, std::initializer_list<quint32> values)
{
    Entry e{tag, Long, quint32(values.size()), {}};
    for (quint32 v : values)
        Put32(e.value, v);
    return e;
}

Entry Bytes(quint16 tag, std::initializer_list<quint8> values)
{
    Entry e{tag, Byte, quint32(values.size()), {}};
    for (quint8 v : values)
        e.value.append(char(v));
    return e;
}

// TIFF counts the closing NUL of a text, so "Test Camera" has count 12.
Entry Text(quint16 tag, const char* text)
{
    QByteArray v(text);
    v.append('\0');
    return Entry{tag, Ascii, quint32(v.size()), v};
}

// The identity matrix as nine signed rationals.
Entry IdentityMatrix(quint16 tag)
{
    Entry e{tag, SRational, 9, {}};
    for (int i = 0; i < 9; ++i) {
        // i % 4 is 0 for 0, 4 and 8, the diagonal of a 3 x 3 matrix. Each element is a numerator
        // and a denominator of 1, 72 bytes in all.
        Put32(e.value, i % 4 == 0 ? 1 : 0);
        Put32(e.value, 1);
    }
    return e;
}

// Bytes an IFD takes with the values that do not fit in its entries.
quint32 IfdSize(const QVector<Entry>& entries)
{
    // Two bytes of entry count, 12 for each entry and 4 for the next directory's offset. Longer
    // values follow, each rounded up to an even length: one of 19 bytes adds 20. This has to match
    // what IfdBytes writes, or the offsets MakeDng derives from it point to the wrong place.
    quint32 size = 2 + 12 * quint32(entries.size()) + 4;
    for (const Entry& e : entries)
        if (e.value.size() > 4)
            size += quint32(e.value.size() + (e.value.size() & 1));
    return size;
}

// at is the file offset where the directory will stand. It is needed because TIFF value offsets
// count from the start of the file, not from the directory.
QByteArray IfdBytes(QVector<Entry> entries, quint32 at)
{
    // TIFF wants the entries in ascending tag order, and the callers join lists that are not: the
    // DNG tags of 50706 and up come before 254.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    QByteArray out, extra;
    quint32 extraAt = at + 2 + 12 * quint32(entries.size()) + 4;
    Put16(out, quint16(entries.size()));
    for (const Entry& e : entries) {
        Q_ASSERT(e.value.size() == qsizetype(e.count) * TypeSize(e.type));
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        // A value of up to four bytes stands in the entry itself, padded with zeros at its end; a
        // longer one goes behind the directory and the entry holds its offset.
        if (e.value.size() <= 4) {
            out.append(e.value);
            out.append(4 - e.value.size(), '\0');
        } else {
            Put32(out, extraAt + quint32(extra.size()));
            extra.append(e.value);
            if (extra.size() & 1)
                extra.append('\0');
        }
    }
    Put32(out, 0); // no next IFD
    return out + extra;
}

// The picture through an RGGB filter: red at even rows and columns, blue at
// odd ones, green between.
QByteArray Mosaic(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    out.reserve(qsizetype(rgb.width()) * rgb.height() * 2);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            // For the top left 2 x 2 pixels this keeps red, green, green, blue, the pattern tag
            // 33422 in RawEntries declares as 0, 1, 1, 2. The two have to change together.
            const int v =
                (y % 2 == 0) ? (x % 2 == 0 ? qRed(p) : qGreen(p)) : (x % 2 == 0 ? qGreen(p) : qBlue(p));
            // 257 spreads 8 bits over 16 exactly: 255 becomes 65535, the white level given in tag
            // 50717, and 0 stays 0, the black level.
            Put16(out, quint16(v * 257));
        }
    }
    return out;
}

// The list takes the same room whatever dataAt is, as a single long fits in its entry. MakeDng
// relies on this when it measures the list with an offset of 0.
QVector<Entry> RawEntries(const QImage& raw, quint32 dataAt)
{
    const quint32 w = quint32(raw.width()), h = quint32(raw.height());
    // The whole mosaic is one strip: rows per strip is the full height and the strip's byte count
    // is w * h * 2, so 64 x 48 gives 6144.
    return {Longs(254, {0}),
            Longs(256, {w}),
            Longs(257, {h}),
            Shorts(258, {16}),
            Shorts(259, {1}),
            Shorts(262, {32803}),
            Longs(273, {dataAt}),
            Shorts(277, {1}),
            Longs(278, {h}),
            Longs(279, {w * h * 2}),
            Shorts(284, {1}),
            Shorts(33421, {2, 2}),
            Bytes(33422, {0, 1, 1, 2}),
            Longs(50714, {0}),
            Longs(50717, {65535})};
}

// These describe the file as a whole and go into the first directory, with or without a preview.
// The raw sub-IFD carries no orientation of its own.
QVector<Entry> DngEntries(int orientation)
{
    return {Text(271, "Tarnivo"),       Text(272, "Test Camera"),   Shorts(274, {quint16(orientation)}),
            Bytes(50706, {1, 4, 0, 0}), Bytes(50707, {1, 1, 0, 0}), Text(50708, "Tarnivo Test Camera"),
            IdentityMatrix(50721),      Shorts(50778, {21})};
}

} // namespace

namespace TestModernFiles {

QByteArray MakeDng(const QImage& rawPicture, const QImage& preview, int orientation, int jpegQuality,
                   bool bitmapPreview)
{
    const QByteArray mosaic = Mosaic(rawPicture);
    // "II" marks little-endian data, 42 is TIFF's magic number, and the first directory follows
    // the 8-byte header at once.
    QByteArray out("II");
    Put16(out, 42);
    Put32(out, 8);
    if (preview.isNull()) {
        // The raw data's offset depends on the directory's size, so the list is built once with 0
        // to measure it and again with the real offset.
        QVector<Entry> ifd = DngEntries(orientation) + RawEntries(rawPicture, 0);
        const quint32 dataAt = 8 + IfdSize(ifd);
        ifd = DngEntries(orientation) + RawEntries(rawPicture, dataAt);
        out += IfdBytes(ifd, 8);
        out += mosaic;
        return out;
    }
    TestPictures::JpegOptions options;
    options.quality = jpegQuality;
    QByteArray jpeg; // the preview's bytes, JPEG or not
    if (bitmapPreview) {
        const QImage rgb = preview.convertToFormat(QImage::Format_RGB888);
        // Copied row by row because QImage pads its rows to four bytes, while an uncompressed
        // strip has none: a width of 5 gives 15 bytes here, not 16.
        for (int y = 0; y < rgb.height(); ++y)
            jpeg.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    } else {
        jpeg = TestPictures::EncodeJpeg(preview, options);
    }
    const quint32 pw = quint32(preview.width()), ph = quint32(preview.height());
    // Called twice, with zeros to measure the directory and then with the real offsets.
    // Compression and colour go in pairs: 7 with 6 is JPEG in YCbCr, 1 with 2 is plain RGB.
    const auto first = [&](quint32 subIfdAt, quint32 jpegAt) {
        return DngEntries(orientation) + QVector<Entry>{Longs(254, {1}),
                                                        Longs(256, {pw}),
                                                        Longs(257, {ph}),
                                                        Shorts(258, {8, 8, 8}),
                                                        Shorts(259, {quint16(bitmapPreview ? 1 : 7)}),
                                                        Shorts(262, {quint16(bitmapPreview ? 2 : 6)}),
                                                        Longs(273, {jpegAt}),
                                                        Shorts(277, {3}),
                                                        Longs(278, {ph}),
                                                        Longs(279, {quint32(jpeg.size())}),
                                                        Shorts(284, {1}),
                                                        Longs(330, {subIfdAt})};
    };
    // The order in the file is header, first directory, raw directory, preview, raw data. The
    // preview is rounded up to an even length, so 1001 bytes put rawAt 1002 past jpegAt; the
    // padding byte appended below has to agree with that.
    const quint32 subIfdAt = 8 + IfdSize(first(0, 0));
    const quint32 jpegAt = subIfdAt + IfdSize(RawEntries(rawPicture, 0));
    const quint32 rawAt = jpegAt + quint32(jpeg.size() + (jpeg.size() & 1));
    out += IfdBytes(first(subIfdAt, jpegAt), 8);
    out += IfdBytes(RawEntries(rawPicture, rawAt), subIfdAt);
    out += jpeg;
    if (jpeg.size() & 1)
        out.append('\0');
    out += mosaic;
    return out;
}

namespace {

// The picture in the layout WriteHeif asks the encoder for.
heif_image* HeifPicture(const QImage& picture, const HeifOptions& o)
{
    // The caller owns the returned image and releases it. Chroma 400 gives a single grey plane and
    // leaves alpha out; the other values give interleaved RGB, which the encoder subsamples
    // itself.
    const int w = picture.width(), h = picture.height();
    heif_image* image = nullptr;
    if (o.chroma == 400) {
        heif_image_create(w, h, heif_colorspace_monochrome, heif_chroma_monochrome, &image);
        heif_image_add_plane(image, heif_channel_Y, w, h, o.bits);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_Y, &stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Over 8 bits the grey's top bits are repeated in the low ones, so the full range
                // is reached: at 10 bits 255 becomes 1020 | 3 = 1023, and 128 becomes 512 | 2 =
                // 514.
                const int grey = qGray(picture.pixel(x, y));
                // The stride counts bytes and may exceed the row's own length, so rows are found
                // through it even when the samples are 16 bits wide.
                uint8_t* at = plane + qsizetype(y) * stride;
                if (o.bits > 8)
                    reinterpret_cast<uint16_t*>(at)[x] =
                        uint16_t(grey << (o.bits - 8) | grey >> (16 - o.bits));
                else
                    at[x] = uint8_t(grey);
            }
        return image;
    }
    const bool alpha = o.alpha;
    const int channels = alpha ? 4 : 3;
    const heif_chroma layout =
        o.bits > 8 ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                   : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image_create(w, h, heif_colorspace_RGB, layout, &image);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, o.bits);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* row = plane + qsizetype(y) * stride;
        for (int x = 0; x < w; ++x) {
            const int values[4] = {qRed(in[x]), qGreen(in[x]), qBlue(in[x]), qAlpha(in[x])};
            for (int c = 0; c < channels; ++c) {
                if (o.bits > 8) {
                    // Little-endian, the 8 bits spread over the wider range.
                    const int v = values[c] << (o.bits - 8) | values[c] >> (16 - o.bits);
                    // Each sample takes two bytes here: green (c = 1) of pixel 2 with three
                    // channels is sample 7, at bytes 14 and 15.
                    row[(x * channels + c) * 2] = uint8_t(v & 0xff);
                    row[(x * channels + c) * 2 + 1] = uint8_t(v >> 8);
                } else {
                    row[x * channels + c] = uint8_t(values[c]);
                }
            }
        }
    }
    return image;
}

} // namespace

QString WriteHeif(const QImage& picture, const QString& path, const HeifOptions& o)
{
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // Looked up first, so that a library built without this encoder is reported by name; at this
    // point the context is the one thing to free.
    if (heif_context_get_encoder_for_format(ctx, o.avif ? heif_compression_AV1 : heif_compression_HEVC,
                                            &encoder)
            .code != heif_error_Ok) {
        heif_context_free(ctx);
        return o.avif ? QStringLiteral("libheif has no AV1 encoder")
                      : QStringLiteral("libheif has no HEVC encoder");
    }
    heif_encoder_set_lossy_quality(encoder, o.quality);
    if (o.avif)
        heif_encoder_set_parameter(encoder, "speed", "8"); // aom's slowest settings take minutes on a photo
    else if (o.chroma != 400)
        heif_encoder_set_parameter(encoder, "chroma", QByteArray::number(o.chroma).constData());
    heif_image* image = HeifPicture(picture, o);
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The EXIF value is handed to libheif as a property to store; the pixels are not turned.
    options->image_orientation = heif_orientation(o.orientation);
    heif_image_handle* handle = nullptr;
    QString failure;
    // Each step runs only if the one before it succeeded, and the first failure sets the message.
    // Past this chain success and failure share one clean-up.
    if (heif_context_encode_image(ctx, image, encoder, options, &handle).code != heif_error_Ok)
        failure = QStringLiteral("libheif could not encode the picture");
    else if (o.thumbnail > 0 &&
             heif_context_encode_thumbnail(ctx, image, handle, encoder, options, o.thumbnail, nullptr).code !=
                 heif_error_Ok)
        failure = QStringLiteral("libheif could not encode the thumbnail");
    else if (heif_context_write_to_file(ctx, QFile::encodeName(path).constData()).code != heif_error_Ok)
        failure = QStringLiteral("libheif could not write %1").arg(path);
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return failure;
}

namespace {

// The offset of the first box of type within [from, to) of a box list, or -1.
qsizetype FindBox(const QByteArray& data, qsizetype from, qsizetype to, const char* type)
{
    while (from + 8 <= to) {
        const quint32 size = qFromBigEndian<quint32>(data.constData() + from);
        // Refuses the special sizes 0 (to the end of the file) and 1 (a 64-bit size follows) as
        // well as broken ones. It also keeps the loop moving, as each step is at least 8 bytes.
        if (size < 8 || from + size > to)
            return -1;
        if (data.mid(from + 4, 4) == type)
            return from;
        from += size;
    }
    return -1;
}

// Collects bits from the highest of each byte down, as HEVC headers are read. A last byte that is
// not full keeps zeros in its low bits.
class BitWriter
{
public:
    // Appends the low n bits of value, highest first: Put(5, 3) writes 101.
    void Put(quint32 value, int n)
    {
        while (n-- > 0) {
            if (bits_ % 8 == 0)
                data_.append('\0');
            if ((value >> n) & 1)
                data_[data_.size() - 1] = char(uchar(data_.back()) | (0x80 >> (bits_ % 8)));
            ++bits_;
        }
    }
    // Unsigned Exp-Golomb code: value + 1 in binary, preceded by one zero fewer than it has
    // digits. For 64 that is 65 = 1000001, so six zeros and seven bits, 13 in all.
    void PutUe(quint32 value)
    {
        const quint64 v = quint64(value) + 1;
        int n = 0;
        while ((v >> (n + 1)) != 0)
            ++n;
        Put(0, n);
        Put(quint32(v), n + 1);
    }
    QByteArray Bytes() const { return data_; }

private:
    QByteArray data_;
    qint64 bits_ = 0;
};

int BitAt(const QByteArray& data, qint64 bit)
{
    // Counts as BitWriter does: bit 10 is in byte 1, shifted down by 5. The bit has to lie within
    // the data.
    return (uchar(data[qsizetype(bit >> 3)]) >> (7 - (bit & 7))) & 1;
}

// Emulation prevention: no 00 00 followed by a byte of 3 or less.
QByteArray Escaped(const QByteArray& payload)
{
    QByteArray out;
    int zeros = 0;
    for (char c : payload) {
        // 00 00 01 becomes 00 00 03 01. The count starts again after the inserted byte, so four
        // zeros become 00 00 03 00 00.
        if (zeros >= 2 && uchar(c) <= 3) {
            out.append('\3');
            zeros = 0;
        }
        out.append(c);
        zeros = c == 0 ? zeros + 1 : 0;
    }
    return out;
}

} // namespace

QByteArray WithInBandSize(const QByteArray& heic, QSize coded)
{
    const qsizetype meta = FindBox(heic, 0, heic.size(), "meta");
    const qsizetype mdat = FindBox(heic, 0, heic.size(), "mdat");
    // meta has to come first: the new bytes go into mdat, so nothing in meta moves and its fields
    // can be patched in place.
    if (meta < 0 || mdat < 0 || mdat < meta)
        return {};
    const qsizetype metaEnd = meta + qFromBigEndian<quint32>(heic.constData() + meta);
    // The hvcC's SPS: configuration record of 22 bytes, then arrays of NAL units.
    const qsizetype hvcC = heic.indexOf("hvcC", meta);
    if (hvcC < 0 || hvcC > metaEnd)
        return {};
    // indexOf gives the place of the box's name, so 4 skips the name and 22 the fixed part of the
    // record, up to the number of arrays.
    qsizetype at = hvcC + 4 + 22;
    const int arrays = uchar(heic[at++]);
    QByteArray sps, pps;
    for (int a = 0; a < arrays; ++a) {
        // The low six bits are the NAL unit type, 33 for an SPS and 34 for a PPS; the 16-bit count
        // follows. The first of each is kept.
        const int type = uchar(heic[at]) & 0x3f;
        const int count = qFromBigEndian<quint16>(heic.constData() + at + 1);
        at += 3;
        for (int n = 0; n < count; ++n) {
            const int length = qFromBigEndian<quint16>(heic.constData() + at);
            if (type == 33 && sps.isEmpty())
                sps = heic.mid(at + 2, length);
            if (type == 34 && pps.isEmpty())
                pps = heic.mid(at + 2, length);
            at += 2 + length;
        }
    }
    // Two bytes are the NAL header, which is copied unchanged below, so a usable SPS has at least
    // one more.
    if (sps.size() < 3)
        return {};
    const QByteArray payload =
        HevcDecoding::Payload(reinterpret_cast<const uchar*>(sps.constData()), sps.size());
    const std::optional<HevcDecoding::SequenceFacts> facts = HevcDecoding::ReadSequence(payload);
    if (!facts)
        return {};
    BitWriter rewritten;
    // Copied bit by bit because the size codes vary in length: 64 takes 13 bits and 1280 takes 21,
    // so what follows may no longer start at the same bit of a byte.
    for (qint64 b = 0; b < facts->sizeBitsBegin; ++b)
        rewritten.Put(quint32(BitAt(payload, b)), 1);
    rewritten.PutUe(quint32(coded.width()));
    rewritten.PutUe(quint32(coded.height()));
    for (qint64 b = facts->sizeBitsEnd; b < qint64(payload.size()) * 8; ++b)
        rewritten.Put(quint32(BitAt(payload, b)), 1);
    // The picture set after it, as a stream of in-band parameter sets has it.
    QByteArray inserted;
    // Each unit gets a four-byte big-endian length in front instead of a start code. The SPS is
    // escaped again, as its new bits can form other runs of zeros.
    for (const QByteArray& nal : {sps.left(2) + Escaped(rewritten.Bytes()), pps}) {
        QByteArray length(4, '\0');
        qToBigEndian<quint32>(quint32(nal.size()), length.data());
        inserted += length + nal;
    }

    // The one item stored in mdat (an orientation's derived item lies in
    // idat), of one extent in iloc (version 0 or 1, no index).
    const qsizetype iloc = heic.indexOf("iloc", meta);
    if (iloc < 0 || iloc > metaEnd)
        return {};
    at = iloc + 4;
    const int version = uchar(heic[at]);
    at += 4;
    const int offsetSize = uchar(heic[at]) >> 4, lengthSize = uchar(heic[at]) & 15;
    const int baseSize = uchar(heic[at + 1]) >> 4;
    at += 2;
    const int items = qFromBigEndian<quint16>(heic.constData() + at);
    at += 2;
    // The loop below reads 16-bit item ids and four-byte offsets and lengths, so other layouts are
    // refused before it starts.
    if (version > 1 || (baseSize != 0 && baseSize != 4) || offsetSize != 4 || lengthSize != 4)
        return {};
    qsizetype extentAt = -1;
    quint32 offset = 0, length = 0;
    for (int i = 0; i < items; ++i) {
        at += 2; // item id
        // Method 0 means an offset into the file, others such as idat are passed over. Version 0
        // has no such field and counts as 0.
        const int method = version == 1 ? qFromBigEndian<quint16>(heic.constData() + at) & 15 : 0;
        at += (version == 1 ? 2 : 0) + 2; // construction method, data reference
        const quint32 base = baseSize == 4 ? qFromBigEndian<quint32>(heic.constData() + at) : 0;
        at += baseSize;
        const int extents = qFromBigEndian<quint16>(heic.constData() + at);
        at += 2;
        if (method == 0) {
            // A second item in the file's data, or one in several pieces, would need more offsets
            // patched than the one pair handled here.
            if (extents != 1 || extentAt >= 0)
                return {};
            extentAt = at;
            offset = base + qFromBigEndian<quint32>(heic.constData() + at);
            length = qFromBigEndian<quint32>(heic.constData() + at + 4);
        }
        at += extents * 8;
    }
    if (extentAt < 0 || offset < quint32(mdat) + 8 || offset + length > quint32(heic.size()))
        return {};
    QByteArray out = heic;
    // The extent and the mdat box grow by the same amount: with 60 bytes inserted, a length of
    // 5000 becomes 5060. The item's offset stays, as the new bytes go in right at its start.
    qToBigEndian<quint32>(length + quint32(inserted.size()), out.data() + extentAt + 4);
    qToBigEndian<quint32>(qFromBigEndian<quint32>(heic.constData() + mdat) + quint32(inserted.size()),
                          out.data() + mdat);
    out.insert(qsizetype(offset), inserted);
    return out;
}

QByteArray WithGridSize(const QByteArray& heic, QSize size)
{
    const qsizetype meta = FindBox(heic, 0, heic.size(), "meta");
    if (meta < 0 || size.width() > 0xffff || size.height() > 0xffff)
        return {};
    // meta has four bytes of version and flags after its 8-byte header, so its child boxes start
    // 12 bytes in.
    const qsizetype idat =
        FindBox(heic, meta + 12, meta + qFromBigEndian<quint32>(heic.constData() + meta), "idat");
    // Version 0 with 16-bit sizes: version, flags, rows and columns less one, width, height.
    if (idat < 0 || qFromBigEndian<quint32>(heic.constData() + idat) != 16 || heic[idat + 9] != 0)
        return {};
    QByteArray out = heic;
    // Counted from the idat box: 8 bytes of header, then version, flags, rows and columns, which
    // puts the width at 12 and the height at 14. The length is unchanged, so no other field needs
    // adjusting.
    qToBigEndian<quint16>(quint16(size.width()), out.data() + idat + 12);
    qToBigEndian<quint16>(quint16(size.height()), out.data() + idat + 14);
    return out;
}

QByteArray WithTileAsOverlay(const QByteArray& heic, QSize size)
{
    const qsizetype mdat = FindBox(heic, 0, heic.size(), "mdat");
    // In an item's entry the type follows a 16-bit protection index, zero here; searching for both
    // avoids a bare match on the four letters.
    const qsizetype tile = heic.indexOf(QByteArray("\0\0hvc1", 6));
    // WithGridSize serves as a test that the file holds a grid, its result being dropped. The 14
    // bytes are the overlay header written below.
    if (WithGridSize(heic, QSize(1, 1)).isEmpty() || mdat < 0 || tile < 0 || tile > mdat ||
        heic.size() < mdat + 8 + 14 || size.width() > 0xffff || size.height() > 0xffff)
        return {};
    QByteArray out = heic;
    out.replace(tile + 2, 4, "iovl");
    // The tile's data starts mdat: version, flags, a fill colour, the canvas.
    const qsizetype data = mdat + 8;
    // Ten zero bytes are version, flags and four 16-bit colour values. Flags of 0 also mean 16-bit
    // canvas sizes, which follow; the coded data after them stays as it was.
    out.replace(data, 10, QByteArray(10, '\0'));
    qToBigEndian<quint16>(quint16(size.width()), out.data() + data + 10);
    qToBigEndian<quint16>(quint16(size.height()), out.data() + data + 12);
    return out;
}

QString WriteJxl(const QImage& picture, const QString& path, int orientation, bool lossless, int effort)
{
    JxlEncoder* enc = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(picture.width());
    info.ysize = uint32_t(picture.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    const bool alpha = picture.hasAlphaChannel();
    if (alpha) {
        info.alpha_bits = 8;
        info.num_extra_channels = 1;
    }
    // libjxl requires the original profile to be kept for lossless coding; the lossy path lets it
    // use its own colour space.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = JxlOrientation(orientation);
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    const int channels = alpha ? 4 : 3;
    const QImage rgb = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QByteArray pixels;
    // The pixel format below has an alignment of 0, meaning rows without padding, so QImage's
    // padding is left out here.
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * channels);
    const JxlPixelFormat format{uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(enc, nullptr);
    JxlExtraChannelInfo alphaInfo;
    JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alphaInfo);
    alphaInfo.bits_per_sample = 8;
    // The order counts: basic info comes before the extra channel, the colour encoding and the
    // frame, which build on it. The first failure stops the chain.
    bool ok =
        JxlEncoderSetBasicInfo(enc, &info) == JXL_ENC_SUCCESS &&
        (!alpha || JxlEncoderSetExtraChannelInfo(enc, 0, &alphaInfo) == JXL_ENC_SUCCESS) &&
        JxlEncoderSetColorEncoding(enc, &srgb) == JXL_ENC_SUCCESS &&
        JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, effort) == JXL_ENC_SUCCESS &&
        (lossless ? JxlEncoderSetFrameLossless(frame, JXL_TRUE) : JxlEncoderSetFrameDistance(frame, 1.0f)) ==
            JXL_ENC_SUCCESS &&
        JxlEncoderAddImageFrame(frame, &format, pixels.constData(), size_t(pixels.size())) == JXL_ENC_SUCCESS;
    // Tells the encoder that no more frames follow, without which the output loop could not end in
    // success.
    JxlEncoderCloseInput(enc);
    QByteArray out;
    JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
    // Output grows by 1 MiB a round and the unused end is cut off: 1300000 bytes may fill one
    // round and leave 797152 of the second unused.
    while (ok && status == JXL_ENC_NEED_MORE_OUTPUT) {
        const qsizetype done = out.size();
        out.resize(done + (1 << 20));
        auto* next = reinterpret_cast<uint8_t*>(out.data() + done);
        size_t avail = 1 << 20;
        status = JxlEncoderProcessOutput(enc, &next, &avail);
        out.resize(out.size() - qsizetype(avail));
    }
    JxlEncoderDestroy(enc);
    if (!ok || status != JXL_ENC_SUCCESS)
        return QStringLiteral("libjxl could not encode the picture");
    return TestPictures::WriteFile(path, out) ? QString() : QStringLiteral("cannot write %1").arg(path);
}

QImage WithAlphaRamps(const QImage& picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is 128 + (x + 2y) % 128, from 128 to 255: at x = 100, y = 20 the remainder is 12 and
    // alpha 140. The colour bits are kept.
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = (row[x] & 0xFFFFFF) | uint(128 + (x + 2 * y) % 128) << 24;
    }
    return out;
}

QImage LibraryJxl(const QString& path, QSize minSize)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = f.readAll();
    // An invalid or empty minSize asks for the full picture, and the progression event is then not
    // subscribed to at all.
    const bool reduced = minSize.isValid() && !minSize.isEmpty();
    JxlDecoder* d = JxlDecoderCreate(nullptr);
    JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE |
                                     (reduced ? JXL_DEC_FRAME_PROGRESSION : 0));
    JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE);
    JxlDecoderSetInput(d, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    JxlDecoderCloseInput(d);
    JxlBasicInfo info{};
    std::vector<uint8_t> rgba;
    size_t ratio = 1;
    bool done = false, ok = false;
    while (!done) {
        switch (JxlDecoderProcessInput(d)) {
        case JXL_DEC_BASIC_INFO:
            JxlDecoderGetBasicInfo(d, &info);
            break;
        case JXL_DEC_COLOR_ENCODING: {
            JxlColorEncoding srgb;
            // A grey file gets the grey form of sRGB, as the encoding has to match the number of
            // colour channels.
            JxlColorEncodingSetToSRGB(&srgb, info.num_color_channels < 3 ? JXL_TRUE : JXL_FALSE);
            srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
            JxlDecoderSetPreferredColorProfile(d, &srgb);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            // Four channels are asked for whatever the file has, so the sampling below can rely on
            // one layout.
            const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
            rgba.assign(size_t(info.xsize) * info.ysize * 4, 0);
            JxlDecoderSetImageOutBuffer(d, &format, rgba.data(), rgba.size());
            break;
        }
        case JXL_DEC_FRAME_PROGRESSION:
            ratio = JxlDecoderGetIntendedDownsamplingRatio(d);
            // A picture of 1600 x 1200 at ratio 8 is 200 x 150, enough for a minSize of 200 x 150
            // but not of 201 x 150. When it is too small or cannot be flushed, ratio goes back to
            // 1, since the full picture that follows is sampled with it.
            if (ratio > 1 && info.xsize / ratio >= size_t(minSize.width()) &&
                info.ysize / ratio >= size_t(minSize.height()) && JxlDecoderFlushImage(d) == JXL_DEC_SUCCESS)
                done = ok = true;
            else
                ratio = 1;
            break;
        case JXL_DEC_FULL_IMAGE:
            done = ok = true;
            break;
        // Ending here without a full picture leaves ok false and gives a null image. More input
        // cannot come, as the whole file was set and closed before the loop.
        case JXL_DEC_ERROR:
        case JXL_DEC_SUCCESS:
        case JXL_DEC_NEED_MORE_INPUT:
            done = true;
            break;
        default:
            break;
        }
    }
    JxlDecoderDestroy(d);
    if (!ok)
        return QImage();
    // The library's sizes here are the upright ones.
    const int w = int(info.xsize), h = int(info.ysize), step = int(ratio);
    // Rounded up so that a part block at the edge still gets a pixel: a width of 1001 at step 8
    // gives 126 columns.
    QImage out(QSize((w + step - 1) / step, (h + step - 1) / step),
               info.alpha_bits > 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // The middle of the last block can lie past the edge, hence the limit: column 125 at
            // step 8 would read 1004, and takes 1000 for a width of 1001.
            const int sx = std::min(w - 1, x * step + step / 2), sy = std::min(h - 1, y * step + step / 2);
            const uint8_t* p = rgba.data() + (size_t(sy) * size_t(w) + size_t(sx)) * 4;
            out.setPixel(x, y, qRgba(p[0], p[1], p[2], info.alpha_bits > 0 ? p[3] : 255));
        }
    return out;
}

} // namespace TestModernFiles
