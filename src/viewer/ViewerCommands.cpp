/*
 * Carries out the viewer's commands: opening a picture from the listing or the registered entries,
 * stepping, zooming, mirroring and turning. Opening, stepping and zooming first set the file or
 * zoom step in view_, then LoadShown fetches a view from the kept pictures and TakeLoaded hands it
 * to the form's box. view_ also holds a recipe for the box (file, factor, transforms), so its
 * pixels can be given back when the viewer is closed and made again later; pixelsGivenBack_ tells
 * that they are gone. A step or zoom that fails shows a message and puts the earlier file or step
 * back.
 */
#include "viewer/ViewerCommands.h"

#include "app/BrowserState.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/ProgressWindow.h"
#include "app/RegisteredList.h"
#include "browse/ThumbnailGrid.h"
#include "codecs/FileKind.h"
#include "codecs/Pictures.h"
#include "platform/Error.h"
#include "platform/FileOpener.h"
#include "platform/Finally.h"
#include "platform/Prompter.h"
#include "viewer/PictureForm.h"
#include "viewer/PictureLoad.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <optional>

namespace {

// The hourglass on a widget for a scope; whatever pointer it had before comes
// back (a long operation may have set its own).
class BusyPointer
{
public:
    explicit BusyPointer(QWidget* widget) : widget_(widget)
    {
        // cursor() also answers for a widget that merely inherits its pointer. The attribute tells
        // the two apart, so the destructor does not pin an inherited pointer on the widget.
        had_ = widget_->testAttribute(Qt::WA_SetCursor);
        before_ = widget_->cursor();
        widget_->setCursor(Qt::WaitCursor);
    }
    ~BusyPointer()
    {
        if (had_)
            widget_->setCursor(before_);
        else
            widget_->unsetCursor();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    QWidget* widget_;
    QCursor before_;
    bool had_ = false;
};

// Used both for a new transform and for the replay in MakeBoxPictureAgain, so a picture made again
// matches the one that was given back.
void Apply(ZoomedView& view, ViewerTransform change)
{
    switch (change) {
    case ViewerTransform::MirrorLeftRight:
        view.Mirror(true, false);
        break;
    case ViewerTransform::MirrorUpDown:
        view.Mirror(false, true);
        break;
    case ViewerTransform::Turn180:
        view.Mirror(true, true);
        break;
    case ViewerTransform::TurnLeft:
        view.Turn(false);
        break;
    case ViewerTransform::TurnRight:
        view.Turn(true);
        break;
    }
}

} // namespace

ViewerCommands::ViewerCommands(BrowserState& state, MainWindowParts& parts)
    : QObject(parts.Window()), state_(state), parts_(parts),
      form_(std::make_unique<PictureForm>(parts.Tpx(), parts.Tpy()))
{
    if (QAction* show = parts_.Menus().Action(QStringLiteral("GazouHyouji"))) {
        show->setEnabled(true);
        connect(show, &QAction::triggered, this, [this] { GazouHyouji(); });
    }
    Wire(QStringLiteral("NextPicture"), [this] { StepPicture(1); });
    Wire(QStringLiteral("PrevPicture"), [this] { StepPicture(-1); });
    Wire(QStringLiteral("Scale_Up"), [this] { ScaleUp(); });
    Wire(QStringLiteral("Scale_Down"), [this] { ScaleDown(); });
    for (int i = 0; i < kZoomSteps; ++i)
        Wire(QStringLiteral("ScaleChange(%1)").arg(i), [this, i] { ZoomTo(i); });
    Wire(QStringLiteral("ScaleFit"), [this] { ZoomTo(kFitStep); });
    Wire(QStringLiteral("MirrorLeftRight"), [this] { MirrorLeftRight(); });
    Wire(QStringLiteral("MirrorUpDown"), [this] { MirrorUpDown(); });
    Wire(QStringLiteral("Kaiten90(0)"), [this] { Kaiten90(0); });
    Wire(QStringLiteral("Kaiten90(1)"), [this] { Kaiten90(1); });
    Wire(QStringLiteral("Kaiten180"), [this] { Kaiten180(); });
    connect(form_.get(), &PictureForm::stepRequested, this,
            [this](int direction) { StepPicture(direction); });
    connect(form_.get(), &PictureForm::actionRequested, this, &ViewerCommands::Perform);
    // Kept inside the free area of the screen the main window is on.
    form_->SetAnchor(parts_.Window());
    // The viewer is a window of its own; it goes when the main window closes.
    parts_.Window()->installEventFilter(this);
    // The viewer's own Hide and Show events decide in eventFilter when the box's pixels are given
    // back and made again.
    form_->installEventFilter(this);
    connect(&state_, &BrowserState::pictureActivated, this,
            [this](int cell, PictureFormat format) { OpenPicture(cell, format); });
    // The rebuilt listing starts the viewer's index again at 0.
    connect(&state_, &BrowserState::listingRebuilt, this, [this] { view_.index = 0; });
    // A listing that follows other programs' changes keeps the shown file's place.
    connect(&state_, &BrowserState::listingFollowed, this, [this] {
        if (view_.source != 1)
            return;
        // Searched by path, since entries may have moved. If the file is no longer listed the
        // index stays, and NextPictureIndex wraps it should it lie past the end.
        const FolderListing& listing = state_.Listing();
        for (int i = 0; i < listing.Count(); ++i) {
            if (listing.FullPath(i) == view_.shown.path) {
                view_.index = i;
                return;
            }
        }
    });
}

ViewerCommands::~ViewerCommands()
{
    // Taken off before the members go, because eventFilter uses form_ when the main window closes.
    parts_.Window()->removeEventFilter(this);
}

// The item must be a name that MenuAction knows, as it returns null for others; the assertion
// checks this in debug builds.
void ViewerCommands::Wire(const QString& item, const std::function<void()>& command)
{
    QAction* a = form_->MenuAction(item);
    Q_ASSERT(a);
    connect(a, &QAction::triggered, this, [command] { command(); });
}

bool ViewerCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Hiding the viewer sends it a Hide event, which comes back through this filter and gives the
    // memory back as any other close does.
    if (watched == parts_.Window() && event->type() == QEvent::Close)
        form_->hide();
    // A window minimised, hidden by the window system, keeps its pictures.
    if (watched == form_.get() && event->type() == QEvent::Hide)
        GiveBackMemory(!event->spontaneous());
    // Shown again other than by an open: the picture it showed comes back.
    if (watched == form_.get() && event->type() == QEvent::Show)
        BringBackPicture(false);
    return QObject::eventFilter(watched, event);
}

