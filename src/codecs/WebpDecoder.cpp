/*
 * Decodes one WebP frame straight into the memory of a QImage, letting libwebp shrink it when a
 * smaller size will do. The demuxer finds the frame's bytes, their features give its size and
 * kind, and from these come the size to read and the memory needed. Only when that fits the budget
 * is the picture allocated and decoded. Once a frame is held, failures don't return early but fall
 * through to the shared release at the end.
 */
#include "codecs/WebpDecoder.h"

#include "codecs/DecodeParts.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>

using namespace DecodeParts;

QImage DecodeWebp(QByteArrayView file, const std::function<QSize(QSize stored)>& minSizeFor, QSize* fullSize,
                  QString* error, const DecodeControl& control)
{
    WebPData whole{reinterpret_cast<const uint8_t*>(file.data()), size_t(file.size())};
    // An animation's first frame is a picture of its own inside the file.
    WebPDemuxer* demux = WebPDemux(&whole);
    if (!demux) {
        SetError(error, QStringLiteral("WebP ファイルが壊れています。"));
        return QImage();
    }
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame)) {
        WebPDemuxDelete(demux);
        SetError(error, QStringLiteral("WebP ファイルに画像がありません。"));
        return QImage();
    }
    // The fragment points into the caller's bytes, so they must stay alive until the decode is
    // done.
    const uint8_t* data = frame.fragment.bytes;
    const size_t size = frame.fragment.size;

    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    QImage image;
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK || config.input.width <= 0 ||
        config.input.height <= 0) {
        SetError(error, QStringLiteral("WebP ファイルが壊れています。"));
    } else {
        const QSize full(config.input.width, config.input.height);
        QSize read = full;
        const QSize minSize = minSizeFor ? minSizeFor(full) : QSize();
        if (minSize.isValid() && !minSize.isEmpty()) {
            // The larger ratio makes both sides reach the minimum, and rounding up keeps them
            // there: 1001 x 400 with a minimum of 100 x 200 gives f = 0.5 and is read at 501 x
            // 200.
            const double f =
                std::max(double(minSize.width()) / full.width(), double(minSize.height()) / full.height());
            if (f < 1)
                read = QSize(std::max(1, int(std::ceil(full.width() * f))),
                             std::max(1, int(std::ceil(full.height() * f))));
        }
        // The picture and the copy drawn on white, and what the library
        // keeps at the stored size whatever the size read: a lossless
        // picture whole, an alpha plane whole, and a few rows.
        const qint64 stored = qint64(full.width()) * full.height();
        // A lossy 4000 x 3000 picture without alpha, read at 500 x 375, needs 1,500,000 + 256,000
        // bytes; a lossless one (format 2) adds 48,000,000 however small the result.
        const qint64 need = qint64(read.width()) * read.height() * 4 * 2 +
                            (config.input.format == 2 ? stored * 4 : 0) +
                            (config.input.has_alpha ? stored : 0) + qint64(full.width()) * 64;
        if (need > control.memoryBudget) {
            SetError(error, OverBudgetText(read, need, control.memoryBudget));
        } else {
            image = QImage(read, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            if (image.isNull()) {
                SetError(error, QStringLiteral("画像を作るメモリが足りません。"));
            } else {
                if (read != full) {
                    config.options.use_scaling = 1;
                    config.options.scaled_width = read.width();
                    config.options.scaled_height = read.height();
                }
                // Straight into the picture: BGRA in memory is ARGB32 on
                // this byte order.
                config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
                // The pixels belong to the QImage, not to libwebp, so WebPFreeDecBuffer below
                // leaves them alone.
                config.output.is_external_memory = 1;
                config.output.u.RGBA.rgba = image.bits();
                config.output.u.RGBA.stride = int(image.bytesPerLine());
                config.output.u.RGBA.size = size_t(image.sizeInBytes());
                if (control.Cancelled() || WebPDecode(data, size, &config) != VP8_STATUS_OK) {
                    image = QImage();
                    // Cancellation is asked again here, so a decode that fails after a cancel is
                    // reported as cancelled rather than as a broken file.
                    SetError(error, control.Cancelled() ? CancelledText()
                                                        : QStringLiteral("WebP の画像が壊れています。"));
                } else if (fullSize) {
                    *fullSize = full;
                }
                WebPFreeDecBuffer(&config.output);
            }
        }
    }
    WebPDemuxReleaseIterator(&frame);
    WebPDemuxDelete(demux);
    return image;
}
