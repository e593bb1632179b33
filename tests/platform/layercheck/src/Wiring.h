#pragma once
#include "viewer/Viewer.h"
