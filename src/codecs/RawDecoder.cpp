#include "codecs/RawDecoder.h"

#include "codecs/DecodeParts.h"
#include "codecs/JpegDecoder.h"
#include "codecs/Pictures.h"

#include <QFile>
#include <QFileInfo>

#include <libraw/libraw.h>
#include <memory>

namespace {

using namespace DecodeParts;

// Without libraw's memory and data error callbacks, which print to stderr.
constexpr unsigned kQuietLibRaw = 1u | 2u;

struct Closer
{
    void operator()(LibRaw* r) const
    {
        r->recycle();
        delete r;
    }
};

int OnProgress(void* data, LibRaw_progress, int, int)
{
    return static_cast<const DecodeControl*>(data)->Cancelled() ? 1 : 0;
}

QString Text(int code)
{
    if (code == LIBRAW_CANCELLED_BY_CALLBACK)
        return CancelledText();
    return QString::fromUtf8(libraw_strerror(code));
}

// libraw's orientation (bit 4 swaps the axes, then bit 2 turns the rows over
// and bit 1 the columns) applied to a picture as it is stored.
QImage Upright(QImage image, int flip, qint64 budget, QString* error)
{
    flip &= 7;
    if (flip == 0 || image.isNull())
        return image;
    if (image.sizeInBytes() * 2 > budget) {
        *error = OverBudgetText(image.size(), image.sizeInBytes() * 2, budget);
        return QImage();
    }
    QImage out;
    switch (flip) {
    case 1:
        out = MirroredCopy(image, true, false);
        break;
    case 2:
        out = MirroredCopy(image, false, true);
        break;
    case 3:
        out = RotatedCopy(image, 180);
        break;
    case 4: // transposed
        out = RotatedCopy(image, 90);
        if (!out.isNull())
            out = MirroredCopy(out, true, false);
        break;
    case 5:
        out = RotatedCopy(image, 270);
        break;
    case 6:
        out = RotatedCopy(image, 90);
        break;
    case 7: // transversed
        out = RotatedCopy(image, 270);
        if (!out.isNull())
            out = MirroredCopy(out, true, false);
        break;
    }
    if (out.isNull())
        *error = QStringLiteral("画像の向きを直すメモリが足りません。");
    return out;
}

QSize Turned(QSize size, int flip)
{
    return (flip & 4) ? size.transposed() : size;
}

QImage FromRgb(const uchar* rgb, int width, int height, qsizetype length, QString* error)
{
    if (width <= 0 || height <= 0 || length < qsizetype(width) * height * 3) {
        *error = QStringLiteral("libraw's picture is incomplete.");
        return QImage();
    }
    QImage image = NewPicture(QSize(width, height), QImage::Format_RGB32);
    if (image.isNull()) {
        *error = QStringLiteral("%1 x %2 の画像を作るメモリが足りません。").arg(width).arg(height);
        return image;
    }
    for (int y = 0; y < height; ++y) {
        const uchar* in = rgb + qsizetype(y) * width * 3;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[0], in[1], in[2]);
    }
    return image;
}

// Reads the bytes of the JPEG preview the file names into *jpeg (left empty
// when the file has none) straight from the file: libraw's own preview
// reader (0.20) overruns its buffer on some damaged files, and reads a
// preview cut off by the end of the file as if it were whole. Previews of
// other kinds (small bitmaps of old cameras) are not read; those files are
// developed. False with *error set when the preview cannot be read.
bool ReadJpegPreview(LibRaw& raw, const QString& path, QByteArray* jpeg, QString* error,
                     const DecodeControl& control)
{
    const qint64 length = raw.imgdata.thumbnail.tlength;
    if (length <= 0 || !raw.is_jpeg_thumb())
        return true;
    if (length > control.memoryBudget) {
        *error = QStringLiteral("プレビューが大きすぎて読み込めません (%1 バイト)。").arg(length);
        return false;
    }
    const qint64 offset = raw.get_internal_data_pointer()->internal_data.toffset;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (offset <= 0 || offset > file.size() - length) {
        *error = QStringLiteral("プレビューがファイルの終わりを越えています。");
        return false;
    }
    QByteArray bytes(length, Qt::Uninitialized);
    if (!file.seek(offset) || file.read(bytes.data(), length) != length) {
        *error = file.error() != QFileDevice::NoError
                     ? file.errorString()
                     : QStringLiteral("読み込み中にファイルが変わりました。");
        return false;
    }
    *jpeg = std::move(bytes);
    return true;
}

QImage DecodePreview(const QByteArray& jpeg, int flip, QSize minSize, QSize* fullSize, QString* error,
                     const DecodeControl& control)
{
    DecodeControl reduced = control;
    reduced.memoryBudget = control.memoryBudget - jpeg.size();
    const QSize least = minSize.isValid() ? Turned(minSize, flip) : QSize();
    JpegDecodeResult r =
        DecodeJpegAtLeast(reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), least, reduced);
    if (r.image.isNull()) {
        *error = r.error;
        return QImage();
    }
    QImage image = Upright(std::move(r.image), flip, reduced.memoryBudget, error);
    if (!image.isNull() && fullSize)
        *fullSize = Turned(r.fullSize, flip);
    return image;
}

