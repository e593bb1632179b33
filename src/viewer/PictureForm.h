#pragma once

#include "viewer/ViewerKeys.h"
#include "viewer/ZoomedView.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QScrollBar;

// The viewer's picture box PicDest: shows its picture one picture pixel for
// one device pixel of the screen, and makes and paints only the part that is
// exposed, never the zoomed picture whole.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    const ZoomedView& View() const { return view_; }
    // The box takes the picture's size in device pixels.
    void SetView(const ZoomedView& view);
    // Clears the box to white at the given size in picture pixels ("picture
    // cleared, size kept").
    void ClearTo(QSize size);
    // The box's size for a picture of size pixels on this screen: each side
    // divided by the device pixel ratio, rounded up so no pixel is cut off.
    QSize LogicalSizeOf(QSize size) const;

signals:
    void stepRequested(int direction);
    // The window went to a screen of another scale and the box took its
    // size there.
    void rescaled();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ZoomedView view_;
    QSize pixels_; // the picture's size, or the cleared box's
};

// The viewer window PictureForm: the picture box, the two scroll bars and the
// popup menu Menu. It shows what it is given (the caption, the zoom step's
// check mark) and keeps only its own layout state (RefitPending); what it
// shows, loading and stepping belong to ViewerCommands.
class PictureForm : public QWidget
{
    Q_OBJECT
public:
    // Twips per pixel of the screen, x and y.
    PictureForm(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent = nullptr);

    // A popup item by its name: "NextPicture", "PrevPicture", "Scale_Up",
    // "Scale_Down", "ScaleChange(0)" to "ScaleChange(7)", "MirrorLeftRight",
    // "MirrorUpDown", "Kaiten90(0)", "Kaiten90(1)", "Kaiten180",
    // "SetWallPaperCenter", "SetWallPaperTile", "Touroku", "Close_Form",
    // and "ScaleFit" (ウィンドウに合わせる, last in the zoom submenu).
    // Null for an unknown name.
    QAction* MenuAction(const QString& itemName) const;
    QMenu* Menu() const { return menu_; }
    PictureBox* PicDest() const { return box_; }
    QScrollBar* HScroll1() const { return hScroll_; }
    QScrollBar* VScroll1() const { return vScroll_; }

    // A picture as displayed (zoom and transforms included), made whole, and
    // the path it shows (the caption).
    struct Displayed
    {
        QImage picture;
        QString path;
    };

    // Marks ScaleChange item step (0 to 7), or ScaleFit for kFitStep, and
    // unmarks the others.
    void MarkZoomStep(int step);

    bool RefitPending() const { return refitPending_; }
    void SetRefitPending(bool pending) { refitPending_ = pending; }

    // Hides the box and gives it the picture; the box takes its size.
    void TakePicture(const ZoomedView& picture);
    // Fits the window to the box or centres the box, and lays out the
    // scroll bars.
    void FitAndScroll();
    // A new picture was given to the box: a normal window's client area takes
    // its size with the box at the top-left; in a maximised one the box is
    // centred and the scroll bars run along the whole edges.
    void PlaceNewPicture();
    // A normal window is fitted to its picture at most up to the screen's
    // free area, frame included, as desktops bound a window's size; a larger
    // picture gets scroll bars.
    QSize LargestClientSize() const;
    // The screen's free area the window is kept inside: that of the screen
    // the anchor (the main window) is on.
    QRect AvailableArea() const;
    void SetAnchor(QWidget* anchor) { anchor_ = anchor; }
    // A normal window's frame is moved, and shrunk if need be, to lie inside
    // AvailableArea().
    void KeepInsideArea();
    // The frame's margins: the window's own once the window manager gave it
    // one, before that the anchor's (same desktop, same decorations).
    QMargins FrameMargins() const;

    // 0 normal, 1 minimised, 2 maximised.
    int FormWindowState() const;
    // Double-click: normal becomes maximised, any other state normal.
    void ToggleMaximized();
    // Full screen on black; leaving it gives back the state it left.
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return fullScreen_; }
    // "閉じる": hides the window (out of full screen first).
    void Close();

    double Tpx() const { return tpx_; }
    double Tpy() const { return tpy_; }
    // One scroll unit in twips.
    static constexpr int kScrollUnitTwips = 50;
    static constexpr int kScrollBarTwips = 255;

signals:
    // -1 back, +1 forward (the arrow keys on the picture box).
    void stepRequested(int direction);
    // A key, or the wheel over a picture that fits, asks for a command.
    void actionRequested(ViewerAction action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption);
    void PopUpMenu(const QPoint& globalPos);
    int PxX(double twips) const;
    int PxY(double twips) const;
    // Pans by a drag of the picture; true when the event was taken.
    bool DragPicture(QMouseEvent* event);
    void PlaceInsideArea();
    // Looks at the frame the window manager reported while a placement is
    // not yet found inside the area.
    void Settle();
    // Hides a scroll bar and repaints where it was.
    void HideBar(QScrollBar* bar);

    double tpx_;
    double tpy_;
    PictureBox* box_;
    QScrollBar* hScroll_;
    QScrollBar* vScroll_;
    QMenu* menu_;
    QHash<QString, QAction*> items_;
    bool refitPending_ = false;
    bool inFit_ = false;
    QPointer<QWidget> anchor_;
    bool settling_ = false;
    bool placing_ = false;
    bool fullScreen_ = false;
    bool wasMaximised_ = false;
    QPalette normalPalette_;
    // The drag's start: pointer and scroll values.
    bool dragging_ = false;
    QPoint dragFrom_;
    QPoint dragValues_;
    // Wheel angle not yet spent on a step (high-resolution wheels).
    int wheelRest_ = 0;
};
