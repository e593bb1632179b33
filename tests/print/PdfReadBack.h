#pragma once

// Reading a printed PDF back with poppler's tools (pdftoppm, pdfimages,
// pdfinfo): what a person would see on the page, in millimetres.

#include <QDir>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace PdfReadBack {

// The tool missing from this machine, or empty when all are there.
inline QString MissingTool()
{
    for (const char* tool : {"pdftoppm", "pdfimages", "pdfinfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    return QString();
}

// The program's output; nullopt when it fails.
inline std::optional<QString> Run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Page
{
    QSizeF sizeMm;     // the first page as shown, rotation applied
    QRectF inkMm;      // the box of everything not white on it
    int rotation = 0;  // the page's own rotation in degrees
    QString pageSize;  // pdfinfo's "Page size" line
};

// Renders the first page at 10 pixels per millimetre and finds its ink.
inline std::optional<Page> ReadPage(const QString& pdf)
{
    constexpr double kPixelsPerMm = 10;
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    if (!Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix}))
        return std::nullopt;
    const QImage image(prefix + QStringLiteral(".png"));
    if (image.isNull())
        return std::nullopt;
    Page page;
    page.sizeMm = QSizeF(image.width() / kPixelsPerMm, image.height() / kPixelsPerMm);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = line[x];
            if (qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right >= 0)
        page.inkMm = QRectF(left / kPixelsPerMm, top / kPixelsPerMm, (right - left + 1) / kPixelsPerMm,
                            (bottom - top + 1) / kPixelsPerMm);
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf}).value_or(QString());
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Page rot:")))
            page.rotation = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        if (line.startsWith(QLatin1String("Page size:")))
            page.pageSize = line.section(QLatin1Char(':'), 1).trimmed();
    }
    return page;
}

struct Image
{
    int width = 0;
    int height = 0;
    double xPpi = 0;
    double yPpi = 0;
    // Its size on the page.
    QSizeF SizeMm() const
    {
        return xPpi > 0 && yPpi > 0 ? QSizeF(width / xPpi * 25.4, height / yPpi * 25.4) : QSizeF();
    }
};

// The pictures on the pages, as pdfimages lists them.
inline QList<Image> ListImages(const QString& pdf)
{
    QList<Image> images;
    const QStringList lines = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).value_or(QString()).split(QLatin1Char('\n'));
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    for (const QString& line : lines) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() < 14 || f[2] != QLatin1String("image"))
            continue;
        Image i;
        i.width = f[3].toInt();
        i.height = f[4].toInt();
        i.xPpi = f[12].toDouble();
        i.yPpi = f[13].toDouble();
        images << i;
    }
    return images;
}

} // namespace PdfReadBack
