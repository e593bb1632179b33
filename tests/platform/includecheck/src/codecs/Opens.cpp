#include <jpeglib.h>
#include <unistd.h>
#include <libraw/libraw_internal.h>
