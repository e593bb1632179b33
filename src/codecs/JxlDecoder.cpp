#include "codecs/JxlDecoder.h"

#include "codecs/DecodeParts.h"
#include "codecs/Pictures.h"
#include "platform/HeapMemory.h"

#include <QColorSpace>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace DecodeParts;

// The coded data goes to the library in pieces of this size, so that a
// cancel takes effect while a large file is decoded.
constexpr size_t kPieceBytes = 1 << 20;
// Where a file's basic header is looked for.
constexpr qint64 kHeaderBytes = 64 << 10;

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

// How the stored picture turns upright: whether its axes swap, and whether
// each upright axis runs against the stored one it comes from.
struct Turn
{
    bool swap = false, reverseX = false, reverseY = false;
};

Turn TurnOf(JxlOrientation orientation)
{
    switch (orientation) {
    case JXL_ORIENT_FLIP_HORIZONTAL:
        return {false, true, false};
    case JXL_ORIENT_ROTATE_180:
        return {false, true, true};
    case JXL_ORIENT_FLIP_VERTICAL:
        return {false, false, true};
    case JXL_ORIENT_TRANSPOSE:
        return {true, false, false};
    case JXL_ORIENT_ROTATE_90_CW:
        return {true, true, false};
    case JXL_ORIENT_ANTI_TRANSPOSE:
        return {true, true, true};
    case JXL_ORIENT_ROTATE_90_CCW:
        return {true, false, true};
    default:
        return {};
    }
}

// The library's rounding of a sample to 8 bits.
inline int To8(float v)
{
    return !(v > 0.f) ? 0 : v >= 1.f ? 255 : int(std::lrint(v * 255.f));
}

// Where the library's rows of float samples go. While a flush draws the
// coarse picture full size, only the middle pixel of each ratio x ratio
// block of the upright picture is kept (that coarse picture again); other
// rows are the picture itself, kept whole and upright. Taking float rows
// through a callback lets the library render a group at a time instead of
// into a full-size buffer of its own, and the orientation is applied here
// for the same reason.
class RowSink
{
public:
    RowSink(const JxlBasicInfo& info, bool alpha)
        : stored_(int(info.xsize), int(info.ysize)), turn_(TurnOf(info.orientation)), alpha_(alpha),
          channels_(alpha ? 4 : 3)
    {
    }

    QSize Upright() const { return turn_.swap ? stored_.transposed() : stored_; }
    size_t Channels() const { return size_t(channels_); }

