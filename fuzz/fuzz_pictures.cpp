// libFuzzer entry for the thumbnail path of one picture format (jpg, bmp,
// gif or ico, chosen when the target is built): the input is written to a
// file of that kind and made into a thumbnail as a run makes it. Any input
// must give a thumbnail of the promised size or an error text, never a
// crash, a hang, a sanitizer report or memory past the decode budget.
//
// The jpg path is our own decoder on libjpeg. The bmp, gif and ico readers
// are Qt's: those targets test our handling of them (the budget checked
// before Qt reads, the truncation checks, the cancel, drawing on white, the
// stretch), not Qt's parsers as such.
#include "catalog/Thumbnailer.h"
#include "codecs/FileKind.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>

#ifndef FUZZ_PICTURE_SUFFIX
#error "FUZZ_PICTURE_SUFFIX names the format: jpg, bmp, gif or ico"
#endif

namespace {

// A small budget of the fuzzer's own: the program's budget lets one input
// decode half a gigabyte, which would keep the fuzzer at a few inputs a
// second. Every check against the budget runs the same at this size.
constexpr qint64 kFuzzMemoryBudget = 8LL * 1024 * 1024;

QString g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Today's kinds are pictures too; the classic ones are what they always were.
    SetOtherPictureKinds(true);
    // Memory-backed when there is one: the file is rewritten for every input.
    const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_path = QStringLiteral("%1/tarnivo-fuzz-%2.%3")
                 .arg(folder)
                 .arg(QCoreApplication::applicationPid())
                 .arg(QLatin1String(FUZZ_PICTURE_SUFFIX));
    // libFuzzer ends a bounded run by exit(): the file goes with it.
    std::atexit([] { QFile::remove(g_path); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            abort();
    }
    const ThumbnailCell cell{1500, 1500, 15, 15}; // 100 x 100 pixels
    DecodeControl control;
    control.memoryBudget = kFuzzMemoryBudget;
    const ThumbnailResult r = MakeThumbnail(g_path, cell, control);
    if (!r.ok) {
        if (r.error.isEmpty() || !r.thumbnail.isNull())
            abort();
        return 0;
    }
    if (r.thumbnail.isNull() || r.pictureSize.isEmpty() ||
        r.thumbnail.size() != ThumbnailSize(r.pictureSize, cell))
        abort();
    return 0;
}
