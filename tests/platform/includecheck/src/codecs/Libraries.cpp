// Sample for the include check: codecs/ may use the decoder libraries.
#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>
