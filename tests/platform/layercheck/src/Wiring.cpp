#include "show/Show.h"
#include "viewer/Viewer.h"
#include "Wiring.h"
