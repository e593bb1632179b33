// libFuzzer entry for the Windows Metafile player: any input must give a
// picture or an error text, never a crash, a hang or a sanitizer report.
#include "codecs/WmfDecoder.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// A small budget of the fuzzer's own (the program's allows half a gigabyte a
// picture), so that each input stays quick; the checks run the same.
constexpr qint64 kFuzzMemoryBudget = 8LL * 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text records need fonts, which need the application object.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const QSize picture = WmfPictureSize(bytes, &error);
    if (!picture.isValid()) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    // Pictures of every size the budget allows: the work budget keeps each
    // input short.
    DecodeControl control;
    control.memoryBudget = kFuzzMemoryBudget;
    const QImage image = DecodeWmf(bytes, &error, control);
    if (image.isNull() ? error.isEmpty() : image.size() != picture)
        abort();
    return 0;
}
