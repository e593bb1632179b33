/*
 * Decodes a JPEG held in memory into an RGB32 picture, reduced by libjpeg while it decodes.
 * DecodeJpegAtLeast sets up the decoder, ReadHeader picks the scale and pixel layout, and
 * ReadPixels fills a picture allocated in between from the computed size. Each of the two helpers
 * sets its own jump target, because a jump into a function that has returned is undefined.
 */
#include "platform/JpegDecoder.h"

#include "platform/Pictures.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through a callback that must not return: it
// jumps back here. Only plain data lives across the jump.
struct Decoder
{
    // Must stay the first member: OnError turns libjpeg's pointer to it back into a Decoder.
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr common)
{
    auto* d = reinterpret_cast<Decoder*>(common);
    (*common->err->format_message)(common, d->message);
    longjmp(d->jump, 1);
}

void OnMessage(j_common_ptr, int)
{
    // Warnings (a truncated file, say) leave what could be decoded.
}

bool ReadHeader(Decoder& d, const uchar* data, qsizetype size, QSize minSize)
{
    if (setjmp(d.jump))
        return false;
    // libjpeg reads from data directly, so the bytes must stay in place until decoding ends.
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    const int n = JpegReduction(QSize(int(d.info.image_width), int(d.info.image_height)), minSize);
    d.info.scale_num = 1;
    d.info.scale_denom = static_cast<unsigned int>(n);
    // These keep the output colour space libjpeg chose, by which DecodeJpegAtLeast recognises them
    // as unsupported.
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
        return true;
    // RGB32 is a 32-bit word 0xffRRGGBB, which lies in memory as B, G, R, X on a little-endian
    // machine.
    d.info.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    // Gives the reduced size before decoding starts: 4000 x 3000 with n = 4 becomes 1000 x 750.
    jpeg_calc_output_dimensions(&d.info);
    return true;
}

bool ReadPixels(Decoder& d, uchar* bits, qsizetype bytesPerLine)
{
    if (setjmp(d.jump))
        return false;
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = bits + qsizetype(d.info.output_scanline) * bytesPerLine;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
            break;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

JpegDecodeResult DecodeJpegAtLeast(const uchar* data, qsizetype size, QSize minSize)
{
    JpegDecodeResult result;
    Decoder d{};
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = OnError;
    d.errors.emit_message = OnMessage;
    jpeg_create_decompress(&d.info);
    if (!ReadHeader(d, data, size, minSize)) {
        result.error = QString::fromLocal8Bit(d.message);
    } else {
        result.fullSize = QSize(int(d.info.image_width), int(d.info.image_height));
        if (d.info.out_color_space != JCS_EXT_BGRX && d.info.out_color_space != JCS_EXT_XRGB) {
            result.unsupported = true;
        } else {
            // The product is taken in 64 bits, as 60000 x 60000 would overflow an int.
            const int w = int(d.info.output_width), h = int(d.info.output_height);
            // The same limits as for any other picture the program decodes.
            if (w <= 0 || h <= 0 || qint64(w) * h > 16384LL * 16384LL) {
                result.error = QStringLiteral("The picture is too large (%1 x %2).").arg(w).arg(h);
            } else {
                // Lives here rather than in ReadPixels, so a jump there passes over no destructor.
                QImage image(w, h, QImage::Format_RGB32);
                if (image.isNull())
                    result.error = QStringLiteral("Not enough memory for a %1 x %2 picture.").arg(w).arg(h);
                else if (!ReadPixels(d, image.bits(), image.bytesPerLine()))
                    result.error = QString::fromLocal8Bit(d.message);
                else
                    result.image = std::move(image);
            }
        }
    }
    // Reached after failures too, since both helpers return normally after a jump.
    jpeg_destroy_decompress(&d.info);
    return result;
}
