#pragma once

#include "app/StartUpPaths.h"

#include <functional>

class FileSelect;
class SettingsStore;

// Everything between making the main window and showing it: the options,
// the registered list, the cell looks, the catalog, the window state and the
// start function. A step that fails is skipped silently, except a catalog
// that cannot be made: that is reported, and catalogPath then names the
// default catalog, or is empty when there is none. startFunction runs the
// stored start function (0 nothing, 1 wallpaper change, 2 slideshow); without
// it none runs.
StartUpPaths RunStartUp(FileSelect& window, SettingsStore& store,
                        const std::function<void(int startFunc)>& startFunction = {});

class QTranslator;

// Qt's own Japanese translations (Debian's qt6-translations-l10n), so the
// dialogs and buttons Qt draws (a message box's buttons, the input box, the
// colour, font and print dialogs) speak Japanese like the program. The
// translator installed on the application, or none when they are missing.
QTranslator* LoadQtTranslations();

// The whole program: ends at once (status 0) when another instance runs.
int RunProgram(int argc, char** argv);
