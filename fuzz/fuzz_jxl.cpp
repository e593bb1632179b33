// libFuzzer entry for DecodeJxlFile (codecs/JxlDecoder.h): see FuzzModernDecode.h.
#include "FuzzModernDecode.h"
#include "codecs/JxlDecoder.h"

// Sets the shared harness up once with "jxl", before libFuzzer's first input, then hands it
// DecodeJxlFile with each input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzModern::Initialize(argc, argv, "jxl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzModern::Run(DecodeJxlFile, data, size);
}
