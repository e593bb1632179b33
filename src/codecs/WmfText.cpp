/*
 * Converts the bytes of a text record to Unicode, builds the font and places the run relative to
 * its reference point. LayOutText ties the steps together: TextCharset settles the character set,
 * DecodeBytes yields the characters with their byte counts, and MakeFont supplies the metrics for
 * width and alignment. The byte counts are carried along because a record gives its advances per
 * byte, not per character.
 */
#include "codecs/WmfText.h"

#include "platform/CodePage.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace Wmf {

namespace {

constexpr int kMaxFontPixels = 4096;

// Character sets without a case of their own, 0 and 1 among them, are read as CP1252.
const char* CodecForCharset(int charset)
{
    switch (charset) {
    case 128:
        return "CP932";
    case 129:
        return "CP949";
    case 134:
        return "CP936";
    case 136:
        return "CP950";
    case 161:
        return "CP1253";
    case 162:
        return "CP1254";
    case 163:
        return "CP1258";
    case 177:
        return "CP1255";
    case 178:
        return "CP1256";
    case 186:
        return "CP1257";
    case 204:
        return "CP1251";
    case 222:
        return "CP874";
    case 238:
        return "CP1250";
    default:
        return "CP1252";
    }
}

// Tells whether b opens a two-byte character. The codec names must match those returned by
// CodecForCharset; the remaining code pages are single-byte.
bool IsLeadByte(const char* codec, uchar b)
{
    if (qstrcmp(codec, "CP932") == 0)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (qstrcmp(codec, "CP949") == 0 || qstrcmp(codec, "CP936") == 0 || qstrcmp(codec, "CP950") == 0)
        return b >= 0x81 && b <= 0xFE;
    return false;
}

// The order is the order of preference: the record's own face, then Japanese fonts for charset
// 128, then a general fallback.
QStringList FamiliesFor(const FontDesc& f)
{
    QStringList families;
    if (!f.face.isEmpty())
        families << f.face;
    if (f.charset == 128)
        families << QStringLiteral("IPAPGothic") << QStringLiteral("IPAGothic")
                 << QStringLiteral("Noto Sans CJK JP");
    families << QStringLiteral("DejaVu Sans");
    return families;
}

} // namespace

// Keeps text and bytesPerChar the same length, one entry per character. In charset 128 the bytes
// 41 82 A0 give two characters with counts 1 and 2.
DecodedText DecodeBytes(const QByteArray& bytes, int charset)
{
    DecodedText out;
    const char* codec = CodecForCharset(charset);
    CodePageDecoder decoder(codec);
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes[i]);
        // A lead byte at the very end has no partner, so it is taken as a single byte rather than
        // reading past the data.
        const int n = (IsLeadByte(codec, b) && i + 1 < bytes.size()) ? 2 : 1;
        QChar decoded = (b < 0x80 && n == 1) ? QChar(b) : QChar(0xFFFD);
        // Bytes below 0x80 skip the decoder, so ASCII reads the same in each character set, even
        // when the decoder isn't valid.
        if (!(b < 0x80 && n == 1) && decoder.Valid()) {
            // Charset 128 gets no Latin-1 substitute, because TextCharset looks for U+FFFD to
            // reject bytes that aren't Shift_JIS.
            if (!decoder.DecodeOne(bytes.constData() + i, n, &decoded) && n == 1 && charset != 128)
                decoded = QChar(b); // bytes CP1252 leaves undefined read as Latin-1
        }
        out.text.append(decoded);
        out.bytesPerChar.append(n);
        i += n;
    }
    return out;
}

