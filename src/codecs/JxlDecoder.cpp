#include "codecs/JxlDecoder.h"

#include "codecs/DecodeParts.h"
#include "codecs/Pictures.h"

#include <QColorSpace>
#include <QThread>

#include <algorithm>
#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>
#include <memory>

namespace {

using namespace DecodeParts;

// The coded data goes to the library in pieces of this size, so that a
// cancel takes effect while a large file is decoded.
constexpr size_t kPieceBytes = 1 << 20;

struct DecoderFree
{
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

// Each thread keeps its runner and its threads for its next file.
struct ThreadRunner
{
    void* runner = JxlResizableParallelRunnerCreate(nullptr);
    ~ThreadRunner() { JxlResizableParallelRunnerDestroy(runner); }
};

void* RunnerOfThisThread()
{
    thread_local ThreadRunner kept;
    return kept.runner;
}

// As many threads as the picture's size is worth, at most one a processor.
void SetThreads(void* runner, const JxlBasicInfo& info)
{
    const uint32_t suggested = JxlResizableParallelRunnerSuggestThreads(info.xsize, info.ysize);
    JxlResizableParallelRunnerSetThreads(
        runner, std::clamp<size_t>(suggested, 1, size_t(std::max(1, QThread::idealThreadCount()))));
}

// The planes the library keeps for a frame (32 bits a sample, every colour
// and extra channel) and the result.
qint64 BytesNeeded(const JxlBasicInfo& info)
{
    const double channels = double(info.num_color_channels) + info.num_extra_channels;
    return BytesFor(double(info.xsize) * info.ysize, channels * 4 + 4);
}

void TakeColorSpace(JxlDecoder* d, QImage& image)
{
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS ||
        size == 0 || size > (4u << 20))
        return;
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    if (JxlDecoderGetColorAsICCProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       reinterpret_cast<uint8_t*>(icc.data()), size) != JXL_DEC_SUCCESS)
        return;
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    if (space.isValid())
        image.setColorSpace(space);
}

// The library's RGBA bytes turned into ARGB32 or RGB32 where they lie
// (Qt's conversion of a picture this size would make a copy).
void ToOwnOrder(QImage& image, bool alpha)
{
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* in = reinterpret_cast<const uint8_t*>(p);
        for (int x = 0; x < w; ++x, in += 4)
            p[x] = alpha ? qRgba(in[0], in[1], in[2], in[3]) : qRgb(in[0], in[1], in[2]);
    }
    image.reinterpretAsFormat(format);
}

// One pixel of each ratio x ratio block of the library's RGBA bytes, from the
// block's middle, in our own order: the flushed picture is the coarse one
// drawn large, so this is that coarse picture again, without a pass over
// every pixel.
QImage Reduced(const QImage& rgba, int ratio, bool alpha)
{
    const QSize size((rgba.width() + ratio - 1) / ratio, (rgba.height() + ratio - 1) / ratio);
    QImage out = NewPicture(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const int w = rgba.width(), h = rgba.height();
    for (int y = 0; y < size.height(); ++y) {
        const uchar* row = rgba.constScanLine(std::min(h - 1, y * ratio + ratio / 2));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const uchar* in = row + 4 * std::min(w - 1, x * ratio + ratio / 2);
            o[x] = alpha ? qRgba(in[0], in[1], in[2], in[3]) : qRgb(in[0], in[1], in[2]);
        }
    }
    return out;
}