// A closed viewer gives up the kept pictures and the box's pixels; a minimised one gives up the
// decode memory alone.
void ViewerCommands::GiveBackMemory(bool closed)
{
    if (closed) {
        pictures_.Clear();
        GiveBackPicture();
    }
    GiveBackDecodeMemory();
}

void ViewerCommands::GiveBackPicture()
{
    PictureBox* box = form_->PicDest();
    // A box without a picture leaves the flag alone, so an empty box is not taken for one whose
    // picture can be made again.
    if (box->View().isNull())
        return;
    // The size stays, and with it the window's layout and scroll position.
    box->ClearTo(box->View().Size());
    pixelsGivenBack_ = true;
}

// Loads the box's file at the box's factor and replays the transforms in the order they were made.
// The order matters: a left turn followed by a left-right mirror differs from the mirror followed
// by the turn. The box fields are used and not the shown ones, because ShowEntry may already have
// set view_.shown to a file that is still to be loaded. Throws what Load throws.
ZoomedView ViewerCommands::MakeBoxPictureAgain()
{
    ZoomedView picture = pictures_.Load(view_.boxFile, view_.boxFactor);
    for (ViewerTransform change : view_.boxTransforms)
        Apply(picture, change);
    return picture;
}

// Returns true when the box needs nothing or has its picture again. With tell a failure is shown
// as a message; without it, as on a Show event, it is swallowed.
bool ViewerCommands::BringBackPicture(bool tell)
{
    if (!pixelsGivenBack_)
        return true;
    const auto make = [this] { return MakeBoxPictureAgain(); };
    std::optional<ZoomedView> picture;
    if (tell) {
        picture = Attempt(make);
    } else {
        try {
            picture = make();
        } catch (const std::exception&) {
        }
    }
    // The flag stays set, so a later call tries again.
    if (!picture)
        return false;
    PictureBox* box = form_->PicDest();
    // A file changed meanwhile may have another size: the window fits it.
    if (box->LogicalSizeOf(picture->Size()) != box->size())
        form_->SetRefitPending(true);
    box->SetView(*picture);
    pixelsGivenBack_ = false;
    return true;
}

