#pragma once

// The shared body of the HEIF, JPEG XL and RAW fuzz targets: the input is
// written to a file of the target's kind and decoded as the thumbnail run
// asks (a least size) and as the viewer asks (full size). Any input must give
// a picture or an error text, never a crash, a hang, a sanitizer report or
// memory past the decode budget.
#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace FuzzModern {

using Decoder = QImage (*)(const QString&, QSize, QSize*, QString*, const DecodeControl&);

inline QString& PathOfInput()
{
    static QString path;
    return path;
}

inline void Initialize(int* argc, char*** argv, const char* suffix)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Memory-backed when there is one: the file is rewritten for every input.
    const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    PathOfInput() = QStringLiteral("%1/tarnivo-fuzz-%2.%3")
                        .arg(folder)
                        .arg(QCoreApplication::applicationPid())
                        .arg(QLatin1String(suffix));
}

inline void Check(Decoder decode, QSize minSize)
{
    DecodeControl control;
    control.memoryBudget = 256LL << 20; // with -rss_limit_mb=2048, an overrun shows
    QSize full;
    QString error;
    const QImage image = decode(PathOfInput(), minSize, &full, &error, control);
    if (image.isNull()) {
        if (error.isEmpty())
            abort();
        return;
    }
    if (full.isEmpty() || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        abort();
    // Never larger than the full picture it stands for.
    if (image.width() > full.width() || image.height() > full.height())
        abort();
}

inline int Run(Decoder decode, const uint8_t* data, size_t size)
{
    {
        QFile file(PathOfInput());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            abort();
    }
    Check(decode, QSize(100, 100));
    Check(decode, QSize());
    return 0;
}

} // namespace FuzzModern
