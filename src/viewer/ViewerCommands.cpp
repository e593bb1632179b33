#include "viewer/ViewerCommands.h"

#include "app/BrowserState.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/LongOperation.h"
#include "app/ProgressWindow.h"
#include "browse/ThumbnailGrid.h"
#include "platform/Error.h"
#include "codecs/FileKind.h"
#include "platform/FileOpener.h"
#include "codecs/Pictures.h"
#include "platform/Prompter.h"
#include "app/RegisteredList.h"
#include "viewer/PictureForm.h"
#include "viewer/PictureLoad.h"
#include "viewer/PictureTransforms.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The hourglass on a widget for a scope; whatever pointer it had before comes
// back (a long operation may have set its own).
class BusyPointer
{
public:
    explicit BusyPointer(QWidget* widget) : widget_(widget)
    {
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
    Wire(QStringLiteral("MirrorLeftRight"), [this] { MirrorLeftRight(); });
    Wire(QStringLiteral("MirrorUpDown"), [this] { MirrorUpDown(); });
    Wire(QStringLiteral("Kaiten90(0)"), [this] { Kaiten90(0); });
    Wire(QStringLiteral("Kaiten90(1)"), [this] { Kaiten90(1); });
    Wire(QStringLiteral("Kaiten180"), [this] { Kaiten180(); });
    connect(form_.get(), &PictureForm::stepRequested, this,
            [this](int direction) { StepPicture(direction); });
    // The viewer is a window of its own; it goes when the main window closes.
    parts_.Window()->installEventFilter(this);
    form_->installEventFilter(this);
    connect(&state_, &BrowserState::pictureActivated, this, &ViewerCommands::OpenPicture);
    // The rebuilt listing starts the viewer's index again at 0.
    connect(&state_, &BrowserState::listingRebuilt, this, [this] { viewerIndex_ = 0; });
}

ViewerCommands::~ViewerCommands()
{
    parts_.Window()->removeEventFilter(this);
}

void ViewerCommands::Wire(const QString& item, const std::function<void()>& command)
{
    QAction* a = form_->MenuAction(item);
    Q_ASSERT(a);
    connect(a, &QAction::triggered, this, [command] { command(); });
}

bool ViewerCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parts_.Window() && event->type() == QEvent::Close)
        form_->hide();
    // Memory readied for zoom steps is not held for a viewer nobody sees.
    if (watched == form_.get() && event->type() == QEvent::Hide)
        DropSparePictureBuffers();
    return QObject::eventFilter(watched, event);
}

void ViewerCommands::ShowMessage(const QString& description)
{
    Prompt().Message(QStringLiteral("原寸表示  ") + description);
}

int ViewerCommands::SourceCount() const
{
    if (viewerSource_ == 1)
        return state_.Listing().Count();
    if (viewerSource_ == 2)
        return state_.Registered()->Count();
    return 0;
}

QString ViewerCommands::SourcePath(int index) const
{
    if (viewerSource_ == 1)
        return state_.Listing().FullPath(index);
    return state_.Registered()->Entries().at(index);
}

int ViewerCommands::NextPictureIndex(int from, int direction) const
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
        if (PictureKindOf(SourcePath(i)) == 1)
            return i;
    }
    return -1;
}

void ViewerCommands::OpenPicture(int cell)
{
    const FolderListing& listing = state_.Listing();
    if (cell < 0 || cell >= listing.Count() || PictureKindOf(listing[cell].fileName) != 1)
        return;
    viewerIndex_ = cell;
    form_->setWindowTitle(listing.FullPath(cell));
    viewerSource_ = 1;
    ShowPictureWindow();
}

void ViewerCommands::GazouHyouji()
{
    const FolderListing& listing = state_.Listing();
    const int cell = parts_.Grid()->Label25() - 1;
    if (cell < 0 || cell >= listing.Count())
        return;
    const int kind = PictureKindOf(listing[cell].fileName);
    if (kind == 1)
        OpenPicture(cell);
    else if (kind == 2)
        Opener().Open(listing.FullPath(cell));
}

void ViewerCommands::ShowRegistered(int index)
{
    const QStringList& entries = state_.Registered()->Entries();
    if (index < 0 || index >= entries.size())
        return;
    registeredPosition_ = index + 1;
    emit registeredPositionChanged(registeredPosition_);
    form_->setWindowTitle(entries.at(index));
    viewerSource_ = 2;
    ShowPictureWindow();
}

void ViewerCommands::ShowPictureWindow()
{
    PictureForm& f = *form_;
    QImage picture;
    {
        BusyPointer mainPointer(parts_.Window());
        BusyPointer viewerPointer(&f);
        try {
            picture = pictures_.Load(f.ShownPath(), ZoomFactor(f.ZoomStep()));
        } catch (const TarnivoError& e) {
            ShowMessage(e.Description());
            return;
        } catch (const std::exception& e) {
            ShowMessage(QString::fromLocal8Bit(e.what()));
            return;
        }
        // A name that is no picture loads nothing: the box keeps what it had.
        if (!picture.isNull())
            f.TakePicture(picture);
        f.PlaceNewPicture();
        f.FitAndScroll();
        f.PicDest()->show();
    }
    PrepareZoomNeighbours();
    f.show();
    f.raise();
    f.activateWindow();
    f.PicDest()->setFocus();
    // The way the user stepped last (forward at first).
    ReadAheadFrom(viewerSource_ == 2 ? registeredPosition_ - 1 : viewerIndex_, lastDirection_);
}

