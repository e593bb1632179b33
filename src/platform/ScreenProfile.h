#pragma once

#include <QByteArray>

// The colour profile the X server named by DISPLAY announces for its first
// screen: the ICC bytes in _ICC_PROFILE on the root window, as colour-managed
// desktops set them. Empty when there is no X server, no such property or it
// is larger than a profile can sensibly be (the screen is then taken as sRGB).
QByteArray ScreenIccProfile();
