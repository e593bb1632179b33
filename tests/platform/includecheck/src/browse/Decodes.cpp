// Sample for the include check: a decoder library outside codecs/.
#include <libheif/heif.h>
