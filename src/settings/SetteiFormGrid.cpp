// The settings dialog's edits that reach the thumbnail grid at once: colours,
// frames, captions, the thumbnail size and the gaps.
#include "settings/SetteiForm.h"

#include "app/BrowserState.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "browse/ThumbnailGrid.h"
#include "platform/ColorNumber.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "settings/SetteiRules.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

// Changes a copy of the grid's style and hands it over in one SetStyle call, so several fields
// changed together take effect at once. The change runs before this returns, so callers may
// capture their locals by reference.
void SetteiForm::Restyle(const std::function<void(GridStyle&)>& change, bool laidOut)
{
    ThumbnailGrid* grid = parts_.Grid();
    GridStyle style = grid->Style();
    change(style);
    const int page = grid->ScrollValue();
    grid->SetStyle(style);
    // The position was read before SetStyle, since setting a style can page back to the first
    // column.
    if (!laidOut)
        grid->SetScrollValue(page);
}

// Shows a failure as a message, so the callers' edits stay in force even when the thumbnails can't
// be loaded.
void SetteiForm::LoadThumbnails()
{
    try {
        state_.LoadThumbnails();
    } catch (const TarnivoError& e) {
        Prompt().Message(e.Description());
    }
}

// The text goes into the record even when it is no colour number; the derived value and the grid
// then keep their last colour. The member pointer selects the style field, so the cell and the
// list colour share this method.
void SetteiForm::BackColorChanged(const ColourField& colour, QString& option, qint64& derived,
                                  QColor GridStyle::*style)
{
    option = colour.number->text();
    if (showingRecord_)
        return;
    const auto n = ColorNumberOf(colour.number->text());
    if (!n)
        return;
    derived = *n;
    Restyle([&](GridStyle& s) { s.*style = ColorFromNumber(*n); }, false);
}

// The button's index is stored and cast directly, so the order of the options on the page has to
// match the Bevel values.
void SetteiForm::FrameBevelChosen(int n)
{
    state_.Options().gazouWakuBevel = n;
    Restyle([n](GridStyle& s) { s.frameBevel = Bevel(n); }, false);
}

void SetteiForm::CaptionBevelChosen(int n)
{
    state_.Options().gazouNameWakuBevel = n;
    Restyle([n](GridStyle& s) { s.captionBevel = Bevel(n); }, false);
}

// The record keeps the index, the grid gets pixels: index 0 is a width of 1 and index 2 a width of
// 3.
void SetteiForm::BevelWidthChosen(int n)
{
    state_.Options().gazouWakuSize = n;
    Restyle([n](GridStyle& s) { s.bevelWidth = n + 1; }, false);
}

void SetteiForm::CaptionItemClicked()
{
    Settings& s = state_.Options();
    s.showFileName = caption_.items[0]->isChecked();
    s.showFileDate = caption_.items[1]->isChecked();
    s.showFileSize = caption_.items[2]->isChecked();
    s.showPicSize = caption_.items[3]->isChecked();
    s.showTakenDate = caption_.takenDate->isChecked();
    Restyle(
        [&s](GridStyle& style) {
            style.captionItems.fileName = s.showFileName;
            style.captionItems.fileDate = s.showFileDate;
            style.captionItems.fileSize = s.showFileSize;
            style.captionItems.picSize = s.showPicSize;
            style.captionItems.takenDate = s.showTakenDate;
        },
        false);
    // The dates are read only while something shows them.
    state_.Navigation().SetTakenDatesNeeded(s.showTakenDate);
    // The dates are read for the present listing before the captions are refreshed, so that the
    // new captions can show them.
    if (s.showTakenDate)
        ReadTakenDates(state_.Listing());
    parts_.Grid()->RefreshCaptions();
    LoadThumbnails();
}

// Nothing happens when both values equal the record, as when ShowRecord sets the boxes; otherwise
// opening the dialog could read the folder again. ApplyPictureKinds comes before the listing,
// which is to follow the new choice.
void SetteiForm::PictureKindsChosen(bool otherKinds, bool exifRotate)
{
    Settings& s = state_.Options();
    if (s.otherKinds == otherKinds && s.exifRotate == exifRotate)
        return;
    s.otherKinds = otherKinds;
    s.exifRotate = exifRotate;
    ApplyPictureKinds(s);
    ListAgainForKinds();
}

// The same guard and order as in PictureKindsChosen.
void SetteiForm::ProfileChoiceChosen(bool on)
{
    Settings& s = state_.Options();
    if (s.applyProfile == on)
        return;
    s.applyProfile = on;
    ApplyPictureKinds(s);
    ListAgainForKinds();
}

