#include "codecs/PngRows.h"

#include "codecs/ContainerChunks.h"
#include "codecs/DecodeParts.h"
#include "codecs/Pictures.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

using namespace DecodeParts;

// What is kept of the chunks besides the picture data; a chunk that would
// pass it is left out.
constexpr qint64 kLargestHead = 32 << 20;

// libpng refuses larger pictures unless told otherwise; those go the whole way.
constexpr quint32 kLargestSide = 1000000;

// Everything the read needs, owned by the caller: libpng leaves the reading
// frame by longjmp on an error, so nothing in it may need destroying.
struct Run
{
    QIODevice* file = nullptr;
    const DecodeControl* control = nullptr;
    quint32 width = 0;
    quint32 height = 0;
    int step = 1;
    const int* columns = nullptr; // the stored column of each column kept
    int outWidth = 0;
    int outHeight = 0;
    uchar* out = nullptr;
    qsizetype outStride = 0;
    uchar* row = nullptr; // one row of 4 bytes a pixel
    bool cancelled = false;
    char message[160] = {};
};

void OnError(png_structp png, png_const_charp text)
{
    auto* run = static_cast<Run*>(png_get_error_ptr(png));
    std::strncpy(run->message, text ? text : "", sizeof run->message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep to, size_t length)
{
    auto* run = static_cast<Run*>(png_get_io_ptr(png));
    if (run->file->read(reinterpret_cast<char*>(to), qint64(length)) != qint64(length))
        png_error(png, "Read Error");
}

// The reading frame: plain values only (see Run).
bool ReadSampled(Run* run)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, run, OnError, OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, run, ReadBytes);
    // Nothing but the pixels is wanted here; the caller has read the
    // profile and the orientation from the chunks already.
    static const png_byte kIgnored[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0"
                                       "pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, int(sizeof kIgnored / 5));
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // Every kind becomes 8-bit BGRA in memory, which is ARGB32 on a
    // little-endian machine (ARGB on a big-endian one).
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (depth == 16)
        png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    png_read_update_info(png, info);
    if (png_get_image_width(png, info) != run->width || png_get_image_height(png, info) != run->height ||
        png_get_rowbytes(png, info) != size_t(run->width) * 4)
        png_error(png, "unexpected row layout");
    int next = 0; // the next output row
    for (quint32 y = 0; y < run->height && next < run->outHeight; ++y) {
        if ((y & 31) == 0 && run->control->Cancelled()) {
            run->cancelled = true;
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        png_read_row(png, run->row, nullptr);
        const quint32 wanted = quint32(SampledAt(next, run->step, int(run->height)));
        if (y != wanted)
            continue;
        const auto* in = reinterpret_cast<const quint32*>(run->row);
        auto* o = reinterpret_cast<quint32*>(run->out + next * run->outStride);
        for (int x = 0; x < run->outWidth; ++x)
            o[x] = in[run->columns[x]];
        ++next;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return next == run->outHeight;
}

} // namespace

PngReduced DecodePngReduced(QIODevice* file, QByteArrayView head,
                            const std::function<QSize(QSize stored)>& minSizeFor, QString* error,
                            const DecodeControl& control)
{
    PngReduced r;
    // The header is the first chunk of every PNG; anything else is left to
    // the whole decode, which says what is wrong.
    if (!minSizeFor || head.size() < 33 || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
        return r;
    const quint32 width = Big32(head.data() + 16), height = Big32(head.data() + 20);
    const bool interlaced = head.data()[28] != 0;
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide || interlaced)
        return r;
    const QSize stored{int(width), int(height)};
    const int step = SampleStep(stored, minSizeFor(stored));
    if (step < 2)
        return r;
    r.handled = true;
    r.stored = stored;
    const QSize outSize = SampledSize(stored, step);
    // Our row and libpng's two (of up to 8 bytes a pixel), the small
    // picture and its copy on the background.
    const qint64 need = qint64(width) * (4 + 16) + qint64(outSize.width()) * outSize.height() * 4 * 2;
    if (need > control.memoryBudget) {
        SetError(error, OverBudgetText(stored, need, control.memoryBudget));
        return r;
    }
    bool alpha = false;
    ForEachPngChunk(head, [&](const ContainerChunk& c) {
        alpha = alpha || c.type == "tRNS";
        return c.type != "IDAT" && c.type != "IEND";
    });
    const int type = uchar(head.data()[25]);
    alpha = alpha || type == 4 || type == 6;
    QImage image = NewPicture(outSize, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        SetError(error, QStringLiteral("画像を作るメモリが足りません。"));
        return r;
    }
    std::vector<uchar> row(size_t(width) * 4);
    std::vector<int> columns(size_t(outSize.width()));
    for (int x = 0; x < outSize.width(); ++x)
        columns[size_t(x)] = SampledAt(x, step, stored.width());
    Run run;
    run.file = file;
    run.control = &control;
    run.width = width;
    run.height = height;
    run.step = step;
    run.columns = columns.data();
    run.outWidth = outSize.width();
    run.outHeight = outSize.height();
    run.out = image.bits();
    run.outStride = image.bytesPerLine();
    run.row = row.data();
    if (ReadSampled(&run)) {
        r.image = std::move(image);
    } else if (run.cancelled) {
        SetError(error, CancelledText());
    } else {
        SetError(error, run.message[0]
                            ? QStringLiteral("PNG の画像が壊れています: %1").arg(QLatin1String(run.message))
                            : QStringLiteral("PNG の画像が壊れています。"));
    }
    return r;
}

QByteArray PngWithoutPixels(QIODevice* file, qint64 budget)
{
    const qint64 limit = std::min(kLargestHead, budget / 2);
    QByteArray out = file->read(8);
    if (out.size() < 8)
        return out;
    for (;;) {
        const QByteArray header = file->read(8);
        if (header.size() < 8)
            break;
        const qint64 length = Big32(header.constData());
        const QByteArrayView type = QByteArrayView(header).sliced(4, 4);
        // A chunk claiming more than the file holds ends it: the read
        // would allocate the claim first.
        if (length + 4 > file->size() - file->pos())
            break;
        if (type == "IDAT" || out.size() + length > limit) {
            if (!file->seek(file->pos() + length + 4))
                break;
            continue;
        }
        out += header;
        out += file->read(length + 4);
        if (type == "IEND")
            break;
    }
    return out;
}
