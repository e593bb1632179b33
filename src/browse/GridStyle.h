#pragma once

#include "browse/CellCaption.h"

#include <QColor>
#include <QFont>

enum class Bevel
{
    None = 0,
    Inset = 1,
    Raised = 2
};

// How the grid's cells look and where they go. Lengths in twips unless said;
// the main window fills it from the settings and the screen.
struct GridStyle
{
    int frameWidth = 1200;   // W
    int frameHeight = 1200;  // H
    int captionWidth = 1455; // NW
    int captionHeight = 270; // NH
    double cellGapX = 300;
    int cellGapY = 300;
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    QColor cellBackColor = QColor(0xEF, 0xEF, 0xEF);
    QColor listBackColor = QColor(0xEF, 0xEF, 0xEF);
    Bevel frameBevel = Bevel::Raised;
    Bevel captionBevel = Bevel::None;
    int bevelWidth = 1; // pixels, 1 to 3, frames and captions alike
    QFont captionFont;
    CaptionItems captionItems;
};

// Frame colour of a cell whose catalog row no longer matches its file (&H808000).
inline QColor StaleMarkColor()
{
    return QColor(0x00, 0x80, 0x80);
}
// Caption colours of a selected cell (&H00008000 on &H00FFFFFF text).
inline QColor SelectedCaptionBackColor()
{
    return QColor(0x00, 0x80, 0x00);
}
inline QColor SelectedCaptionTextColor()
{
    return QColor(0xFF, 0xFF, 0xFF);
}
