#pragma once

#include "platform/Wallpaper.h"

#include <QObject>
#include <memory>

class CommandRunner;
class FileSelect;
class RegisteredCommands;
class Slideshow;
class WallpaperCommands;
class WallpaperSetter;

// Everything of the registered list, the wallpaper, the slideshow and the
// wallpaper change, made with the main window: creating it enables and
// connects their menu items and buttons.
class ShowCommands : public QObject
{
    Q_OBJECT
public:
    // runner: where the desktop's commands run (tests record them); the
    // desktop is the running one unless given.
    explicit ShowCommands(FileSelect& window, std::shared_ptr<CommandRunner> runner = {},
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

private:
    FileSelect& window_;
    std::unique_ptr<WallpaperSetter> setter_;
    RegisteredCommands* registered_;
    Slideshow* slideshow_;
    WallpaperCommands* wallpapers_;
};
