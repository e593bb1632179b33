#pragma once
#include "app/Climbs.h"
