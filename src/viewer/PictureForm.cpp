/*
 * Shows one picture in a window of its own, with scroll bars, a popup menu, full screen, and keys,
 * wheel and mouse turned into actions. PictureBox paints the view in device pixels; PictureForm
 * sizes itself around the box and moves the box behind its client area. A new picture enters
 * through TakePicture, which hides the box until FitAndScroll has laid everything out. Resize and
 * move events come back into FitAndScroll and Settle, so the flags inFit_, placing_, refitPending_
 * and settling_ keep these passes from running into each other. Zooming and stepping are only
 * signalled, not done here.
 */
#include "viewer/PictureForm.h"

#include "platform/AccessibleName.h"
#include "platform/Finally.h"
#include "viewer/PictureLoad.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {

// Halves go to the even neighbour.
int WholeEven(double v)
{
    // Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4, where lround would give 3
    // and 4.
    return int(std::nearbyint(v));
}

QScreen* AvailableScreen(const QWidget* anchor)
{
    return anchor ? anchor->screen() : nullptr;
}

} // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    NameForBus(this, QStringLiteral("PicDest"));
    setFocusPolicy(Qt::StrongFocus);
    // Everything is painted from the picture; nothing behind shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Turns device pixels into the widget's logical size, rounded up so that the last pixels are not
// cut off: 1001 pixels at a ratio of 1.5 are 667.33, so 668. The small subtraction keeps a
// quotient that lands a hair above a whole number from gaining a pixel.
QSize PictureBox::LogicalSizeOf(QSize size) const
{
    const qreal dpr = devicePixelRatioF();
    return QSize(int(std::ceil(size.width() / dpr - 1e-9)), int(std::ceil(size.height() / dpr - 1e-9)));
}

void PictureBox::SetView(const ZoomedView& view)
{
    view_ = view;
    pixels_ = view_.Size();
    resize(LogicalSizeOf(pixels_));
    // A picture of the same size causes no resize, so the repaint has to be asked for.
    update();
}

// Leaves the box without a picture but with a size, which paintEvent then fills with white.
void PictureBox::ClearTo(QSize size)
{
    view_ = ZoomedView();
    pixels_ = size;
    resize(LogicalSizeOf(pixels_));
    update();
}

bool PictureBox::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    // On a screen with another pixel ratio the same device pixels need another logical size: 1500
    // pixels are 1000 wide at 1.5 and 750 at 2. The base class has handled the event by now, and
    // the signal lets the form refit around the new size.
    if (event->type() == QEvent::ScreenChangeInternal && !pixels_.isEmpty() &&
        size() != LogicalSizeOf(pixels_)) {
        resize(LogicalSizeOf(pixels_));
        emit rescaled();
    }
    return done;
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect exposed = event->rect();
    const qreal dpr = devicePixelRatioF();
    const QRectF shown(QPointF(0, 0), QSizeF(view_.Size()) / dpr);
    // The rounded-up widget can reach past the picture by part of a pixel, and the opaque
    // attribute means that nobody else clears that strip.
    if (view_.isNull() || !shown.contains(QRectF(exposed)))
        p.fillRect(exposed, Qt::white);
    if (view_.isNull())
        return;
    // The exposed part in device pixels, made from the decoded picture and
    // drawn one to one: with the painter's scale taken back, nothing is
    // stretched again, at 1.5 no more than at 2.
    const QRect device =
        QRectF(exposed.x() * dpr, exposed.y() * dpr, exposed.width() * dpr, exposed.height() * dpr)
            .toAlignedRect()
            .intersected(QRect(QPoint(), view_.Size()));
    if (device.isEmpty())
        return;
    const QImage part = view_.Part(device);
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    p.drawImage(device.topLeft(), part);
}

// The arrows are taken here as steps; other keys are ignored by the base class and so travel on to
// the form's keyPressEvent.
void PictureBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Right)
        emit stepRequested(1);
    else if (event->key() == Qt::Key_Left)
        emit stepRequested(-1);
    else
        QWidget::keyPressEvent(event);
}

