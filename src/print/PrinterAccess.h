#pragma once

#include "print/PageLayout.h"

#include <QImage>
#include <QRectF>

class QPrinter;
class QWidget;

// What the layout needs of the printer: its drawable area (the page less its
// margins) in millimetres, the whole page in twips, the orientation and the
// paper-size code.
PrinterPage ReadPrinterPage(const QPrinter& printer);

// False when the printer names nothing to print on: no print queue, and no
// file for a PDF printer.
bool HasOutput(const QPrinter& printer);

// Prints one page: the whole picture drawn into rectMm, millimetres from the
// printable area's top-left corner, then the document ended so the page goes
// to the printer. Throws TarnivoError when there is no printer or the page
// cannot be sent; nothing counts as printed then.
void PrintPicture(QPrinter& printer, const QImage& picture, const QRectF& rectMm, const QString& documentName);

// The printer set-up dialog on the printer. False when the user cancels.
// Throws TarnivoError when there is no printer to set up.
bool RunPrinterSetup(QPrinter& printer, QWidget* parent);