// No value means that make threw and the user was told. A null view is a success with nothing to
// show, and callers must keep the two apart.
std::optional<ZoomedView> ViewerCommands::Attempt(const std::function<ZoomedView()>& make)
{
    try {
        return make();
    } catch (const TarnivoError& e) {
        ShowMessage(e.Description());
    } catch (const std::exception& e) {
        ShowMessage(QString::fromLocal8Bit(e.what()));
    }
    return std::nullopt;
}

// Starts the box's recipe afresh from what LoadShown has just loaded, so view_.shown and
// view_.shownFactor must already describe this picture. The transforms are cleared: mirrors and
// turns do not carry over to the next step or zoom.
void ViewerCommands::TakeLoaded(const ZoomedView& picture)
{
    form_->TakePicture(picture);
    view_.boxFile = view_.shown;
    view_.boxFactor = view_.shownFactor;
    view_.boxTransforms.clear();
    pixelsGivenBack_ = false;
}

void ViewerCommands::ShowMessage(const QString& description)
{
    Prompt().Message(QStringLiteral("原寸表示  ") + description);
}

// Source 1 is the listing and 2 the registered entries. Any other value counts 0 entries, which
// makes stepping do nothing.
int ViewerCommands::SourceCount() const
{
    if (view_.source == 1)
        return state_.Listing().Count();
    if (view_.source == 2)
        return state_.Registered()->Count();
    return 0;
}

// The index must lie within SourceCount().
QString ViewerCommands::SourcePath(int index) const
{
    if (view_.source == 1)
        return state_.Listing().FullPath(index);
    return state_.Registered()->Entries().at(index);
}

// Tries up to n entries from the one beside from, wrapping at both ends: with 5 entries, from 4
// and direction 1 it tries 0, 1, 2, 3 and then 4 itself. A list with one picture therefore gives
// that picture again. from may be -1 or n, and file is written only when a picture is found.
int ViewerCommands::NextPictureIndex(int from, int direction, PictureFile* file) const
{
    const int n = SourceCount();
    if (n == 0)
        return -1;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i += direction;
        // The list may have shrunk since the index was taken.
        if (i >= n)
            i = direction > 0 ? 0 : n - 1;
        else if (i < 0)
            i = n - 1;
        PictureFile candidate = PictureFileOf(SourcePath(i));
        if (candidate.IsPicture()) {
            *file = std::move(candidate);
            return i;
        }
    }
    return -1;
}

void ViewerCommands::SetShown(const PictureFile& file)
{
    view_.shown = file;
    form_->setWindowTitle(file.path);
}

// The remembered step and the menu's check mark change together here.
void ViewerCommands::SetZoomStep(int step)
{
    view_.zoomStep = step;
    form_->MarkZoomStep(step);
}

PictureForm::Displayed ViewerCommands::DisplayedPicture()
{
    if (!pixelsGivenBack_)
        return PictureForm::Displayed{form_->PicDest()->View().Whole(), view_.shown.path};
    // Made for the caller alone: the box stays cleared, and the pictures this load kept are
    // dropped again. A failing load throws to the caller.
    PictureForm::Displayed displayed{MakeBoxPictureAgain().Whole(), view_.shown.path};
    GiveBackMemory(true);
    return displayed;
}

void ViewerCommands::OpenPicture(int cell, PictureFormat format)
{
    const FolderListing& listing = state_.Listing();
    if (cell < 0 || cell >= listing.Count() || format == PictureFormat::None)
        return;
    // The index, the file and the source are all set before ShowPictureWindow, which reads them to
    // load the picture and to read ahead.
    view_.index = cell;
    SetShown(PictureFile{listing.FullPath(cell), format});
    view_.source = 1;
    ShowPictureWindow();
}

void ViewerCommands::OpenPicture(int cell)
{
    const FolderListing& listing = state_.Listing();
    if (cell >= 0 && cell < listing.Count())
        OpenPicture(cell, PictureFormatOf(listing[cell].fileName));
}

void ViewerCommands::GazouHyouji()
{
    const FolderListing& listing = state_.Listing();
    // Label25() is used as a position counted from 1; 0 becomes -1 and opens nothing.
    const int cell = parts_.Grid()->Label25() - 1;
    if (cell < 0 || cell >= listing.Count())
        return;
    if (const PictureFormat format = PictureFormatOf(listing[cell].fileName); format != PictureFormat::None)
        OpenPicture(cell, format);
    else if (PictureKindOf(listing[cell].fileName) == 2)
        Opener().Open(listing.FullPath(cell));
}

