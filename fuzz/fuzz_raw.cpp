// libFuzzer entry for DecodeRawFile (codecs/RawDecoder.h): see FuzzModernDecode.h.
#include "FuzzModernDecode.h"
#include "codecs/RawDecoder.h"

// Sets the shared harness up once with "dng", before libFuzzer's first input, then hands it
// DecodeRawFile with each input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzModern::Initialize(argc, argv, "dng");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzModern::Run(DecodeRawFile, data, size);
}
