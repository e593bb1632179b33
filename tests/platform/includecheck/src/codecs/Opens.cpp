#include <jpeglib.h>
#include <unistd.h>