PictureForm::PictureForm(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent)
    : QWidget(parent, Qt::Window), tpx_(twipsPerPixelX), tpy_(twipsPerPixelY)
{
    NameForBus(this, QStringLiteral("PictureForm"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("image-x-generic")));
    setAutoFillBackground(true);

    box_ = new PictureBox(this);
    box_->installEventFilter(this);
    connect(box_, &PictureBox::stepRequested, this, &PictureForm::stepRequested);
    connect(box_, &PictureBox::rescaled, this, [this] {
        // The box changed its size by itself, so a normal window has to be fitted to it again.
        refitPending_ = true;
        FitAndScroll();
    });

    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    NameForBus(hScroll_, QStringLiteral("HScroll1"));
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    NameForBus(vScroll_, QStringLiteral("VScroll1"));
    for (QScrollBar* s : {hScroll_, vScroll_}) {
        s->setRange(0, 0);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->hide();
    }
    hScroll_->resize(hScroll_->width(), PxY(kScrollBarTwips));
    vScroll_->resize(PxX(kScrollBarTwips), vScroll_->height());
    // A bar's value counts units of 50 twips and pushes the box the opposite way: at 15 twips per
    // pixel, value 3 is 150 twips and puts the box at -10.
    connect(hScroll_, &QScrollBar::valueChanged, this,
            [this](int v) { box_->move(-PxX(double(kScrollUnitTwips) * v), box_->y()); });
    connect(vScroll_, &QScrollBar::valueChanged, this,
            [this](int v) { box_->move(box_->x(), -PxY(double(kScrollUnitTwips) * v)); });

    BuildMenu();
    // Must follow BuildMenu, since it uses the zoom items without checking that they exist.
    MarkZoomStep(kInitialZoomStep);

    move(PxX(6930), PxY(3165));
    resize(PxX(3000), PxY(2730));
}

int PictureForm::PxX(double twips) const
{
    return int(std::lround(twips / tpx_));
}

int PictureForm::PxY(double twips) const
{
    return int(std::lround(twips / tpy_));
}

QAction* PictureForm::AddItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    // The name is the key for MenuAction and MarkZoomStep; adding a second item under the same
    // name would replace the first in the lookup.
    items_.insert(name, a);
    return a;
}

void PictureForm::BuildMenu()
{
    // Menu hangs in a menu bar that is never shown, as a hidden menu of the
    // window: the popup shows it, and assistive technology finds its items
    // by their captions while it is closed, as it does the main menus.
    auto* bar = new QMenuBar(this);
    bar->setNativeMenuBar(false);
    bar->setObjectName(QStringLiteral("PictureFormMenuBar"));
    menu_ = bar->addMenu(QStringLiteral("Menu"));
    NameForBus(menu_, QStringLiteral("Menu"));
    AddItem(menu_, QStringLiteral("NextPicture"), QStringLiteral("次の画像　→"));
    AddItem(menu_, QStringLiteral("PrevPicture"), QStringLiteral("前の画像　←"));
    menu_->addSeparator();
    AddItem(menu_, QStringLiteral("Scale_Up"), QStringLiteral("拡大"));
    AddItem(menu_, QStringLiteral("Scale_Down"), QStringLiteral("縮小"));
    QMenu* zoom = menu_->addMenu(QStringLiteral("倍率指定"));
    zoom->setObjectName(QStringLiteral("ScaleMenu"));
    // The items are checkable but in no exclusive group, so it is MarkZoomStep that keeps the mark
    // on a single one. It builds the same names from the index.
    for (int i = 0; i < kZoomSteps; ++i)
        AddItem(zoom, QStringLiteral("ScaleChange(%1)").arg(i), ZoomCaption(i))->setCheckable(true);
    AddItem(zoom, QStringLiteral("ScaleFit"), QStringLiteral("ウィンドウに合わせる"))->setCheckable(true);
    AddItem(menu_, QStringLiteral("MirrorLeftRight"), QStringLiteral("左右反転"));
    AddItem(menu_, QStringLiteral("MirrorUpDown"), QStringLiteral("上下反転"));
    AddItem(menu_, QStringLiteral("Kaiten90(0)"), QStringLiteral("左 90度回転"));
    AddItem(menu_, QStringLiteral("Kaiten90(1)"), QStringLiteral("右 90度回転"));
    AddItem(menu_, QStringLiteral("Kaiten180"), QStringLiteral("180度回転"));
    menu_->addSeparator();
    // The wallpaper and registration items are wired by their own commands;
    // until then they are there but not available.
    AddItem(menu_, QStringLiteral("SetWallPaperCenter"), QStringLiteral("壁紙に設定(中央)"))
        ->setEnabled(false);
    AddItem(menu_, QStringLiteral("SetWallPaperTile"), QStringLiteral("壁紙に設定(ﾀｲﾙ)"))->setEnabled(false);
    menu_->addSeparator();
    AddItem(menu_, QStringLiteral("Touroku"), QStringLiteral("ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替に登録"))
        ->setEnabled(false);
    menu_->addSeparator();
    // The only item connected here; the others are reached through MenuAction.
    connect(AddItem(menu_, QStringLiteral("Close_Form"), QStringLiteral("閉じる")), &QAction::triggered, this,
            &PictureForm::Close);
    // Without this the bar would appear together with its parent window.
    bar->hide();
}

