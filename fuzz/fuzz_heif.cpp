// libFuzzer entry for DecodeHeifFile (codecs/HeifDecoder.h): see FuzzModernDecode.h.
#include "FuzzModernDecode.h"
#include "codecs/HeifDecoder.h"

// Sets the shared harness up once with "heic", before libFuzzer's first input, then hands it
// DecodeHeifFile with each input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzModern::Initialize(argc, argv, "heic");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzModern::Run(DecodeHeifFile, data, size);
}
