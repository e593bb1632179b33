#include "platform/Service.h"