    // The block-middle picture for ratio; false when it cannot be made.
    bool StartReduced(int ratio)
    {
        const QSize upright = Upright();
        reduced_ =
            NewPicture(QSize((upright.width() + ratio - 1) / ratio, (upright.height() + ratio - 1) / ratio),
                       alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (reduced_.isNull())
            return false;
        reduced_.fill(0);
        // Each upright block middle, found on the stored axis it comes from.
        const auto targets = [ratio](int length, bool reverse, int count) {
            std::vector<int> target(size_t(length), -1);
            for (int i = 0; i < count; ++i) {
                const int at = std::min(length - 1, i * ratio + ratio / 2);
                target[size_t(reverse ? length - 1 - at : at)] = i;
            }
            return target;
        };
        targetX_ = targets(upright.width(), turn_.reverseX, reduced_.width());
        targetY_ = targets(upright.height(), turn_.reverseY, reduced_.height());
        flushing_.store(true);
        return true;
    }
    QImage TakeReduced()
    {
        flushing_.store(false);
        return std::move(reduced_);
    }

    // The whole picture, made on the first row of it; failed when there was
    // no memory for it.
    bool MakeWhole()
    {
        std::call_once(made_, [this] {
            const QSize upright = Upright();
            whole_ = NewPicture(upright, alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            if (whole_.isNull())
                failed_.store(true);
        });
        return !failed_.load();
    }
    QImage TakeWhole() { return std::move(whole_); }

    static void Take(void* opaque, size_t x, size_t y, size_t count, const void* pixels)
    {
        static_cast<RowSink*>(opaque)->Row(int(x), int(y), int(count), static_cast<const float*>(pixels));
    }

private:
    QRgb Pixel(const float* in) const
    {
        return alpha_ ? qRgba(To8(in[0]), To8(in[1]), To8(in[2]), To8(in[3]))
                      : qRgb(To8(in[0]), To8(in[1]), To8(in[2]));
    }

    void Row(int x0, int y, int count, const float* in)
    {
        if (flushing_.load(std::memory_order_relaxed)) {
            const int rowTarget = (turn_.swap ? targetX_ : targetY_)[size_t(y)];
            if (rowTarget < 0)
                return;
            const std::vector<int>& across = turn_.swap ? targetY_ : targetX_;
            for (int i = 0; i < count; ++i) {
                const int t = across[size_t(x0 + i)];
                if (t < 0)
                    continue;
                const int ox = turn_.swap ? rowTarget : t, oy = turn_.swap ? t : rowTarget;
                reinterpret_cast<QRgb*>(reduced_.scanLine(oy))[ox] =
                    Pixel(in + size_t(i) * size_t(channels_));
            }
            return;
        }
        if (!MakeWhole())
            return;
        const int w = stored_.width(), h = stored_.height();
        for (int i = 0; i < count; ++i, in += channels_) {
            const int sx = x0 + i;
            const int a = turn_.swap ? y : sx, b = turn_.swap ? sx : y;
            const int ux = turn_.reverseX ? (turn_.swap ? h : w) - 1 - a : a;
            const int uy = turn_.reverseY ? (turn_.swap ? w : h) - 1 - b : b;
            reinterpret_cast<QRgb*>(whole_.scanLine(uy))[ux] = Pixel(in);
        }
    }

    const QSize stored_;
    const Turn turn_;
    const bool alpha_;
    const int channels_;
    std::atomic<bool> flushing_{false};
    QImage reduced_;
    std::vector<int> targetX_, targetY_; // by stored coordinate: the reduced column, row or -1
    std::once_flag made_;
    std::atomic<bool> failed_{false};
    QImage whole_;
};

// Holds a turn from Take to the end of the decode.
class HeldTurn
{
public:
    ~HeldTurn()
    {
        if (!held_)
            return;
        // The planes of a picture the library decoded whole (hundreds of
        // megabytes) were freed into this thread's arena, which would keep
        // them: every worker's arena would come to hold as much. A coarse
        // decode's workspace is kept for the next one, which would
        // otherwise fault it all in again.
        if (giveHeapBack_)
            GiveFreeHeapBack();
        JxlThumbnailTurns::Shared().Give();
    }
    bool Take(const DecodeControl& control) { return held_ = JxlThumbnailTurns::Shared().Take(control); }
    void GiveHeapBackAfter() { giveHeapBack_ = true; }

private:
    bool held_ = false;
    bool giveHeapBack_ = false;
};

// Whether a thumbnail of the file takes a turn, from the basic header at the
// start of its bytes: a picture whose planes would take 64 MB or more. False
// when the header cannot be read there (the decode then tells why).
bool TakesTurns(const QByteArray& head)
{
    std::unique_ptr<JxlDecoder, DecoderFree> owner(JxlDecoderCreate(nullptr));
    JxlDecoder* d = owner.get();
    if (!d || JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS)
        return false;
    JxlDecoderSetInput(d, reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()));
    JxlDecoderCloseInput(d);
    JxlBasicInfo info{};
    return JxlDecoderProcessInput(d) == JXL_DEC_BASIC_INFO &&
           JxlDecoderGetBasicInfo(d, &info) == JXL_DEC_SUCCESS && BytesNeeded(info) >= (qint64(64) << 20);
}

QString NoMemoryText(QSize size)
{
    return QStringLiteral("%1 x %2 の画像を作るメモリが足りません。").arg(size.width()).arg(size.height());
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
    // Outlives the decoder, whose threads write into it.
    std::unique_ptr<RowSink> sink;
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
    // Turned by the library, the picture would go through a full-size buffer
    // of its own.
    JxlDecoderSetKeepOrientation(d, JXL_TRUE);
    JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE);

