// libFuzzer entry for the 1/8 decode of progressive JPEGs that keeps only the
// DC values of the components decoded by DC alone: each input is decoded at
// 1/8 as a thumbnail run decodes it and again with every scan read. Either
// gives a picture of the size its header promises or an error text; when both
// give a picture, it is the same to the pixel. Never a crash, a hang, a
// sanitizer report or memory past the decode budget.
#include "codecs/JpegDecoder.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {

// As the picture targets: every check against the budget runs the same at
// this size, and inputs stay fast.
constexpr qint64 kFuzzMemoryBudget = 8LL * 1024 * 1024;

bool Kept(const JpegDecodeResult& r)
{
    if (r.image.isNull())
        return !r.error.isEmpty();
    const QSize eighth((r.fullSize.width() + 7) / 8, (r.fullSize.height() + 7) / 8);
    return r.image.size() == eighth && r.image.format() == QImage::Format_RGB32;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodeControl control;
    control.memoryBudget = kFuzzMemoryBudget;
    const auto* bytes = static_cast<const uchar*>(data);
    const JpegDecodeResult needed = DecodeJpegAtLeast(bytes, qsizetype(size), QSize(1, 1), control);
    const JpegDecodeResult all =
        DecodeJpegAtLeast(bytes, qsizetype(size), QSize(1, 1), control, JpegScans::All);
    if (!Kept(needed) || !Kept(all))
        abort();
    if (!needed.image.isNull() && !all.image.isNull() && needed.image != all.image)
        abort();
    return 0;
}
