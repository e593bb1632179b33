#pragma once

#include "app/Settings.h"
#include "browse/GridStyle.h"

#include <QRectF>

// How the options reach the window and come back: plain functions, so that
// the mapping is tested without a window.

// The grid's looks from the record, starting from what the grid had: a value
// the record cannot give (a text that is no number) keeps the old one. The
// derived values (colours, gaps) are updated in derived. Pixel options are
// converted with the screen's twips per pixel.
GridStyle GridStyleFromSettings(const Settings& s, const GridStyle& current, double twipsPerPixelX,
                                double twipsPerPixelY, DerivedValues& derived);

// What the exit stores of the window: its place and size in twips, the
// caption font, the caption panel's size and the tree's width.
void TakeWindowIntoSettings(Settings& s, const QRectF& formTwips, const GridStyle& style, double treeWidth);

// The caption font as chosen in the font dialog.
void TakeCaptionFontIntoSettings(Settings& s, const QFont& font);