// Gives null for a name that was not added.
QAction* PictureForm::MenuAction(const QString& itemName) const
{
    return items_.value(itemName);
}

void PictureForm::MarkZoomStep(int step)
{
    for (int i = 0; i < kZoomSteps; ++i)
        items_.value(QStringLiteral("ScaleChange(%1)").arg(i))->setChecked(i == step);
    items_.value(QStringLiteral("ScaleFit"))->setChecked(step == kFitStep);
}

void PictureForm::TakePicture(const ZoomedView& picture)
{
    // Hidden first, so that the new picture is not seen at the old one's position; FitAndScroll
    // shows the box again.
    box_->hide();
    box_->SetView(picture);
}

// Gives 0 for normal, 1 for minimised and 2 for maximised or full screen. Minimised is asked first
// because Qt can report it together with maximised.
int PictureForm::FormWindowState() const
{
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void PictureForm::ToggleMaximized()
{
    // Has to come first: full screen also counts as state 2, and a plain showNormal would leave
    // the black palette and the flag behind.
    if (fullScreen_)
        SetFullScreen(false);
    else if (FormWindowState() == 0)
        showMaximized();
    else
        showNormal();
}

// Does not go through SetFullScreen(false), whose show calls would bring the window back up. Set
// on the hidden window, the state takes effect at the next showing.
void PictureForm::Close()
{
    hide();
    // The next opening finds the window as it was before full screen.
    if (fullScreen_) {
        fullScreen_ = false;
        setPalette(normalPalette_);
        setWindowState(wasMaximised_ ? Qt::WindowMaximized : Qt::WindowNoState);
    }
}

void PictureForm::SetFullScreen(bool on)
{
    // A second call with true would otherwise save the black palette as the normal one.
    if (on == fullScreen_)
        return;
    // Set before the window changes, because the resize and move events that follow ask for it in
    // Settle.
    fullScreen_ = on;
    if (on) {
        wasMaximised_ = windowState() & Qt::WindowMaximized;
        normalPalette_ = palette();
        QPalette black = normalPalette_;
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        // A full-screen picture fills the screen, not the screen's free area.
        if (QScreen* s = AvailableScreen(anchor_))
            setScreen(s);
        showFullScreen();
    } else {
        setPalette(normalPalette_);
        if (wasMaximised_)
            showMaximized();
        else
            showNormal();
        // Back in a frame: kept inside the free area as after a refit.
        settling_ = true;
    }
}

// Lays out window, box and bars for the present state. A normal window is fitted to the picture
// only when a refit is pending, so a size chosen by the user stays; a maximised one centres the
// box instead.
void PictureForm::FitAndScroll()
{
    const int state = FormWindowState();
    // The resize below sends a resize event that leads back here; inFit_ stops that inner pass.
    if (state == 1 || inFit_)
        return;
    const int sbW = vScroll_->width(), sbH = hScroll_->height();
    int cw = width(), ch = height();
    if (state == 2) {
        // Leaving the maximised state then fits the window to the picture again.
        refitPending_ = true;
        box_->move((cw - box_->width()) / 2, (ch - box_->height()) / 2);
        hScroll_->setGeometry(0, ch - sbH, cw, sbH);
        vScroll_->setGeometry(cw - sbW, 0, sbW, ch);
    } else if (refitPending_) {
        // Cleared before the resizes, so that a pass started by KeepInsideArea does not fit a
        // second time.
        refitPending_ = false;
        // The client area just holds the picture, whatever frame the window
        // manager draws around it.
        inFit_ = true;
        resize(box_->size().boundedTo(LargestClientSize()));
        inFit_ = false;
        box_->move(0, 0);
        KeepInsideArea();
        // KeepInsideArea may have made the window smaller, so the size is read again.
        cw = width();
        ch = height();
    }
    const bool maximised = state == 2;
    if (box_->width() > cw) {
        hScroll_->setGeometry(0, ch - sbH, cw - sbW, sbH);
        // The bar's own thickness is added so that the far edge can be scrolled clear of the other
        // bar. With a box of 1200, a window of 1000, a bar of 17 and 15 twips per pixel, 217
        // pixels give 65 units; at the end the box stands at -217 and its right edge at 983.
        hScroll_->setMaximum(WholeEven((box_->width() - cw + sbW) * tpx_ / kScrollUnitTwips));
        hScroll_->show();
    } else {
        HideBar(hScroll_);
        // A picture that fits goes back to the edge; in a maximised window it keeps the centred
        // place set above.
        if (!maximised)
            box_->move(0, box_->y());
    }
    if (box_->height() > ch) {
        vScroll_->setGeometry(cw - sbW, 0, sbW, ch - sbH);
        vScroll_->setMaximum(WholeEven((box_->height() - ch + sbH) * tpy_ / kScrollUnitTwips));
        vScroll_->show();
    } else {
        HideBar(vScroll_);
        if (!maximised)
            box_->move(box_->x(), 0);
    }
    box_->show();
    // The bars are siblings of the box and have to lie above it.
    vScroll_->raise();
    hScroll_->raise();
}

// The free area less the frame: 1920 by 1040 with margins of 8, 30, 8 and 8 leaves 1904 by 1002.
// Without a screen there is no limit, and a tiny area still gives one pixel.
QSize PictureForm::LargestClientSize() const
{
    const QRect area = AvailableArea();
    if (area.isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QMargins m = FrameMargins();
    return (area.size() - QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(QSize(1, 1));
}

// The anchor's screen goes before the form's own, and the primary screen is the last resort. The
// result is empty when there is none.
QRect PictureForm::AvailableArea() const
{
    const QScreen* s = AvailableScreen(anchor_);
    if (!s)
        s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

// Before the window manager has framed this window its margins are zero; a visible anchor's frame
// then serves as the estimate.
QMargins PictureForm::FrameMargins() const
{
    const auto marginsOf = [](const QWidget* w) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                        f.bottom() - g.bottom());
    };
    const QMargins own = marginsOf(this);
    if (!own.isNull() || !anchor_ || !anchor_->isVisible())
        return own;
    return marginsOf(anchor_);
}

void PictureForm::KeepInsideArea()
{
    // The window manager frames and places the window after the request:
    // what it reports is looked at again until the frame is found inside.
    settling_ = true;
    PlaceInsideArea();
    Settle();
}

// Runs after move and resize events while settling_ is set, and moves the window until its frame
// lies inside the free area. The placing_ test keeps PlaceInsideArea's own events from starting
// another round.
void PictureForm::Settle()
{
    if (!settling_ || placing_ || inFit_ || FormWindowState() != 0 || fullScreen_ || !isVisible())
        return;
    const QRect f = frameGeometry();
    // Until the frame is known nothing is decided.
    if (f == geometry())
        return;
    if (AvailableArea().contains(f))
        settling_ = false;
    else
        PlaceInsideArea();
}

void PictureForm::PlaceInsideArea()
{
    if (FormWindowState() != 0 || fullScreen_)
        return;
    const QRect area = AvailableArea();
    if (area.isEmpty())
        return;
    placing_ = true;
    // Resets the flag on whichever way the function is left.
    const Finally done([this] { placing_ = false; });
    const QMargins m = FrameMargins();
    const QSize largest = LargestClientSize();
    // The resize lays the bars out again.
    if (width() > largest.width() || height() > largest.height())
        resize(size().boundedTo(largest));
    // pos() is the frame's top-left corner.
    const int frameW = width() + m.left() + m.right();
    const int frameH = height() + m.top() + m.bottom();
    // QRect's right() is the last pixel inside, hence the added 1: in an area 1920 wide from 0, a
    // frame of 800 at 1500 moves to 1120. The qMax keeps the upper bound from falling below the
    // lower one, so an oversized frame starts at the area's corner.
    const QPoint at(qBound(area.left(), x(), qMax(area.left(), area.right() + 1 - frameW)),
                    qBound(area.top(), y(), qMax(area.top(), area.bottom() + 1 - frameH)));
    if (at != pos())
        move(at);
}

// Sets size and position for a picture just taken; a minimised window is left alone. Showing the
// box and the bars' ranges are FitAndScroll's part.
void PictureForm::PlaceNewPicture()
{
    switch (FormWindowState()) {
    case 0:
        resize(box_->size().boundedTo(LargestClientSize()));
        box_->move(0, 0);
        KeepInsideArea();
        break;
    case 2: {
        const int cw = width(), ch = height();
        box_->move((cw - box_->width()) / 2, (ch - box_->height()) / 2);
        hScroll_->setGeometry(0, ch - hScroll_->height(), cw, hScroll_->height());
        vScroll_->setGeometry(cw - vScroll_->width(), 0, vScroll_->width(), ch);
        break;
    }
    default:
        break;
    }
}

void PictureForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout goes first, so that Settle judges the window as it leaves it.
    FitAndScroll();
    Settle();
}

void PictureForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Settle();
}

