/*
 * Picks an icon theme for Qt and draws a file's type icon onto a white square. The type comes from
 * the name alone, so the file is never opened.
 */
#include "platform/Icons.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

void SetUpIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    const QString shared = QStringLiteral("/usr/share/icons");
    if (!paths.contains(shared)) {
        paths.append(shared);
        QIcon::setThemeSearchPaths(paths);
    }
    // Without a desktop Qt names no theme (or only the bare fallback).
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QImage FileTypeIcon(const QString& path, double scale)
{
    const double s = scale > 0 ? scale : 1.0;
    // A scale of 1.5 gives 48 pixels a side; a tiny one still gives 1.
    const int side = std::max(1, int(std::lround(32 * s)));
    QImage out(side, side, QImage::Format_RGB32);
    out.setDevicePixelRatio(s);
    out.fill(Qt::white);
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-generic"));
    if (icon.isNull())
        return out;
    QPainter p(&out);
    // The rectangle is in logical units: the picture's device pixel ratio stretches 32 to the full
    // side.
    icon.paint(&p, QRect(0, 0, 32, 32));
    p.end();
    return out;
}