bool ViewerCommands::LoadIntoViewer(const QString& path)
{
    PictureForm& f = *form_;
    QImage picture;
    {
        BusyPointer pointer(&f);
        try {
            picture = pictures_.Load(path, ZoomFactor(f.ZoomStep()));
        } catch (const TarnivoError& e) {
            ShowMessage(e.Description());
            return false;
        } catch (const std::exception& e) {
            ShowMessage(QString::fromLocal8Bit(e.what()));
            return false;
        }
        if (!picture.isNull())
            f.TakePicture(picture);
        f.SetRefitPending(true);
        f.FitAndScroll();
    }
    PrepareZoomNeighbours();
    f.PicDest()->setFocus();
    return true;
}

void ViewerCommands::StepPicture(int direction)
{
    direction = direction < 0 ? -1 : 1;
    const int current = viewerSource_ == 2 ? registeredPosition_ - 1 : viewerIndex_;
    const int next = NextPictureIndex(current, direction);
    if (next < 0)
        return;
    const QString path = SourcePath(next);
    const QString before = form_->ShownPath();
    form_->setWindowTitle(path);
    if (!LoadIntoViewer(path)) {
        form_->setWindowTitle(before);
        return;
    }
    if (viewerSource_ == 2) {
        registeredPosition_ = next + 1;
        emit registeredPositionChanged(registeredPosition_);
    } else {
        viewerIndex_ = next;
    }
    lastDirection_ = direction;
    ReadAheadFrom(next, direction);
}

void ViewerCommands::ReadAheadFrom(int index, int direction)
{
    const int next = NextPictureIndex(index, direction);
    if (next >= 0 && next != index)
        pictures_.ReadAhead(SourcePath(next), ZoomFactor(form_->ZoomStep()));
}

void ViewerCommands::PrepareZoomNeighbours()
{
    const int step = form_->ZoomStep();
    QList<double> factors;
    if (step + 1 < kZoomSteps)
        factors.append(ZoomFactor(step + 1));
    if (step > 0)
        factors.append(ZoomFactor(step - 1));
    pictures_.PrepareScaled(form_->ShownPath(), factors);
}

void ViewerCommands::ZoomTo(int step)
{
    if (step < 0 || step >= kZoomSteps)
        return;
    const int before = form_->ZoomStep();
    form_->MarkZoomStep(step);
    if (!LoadIntoViewer(form_->ShownPath()))
        form_->MarkZoomStep(before);
}

void ViewerCommands::ScaleUp()
{
    const int step = form_->ZoomStep();
    if (step < kZoomSteps - 1)
        ZoomTo(step + 1);
}

void ViewerCommands::ScaleDown()
{
    const int step = form_->ZoomStep();
    if (step > 0)
        ZoomTo(step - 1);
}

void ViewerCommands::MirrorUpDown()
{
    PictureBox* box = form_->PicDest();
    box->SetPicture(MirrorPicture(box->Picture(), Mirror::UpDown));
}

void ViewerCommands::MirrorLeftRight()
{
    PictureBox* box = form_->PicDest();
    box->SetPicture(MirrorPicture(box->Picture(), Mirror::LeftRight));
}

void ViewerCommands::Kaiten180()
{
    PictureBox* box = form_->PicDest();
    box->SetPicture(MirrorPicture(box->Picture(), Mirror::Both));
}

ProgressWindow* ViewerCommands::RotationProgress()
{
    // MsgForm3 belongs to a running long operation; the rotation then shows
    // a window of the same kind of its own.
    if (!state_.LongOps().Running())
        return state_.LongOps().Progress();
    if (!ownProgress_)
        ownProgress_ = new ProgressWindow(parts_.Tpx(), parts_.Tpy(), parts_.Window());
    return ownProgress_;
}

void ViewerCommands::Kaiten90(int item)
{
    PictureBox* box = form_->PicDest();
    const QImage source = box->Picture();
    if (source.isNull())
        return;
    ProgressWindow* p = RotationProgress();
    const QString title = p->windowTitle();
    const bool stopShown = !p->Command1()->isHidden(), closeShown = !p->Command2()->isHidden();
    p->setWindowTitle(QStringLiteral("画像回転中"));
    p->SetPercent1(0);
    p->Command1()->hide();
    p->Command2()->hide();
    p->PlaceOnScreen(2);
    p->show();
    p->raise();
    p->repaint();

    // The window takes the turned size before the pixels are drawn.
    box->ClearTo(source.size().transposed());
    form_->SetRefitPending(true);
    form_->FitAndScroll();
    form_->repaint();

    const QImage turned = RotateQuarter(source, item == 1, [p](int percent) {
        p->SetPercent1(percent);
        p->SSPanel1()->repaint();
    });
    box->SetPicture(turned);
    box->repaint();

    p->setWindowTitle(QStringLiteral(" "));
    p->Label1()->clear();
    p->hide();
    // Ready for the next user of the window as it was.
    p->setWindowTitle(title);
    p->Command1()->setVisible(stopShown);
    p->Command2()->setVisible(closeShown);
}
