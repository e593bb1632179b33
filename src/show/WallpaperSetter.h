#pragma once

#include "platform/Wallpaper.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class CommandRunner;

// Wallpaper.bmp in the program's folder and SetWallpaper for the running
// desktop. The style ("1" tiled, "0" centred) and the bitmap's path are kept
// in the program's own settings too ([Desktop] TileWallpaper, Wallpaper), so
// they are known where the program cannot drive the desktop.
class WallpaperSetter
{
public:
    // runner: the seam commands run through (the program's ProcessRunner
    // when null). settingsFile: the INI file of the program's settings.
    // appFolder: the program's folder, ending in '/', asked at every use.
    WallpaperSetter(std::function<QString()> appFolder, const QString& settingsFile, Desktop desktop,
                    std::shared_ptr<CommandRunner> runner = {});

    QString BitmapPath() const { return appFolder_() + QStringLiteral("Wallpaper.bmp"); }
    // Writes the picture as Wallpaper.bmp through a temporary file renamed
    // over it, so a desktop never reads half a file. Throws TarnivoError.
    void SaveBitmap(const QImage& picture) const;
    // Records the style and tells the desktop to show the saved bitmap.
    // Silent, as the desktop's own settings are: false when nothing was set.
    bool SetWallpaper(const QString& style);

    void SetDesktop(Desktop desktop) { desktop_ = desktop; }
    Desktop DesktopInUse() const { return desktop_; }
    CommandRunner& Runner() { return *runner_; }
    const QString& LastError() const { return lastError_; }

private:
    std::function<QString()> appFolder_;
    QString settingsFile_;
    Desktop desktop_;
    std::shared_ptr<CommandRunner> runner_;
    QString lastError_;
};
