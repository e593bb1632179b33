#include "platform/Service.h"
#include "browse/Grid.h"
#include <QString>
