#pragma once

#include "show/Playback.h"

#include <QObject>

class BrowserState;
class MainWindowParts;
class QImage;
class QTimer;
class RegisteredCommands;
class WallpaperSetter;

// The wallpaper from the grid (the popup's 壁紙に設定 items and their toolbar
// buttons) and the timed wallpaper change: the menu items KabegamiChange(0)
// and (1), the ticks of Timer1 with their own playback state, and the stop
// button's running state while it goes on.
class WallpaperCommands : public QObject
{
    Q_OBJECT
public:
    WallpaperCommands(BrowserState& state, MainWindowParts& parts, RegisteredCommands& registered,
                      WallpaperSetter& wallpaper);

    // The grid's items: the current cell's picture at full size, "1" tiled,
    // "0" centred. Nothing without a selected cell or for a non-picture.
    void SetFromGrid(const QString& style);
    // The viewer's items: its picture as displayed (zoom, mirrors and
    // rotations included). A failure to save shows "壁紙設定  " and the
    // description, and the desktop is not told.
    void SetFromPicture(const QImage& picture, const QString& style);

    // KabegamiChange(item): 0 the current folder, 1 the registered files.
    void MenuCommand(int item);
    // The interval from the settings (when both fields are numbers), then
    // StartWallpaperChange; also the start-up's start function.
    void StartFromSettings();
    // Takes the snapshot and switches Timer1 on; with an empty list the stop
    // button goes back to idle and the timer stays off.
    void StartWallpaperChange();
    // One tick of Timer1.
    void Tick();

    Playback& State() { return playback_; }
    QTimer* Timer() const;
    Playback::Random random = ShowRandomNumber;

private:
    BrowserState& state_;
    MainWindowParts& parts_;
    RegisteredCommands& registered_;
    WallpaperSetter& wallpaper_;
    Playback playback_;
};
