#pragma once

#include "app/SpinButton.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The slideshow window Slide: frameless, the whole screen, above every window
// and not in the task bar. The picture Image1 is centred, its path Label3 in
// the top-left corner, the control bar Picture2 in the top-right corner with
// the settings panel Picture1 just below it. The window only shows; the
// slideshow's commands act on its buttons.
class Slide : public QWidget
{
    Q_OBJECT
public:
    Slide(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent = nullptr);

    // Label3 shows the path, Image1 the picture, centred; the panel and then
    // the control bar come in front of it.
    void ShowPicture(const QString& path, const QImage& picture);
    // The path alone (before the picture is ready, or when it failed).
    void ShowPath(const QString& path);
    // The picture Image1 holds, as shown.
    QImage ShownPicture() const { return shown_; }
    void SetBackColor(const QColor& color);
    // Back to the state of a new window: "********", no picture, the bar
    // shown, the panel hidden, the pause button reading "一時停止".
    void Reset();

    QLabel* Image1() const { return image1_; }
    QLabel* Label3() const { return label3_; }
    QWidget* Picture2() const { return picture2_; }
    QWidget* Picture1() const { return picture1_; }
    QPushButton* EndButton() const { return end_; }             // SSCommand1 終了
    QPushButton* WallpaperButton() const { return wallpaper_; } // SSCommand3 壁紙に設定
    QPushButton* PreviousButton() const { return previous_; }   // SSCommand5(1)
    QPushButton* PauseButton() const { return pause_; }         // SSCommand4 一時停止 / 再開
    QPushButton* NextButton() const { return next_; }           // SSCommand5(0)
    QPushButton* SettingsButton() const { return settings_; }   // SSCommand2 設定
    QPushButton* CloseButton() const { return closePanel_; }    // SSCommand6 閉じる
    QLineEdit* Text5() const { return text5_; }                 // minutes
    QLineEdit* Text6() const { return text6_; }                 // seconds
    QLineEdit* Text1() const { return text1_; }                 // display size, per cent
    SpinButton* SpinButton2() const { return spin2_; }
    SpinButton* SpinButton3() const { return spin3_; }

    // Shows or hides the control bar (a click on the picture or the background).
    void ToggleBar();

signals:
    // The window is being closed from outside the control bar (the window
    // manager's close, Alt+F4): the show is to end as "終了" ends it.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceBars();
    void CentrePicture();

    double tpx_;
    double tpy_;
    QImage shown_;
    QLabel* image1_;
    QLabel* label3_;
    QWidget* picture2_;
    QWidget* picture1_;
    QPushButton* end_;
    QPushButton* wallpaper_;
    QPushButton* previous_;
    QPushButton* pause_;
    QPushButton* next_;
    QPushButton* settings_;
    QPushButton* closePanel_;
    QLineEdit* text5_;
    QLineEdit* text6_;
    QLineEdit* text1_;
    SpinButton* spin2_;
    SpinButton* spin3_;
};
