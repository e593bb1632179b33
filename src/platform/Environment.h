#pragma once

#include <QString>

class QLockFile;

// The per-user data folder (~/.local/share/Tarnivo/), made when missing;
// always ends in '/'. Empty when it cannot be made.
QString AppFolderPath();

// Holds the single-instance lock for the life of the program. A lock left by
// a crashed run is stale and does not block.
class SingleInstance
{
public:
    SingleInstance();
    ~SingleInstance();
    // False when another live instance holds the lock.
    bool TryAcquire();

private:
    QLockFile* lock_ = nullptr;
};

// The screen in twips, and twips per pixel asked separately for x and y
// (1440 / logical DPI; 15 at 96 dpi).
struct ScreenMetrics
{
    double twipsPerPixelX = 15.0;
    double twipsPerPixelY = 15.0;
    double widthTwips = 0;
    double heightTwips = 0;
};
ScreenMetrics Screen();

// Maps the caption font name to an installed Japanese Gothic and points Qt at
// the desktop icon theme; once at start-up.
void SetUpFontsAndIcons();