void PictureForm::HideBar(QScrollBar* bar)
{
    // isHidden tells the bar's own state even while the window is not shown; a bar already hidden
    // costs no repaint.
    if (bar->isHidden())
        return;
    const QRect where = bar->geometry();
    bar->hide();
    // Whatever lies under it now draws itself there again.
    update(where);
    if (box_->geometry().intersects(where))
        box_->update(where.translated(-box_->pos()));
}

void PictureForm::keyPressEvent(QKeyEvent* event)
{
    const ViewerAction action = ViewerKeyAction(event->key(), event->modifiers());
    if (action == ViewerAction::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    emit actionRequested(action);
}

void PictureForm::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // The axis turned further counts, so a sideways wheel works too.
    const int delta = std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : angle.x();
    if (delta == 0) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->modifiers() & Qt::ControlModifier) {
        // Fine wheels send parts of a notch, which are added up: eight turns of 15 make the 120 of
        // one step. An event causes one action at most, and the rest is dropped.
        wheelRest_ += delta;
        if (std::abs(wheelRest_) >= QWheelEvent::DefaultDeltasPerStep) {
            emit actionRequested(wheelRest_ > 0 ? ViewerAction::ZoomIn : ViewerAction::ZoomOut);
            wheelRest_ = 0;
        }
        return;
    }
    // A picture larger than the window scrolls, the way the wheel turns it;
    // with both bars the vertical one takes the plain wheel.
    QScrollBar* bar = nullptr;
    if (vScroll_->isVisible() && angle.y() != 0)
        bar = vScroll_;
    else if (hScroll_->isVisible())
        bar = hScroll_;
    if (bar) {
        // Scrolling discards a part of a notch collected for zooming or stepping.
        wheelRest_ = 0;
        const bool vertical = bar == vScroll_;
        // About a tenth of the window per notch, in the bars' 50-twip units.
        const double side = vertical ? height() * tpy_ : width() * tpx_;
        // At 15 twips per pixel a window 600 high has 9000 twips, so 18 units or 60 pixels per
        // notch. The minimum of 1 keeps a tiny window scrollable.
        const int units = qMax(1, int(std::lround(side / 10 / kScrollUnitTwips)));
        // Multiplying before the whole-number division keeps part notches: 60 * 18 / 120 moves 9
        // units.
        bar->setValue(bar->value() - delta * units / QWheelEvent::DefaultDeltasPerStep);
        return;
    }
    wheelRest_ += delta;
    if (std::abs(wheelRest_) >= QWheelEvent::DefaultDeltasPerStep) {
        // Turned away from the user: the next picture.
        emit actionRequested(wheelRest_ < 0 ? ViewerAction::Next : ViewerAction::Previous);
        wheelRest_ = 0;
    }
}

