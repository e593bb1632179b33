#pragma once
#include "browse/Grid.h"