void ViewerCommands::ShowRegistered(int index)
{
    const QStringList& entries = state_.Registered()->Entries();
    if (index < 0 || index >= entries.size())
        return;
    // Counted from 1: index 0 is position 1, and StepPicture takes the one off again.
    view_.registeredPosition = index + 1;
    emit registeredPositionChanged(view_.registeredPosition);
    SetShown(PictureFileOf(entries.at(index)));
    view_.source = 2;
    ShowPictureWindow();
}

// A normal window can still grow, so its room is the largest client size. In any other state the
// picture has to fit the window as it is.
QSize ViewerCommands::FitRoom() const
{
    const PictureForm& f = *form_;
    if (f.FormWindowState() == 0 && !f.IsFullScreen())
        return f.LargestClientSize();
    return f.size();
}

ZoomedView ViewerCommands::LoadShown()
{
    if (view_.zoomStep != kFitStep) {
        // shownFactor is set only after Load returns, so a load that throws leaves the factor of
        // the picture before.
        ZoomedView picture = pictures_.Load(view_.shown, ZoomFactor(view_.zoomStep));
        view_.shownFactor = ZoomFactor(view_.zoomStep);
        return picture;
    }
    // Loaded at full size first to learn its dimensions. The decoded picture is then kept, so the
    // second Load below normally needs only another stretch and no new decode.
    const ZoomedView whole = pictures_.Load(view_.shown, 1.0);
    if (whole.isNull())
        return whole;
    const QSize room = FitRoom();
    // Remembered so that ShowPictureWindow can tell whether the room changed once the window had
    // its frame.
    fitRoom_ = room;
    // Never larger than the picture itself: 100 % at most.
    const QSize size = whole.Size();
    // A 4000 x 3000 picture in a room of 1000 x 900 gives the smallest of 1.0, 0.25 and 0.3, and
    // so comes out as 1000 x 750.
    double factor =
        std::min({1.0, double(room.width()) / size.width(), double(room.height()) / size.height()});
    // The sides are rounded to whole pixels; a half pixel over is one too many.
    if (factor < 1.0) {
        // Checked with the same rounding that sets the final size, single precision included.
        const QSize at = ScaledPictureSize(size, factor);
        if (at.width() > room.width() || at.height() > room.height())
            factor = std::min(double(room.width() - 0.5) / size.width(),
                              double(room.height() - 0.5) / size.height());
    }
    // CheckedScaledSize refuses a factor of zero or less, which a room without width or height
    // would lead to.
    factor = std::max(factor, 1e-4);
    view_.shownFactor = factor;
    return factor == 1.0 ? whole : pictures_.Load(view_.shown, factor);
}

void ViewerCommands::ShowPictureWindow()
{
    PictureForm& f = *form_;
    // The setting makes every picture opened start fitted; a picture that
    // cannot be shown leaves the step as it was.
    const int stepBefore = view_.zoomStep;
    // Set before the load, because LoadShown picks the factor by the current step.
    if (state_.Options().fitOnOpen)
        SetZoomStep(kFitStep);
    {
        BusyPointer mainPointer(parts_.Window());
        BusyPointer viewerPointer(&f);
        const std::optional<ZoomedView> loaded = Attempt([this] { return LoadShown(); });
        // A name that is no picture loads nothing: the box keeps what it had,
        // which a closed viewer makes again.
        if (!loaded || (loaded->isNull() && !BringBackPicture())) {
            SetZoomStep(stepBefore);
            return;
        }
        if (!loaded->isNull())
            TakeLoaded(*loaded);
        f.PlaceNewPicture();
        f.FitAndScroll();
        // TakePicture hid the box, so it is shown again once the layout is done.
        f.PicDest()->show();
    }
    // A hidden window gets a Show event here, and eventFilter calls BringBackPicture. The flag is
    // already cleared by then, so the picture is not loaded twice.
    f.show();
    // Its own frame is known now; a fit made before it is made again.
    f.KeepInsideArea();
    if (view_.zoomStep == kFitStep && FitRoom() != fitRoom_)
        LoadIntoViewer();
    f.raise();
    f.activateWindow();
    f.PicDest()->setFocus();
    // The way the user stepped last (forward at first).
    ReadAheadFrom(view_.source == 2 ? view_.registeredPosition - 1 : view_.index, lastDirection_);
}

