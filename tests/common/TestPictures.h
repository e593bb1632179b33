#pragma once

#include "catalog/Thumbnailer.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// Makers of real picture files for tests.
//
//   QImage img = TestPictures::Pattern({64, 48});
//   TestPictures::WritePicture(img, dir.filePath("a.gif"));      // bmp jpg gif ico by extension
//   QByteArray wmf = TestPictures::MakeTestWmf({200, 150});      // shapes and Japanese text
//   TestPictures::WriteFile(dir.filePath("b.wmf"), wmf);
namespace TestPictures {

// A smooth picture: red grows with x, green with y, blue constant (RGB32).
QImage Gradient(QSize size);

// A photo-like picture: the gradient with fine noise of +-noise/2 per pixel,
// so its JPEG is of realistic size rather than trivially compressible.
QImage PhotoLike(QSize size, quint32 seed = 42, int noise = 64);

// The same size and every pixel the same colour (formats may differ).
bool SamePixels(const QImage& a, const QImage& b);

// Blocks of cell x cell pixels in eight strong colours (RGB32); the colours
// survive every lossless format, GIF included.
QImage Pattern(QSize size, int cell = 8);
// The colours Pattern uses.
QVector<QRgb> PatternColors();

// Writes the picture in the format named by the path's last three characters
// (bmp, jpg, gif, ico; case blind). jpegQuality applies to jpg. False and a
// message in *error on failure.
bool WritePicture(const QImage& image, const QString& path, QString* error = nullptr, int jpegQuality = 90);

// A GIF89a file of the picture (Qt has no GIF writer). At most 256 colours;
// a picture with more is reduced first. Transparent pixels are not kept.
QByteArray EncodeGif(const QImage& image);

// One scan of a progression: the components (by index in the frame), the
// coefficients from spectralStart to spectralEnd in zigzag order, and the
// successive approximation bits (high 0 for a first scan).
struct JpegScan
{
    QVector<int> components;
    int spectralStart = 0;
    int spectralEnd = 0;
    int approxHigh = 0;
    int approxLow = 0;
};

// A JPEG written by libjpeg itself, for what Qt's writer cannot choose.
struct JpegOptions
{
    int quality = 90;
    bool progressive = false; // libjpeg's standard progression of ten scans (six for grey)
    // Four inks as Photoshop writes them: inverted (255 = no ink), black
    // taken out of the colours, with the Adobe marker.
    bool cmyk = false;
    bool grey = false;
    int restartInterval = 0;  // MCUs between restart markers; 0 for none
    QSize lumaSampling{2, 2}; // (2, 2) is 4:2:0, (2, 1) 4:2:2, (1, 1) 4:4:4
    bool scanPerBit = false;  // grey only: a scan for every coefficient and bit, 640 in all
    bool arithmetic = false;  // arithmetic coding instead of Huffman
    QVector<JpegScan> scans;  // a progression of one's own, in place of the standard one
};
QByteArray EncodeJpeg(const QImage& image, const JpegOptions& options = {});

// The JPEG with its frame header changed to claim size; the coded data stays
// as it was. False when no frame header is found.
bool PatchJpegSize(QByteArray& jpeg, QSize size);

// An EXIF block (after the "Exif\0\0" mark) in big-endian TIFF order whose
// one entry is the orientation (1 to 8).
QByteArray ExifOrientationBlock(int orientation);
// A JPEG of image with an APP1 segment that holds the orientation.
QByteArray JpegWithOrientation(const QImage& image, int orientation);

// An uncompressed RGB TIFF of one page per picture; the first carries
// orientation (1 writes no tag) and, when reducedCopies, every later page is
// marked a reduced copy of the first (NewSubfileType 1).
QByteArray TiffWithPages(const QVector<QImage>& pages, int orientation = 1, bool reducedCopies = true);

// Writes bytes to a file (true on success).
bool WriteFile(const QString& path, const QByteArray& bytes);

// The text in Shift_JIS (CP932).
QByteArray ToShiftJis(const QString& text);

// A packed device-independent bitmap (BITMAPINFOHEADER, colour table,
// bottom-up rows) of 1, 4, 8, 24 or 32 bits per pixel. For 8 bits and less
// the picture must have at most 2^bpp colours.
QByteArray MakeDib(const QImage& image, int bpp);

// Writes a Windows Metafile record by record. Coordinates are logical units.
// With unitsPerInch > 0 the file gets the placeable header with bbox (left,
// top, right, bottom = bbox.x(), y(), x() + width(), y() + height()) and the
// records SetWindowOrg/SetWindowExt for the box are written first; with 0 the
// file is a plain metafile and no window record is added.
class WmfWriter
{
public:
    explicit WmfWriter(QRect bbox = QRect(0, 0, 1440, 1440), int unitsPerInch = 1440);

