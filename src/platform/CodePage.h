#pragma once

#include <QChar>

// Characters of a legacy code page (Windows "CP1252", "CP932", …) read one at
// a time through the C library's converter.
class CodePageDecoder
{
public:
    explicit CodePageDecoder(const char* codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // False when the system does not know the code page.
    bool Valid() const { return handle_ != nullptr; }
    // One character of n (1 or 2) bytes; false when the code page has none.
    bool DecodeOne(const char* bytes, int n, QChar* out);

private:
    void* handle_ = nullptr;
};