// Loads view_.shown at the current zoom step. The caller sets these first and puts them back when
// the result is false, which means the load failed and the box is unchanged. A null view also
// leaves the box's picture alone but counts as success.
bool ViewerCommands::LoadIntoViewer()
{
    PictureForm& f = *form_;
    {
        BusyPointer pointer(&f);
        const std::optional<ZoomedView> picture = Attempt([this] { return LoadShown(); });
        if (!picture)
            return false;
        if (!picture->isNull())
            TakeLoaded(*picture);
        f.SetRefitPending(true);
        f.FitAndScroll();
    }
    // The arrow keys are taken by the picture box, so it gets the focus after a load.
    f.PicDest()->setFocus();
    // A zoom or a step made on a closed viewer is remembered, not shown.
    GiveBackIfClosed();
    return true;
}

void ViewerCommands::StepPicture(int direction)
{
    direction = direction < 0 ? -1 : 1;
    // Brings both sources to an index from 0; the registered position counts from 1.
    const int current = view_.source == 2 ? view_.registeredPosition - 1 : view_.index;
    PictureFile file;
    const int next = NextPictureIndex(current, direction, &file);
    if (next >= 0)
        ShowEntry(next, file, direction);
}

void ViewerCommands::ShowEnd(bool last)
{
    const int n = SourceCount();
    if (n == 0)
        return;
    PictureFile file;
    // Searching from just outside the list finds its first or last picture.
    const int index = NextPictureIndex(last ? n : -1, last ? -1 : 1, &file);
    if (index >= 0)
        ShowEntry(index, file, last ? -1 : 1);
}

// The file is set first because LoadShown reads it, and it is put back on failure so that the
// caption and the box still agree. The index or position, the direction and the read-ahead follow
// only after a successful load.
bool ViewerCommands::ShowEntry(int index, const PictureFile& file, int direction)
{
    const PictureFile before = view_.shown;
    SetShown(file);
    if (!LoadIntoViewer()) {
        SetShown(before);
        return false;
    }
    if (view_.source == 2) {
        view_.registeredPosition = index + 1;
        emit registeredPositionChanged(view_.registeredPosition);
    } else {
        view_.index = index;
    }
    lastDirection_ = direction;
    ReadAheadFrom(index, direction);
    return true;
}

void ViewerCommands::ReadAheadFrom(int index, int direction)
{
    PictureFile file;
    const int next = NextPictureIndex(index, direction, &file);
    // When the only picture is the one at index itself, there is nothing to read ahead.
    if (next >= 0 && next != index)
        pictures_.ReadAhead(file);
}

void ViewerCommands::ZoomTo(int step)
{
    // kFitStep, one past the table, is a valid step here.
    if (step < 0 || step > kFitStep)
        return;
    const int before = view_.zoomStep;
    SetZoomStep(step);
    if (!LoadIntoViewer())
        SetZoomStep(before);
}

void ViewerCommands::ScaleUp()
{
    if (view_.zoomStep == kFitStep) {
        // From a fitted picture, the first step larger than it is shown.
        for (int i = 0; i < kZoomSteps; ++i)
            if (ZoomFactor(i) > view_.shownFactor) {
                ZoomTo(i);
                // ZoomTo has left the fitted step by now; without the return the loop would go on
                // to load the larger steps as well.
                return;
            }
        return;
    }
    if (view_.zoomStep < kZoomSteps - 1)
        ZoomTo(view_.zoomStep + 1);
}

void ViewerCommands::ScaleDown()
{
    // The search runs downwards to find the largest step below the fitted size: shown at 0.6, it
    // picks step 1 (0.5), where ScaleUp would pick step 2 (0.75). A picture fitted at 0.25 or less
    // has no smaller step and stays as it is.
    if (view_.zoomStep == kFitStep) {
        for (int i = kZoomSteps - 1; i >= 0; --i)
            if (ZoomFactor(i) < view_.shownFactor) {
                ZoomTo(i);
                return;
            }
        return;
    }
    if (view_.zoomStep > 0)
        ZoomTo(view_.zoomStep - 1);
}

void ViewerCommands::Perform(ViewerAction action)
{
    switch (action) {
    case ViewerAction::Next:
        StepPicture(1);
        break;
    case ViewerAction::Previous:
        StepPicture(-1);
        break;
    case ViewerAction::First:
        ShowEnd(false);
        break;
    case ViewerAction::Last:
        ShowEnd(true);
        break;
    case ViewerAction::ZoomIn:
        ScaleUp();
        break;
    case ViewerAction::ZoomOut:
        ScaleDown();
        break;
    case ViewerAction::ActualSize:
        // Multiples of 0.25 are exact in binary floating point, so the comparison is reliable; it
        // matches step 3 alone.
        for (int i = 0; i < kZoomSteps; ++i)
            if (ZoomFactor(i) == 1.0)
                ZoomTo(i);
        break;
    case ViewerAction::Fit:
        ZoomTo(kFitStep);
        break;
    case ViewerAction::ToggleFullScreen:
        form_->SetFullScreen(!form_->IsFullScreen());
        form_->PicDest()->setFocus();
        break;
    case ViewerAction::Escape:
        if (form_->IsFullScreen()) {
            form_->SetFullScreen(false);
            form_->PicDest()->setFocus();
        } else {
            form_->Close();
        }
        break;
    case ViewerAction::None:
        break;
    }
}

