/*
 * Turns a picture into the bitmap file a desktop can read, and points the desktop at it. The two
 * halves share only the path from BitmapPath, so SaveBitmap has to succeed before SetWallpaper is
 * called. SetWallpaper reports failure by its result and lastError_, while SaveBitmap throws.
 */
#include "show/WallpaperSetter.h"

#include "platform/AtomicFile.h"
#include "platform/CommandRunner.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QSettings>

WallpaperSetter::WallpaperSetter(std::function<QString()> appFolder, const QString& settingsFile,
                                 Desktop desktop, std::shared_ptr<CommandRunner> runner)
    : appFolder_(std::move(appFolder)), settingsFile_(settingsFile), desktop_(desktop),
      runner_(std::move(runner))
{
    if (!runner_)
        runner_ = std::make_shared<ProcessRunner>();
}

void WallpaperSetter::SaveBitmap(const QImage& picture) const
{
    if (picture.isNull())
        throw TarnivoError(QStringLiteral("表示する画像がありません。"));
    QImage flat = picture;
    // Transparent parts are laid over white, since the 24-bit format below carries no alpha. The
    // painter ends with this block, before flat is converted and replaced.
    if (flat.hasAlphaChannel()) {
        flat = QImage(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, picture);
    }
    // 24 bits per pixel: the desktops read it, and it is the picture's own depth.
    if (flat.format() != QImage::Format_Indexed8)
        flat = flat.convertToFormat(QImage::Format_RGB888);
    // Encoding into memory first means that a failure there leaves the bitmap already on disk
    // untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(flat))
        throw TarnivoError(writer.errorString());
    WriteFileAtomically(BitmapPath(), bytes);
}

bool WallpaperSetter::SetWallpaper(const QString& style)
{
    lastError_.clear();
    // The program's own record of the desktop setting; when it cannot be
    // written the desktop is not told either.
    QSettings own(settingsFile_, QSettings::IniFormat);
    own.beginGroup(QStringLiteral("Desktop"));
    own.setValue(QStringLiteral("TileWallpaper"), style);
    own.setValue(QStringLiteral("Wallpaper"), BitmapPath());
    own.endGroup();
    // QSettings may put off writing; sync forces it now, so that the status below tells whether
    // this write worked.
    own.sync();
    if (own.status() != QSettings::NoError) {
        lastError_ = QStringLiteral("設定を書き込めません。");
        return false;
    }
    return SetDesktopWallpaper(desktop_, BitmapPath(), style == QLatin1String("1"), *runner_, &lastError_);
}