// Without a current folder or during long work only the listing is left out; the choice itself is
// already stored and applied. If ListFolder throws, the grid is not given a new listing.
void SetteiForm::ListAgainForKinds()
{
    if (state_.CurrentFolder().isEmpty() || state_.LongOps().Running())
        return;
    try {
        state_.ListFolder(state_.CurrentFolder());
        parts_.ShowListingInGrid();
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("TreeView1  ") + e.Description());
    }
}

// Steps from the width the grid has now, not from the record, and stores the result in both. The
// new width is worked out before Restyle replaces the style that the reference reads.
void SetteiForm::CaptionWidthStep(bool enlarge)
{
    const GridStyle& now = parts_.Grid()->Style();
    const int w = SetteiRules::CaptionWidthStep(now.captionWidth, now.frameWidth, enlarge);
    state_.Options().nameBoxWidth = w;
    Restyle([w](GridStyle& s) { s.captionWidth = w; }, true);
}

void SetteiForm::CaptionHeightStep(bool enlarge)
{
    const int h = SetteiRules::CaptionHeightStep(parts_.Grid()->Style().captionHeight, enlarge);
    state_.Options().nameBoxHeight = h;
    Restyle([h](GridStyle& s) { s.captionHeight = h; }, true);
}

// The height is rounded half to even before the range check, the width is not. If 80.5 is typed
// for both and a pixel has 15 twips, the height counts as 80 and gives a frame of 1200, while the
// width gives a sample of 81 pixels and a frame of 1208. A refusal puts both fields back, and with
// them the record.
void SetteiForm::ApplyThumbSize()
{
    ThumbSizePage& t = thumbSize_;
    const double w = SetteiRules::NumberOf(t.width->text());
    const double h = double(RoundHalfEven(SetteiRules::NumberOf(t.height->text())));
    if (!SetteiRules::ThumbSizeInRange(w, h)) {
        Prompt().Message(QStringLiteral("範囲を越えてます。"), Prompter::Icon::Exclamation);
        t.width->setText(t.appliedWidth->text());
        t.height->setText(t.appliedHeight->text());
        return;
    }
    // From here on this size is the one CloseCommand returns to.
    t.appliedWidth->setText(t.width->text());
    t.appliedHeight->setText(t.height->text());
    t.sample->setGeometry(0, 0, int(std::lround(w)), int(h));
    const int frameW = int(RoundHalfEven(w * parts_.Tpx()));
    const int frameH = int(RoundHalfEven(h * parts_.Tpy()));
    // The caption takes the frame's width again, which replaces any width set by CaptionWidthStep.
    state_.Options().nameBoxWidth = frameW;
    Restyle(
        [&](GridStyle& s) {
            s.frameWidth = frameW;
            s.frameHeight = frameH;
            s.captionWidth = frameW;
        },
        true);
    LoadThumbnails();
}

void SetteiForm::ApplyGaps()
{
    // Text17, and Text16 with the gaps last applied.
    QLineEdit* const* gap = list_.gap;
    QLineEdit* const* applied = list_.appliedGap;
    const double x = SetteiRules::NumberOf(gap[0]->text());
    const double y = double(RoundHalfEven(SetteiRules::NumberOf(gap[1]->text())));
    const QString refusal = QStringLiteral("範囲を越えています。");
    // Nothing is applied until both gaps pass. If both are out of range, only the first is refused
    // and put back; the second is checked at the next click.
    if (!SetteiRules::GapInRange(x)) {
        Prompt().Message(refusal, Prompter::Icon::Exclamation);
        gap[0]->setText(applied[0]->text());
        return;
    }
    if (!SetteiRules::GapInRange(y)) {
        Prompt().Message(refusal, Prompter::Icon::Exclamation);
        gap[1]->setText(applied[1]->text());
        return;
    }
    applied[0]->setText(gap[0]->text());
    applied[1]->setText(gap[1]->text());
    DerivedValues& derived = state_.Derived();
    // The horizontal gap is not rounded here, the vertical one is rounded twice: with 15 twips to
    // the pixel, 10.5 gives 157.5 across, but 10 pixels and so 150 down.
    derived.cellGapX = parts_.Tpx() * x;
    derived.cellGapY = int(RoundHalfEven(y * parts_.Tpy()));
    Restyle(
        [&derived](GridStyle& s) {
            s.cellGapX = derived.cellGapX;
            s.cellGapY = derived.cellGapY;
        },
        true);
}
