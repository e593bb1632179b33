#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// Twips in one millimetre, the one factor between the two units.
inline constexpr double kTwipsPerMm = 56.7;
// The paper's shadow in the preview lies this far right and down.
inline constexpr double kShadowOffsetTwips = 150;
// The preview's divisor when the dialog is first made.
inline constexpr int kFirstPreviewDivisor = 8;

// A size in millimetres made whole: the whole part of (mm + 0.4), so a
// fraction below 0.6 is dropped and 0.6 or more rounds up.
int WholeMm(double mm);
// Rounded to the nearest whole number, halves to the even neighbour, held in
// a 16-bit integer (the top margin and the printed height).
int RoundHalfEven16(double value);
// The number a margin field holds: its leading number ("12.5mm" is 12.5),
// 0 when it starts with none.
double FieldNumber(const QString& text);

// "拡大" and "縮小": the preview's divisor one smaller, never below 1, or one
// larger.
int PreviewDivisorLarger(int divisor);
int PreviewDivisorSmaller(int divisor);

// What the printer says of its page.
struct PrinterPage
{
    double drawableWidthMm = 0;
    double drawableHeightMm = 0;
    double pageWidthTwips = 0;
    double pageHeightTwips = 0;
    int orientation = 1; // 1 portrait, 2 landscape
    int paperCode = 0;   // QPageSize::windowsId()
};

// Everything the layout is worked out from: the printer, the picture's size
// on the screen, and the dialog's controls.
struct PageLayoutInput
{
    PrinterPage printer;
    QSizeF pictureTwips; // the picture's size on the screen
    int previewDivisor = kFirstPreviewDivisor;
    bool fit = false;    // "用紙に合わせて拡大／縮小"
    bool centre = false; // "ページの中央に配置"
    QString leftMarginText;
    QString topMarginText;
};

// The layout: whole millimetres for the fields, the margins, the fit and the
// preview's rectangles in twips.
struct PageLayoutValues
{
    int paperWidth = 0;
    int paperHeight = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    // "縦", "横", or empty to keep what the label shows.
    QString orientationText;
    // The printed picture is its size divided by this.
    float fitDivisor = 1;
    // Centring disables the margin fields and writes them.
    bool marginsEnabled = true;
    QString leftMarginText;
    QString topMarginText;
    double leftMargin = 0; // mm
    int topMargin = 0;     // mm
    // Preview in twips: the paper's size, the printable area inside the
    // paper, the shadow's place beside the paper, the picture inside the
    // printable area.
    QSizeF paperPreview;
    QRectF printablePreview;
    QPointF shadowOffset;
    QRectF picturePreview;
};

PageLayoutValues PageLayout(const PageLayoutInput& in);

// Where the picture goes on the printer, in millimetres from the printable
// area's top-left corner: its screen size (width as it is, height made whole
// with halves to even) divided by the fit divisor, at the margins.
QRectF PrintedRectMm(const QSizeF& pictureTwips, double leftMargin, int topMargin, float fitDivisor);