// Called from eventFilter with the box's mouse events; true means the event is used up. A drag
// begins only while a bar is out, as there is nothing to move otherwise.
bool PictureForm::DragPicture(QMouseEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton || (hScroll_->isHidden() && vScroll_->isHidden()))
            return false;
        dragging_ = true;
        // Global positions are needed because the box moves under the pointer while it is dragged.
        dragFrom_ = event->globalPosition().toPoint();
        dragValues_ = QPoint(hScroll_->value(), vScroll_->value());
        box_->setCursor(Qt::ClosedHandCursor);
        // The press and the release go on: a double click still maximises.
        return false;
    case QEvent::MouseMove: {
        if (!dragging_ || !(event->buttons() & Qt::LeftButton))
            return false;
        const QPoint moved = event->globalPosition().toPoint() - dragFrom_;
        // The picture follows the pointer; the bars say where it is.
        const double unitX = kScrollUnitTwips / tpx_, unitY = kScrollUnitTwips / tpy_;
        if (hScroll_->isVisible())
            hScroll_->setValue(dragValues_.x() - int(std::lround(moved.x() / unitX)));
        if (vScroll_->isVisible())
            vScroll_->setValue(dragValues_.y() - int(std::lround(moved.y() / unitY)));
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Releasing another button does not end the drag.
        if (!dragging_ || event->button() != Qt::LeftButton)
            return false;
        dragging_ = false;
        box_->unsetCursor();
        return false;
    default:
        return false;
    }
}

void PictureForm::PopUpMenu(const QPoint& globalPos)
{
    menu_->popup(globalPos);
}

// Serves the area around the picture; presses on the box are caught in eventFilter.
void PictureForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        PopUpMenu(event->globalPosition().toPoint());
    else
        QWidget::mousePressEvent(event);
}

void PictureForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ToggleMaximized();
    else
        QWidget::mouseDoubleClickEvent(event);
}

bool PictureForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
            event->type() == QEvent::MouseButtonRelease) {
            // Goes before the menu test; a right press is not taken by it and still reaches the
            // menu below.
            if (DragPicture(static_cast<QMouseEvent*>(event)))
                return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton) {
                PopUpMenu(e->globalPosition().toPoint());
                // Stops the press here. The box would pass it on to the form, whose
                // mousePressEvent would open the menu again.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                ToggleMaximized();
                // Used up for the same reason: the form's own handler would toggle the window
                // back.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