// Serves the two mirrors and the half turn, which keep the picture's size, so the window needs no
// new layout. Quarter turns swap the sides and go through Kaiten90.
void ViewerCommands::Transform(ViewerTransform change)
{
    PictureBox* box = form_->PicDest();
    // A closed viewer's box is empty, so its picture has to be made again before it can be
    // changed.
    if (!BringBackPicture() || box->View().isNull())
        return;
    ZoomedView view = box->View();
    Apply(view, change);
    box->SetView(view);
    // Recorded in order, so that MakeBoxPictureAgain can replay it.
    view_.boxTransforms.push_back(change);
    GiveBackIfClosed();
}

void ViewerCommands::MirrorUpDown()
{
    Transform(ViewerTransform::MirrorUpDown);
}

void ViewerCommands::MirrorLeftRight()
{
    Transform(ViewerTransform::MirrorLeftRight);
}

void ViewerCommands::Kaiten180()
{
    Transform(ViewerTransform::Turn180);
}

// Item 1 turns right and any other value left. The view is copied out first, because the box is
// cleared to the turned size before the turned view goes in.
void ViewerCommands::Kaiten90(int item)
{
    PictureBox* box = form_->PicDest();
    if (!BringBackPicture())
        return;
    ZoomedView view = box->View();
    if (view.isNull())
        return;
    // MsgForm3 is lent by a long operation of the rotation's own, which gives
    // it back hidden on every path; while another operation holds it, the
    // rotation shows a window of the same kind of its own.
    std::optional<LongOperation> operation;
    operation.emplace(state_.LongOps(), LongOperation::Shape{Qt::WaitCursor, QString(), false, false, false});
    // Emptying the optional is what makes the code below choose ownProgress_, which is created on
    // first need and kept for later turns.
    if (!operation->Started()) {
        operation.reset();
        if (!ownProgress_)
            ownProgress_ = new ProgressWindow(parts_.Tpx(), parts_.Tpy(), parts_.Window());
    }
    ProgressWindow* p = operation ? state_.LongOps().Progress() : ownProgress_.data();
    // Ready for the next user of the window as it was, however the turn ends.
    const QString title = p->windowTitle();
    const int height = p->HeightTwips();
    // isHidden() gives the button's own state. isVisible() would also be false merely because the
    // progress window is hidden, and the buttons would then be restored wrongly.
    const bool stopShown = !p->Command1()->isHidden();
    const bool closeShown = !p->Command2()->isHidden();
    // Declared after operation and so destroyed before it: the window has its old title, height
    // and buttons back before the operation ends.
    const Finally restore([p, title, height, stopShown, closeShown] {
        p->Label1()->clear();
        p->hide();
        p->setWindowTitle(title);
        p->SetHeightTwips(height);
        p->Command1()->setVisible(stopShown);
        p->Command2()->setVisible(closeShown);
    });
    if (operation) {
        operation->ShowProgress(2, height);
    } else {
        p->PlaceOnScreen(2);
        p->show();
    }
    p->setWindowTitle(QStringLiteral("画像回転中"));
    p->SetPercent1(0);
    p->Command1()->hide();
    p->Command2()->hide();
    p->raise();
    // repaint() paints at once. update() would wait for the event loop, which this method does not
    // return to before the turn is done.
    p->repaint();

    // The window takes the turned size before the pixels are drawn.
    box->ClearTo(view.Size().transposed());
    form_->SetRefitPending(true);
    form_->FitAndScroll();
    form_->repaint();

    // Only the mapping turns; the pixels are made as they are painted.
    const ViewerTransform turn = item == 1 ? ViewerTransform::TurnRight : ViewerTransform::TurnLeft;
    Apply(view, turn);
    p->SetPercent1(100);
    p->SSPanel1()->repaint();
    box->SetView(view);
    view_.boxTransforms.push_back(turn);
    box->repaint();
    p->setWindowTitle(QStringLiteral(" "));
    GiveBackIfClosed();
}
