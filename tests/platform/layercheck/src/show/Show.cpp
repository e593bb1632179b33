#include "show/Show.h"
#include "viewer/Viewer.h"
#include "app/Climbs.h"
