#include "app/Climbs.h"
#include "browse/Grid.h"
#include "settings/Later.h"
