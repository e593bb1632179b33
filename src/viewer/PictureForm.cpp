#include "viewer/PictureForm.h"

#include "platform/AccessibleName.h"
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
#include <cmath>

namespace {

// Halves go to the even neighbour.
int WholeEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    NameForBus(this, QStringLiteral("PicDest"));
    setFocusPolicy(Qt::StrongFocus);
    // Everything is painted from the picture; nothing behind shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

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
    update();
}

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
    connect(hScroll_, &QScrollBar::valueChanged, this,
            [this](int v) { box_->move(-PxX(double(kScrollUnitTwips) * v), box_->y()); });
    connect(vScroll_, &QScrollBar::valueChanged, this,
            [this](int v) { box_->move(box_->x(), -PxY(double(kScrollUnitTwips) * v)); });

    BuildMenu();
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
    for (int i = 0; i < kZoomSteps; ++i)
        AddItem(zoom, QStringLiteral("ScaleChange(%1)").arg(i), ZoomCaption(i))->setCheckable(true);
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
    connect(AddItem(menu_, QStringLiteral("Close_Form"), QStringLiteral("閉じる")), &QAction::triggered, this,
            &QWidget::hide);
    bar->hide();
}

QAction* PictureForm::MenuAction(const QString& itemName) const
{
    return items_.value(itemName);
}

void PictureForm::MarkZoomStep(int step)
{
    for (int i = 0; i < kZoomSteps; ++i)
        items_.value(QStringLiteral("ScaleChange(%1)").arg(i))->setChecked(i == step);
}

void PictureForm::TakePicture(const ZoomedView& picture)
{
    box_->hide();
    box_->SetView(picture);
}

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
    if (FormWindowState() == 0)
        showMaximized();
    else
        showNormal();
}

void PictureForm::FitAndScroll()
{
    const int state = FormWindowState();
    if (state == 1 || inFit_)
        return;
    const int sbW = vScroll_->width(), sbH = hScroll_->height();
    int cw = width(), ch = height();
    if (state == 2) {
        refitPending_ = true;
        box_->move((cw - box_->width()) / 2, (ch - box_->height()) / 2);
        hScroll_->setGeometry(0, ch - sbH, cw, sbH);
        vScroll_->setGeometry(cw - sbW, 0, sbW, ch);
    } else if (refitPending_) {
        refitPending_ = false;
        // The client area just holds the picture, whatever frame the window
        // manager draws around it.
        inFit_ = true;
        resize(box_->size().boundedTo(LargestClientSize()));
        inFit_ = false;
        box_->move(0, 0);
        cw = width();
        ch = height();
    }
    const bool maximised = state == 2;
    if (box_->width() > cw) {
        hScroll_->setGeometry(0, ch - sbH, cw - sbW, sbH);
        hScroll_->setMaximum(WholeEven((box_->width() - cw + sbW) * tpx_ / kScrollUnitTwips));
        hScroll_->show();
    } else {
        hScroll_->hide();
        if (!maximised)
            box_->move(0, box_->y());
    }
    if (box_->height() > ch) {
        vScroll_->setGeometry(cw - sbW, 0, sbW, ch - sbH);
        vScroll_->setMaximum(WholeEven((box_->height() - ch + sbH) * tpy_ / kScrollUnitTwips));
        vScroll_->show();
    } else {
        vScroll_->hide();
        if (!maximised)
            box_->move(box_->x(), 0);
    }
    box_->show();
    vScroll_->raise();
    hScroll_->raise();
}

QSize PictureForm::LargestClientSize() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The frame is known once the window has been shown; before, none is taken.
    const QSize frame = frameGeometry().size() - geometry().size();
    return (s->availableGeometry().size() - frame).expandedTo(QSize(1, 1));
}

void PictureForm::PlaceNewPicture()
{
    switch (FormWindowState()) {
    case 0:
        resize(box_->size().boundedTo(LargestClientSize()));
        box_->move(0, 0);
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
    FitAndScroll();
}

void PictureForm::PopUpMenu(const QPoint& globalPos)
{
    menu_->popup(globalPos);
}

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
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton) {
                PopUpMenu(e->globalPosition().toPoint());
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                ToggleMaximized();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
