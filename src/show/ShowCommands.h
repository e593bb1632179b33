#pragma once

#include "platform/Wallpaper.h"

#include <QObject>
#include <memory>

class CommandRunner;
class BrowserState;
class MainWindowParts;
class RegisteredCommands;
class Slideshow;
class ViewerCommands;
class WallpaperCommands;
class WallpaperSetter;

// Everything of the registered list, the wallpaper, the slideshow and the
// wallpaper change, made with the main window: creating it enables and
// connects their menu items and buttons. A viewer made before it gets its
// popup's wallpaper and Touroku items wired and opens on a double-clicked
// entry of the registered list.
class ShowCommands : public QObject
{
    Q_OBJECT
public:
    // runner: where the desktop's commands run (tests record them); the
    // desktop is the running one unless given.
    explicit ShowCommands(BrowserState& state, MainWindowParts& parts,
                          std::shared_ptr<CommandRunner> runner = {},
                          std::optional<Desktop> desktop = std::nullopt);
    ~ShowCommands() override;

    // The start function of the start-up: 0 nothing, 1 the wallpaper change,
    // 2 the slideshow, each on the registered list just read and with the
    // registered files panel in the grid's place.
    void StartFunction(int startFunc);

    RegisteredCommands& Registered() { return *registered_; }
    Slideshow& Show() { return *slideshow_; }
    WallpaperCommands& Wallpapers() { return *wallpapers_; }
    WallpaperSetter& Setter() { return *setter_; }

    // The viewer's 壁紙に設定 items and Touroku, the list's double-click
    // opening the viewer on the entry, and the position field following the
    // viewer's place in the list. Done once for the window's viewer.
    void AttachViewer(ViewerCommands& viewer);

private:
    BrowserState& state_;
    MainWindowParts& parts_;
    std::unique_ptr<WallpaperSetter> setter_;
    RegisteredCommands* registered_;
    Slideshow* slideshow_;
    WallpaperCommands* wallpapers_;
};
