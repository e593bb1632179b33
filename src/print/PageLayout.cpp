/*
 * Works out the page layout as plain arithmetic on a PageLayoutInput, with no widget or printer
 * touched, so the same input gives the same values. PageLayout first makes the sizes whole
 * millimetres, then finds the fit divisor, then the margins that depend on it, and last the
 * preview's picture rectangle. PrintedRectMm later turns the margins and divisor into the
 * rectangle to print.
 */
#include "print/PageLayout.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>

int WholeMm(double mm)
{
    return int(std::floor(mm + 0.4));
}

int RoundHalfEven16(double value)
{
    const double r = std::nearbyint(value); // the default rounding mode goes to even on halves
    // The clamp comes before the conversion because a double outside the range of int has no
    // defined result when converted.
    return int(std::clamp(r, double(std::numeric_limits<qint16>::min()), double(std::numeric_limits<qint16>::max())));
}

double FieldNumber(const QString& text)
{
    // The leading number only, as a typed "10mm" or "1.5x" still means a length.
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == u'+' || t[end] == u'-'))
        ++end;
    bool digits = false;
    // isDigit also accepts full-width and other Unicode digits; the test below 128 ends the number
    // at the first of them.
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) {
        ++end;
        digits = true;
    }
    if (end < t.size() && t[end] == u'.') {
        ++end;
        while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) {
            ++end;
            digits = true;
        }
    }
    // A lone sign or point has no digit and counts as 0, while "5." and ".5" are numbers.
    if (!digits)
        return 0;
    return t.left(end).toDouble();
}

int PreviewDivisorLarger(int divisor)
{
    return std::max(1, divisor - 1);
}

int PreviewDivisorSmaller(int divisor)
{
    return std::min(int(std::numeric_limits<qint16>::max()), divisor + 1);
}

namespace {

// A centred margin to a hundredth of a millimetre: the single-precision fit
// leaves dust far below that (5.0e-06 for a picture that fills the width).
QString MarginText(double mm)
{
    return QString::number(std::round(mm * 100) / 100, 'g', 15);
}

} // namespace

PageLayoutValues PageLayout(const PageLayoutInput& in)
{
    PageLayoutValues v;
    const PrinterPage& p = in.printer;
    v.printableWidth = WholeMm(p.drawableWidthMm);
    v.printableHeight = WholeMm(p.drawableHeightMm);
    v.paperWidth = WholeMm(p.pageWidthTwips / kTwipsPerMm);
    v.paperHeight = WholeMm(p.pageHeightTwips / kTwipsPerMm);
    v.pictureWidth = WholeMm(in.pictureTwips.width() / kTwipsPerMm);
    v.pictureHeight = WholeMm(in.pictureTwips.height() / kTwipsPerMm);
    if (p.orientation == 1)
        v.orientationText = QStringLiteral("縦");
    else if (p.orientation == 2)
        v.orientationText = QStringLiteral("横");

    const int divisor = std::max(1, in.previewDivisor);
    v.paperPreview = QSizeF(v.paperWidth * kTwipsPerMm / divisor, v.paperHeight * kTwipsPerMm / divisor);
    const QSizeF printable(v.printableWidth * kTwipsPerMm / divisor, v.printableHeight * kTwipsPerMm / divisor);
    v.printablePreview = QRectF(QPointF((v.paperPreview.width() - printable.width()) / 2,
                                        (v.paperPreview.height() - printable.height()) / 2),
                                printable);
    v.shadowOffset = QPointF(kShadowOffsetTwips, kShadowOffsetTwips);

    // The larger of the two ratios makes both sides fit. A 400 x 300 mm picture on a 200 x 287 mm
    // area has ratios 2 and about 1.05, so it is divided by 2 and prints at 200 x 150. A ratio
    // below 1 enlarges the picture.
    v.fitDivisor = 1;
    if (in.fit && v.printableWidth > 0 && v.printableHeight > 0)
        v.fitDivisor = float(std::max(double(v.pictureWidth) / v.printableWidth,
                                      double(v.pictureHeight) / v.printableHeight));
    // A picture too small to have a whole millimetre cannot be scaled up.
    if (!(v.fitDivisor > 0))
        v.fitDivisor = 1;

    v.leftMarginText = in.leftMarginText;
    v.topMarginText = in.topMarginText;
    v.marginsEnabled = !in.centre;
    if (in.centre) {
        // The divisor must be final here, since half of the space left around the scaled picture
        // is the margin. A picture larger than the area would give a negative margin, which
        // becomes 0.
        const double left = (v.printableWidth - v.pictureWidth / double(v.fitDivisor)) / 2;
        const double top = (v.printableHeight - v.pictureHeight / double(v.fitDivisor)) / 2;
        v.leftMarginText = MarginText(left > 0 ? left : 0);
        v.topMarginText = MarginText(top > 0 ? top : 0);
    }
    // Both margins are read back from the text, centred or not, so the layout uses the number the
    // field shows. "12.5" gives 12.5 on the left but 12 at the top, where a half goes to the even
    // neighbour.
    v.leftMargin = FieldNumber(v.leftMarginText);
    v.topMargin = RoundHalfEven16(FieldNumber(v.topMarginText));

    // The size comes from the exact twips, not from the whole millimetres used for the fit.
    v.picturePreview = QRectF(v.leftMargin * kTwipsPerMm / divisor, v.topMargin * kTwipsPerMm / divisor,
                              in.pictureTwips.width() / divisor / v.fitDivisor,
                              in.pictureTwips.height() / divisor / v.fitDivisor);
    return v;
}

QRectF PrintedRectMm(const QSizeF& pictureTwips, double leftMargin, int topMargin, float fitDivisor)
{
    const double w = pictureTwips.width() / kTwipsPerMm;
    // The height is rounded before the division: 150.3 mm at a divisor of 2 prints 75 mm tall, not
    // 75.15.
    const double h = RoundHalfEven16(pictureTwips.height() / kTwipsPerMm);
    return QRectF(leftMargin, topMargin, w / fitDivisor, h / fitDivisor);
}
