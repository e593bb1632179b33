#include "TestModernFiles.h"

#include "TestPictures.h"

#include <QFile>
#include <QVector>
#include <QtEndian>

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <libheif/heif.h>

#include <algorithm>
#include <vector>

namespace {

enum Type : quint16
{
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    SRational = 10
};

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
        Put32(e.value, i % 4 == 0 ? 1 : 0);
        Put32(e.value, 1);
    }
    return e;
}

// Bytes an IFD takes with the values that do not fit in its entries.
quint32 IfdSize(const QVector<Entry>& entries)
{
    quint32 size = 2 + 12 * quint32(entries.size()) + 4;
    for (const Entry& e : entries)
        if (e.value.size() > 4)
            size += quint32(e.value.size() + (e.value.size() & 1));
    return size;
}

QByteArray IfdBytes(QVector<Entry> entries, quint32 at)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    QByteArray out, extra;
    quint32 extraAt = at + 2 + 12 * quint32(entries.size()) + 4;
    Put16(out, quint16(entries.size()));
    for (const Entry& e : entries) {
        Q_ASSERT(e.value.size() == qsizetype(e.count) * TypeSize(e.type));
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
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
            const int v =
                (y % 2 == 0) ? (x % 2 == 0 ? qRed(p) : qGreen(p)) : (x % 2 == 0 ? qGreen(p) : qBlue(p));
            Put16(out, quint16(v * 257));
        }
    }
    return out;
}

QVector<Entry> RawEntries(const QImage& raw, quint32 dataAt)
{
    const quint32 w = quint32(raw.width()), h = quint32(raw.height());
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
    QByteArray out("II");
    Put16(out, 42);
    Put32(out, 8);
    if (preview.isNull()) {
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
        for (int y = 0; y < rgb.height(); ++y)
            jpeg.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    } else {
        jpeg = TestPictures::EncodeJpeg(preview, options);
    }
    const quint32 pw = quint32(preview.width()), ph = quint32(preview.height());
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

QString WriteHeif(const QImage& picture, const QString& path, const HeifOptions& o)
{
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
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
    heif_image* image = nullptr;
    heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint8_t* out = plane + qsizetype(y) * stride;
        for (int x = 0; x < rgb.width(); ++x, out += 3) {
            out[0] = uint8_t(qRed(in[x]));
            out[1] = uint8_t(qGreen(in[x]));
            out[2] = uint8_t(qBlue(in[x]));
        }
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(o.orientation);
    heif_image_handle* handle = nullptr;
    QString failure;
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
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = JxlOrientation(orientation);
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    const int channels = alpha ? 4 : 3;
    const QImage rgb = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QByteArray pixels;
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * channels);
    const JxlPixelFormat format{uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(enc, nullptr);
    JxlExtraChannelInfo alphaInfo;
    JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alphaInfo);
    alphaInfo.bits_per_sample = 8;
    bool ok =
        JxlEncoderSetBasicInfo(enc, &info) == JXL_ENC_SUCCESS &&
        (!alpha || JxlEncoderSetExtraChannelInfo(enc, 0, &alphaInfo) == JXL_ENC_SUCCESS) &&
        JxlEncoderSetColorEncoding(enc, &srgb) == JXL_ENC_SUCCESS &&
        JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, effort) == JXL_ENC_SUCCESS &&
        (lossless ? JxlEncoderSetFrameLossless(frame, JXL_TRUE) : JxlEncoderSetFrameDistance(frame, 1.0f)) ==
            JXL_ENC_SUCCESS &&
        JxlEncoderAddImageFrame(frame, &format, pixels.constData(), size_t(pixels.size())) == JXL_ENC_SUCCESS;
    JxlEncoderCloseInput(enc);
    QByteArray out;
    JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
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
            JxlColorEncodingSetToSRGB(&srgb, info.num_color_channels < 3 ? JXL_TRUE : JXL_FALSE);
            srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
            JxlDecoderSetPreferredColorProfile(d, &srgb);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
            rgba.assign(size_t(info.xsize) * info.ysize * 4, 0);
            JxlDecoderSetImageOutBuffer(d, &format, rgba.data(), rgba.size());
            break;
        }
        case JXL_DEC_FRAME_PROGRESSION:
            ratio = JxlDecoderGetIntendedDownsamplingRatio(d);
            if (ratio > 1 && info.xsize / ratio >= size_t(minSize.width()) &&
                info.ysize / ratio >= size_t(minSize.height()) && JxlDecoderFlushImage(d) == JXL_DEC_SUCCESS)
                done = ok = true;
            else
                ratio = 1;
            break;
        case JXL_DEC_FULL_IMAGE:
            done = ok = true;
            break;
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
    QImage out(QSize((w + step - 1) / step, (h + step - 1) / step),
               info.alpha_bits > 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const int sx = std::min(w - 1, x * step + step / 2), sy = std::min(h - 1, y * step + step / 2);
            const uint8_t* p = rgba.data() + (size_t(sy) * size_t(w) + size_t(sx)) * 4;
            out.setPixel(x, y, qRgba(p[0], p[1], p[2], info.alpha_bits > 0 ? p[3] : 255));
        }
    return out;
}

} // namespace TestModernFiles