// No camera's raw data is smaller than a byte for 16 pixels; libraw fills
// what a cut-off file lacks with black, without an error.
constexpr qint64 kMostPixelsPerByte = 16;

QImage DevelopRaw(LibRaw& raw, qint64 fileBytes, QSize minSize, QSize* fullSize, QString* error,
                  const DecodeControl& control)
{
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    const QSize full = Turned(QSize(s.width, s.height), s.flip);
    if (full.isEmpty()) {
        *error = QStringLiteral("ファイルに画像の大きさがありません。");
        return QImage();
    }
    if (fileBytes * kMostPixelsPerByte < qint64(s.raw_width) * s.raw_height) {
        *error = QStringLiteral("ファイルが %1 x %2 の RAW 画像には短すぎます。")
                     .arg(s.raw_width)
                     .arg(s.raw_height);
        return QImage();
    }
    libraw_output_params_t& p = raw.imgdata.params;
    p.half_size = minSize.isValid() && Covers(full / 2, minSize) ? 1 : 0;
    p.use_camera_wb = 1;
    p.output_bps = 8;
    const qint64 rawPixels = qint64(s.raw_width) * s.raw_height;
    const qint64 shown = qint64(s.width) * s.height / (p.half_size ? 4 : 1);
    // The raw samples (four a pixel when the sensor has no colour filter
    // pattern), libraw's developed picture of four 16-bit samples, its 8-bit
    // copy and ours.
    const qint64 need = rawPixels * (raw.imgdata.idata.filters ? 2 : 8) + shown * (8 + 3 + 4);
    if (need > control.memoryBudget) {
        *error = OverBudgetText(full, need, control.memoryBudget);
        return QImage();
    }
    int code = raw.unpack();
    if (code == LIBRAW_SUCCESS && raw.error_count() > 0)
        code = LIBRAW_DATA_ERROR;
    if (code == LIBRAW_SUCCESS)
        code = raw.dcraw_process();
    if (code == LIBRAW_SUCCESS && raw.error_count() > 0)
        code = LIBRAW_DATA_ERROR;
    if (code != LIBRAW_SUCCESS) {
        *error = code == LIBRAW_DATA_ERROR ? QStringLiteral("RAW データが壊れています。") : Text(code);
        return QImage();
    }
    int made = LIBRAW_SUCCESS;
    // Turned upright by libraw as it copies.
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> developed(
        raw.dcraw_make_mem_image(&made), [](libraw_processed_image_t* i) { LibRaw::dcraw_clear_mem(i); });
    if (!developed || made != LIBRAW_SUCCESS) {
        *error = Text(made != LIBRAW_SUCCESS ? made : LIBRAW_UNSPECIFIED_ERROR);
        return QImage();
    }
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->colors != 3 || developed->bits != 8) {
        *error = QStringLiteral("libraw gave no 8-bit RGB picture.");
        return QImage();
    }
    raw.free_image();
    QImage image =
        FromRgb(developed->data, developed->width, developed->height, qsizetype(developed->data_size), error);
    if (!image.isNull() && fullSize)
        *fullSize = full;
    return image;
}

} // namespace

QImage DecodeRawFile(const QString& path, QSize minSize, QSize* fullSize, QString* error,
                     const DecodeControl& control)
{
    QString text;
    QImage image;
    [&] {
        if (control.Cancelled()) {
            text = CancelledText();
            return;
        }
        std::unique_ptr<LibRaw, Closer> raw(new (std::nothrow) LibRaw(kQuietLibRaw));
        if (!raw) {
            text = QStringLiteral("画像を読み込むメモリが足りません。");
            return;
        }
        raw->set_progress_handler(OnProgress, const_cast<DecodeControl*>(&control));
        const int code = raw->open_file(QFile::encodeName(path).constData());
        if (code != LIBRAW_SUCCESS) {
            text = Text(code);
            return;
        }
        // The camera's orientation is turned by only while the choice says so,
        // as a photograph's EXIF orientation is.
        if (!PictureOrientation()) {
            raw->imgdata.sizes.flip = 0;
            raw->imgdata.params.user_flip = 0;
        }
        QByteArray preview;
        if (!ReadJpegPreview(*raw, path, &preview, &text, control))
            return;
        if (!preview.isEmpty()) {
            const int flip = raw->imgdata.sizes.flip;
            raw.reset(); // its buffers are not needed for the preview
            image = DecodePreview(preview, flip, minSize, fullSize, &text, control);
        } else {
            image = DevelopRaw(*raw, QFileInfo(path).size(), minSize, fullSize, &text, control);
        }
    }();
    if (image.isNull() && error)
        *error = text.isEmpty() ? QStringLiteral("画像を読み込めません。") : text;
    return image;
}
