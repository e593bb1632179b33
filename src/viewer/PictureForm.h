#pragma once

#include "viewer/ZoomedView.h"

#include <QHash>
#include <QImage>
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
    // "SetWallPaperCenter", "SetWallPaperTile", "Touroku", "Close_Form".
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

    // Marks ScaleChange item step (0 to 7) and unmarks the others.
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

    // 0 normal, 1 minimised, 2 maximised.
    int FormWindowState() const;
    // Double-click: normal becomes maximised, any other state normal.
    void ToggleMaximized();

    double Tpx() const { return tpx_; }
    double Tpy() const { return tpy_; }
    // One scroll unit in twips.
    static constexpr int kScrollUnitTwips = 50;
    static constexpr int kScrollBarTwips = 255;

signals:
    // -1 back, +1 forward (the arrow keys on the picture box).
    void stepRequested(int direction);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption);
    void PopUpMenu(const QPoint& globalPos);
    int PxX(double twips) const;
    int PxY(double twips) const;

    double tpx_;
    double tpy_;
    PictureBox* box_;
    QScrollBar* hScroll_;
    QScrollBar* vScroll_;
    QMenu* menu_;
    QHash<QString, QAction*> items_;
    bool refitPending_ = false;
    bool inFit_ = false;
};
