#include "browse/Grid.h"
#include "app/Climbs.h"
