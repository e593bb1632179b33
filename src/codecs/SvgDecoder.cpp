/*
 * Draws an SVG file, plain or gzip-compressed, into a picture on the background colour. The bytes
 * are read under a size limit, inflated if needed, and rewritten by SelfContainedSvg before Qt's
 * SVG reader sees them. The drawing size is then settled and checked against the budget, and only
 * after that is the picture rendered.
 */
#include "codecs/SvgDecoder.h"

#include "codecs/DecodeParts.h"
#include "platform/Inflate.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

using namespace DecodeParts;

namespace {

// The most an SVG file (and a compressed one's contents) may hold.
constexpr qint64 kMaxSvgBytes = 32LL * 1024 * 1024;
// The size an SVG that names none is drawn at.
constexpr int kSvgDefaultSide = 512;

// The drawing without anything it would fetch: every reference that is not
// to a part of itself ("#...") or to data it carries ("data:...") is dropped.
QByteArray SelfContainedSvg(const QByteArray& svg, QString* error)
{
    QByteArray out;
    QXmlStreamReader in(svg);
    QXmlStreamWriter w(&out);
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            w.writeStartElement(in.namespaceUri().toString(), in.name().toString());
            for (const QXmlStreamNamespaceDeclaration& ns : in.namespaceDeclarations())
                w.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            for (const QXmlStreamAttribute& a : in.attributes()) {
                // name() leaves out the prefix, so xlink:href is caught as well as a plain href.
                if (a.name() == QLatin1String("href")) {
                    const QStringView v = a.value().trimmed();
                    if (!v.startsWith(u'#') && !v.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                        continue;
                }
                w.writeAttribute(a);
            }
        } else if (in.tokenType() == QXmlStreamReader::DTD) {
            // Entities it declares are not needed to draw, and could name files.
            continue;
        } else {
            w.writeCurrentToken(in);
        }
    }
    // Malformed XML shows up only once the loop has ended; what was written so far is dropped, so
    // half a drawing is never shown.
    if (in.hasError()) {
        SetError(error, in.errorString());
        return QByteArray();
    }
    return out;
}

} // namespace

QImage DecodeSvgFile(const QString& path, const JpegMinSize& minSizeFor, QSize* fullSize, QString* error,
                     const DecodeControl& control)
{
    LimitQtAllocations();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, file.errorString());
        return QImage();
    }
    // The same limit holds for the file as stored and is handed to Gunzip for its contents, since
    // a small compressed file can inflate to a very large one.
    const qint64 limit = std::min(kMaxSvgBytes, control.memoryBudget);
    if (file.size() > limit) {
        SetError(error, QStringLiteral("図形が大きすぎます (%1 バイト)。").arg(file.size()));
        return QImage();
    }
    QByteArray svg = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        SetError(error, file.errorString());
        return QImage();
    }
    if (svg.startsWith("\x1f\x8b")) {
        std::optional<QByteArray> inflated = Gunzip(svg, limit);
        if (!inflated) {
            SetError(error, QStringLiteral("圧縮された図形が壊れているか、大きすぎます。"));
            return QImage();
        }
        svg = std::move(*inflated);
    }
    QByteArray drawing = SelfContainedSvg(svg, error);
    if (drawing.isEmpty())
        return QImage();
    // The buffer reads from drawing without copying it, so drawing must stay alive and unchanged
    // until the reader is done.
    QBuffer buffer(&drawing);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        size = QSize(kSvgDefaultSide, kSvgDefaultSide);
    // Drawn at the size it asks for, or at the size a cell needs: lines stay sharp.
    QSize drawSize = size;
    if (minSizeFor) {
        const QSize want = minSizeFor(size);
        if (want.isValid() && !want.isEmpty()) {
            // The larger ratio wins, so both sides cover what is wanted and the proportions stay:
            // 100 x 50 for a wanted 200 x 200 gives f = 4 and draws 400 x 200.
            const double f =
                std::max(double(want.width()) / size.width(), double(want.height()) / size.height());
            drawSize = QSize(std::max(1, int(std::ceil(size.width() * f))),
                             std::max(1, int(std::ceil(size.height() * f))));
        }
    }
    // Four bytes a pixel, twice: the rendered picture and its copy on the background. 1000 x 1000
    // needs 8,000,000 bytes.
    const qint64 need = qint64(drawSize.width()) * drawSize.height() * 4 * 2;
    if (need > control.memoryBudget || drawSize.width() > 32767 || drawSize.height() > 32767) {
        SetError(error, OverBudgetText(drawSize, need, control.memoryBudget));
        return QImage();
    }
    // Must come before read(), which renders the shapes straight at this size instead of scaling
    // finished pixels.
    reader.setScaledSize(drawSize);
    QImage image;
    if (!reader.read(&image)) {
        QString text = reader.errorString();
        SetError(error, text.isEmpty() ? QStringLiteral("図形を読み込めません。") : text);
        return QImage();
    }
    // The drawing's own size (or the default square), not drawSize, which changes with what the
    // caller asks for.
    if (fullSize)
        *fullSize = size;
    image = OnBackground(std::move(image), control.background);
    if (image.isNull())
        SetError(error, QStringLiteral("画像を作るメモリが足りません。"));
    return image;
}
