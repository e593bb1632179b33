#pragma once

#include <QString>
#include <QStringList>

class CommandRunner;

// The desktops whose wallpaper the program knows how to set.
enum class Desktop
{
    Gnome,
    Cinnamon,
    Mate,
    Budgie,
    Xfce,
    Plasma,
    BareX, // an X server without a desktop of its own: the root window's background
    None   // nothing the program can drive (a Wayland session of another desktop)
};

// The running desktop by XDG_CURRENT_DESKTOP (a ':'-separated list, first
// known name wins); any other session with an X display counts as bare X.
Desktop DesktopOf(const QString& xdgCurrentDesktop, bool haveXDisplay, bool haveWayland);
// The same, read from the environment.
Desktop RunningDesktop();

// Makes the bitmap at path the wallpaper of the desktop, tiled or centred.
// Desktops cache their picture by name, and the name stays the same: every
// key is first cleared and then set again, so the desktop reads the new file.
// Commands run through runner. Returns false (and *error) when the desktop
// refused or nothing could be run.
bool SetDesktopWallpaper(Desktop desktop, const QString& path, bool tiled, CommandRunner& runner,
                         QString* error = nullptr);