// DEFAULT_CHARSET text was written in the writer's own code page. This
// program's files come from Japanese systems, so such text is read as
// Shift_JIS when it is valid Shift_JIS with at least one two-byte character.
int TextCharset(const QByteArray& bytes, int charset)
{
    if (charset != 1)
        return charset;
    const DecodedText sjis = DecodeBytes(bytes, 128);
    const bool wide = sjis.bytesPerChar.contains(2);
    // Plain ASCII also ends up as 0, which changes nothing since it decodes alike in both.
    // Single-byte katakana alone isn't enough to choose 128.
    return wide && !sjis.text.contains(QChar(0xFFFD)) ? 128 : 0;
}

QString FaceName(const uchar* b, int n, int charset)
{
    int len = 0;
    // The name ends at the first NUL or after n bytes, so a field filled to the end needs no
    // terminator.
    while (len < n && b[len])
        ++len;
    const QByteArray raw(reinterpret_cast<const char*>(b), len);
    // Japanese face names are stored in Shift_JIS whatever the character set.
    return DecodeBytes(raw, charset == 0 || charset == 1 ? 128 : charset).text;
}

QFont MakeFont(const DcState& dc, QFontMetricsF* metricsOut)
{
    const FontDesc& f = dc.font;
    QFont font;
    font.setFamilies(FamiliesFor(f));
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    double pixels = dc.DevLengthY(f.height);
    if (f.height == 0)
        pixels = 16;
    pixels = std::clamp(pixels, 1.0, double(kMaxFontPixels));
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    // The size is corrected by measuring once: if a 20-pixel em gives a 24-pixel cell, 20 * 20 /
    // 24 rounds to an em of 17.
    if (f.height > 0) { // a cell height: the em is smaller by the internal leading
        const QFontMetricsF m(font);
        const double cell = m.ascent() + m.descent();
        if (cell > 0.5)
            font.setPixelSize(std::clamp(int(std::lround(pixels * pixels / cell)), 1, kMaxFontPixels));
    }
    // Width comes after the final pixel size because the stretch is a percentage of the average
    // width at that size: 6 pixels wanted against 8 measured gives 75. The caller's metrics are
    // taken last, so they include it.
    if (f.width != 0) {
        const double avg = QFontMetricsF(font).averageCharWidth();
        if (avg > 0)
            font.setStretch(std::clamp(int(std::lround(100 * dc.DevLengthX(f.width) / avg)), 1, 4000));
    }
    *metricsOut = QFontMetricsF(font);
    return font;
}

TextLayout LayOutText(const DcState& dc, const QByteArray& bytes, const QVector<int>& dx)
{
    TextLayout out;
    const DecodedText decoded = DecodeBytes(bytes, TextCharset(bytes, dc.font.charset));
    out.text = decoded.text;
    out.font = MakeFont(dc, &out.metrics);
    double sx, sy;
    dc.Scales(&sx, &sy);
    if (!dx.isEmpty()) {
        int byte = 0;
        for (int n : decoded.bytesPerChar) {
            double a = 0;
            // A two-byte character takes the sum of two entries: with dx 10, 6, 6 and counts 1, 2
            // the logical advances are 10 and 12. If dx runs out early, the characters left over
            // advance by 0.
            for (int k = 0; k < n && byte < dx.size(); ++k)
                a += dx[byte++];
            out.advances.append(ClampLength(a * sx));
            out.width += out.advances.last();
        }
    } else {
        out.width = out.metrics.horizontalAdvance(decoded.text);
    }
    // Value 6 contains bit 2, so centring must be tested before right alignment. The same holds
    // for 24 and 8 below.
    if ((dc.textAlign & 6) == 6)
        out.xoff = -out.width / 2;
    else if (dc.textAlign & 2)
        out.xoff = -out.width;
    // yoff leads from the reference point to the baseline: down by the ascent when the point marks
    // the top, 0 when it is on the baseline, up by the descent when it marks the bottom.
    out.yoff = out.metrics.ascent();
    if ((dc.textAlign & 24) == 24)
        out.yoff = 0;
    else if (dc.textAlign & 8)
        out.yoff = -out.metrics.descent();
    return out;
}

} // namespace Wmf
