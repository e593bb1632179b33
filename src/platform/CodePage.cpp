#include "platform/CodePage.h"

#include <iconv.h>

CodePageDecoder::CodePageDecoder(const char* codePage)
{
    const iconv_t cd = iconv_open("UTF-16LE", codePage);
    if (cd != iconv_t(-1))
        handle_ = cd;
}

CodePageDecoder::~CodePageDecoder()
{
    if (handle_)
        iconv_close(iconv_t(handle_));
}

bool CodePageDecoder::DecodeOne(const char* bytes, int n, QChar* out)
{
    if (!handle_)
        return false;
    const iconv_t cd = iconv_t(handle_);
    char in[2] = {bytes[0], n == 2 ? bytes[1] : char(0)};
    char outBuf[8];
    char* inPtr = in;
    char* outPtr = outBuf;
    size_t inLeft = size_t(n), outLeft = sizeof outBuf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != sizeof outBuf - 2)
        return false;
    *out = QChar(ushort(uchar(outBuf[0]) | (uchar(outBuf[1]) << 8)));
    return true;
}
