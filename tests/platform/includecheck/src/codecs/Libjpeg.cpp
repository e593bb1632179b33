#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
