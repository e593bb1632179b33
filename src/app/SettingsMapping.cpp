/*
 * Turns the options record into the grid's looks and takes the window's present state back into
 * the record. On the way out, thumbnail sizes and gaps are pixel texts that are parsed and scaled
 * to twips, while the caption size is only rounded. On the way back, numbers are copied unscaled.
 */
#include "app/SettingsMapping.h"

#include "platform/ColorNumber.h"
#include "platform/NumberText.h"

GridStyle GridStyleFromSettings(const Settings& s, const GridStyle& current, double tpx, double tpy,
                                DerivedValues& derived)
{
    GridStyle style = current;
    style.twipsPerPixelX = tpx;
    style.twipsPerPixelY = tpy;
    QFont font(s.fontName);
    // QFont needs a size above zero, so any other falls back to 9, the record's own default.
    font.setPointSizeF(s.fontSize > 0 ? s.fontSize : 9);
    font.setBold(s.fontBold);
    font.setItalic(s.fontItalic);
    style.captionFont = font;
    // Each step that cannot use its value keeps what the cell had.
    if (const auto w = ParseNumber(s.thumbWidth))
        style.frameWidth = int(RoundHalfEven(*w * tpx));
    // At 15 twips per pixel, a height of 80 becomes 1200 twips.
    if (const auto h = ParseNumber(s.thumbHeight))
        style.frameHeight = int(RoundHalfEven(*h * tpy));
    if (const auto c = ColorNumberOf(s.gazouBackColor))
        derived.cellBackColor = *c;
    if (const auto c = ColorNumberOf(s.gazouIchiranBackColor))
        derived.listBackColor = *c;
    // The colours come from derived, not from current, when a text is no number, so the caller
    // must keep the same derived between calls.
    style.cellBackColor = ColorFromNumber(derived.cellBackColor);
    style.listBackColor = ColorFromNumber(derived.listBackColor);
    if (const auto x = ParseNumber(s.gapX))
        derived.cellGapX = *x * tpx;
    // Only the vertical gap is rounded: a text of 0.5 at 15 twips per pixel gives 7.5 across but 8
    // down.
    if (const auto y = ParseNumber(s.gapY))
        derived.cellGapY = int(RoundHalfEven(*y * tpy));
    style.cellGapX = derived.cellGapX;
    style.cellGapY = derived.cellGapY;
    style.frameBevel = Bevel(s.gazouWakuBevel);
    style.captionBevel = Bevel(s.gazouNameWakuBevel);
    style.bevelWidth = s.gazouWakuSize + 1;
    style.captionWidth = int(RoundHalfEven(s.nameBoxWidth));
    style.captionHeight = int(RoundHalfEven(s.nameBoxHeight));
    style.captionItems.fileName = s.showFileName;
    style.captionItems.fileDate = s.showFileDate;
    style.captionItems.fileSize = s.showFileSize;
    style.captionItems.picSize = s.showPicSize;
    style.captionItems.takenDate = s.showTakenDate;
    return style;
}

void TakeCaptionFontIntoSettings(Settings& s, const QFont& font)
{
    s.fontName = font.family();
    // The font must be sized in points, as pointSizeF() gives -1 for one sized in pixels.
    s.fontSize = font.pointSizeF();
    s.fontBold = font.bold();
    s.fontItalic = font.italic();
}

// Fields not set here, such as panel4Left and the colour texts, keep what the record held.
void TakeWindowIntoSettings(Settings& s, const QRectF& formTwips, const GridStyle& style, double treeWidth)
{
    s.formTop = formTwips.y();
    s.formLeft = formTwips.x();
    s.formHeight = formTwips.height();
    s.formWidth = formTwips.width();
    TakeCaptionFontIntoSettings(s, style.captionFont);
    s.nameBoxWidth = style.captionWidth;
    s.nameBoxHeight = style.captionHeight;
    s.treeWidth = treeWidth;
}