    size_t end = std::min(size, kPieceBytes);
    JxlDecoderSetInput(d, data, end);
    if (end == size)
        JxlDecoderCloseInput(d);
    JxlBasicInfo info{};
    QSize full; // upright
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
            const QSize stored(int(std::min<uint32_t>(info.xsize, INT_MAX)),
                               int(std::min<uint32_t>(info.ysize, INT_MAX)));
            full = info.orientation >= JXL_ORIENT_TRANSPOSE ? stored.transposed() : stored;
            const qint64 need = qint64(size) + BytesNeeded(info);
            if (need > control.memoryBudget || std::max(full.width(), full.height()) > 0x7FFF'FFFF / 4) {
                *error = OverBudgetText(full, need, control.memoryBudget);
                return QImage();
            }
            sink = std::make_unique<RowSink>(info, info.alpha_bits > 0);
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
            // A thumbnail's whole picture is made only if the coarse one
            // does not serve.
            if (!sink || (!wantsSmall && !sink->MakeWhole())) {
                *error = NoMemoryText(full);
                return QImage();
            }
            const JxlPixelFormat format{uint32_t(sink->Channels()), JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
            if (JxlDecoderSetImageOutCallback(d, &format, RowSink::Take, sink.get()) != JXL_DEC_SUCCESS) {
                *error = QStringLiteral("画像が用意したバッファに収まりません。");
                return QImage();
            }
            break;
        }
        case JXL_DEC_FRAME_PROGRESSION: {
            const size_t ratio = JxlDecoderGetIntendedDownsamplingRatio(d);
            const QSize upright = sink ? sink->Upright() : QSize();
            const bool enough = ratio > 1 && ratio <= 8 && upright.width() / int(ratio) >= minSize.width() &&
                                upright.height() / int(ratio) >= minSize.height();
            if (!enough || !sink->StartReduced(int(ratio)))
                break;
            const bool flushed = JxlDecoderFlushImage(d) == JXL_DEC_SUCCESS;
            QImage reduced = sink->TakeReduced();
            if (!flushed)
                break;
            TakeColorSpace(d, reduced);
            return reduced;
        }
        case JXL_DEC_FULL_IMAGE: {
            // The first frame is the picture; an animation's others are not read.
            if (!sink || !sink->MakeWhole()) {
                *error = NoMemoryText(full);
                return QImage();
            }
            QImage image = sink->TakeWhole();
            TakeColorSpace(d, image);
            return image;
        }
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
    // The turn is taken before the file is read, so that waiting threads
    // hold no more than the header.
    HeldTurn turn;
    bool go = true;
    if (minSize.isValid() && !minSize.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && TakesTurns(file.read(kHeaderBytes)) && !turn.Take(control)) {
            text = CancelledText();
            go = false;
        }
    }
    if (go && ReadWhole(path, control.memoryBudget, control, &bytes, &text))
        image = Decode(bytes, minSize, &full, &text, control);
    if (image.isNull() || image.size() == full)
        turn.GiveHeapBackAfter();
    if (image.isNull()) {
        if (error)
            *error = text.isEmpty() ? QStringLiteral("画像を読み込めません。") : text;
        return QImage();
    }
    if (fullSize)
        *fullSize = full;
    return image;
}

JxlThumbnailTurns::JxlThumbnailTurns() : atOnce_(std::max(1, QThread::idealThreadCount() / 4)), free_(atOnce_)
{
}

JxlThumbnailTurns& JxlThumbnailTurns::Shared()
{
    static JxlThumbnailTurns turns;
    return turns;
}

bool JxlThumbnailTurns::Take(const DecodeControl& control)
{
    QMutexLocker lock(&mutex_);
    ++waiting_;
    // The wait wakes now and then to look at the cancel.
    while (free_ == 0 && !control.Cancelled())
        freed_.wait(&mutex_, 50);
    --waiting_;
    if (free_ == 0)
        return false;
    --free_;
    return true;
}

void JxlThumbnailTurns::Give()
{
    QMutexLocker lock(&mutex_);
    ++free_;
    freed_.wakeOne();
}

int JxlThumbnailTurns::Waiting() const
{
    QMutexLocker lock(&mutex_);
    return waiting_;
}
