#pragma once

#include "codecs/WmfCanvas.h"
#include "codecs/WmfDeviceContext.h"
#include "codecs/WmfObjects.h"
#include "codecs/WmfRecords.h"
#include "codecs/WmfWork.h"

#include <QByteArray>
#include <QString>

// Plays a metafile's records, one handler per record kind, onto a Canvas.
namespace Wmf {

class Player
{
public:
    Player(const Header& header, const Frame& frame, Canvas* canvas, WorkBudget* budget);

    // False and *error on a damaged record, past the budget, or when the
    // caller cancels (looked at between records).
    bool Play(const QByteArray& data, QString* error);

private:
    using Handler = bool (Player::*)(quint16 function, Reader& r);
    struct Route
    {
        quint16 function;
        Handler handler;
    };
    // The handler of a record kind; null for records without effect on the
    // picture and for unknown ones, which are skipped.
    static Handler Find(quint16 function);
    QString Describe(quint16 function, qsizetype offset) const;

    // ---- device context ----
    bool SaveDc(quint16, Reader& r);
    bool RestoreDc(quint16, Reader& r);
    template <int DcState::*field> bool SetInt(quint16, Reader& r);
    bool SetMapMode(quint16, Reader& r);
    template <QColor DcState::*field> bool SetColor(quint16, Reader& r);
    template <double DcState::*x, double DcState::*y> bool SetPair(quint16, Reader& r);
    template <double DcState::*x, double DcState::*y> bool OffsetPair(quint16, Reader& r);
    bool ScaleExt(quint16 function, Reader& r);
    bool MoveTo(quint16, Reader& r);
    bool ClipRect(quint16 function, Reader& r);
    bool OffsetClip(quint16, Reader& r);

    // ---- objects ----
    bool CreatePen(quint16, Reader& r);
    bool CreateBrush(quint16, Reader& r);
    bool CreateFont(quint16, Reader& r);
    bool CreatePalette(quint16, Reader& r);
    bool SetPalEntries(quint16, Reader& r);
    bool CreateRegion(quint16, Reader& r);
    bool CreatePatternBrush(quint16, Reader& r);
    bool DibCreatePatternBrush(quint16, Reader& r);
    bool UseObject(quint16 function, Reader& r);

    // ---- drawing ----
    bool LineTo(quint16, Reader& r);
    bool Box(quint16 function, Reader& r);
    bool RoundRect(quint16, Reader& r);
    bool ArcRecord(quint16 function, Reader& r);
    bool Poly(quint16 function, Reader& r);
    bool PolyPolygon(quint16, Reader& r);
    bool SetPixel(quint16, Reader& r);
    bool PatBlt(quint16, Reader& r);
    bool TextOut(quint16, Reader& r);
    bool ExtTextOut(quint16, Reader& r);
    bool PaintRegion(quint16 function, Reader& r);
    bool StretchDib(quint16, Reader& r);
    bool StretchBlt(quint16 function, Reader& r);
    bool BitBlt(quint16 function, Reader& r);
    bool SetDibToDev(quint16, Reader& r);

    // ---- helpers ----
    bool AddObject(GdiObject object);
    // Tells the budget what the pattern brushes hold, before a bitmap is decoded.
    bool HoldPatterns();
    bool ApplyClip();
    QRegion ClipOrAll() const;
    bool DevRegion(const RegionDesc& region, QRegion* out);
    bool DrawDib(Reader& r, bool palColors, quint32 rop, QRect src, int dx, int dy, int dw, int dh,
                 bool unscaled);
    bool DrawText(int x, int y, const QByteArray& bytes, const QVector<int>& dx, int options,
                  const QRectF& box);
    bool Points(Reader& r, int count, QPolygonF* out) const;

    Header header_;
    Canvas& canvas_;
    WorkBudget& budget_;
    DcState dc_;
    DcStack saved_;
    ObjectTable objects_;
    QString why_;
    bool canText_ = false;
};

} // namespace Wmf
