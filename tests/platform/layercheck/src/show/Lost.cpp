#include "Show.h"
#include "Wiring.h"
