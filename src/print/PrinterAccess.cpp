/*
 * Stands between the layout code and Qt's printer classes: it reads the page into plain numbers,
 * draws one picture as a one-page job and runs the set-up dialog. Printing and set-up both begin
 * with HasOutput and report trouble by throwing, whereas a cancelled dialog is an ordinary false.
 */
#include "print/PrinterAccess.h"

#include "platform/Error.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

constexpr double kTwipsPerPoint = 20;
constexpr double kMmPerInch = 25.4;

} // namespace

PrinterPage ReadPrinterPage(const QPrinter& printer)
{
    PrinterPage page;
    const QPageLayout layout = printer.pageLayout();
    const QRectF drawable = layout.paintRect(QPageLayout::Millimeter);
    page.drawableWidthMm = drawable.width();
    page.drawableHeightMm = drawable.height();
    // Page sizes in points are turned into twips at 20 to the point. A4 is 595 points wide, so
    // 11,900 twips, which PageLayout divides by 56.7 to 209.9 and makes 210 mm.
    const QRectF full = layout.fullRect(QPageLayout::Point);
    page.pageWidthTwips = full.width() * kTwipsPerPoint;
    page.pageHeightTwips = full.height() * kTwipsPerPoint;
    page.orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    page.paperCode = layout.pageSize().windowsId();
    return page;
}

bool HasOutput(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty();
}

void PrintPicture(QPrinter& printer, const QImage& picture, const QRectF& rectMm, const QString& documentName)
{
    if (!HasOutput(printer))
        throw TarnivoError(QStringLiteral("既定のプリンタがありません。"));
    if (picture.isNull())
        throw TarnivoError(QStringLiteral("印刷する画像がありません。"));
    // The name has to be set before begin, which starts the print job.
    printer.setDocName(documentName);
    QPainter painter;
    if (!painter.begin(&printer))
        throw TarnivoError(QStringLiteral("プリンタに出力できません。"));
    // The painter's origin is the printable area's corner; its unit the
    // device's dot.
    const double dotsPerMmX = printer.logicalDpiX() / kMmPerInch;
    // The two directions are scaled apart, as a printer may differ in them. At 600 dots per inch,
    // 25.4 mm becomes 600 dots.
    const double dotsPerMmY = printer.logicalDpiY() / kMmPerInch;
    const QRectF target(rectMm.x() * dotsPerMmX, rectMm.y() * dotsPerMmY, rectMm.width() * dotsPerMmX,
                        rectMm.height() * dotsPerMmY);
    painter.drawImage(target, picture, QRectF(picture.rect()));
    // The painter is ended by hand because its destructor would end the job too but drop the
    // result, and a failed job would look printed.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw TarnivoError(QStringLiteral("印刷ジョブを送れませんでした。"));
}

bool RunPrinterSetup(QPrinter& printer, QWidget* parent)
{
    if (!HasOutput(printer))
        throw TarnivoError(QStringLiteral("既定のプリンタがありません。"));
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrinterSetup"));
    // These choices are turned off because PrintPicture sends one page holding the whole picture.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
    return dialog.exec() == QDialog::Accepted;
}
