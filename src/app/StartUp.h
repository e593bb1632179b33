#pragma once

#include "app/StartUpPaths.h"

class FileSelect;
class SettingsStore;

// Everything between making the main window and showing it: the options,
// the registered list, the cell looks, the catalog, the window state and the
// start function. A step that fails is skipped silently, except a catalog
// that cannot be made: that is reported, and catalogPath then names the
// default catalog, or is empty when there is none.
StartUpPaths RunStartUp(FileSelect& window, SettingsStore& store);

// The whole program: ends at once (status 0) when another instance runs.
int RunProgram(int argc, char** argv);