QImage Decode(const QByteArray& bytes, QSize minSize, QSize* fullSize, QString* error,
              const DecodeControl& control)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    const JxlSignature signature = JxlSignatureCheck(data, size);
    if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER) {
        *error = QStringLiteral("JPEG XL の画像ファイルではありません。");
        return QImage();
    }
    std::unique_ptr<JxlDecoder, DecoderFree> owner(JxlDecoderCreate(nullptr));
    JxlDecoder* d = owner.get();
    // A thumbnail needs no more than the frame's eighth-size picture, which
    // a lossy file codes first: the decode stops there.
    const bool wantsSmall = minSize.isValid() && !minSize.isEmpty();
    if (!d ||
        JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE |
                                         (wantsSmall ? JXL_DEC_FRAME_PROGRESSION : 0)) != JXL_DEC_SUCCESS) {
        *error = QStringLiteral("画像を読み込むメモリが足りません。");
        return QImage();
    }
    void* runner = RunnerOfThisThread();
    if (!runner || JxlDecoderSetParallelRunner(d, JxlResizableParallelRunner, runner) != JXL_DEC_SUCCESS) {
        *error = QStringLiteral("画像を読み込むスレッドを開始できません。");
        return QImage();
    }
    JxlDecoderSetKeepOrientation(d, JXL_FALSE);
    JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE);

    size_t end = std::min(size, kPieceBytes);
    JxlDecoderSetInput(d, data, end);
    if (end == size)
        JxlDecoderCloseInput(d);
    JxlBasicInfo info{};
    QImage image;
    bool alpha = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (control.Cancelled()) {
            *error = CancelledText();
            return QImage();
        }
        switch (status) {
        case JXL_DEC_ERROR:
            *error = QStringLiteral("JPEG XL のデータが壊れています。");
            return QImage();
        case JXL_DEC_NEED_MORE_INPUT: {
            if (end == size) {
                *error = QStringLiteral("画像のデータが途中で終わっています。");
                return QImage();
            }
            const size_t unread = JxlDecoderReleaseInput(d);
            const size_t start = end - unread;
            end = std::min(size, end + kPieceBytes);
            JxlDecoderSetInput(d, data + start, end - start);
            if (end == size)
                JxlDecoderCloseInput(d);
            break;
        }
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS) {
                *error = QStringLiteral("JPEG XL のヘッダーが壊れています。");
                return QImage();
            }
            const QSize full(int(std::min<uint32_t>(info.xsize, INT_MAX)),
                             int(std::min<uint32_t>(info.ysize, INT_MAX)));
            const qint64 need = qint64(size) + BytesNeeded(info);
            if (need > control.memoryBudget || full.width() > 0x7FFF'FFFF / 4) {
                *error = OverBudgetText(full, need, control.memoryBudget);
                return QImage();
            }
            alpha = info.alpha_bits > 0;
            SetThreads(runner, info);
            if (fullSize)
                *fullSize = full;
            break;
        }
        case JXL_DEC_COLOR_ENCODING: {
            // A picture stored in the library's own colour space comes out in
            // sRGB; one stored in its own profile keeps that profile.
            JxlColorEncoding srgb{};
            srgb.color_space = info.num_color_channels < 3 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
            srgb.white_point = JXL_WHITE_POINT_D65;
            srgb.primaries = JXL_PRIMARIES_SRGB;
            srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
            srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
            JxlDecoderSetPreferredColorProfile(d, &srgb);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            image = NewPicture(QSize(int(info.xsize), int(info.ysize)),
                               alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
            if (image.isNull()) {
                *error = QStringLiteral("%1 x %2 の画像を作るメモリが足りません。")
                             .arg(info.xsize)
                             .arg(info.ysize);
                return QImage();
            }
            const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, size_t(image.bytesPerLine())};
            size_t needed = 0;
            if (JxlDecoderImageOutBufferSize(d, &format, &needed) != JXL_DEC_SUCCESS ||
                needed > size_t(image.sizeInBytes()) ||
                JxlDecoderSetImageOutBuffer(d, &format, image.bits(), size_t(image.sizeInBytes())) !=
                    JXL_DEC_SUCCESS) {
                *error = QStringLiteral("画像が用意したバッファに収まりません。");
                return QImage();
            }
            break;
        }
        case JXL_DEC_FRAME_PROGRESSION: {
            // The flushed picture is full size, drawn from the coarse one.
            const size_t ratio = JxlDecoderGetIntendedDownsamplingRatio(d);
            const bool enough = ratio > 1 && info.xsize / ratio >= uint32_t(minSize.width()) &&
                                info.ysize / ratio >= uint32_t(minSize.height());
            if (!enough || image.isNull() || JxlDecoderFlushImage(d) != JXL_DEC_SUCCESS)
                break;
            QImage reduced = Reduced(image, int(ratio), alpha);
            if (reduced.isNull())
                break;
            TakeColorSpace(d, reduced);
            return reduced;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the picture; an animation's others are not read.
            if (image.isNull()) {
                *error = QStringLiteral("画像を読み込めません。");
                return QImage();
            }
            ToOwnOrder(image, alpha);
            TakeColorSpace(d, image);
            return image;
        case JXL_DEC_SUCCESS:
            *error = QStringLiteral("ファイルに画像がありません。");
            return QImage();
        default:
            break;
        }
    }
}

} // namespace

QImage DecodeJxlFile(const QString& path, QSize minSize, QSize* fullSize, QString* error,
                     const DecodeControl& control)
{
    QString text;
    QImage image;
    QByteArray bytes;
    QSize full;
    if (ReadWhole(path, control.memoryBudget, control, &bytes, &text))
        image = Decode(bytes, minSize, &full, &text, control);
    if (image.isNull()) {
        if (error)
            *error = text.isEmpty() ? QStringLiteral("画像を読み込めません。") : text;
        return QImage();
    }
    if (fullSize)
        *fullSize = full;
    return image;
}