    // Objects take the lowest free slot of the table, as GDI does; the slot
    // number is returned for SelectObject / DeleteObject.
    int CreatePen(int style, int width, QColor color);
    int CreateBrush(int style, QColor color, int hatch = 0); // style 0 solid, 1 hollow, 2 hatched
    int CreateSolidBrush(QColor color) { return CreateBrush(0, color); }
    int CreateFont(int height, const QString& face, int charset = 128, int weight = 400, bool italic = false,
                   int escapement = 0);
    int CreateDibPatternBrush(const QImage& pattern);
    void SelectObject(int slot);
    void DeleteObject(int slot);

    void SetWindowOrg(int x, int y);
    void SetWindowExt(int w, int h);
    void SetViewportOrg(int x, int y);
    void SetViewportExt(int w, int h);
    void SetMapMode(int mode);
    void SetBkMode(int mode); // 1 transparent, 2 opaque
    void SetBkColor(QColor color);
    void SetTextColor(QColor color);
    void SetTextAlign(int align);
    void SetPolyFillMode(int mode); // 1 alternate, 2 winding
    void SetRop2(int rop2);
    void SaveDc();
    void RestoreDc(int n = -1);
    void IntersectClipRect(int left, int top, int right, int bottom);
    void ExcludeClipRect(int left, int top, int right, int bottom);

    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int ellipseW, int ellipseH);
    void Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void Polygon(const QVector<QPoint>& points);
    void Polyline(const QVector<QPoint>& points);
    void PolyPolygon(const QVector<QVector<QPoint>>& polygons);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void SetPixel(int x, int y, QColor color);
    void PatBlt(int x, int y, int w, int h, quint32 rop = 0x00F00021);
    void TextOut(int x, int y, const QByteArray& text);
    void ExtTextOut(int x, int y, int options, QRect rect, const QByteArray& text,
                    const QVector<qint16>& dx = {});
    // StretchDIBits of the whole picture, stored at bpp bits per pixel, onto
    // the logical rectangle dst.
    void StretchDib(QRect dst, const QImage& image, int bpp = 24, quint32 rop = 0x00CC0020);
    void DibStretchBlt(QRect dst, const QImage& image, int bpp = 24);

    // Any record: function number and raw parameter bytes. The record size
    // written is 3 + params.size() / 2 words unless sizeWords >= 0 is given
    // (for damaged files).
    void Record(quint16 function, const QByteArray& params, qint64 sizeWords = -1);

    // The whole file: headers, records, end record.
    QByteArray Finish() const;

private:
    int TakeSlot();
    QByteArray records_;
    QRect bbox_;
    int unitsPerInch_;
    QVector<bool> slots_;
    quint32 largestRecord_ = 3;
};

// Where MakeTestWmf draws, in pixels of the picture.
struct TestWmfLayout
{
    QRect blueRect;   // filled blue (0, 0, 255), black 1-pixel outline
    QRect redEllipse; // bounding box of a red (255, 0, 0) ellipse, no outline
    QRect greenPie;   // bounding box of a green (0, 128, 0) quarter pie: the upper-right quarter
    QRect textBox;    // black Japanese text "日本語テスト" in Shift_JIS inside this box
    QRect hatchBox;   // rectangle with a black cross hatch on white, no outline
};

// The layout for a picture of the given size (at least 100 x 80).
TestWmfLayout MakeTestWmfLayout(QSize pictureSize);

// A placeable metafile of pictureSize pixels (1440 units per inch, so 15
// units per pixel) with the shapes and text of MakeTestWmfLayout; everything
// else is white.
QByteArray MakeTestWmf(QSize pictureSize = QSize(200, 150));

// A thumbnail cell of w x h pixels, at twipsPerPixel twips a pixel each way.
inline ThumbnailCell CellPx(int w, int h, double twipsPerPixel = 15)
{
    return ThumbnailCell{w * twipsPerPixel, h * twipsPerPixel, twipsPerPixel, twipsPerPixel};
}

} // namespace TestPictures
