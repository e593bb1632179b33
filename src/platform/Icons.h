#pragma once

#include <QImage>
#include <QString>

// The desktop's icon theme, on the user-interface thread (QIcon).

// Lets QIcon find the desktop's icon theme without a desktop session: adds
// /usr/share/icons to the search paths and names "Adwaita" when no theme is
// set. Call once after the QGuiApplication exists.
void SetUpIconTheme();

// The file type's icon (by the name's extension), drawn 32 x 32 at the
// top-left of a white 32 x 32 picture (RGB32). White when no icon is found.
// At a scale above 1 the picture has 32 x scale device pixels each way and
// that device pixel ratio.
QImage FileTypeIcon(const QString& path, double scale = 1.0);
