#pragma once

#include "codecs/WmfObjects.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QRegion>

#include <optional>
#include <vector>

// The device context a metafile draws through: the selected objects, the
// colours and modes, the window/viewport mapping and the clip region.
namespace Wmf {

// Map modes.
enum
{
    kMmText = 1,
    kMmLoMetric,
    kMmHiMetric,
    kMmLoEnglish,
    kMmHiEnglish,
    kMmTwips,
    kMmIsotropic,
    kMmAnisotropic
};

constexpr double kCoordLimit = 1 << 20; // device pixels; keeps the rasteriser in range

// A device coordinate rounded and kept inside kCoordLimit.
double ClampCoord(double v);
// A device length, positive and inside kCoordLimit.
double ClampLength(double v);

// GDI draws a box's outline on its last inside pixel row and column.
QRectF ShapeRect(const QRectF& box);

struct DcState
{
    PenDesc pen;
    BrushDesc brush;
    FontDesc font;
    QVector<QRgb> palette;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = 2; // OPAQUE
    int textAlign = 0;
    int polyFillMode = 1; // ALTERNATE
    int rop2 = 13;        // R2_COPYPEN
    int mapMode = kMmText;
    double windowX = 0, windowY = 0, windowW = 1, windowH = 1;
    double viewX = 0, viewY = 0, viewW = 1, viewH = 1;
    std::optional<QRegion> clip; // device pixels; none = whole picture
    QPointF current;             // logical

    // The frame's box mapped onto the picture, anisotropically.
    static DcState ForFrame(const Frame& frame);

    // ---- logical to device ----
    // Scale factors, kept finite whatever extents a file sets.
    void Scales(double* sx, double* sy) const;
    QPointF Dev(double x, double y) const;
    double DevLengthX(double v) const;
    double DevLengthY(double v) const;
    // A box given by two logical corners, as device pixels with the right
    // and bottom edges excluded.
    QRectF DevBox(double l, double t, double r, double b) const;
    QRect DevRectExclusive(double l, double t, double r, double b) const;

    // ---- drawing tools ----
    QPainter::CompositionMode RopMode() const;
    QPen MakePen() const;
    QBrush MakeBrush() const;

private:
    void RawScales(double* sx, double* sy) const;
};

// SaveDC and RestoreDC: a bounded stack of whole states.
class DcStack
{
public:
    void Save(const DcState& state);
    // RestoreDC(n): n < 0 counts back from the latest save, n > 0 names a
    // save by number. False when GDI would refuse (nothing changes).
    bool Restore(int n, DcState* state);
    // Pattern bytes of the saved brushes not yet in *seen.
    qint64 PatternBytes(QSet<qint64>* seen) const;
    int Size() const { return int(saved_.size()); }

private:
    std::vector<DcState> saved_;
};

} // namespace Wmf
