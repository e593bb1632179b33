#pragma once

#include "codecs/WmfDeviceContext.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QVector>

// Text of a metafile: bytes in the font's character set (Shift_JIS for
// Japanese, CP1252 and the other Windows code pages through iconv), the font
// a record asks for, and where its characters go.
namespace Wmf {

// One QChar per character, with the byte count of each (for the per-byte
// advances of ExtTextOut).
struct DecodedText
{
    QString text;
    QVector<int> bytesPerChar;
};

DecodedText DecodeBytes(const QByteArray& bytes, int charset);

// The character set to read the bytes in: DEFAULT_CHARSET becomes Shift_JIS
// when the bytes are valid Shift_JIS with a two-byte character.
int TextCharset(const QByteArray& bytes, int charset);

// A font's face name from its record (NUL-ended, at most n bytes).
QString FaceName(const uchar* bytes, int n, int charset);

// A run of text laid out in device pixels relative to its reference point.
struct TextLayout
{
    QString text;
    QFont font;
    QFontMetricsF metrics{QFont()};
    QVector<double> advances; // per character when the record gives them; else empty
    double width = 0;
    double xoff = 0, yoff = 0; // the text's origin from the reference point, by the alignment
};

// The selected font of dc as a QFont of the size the record asks for.
QFont MakeFont(const DcState& dc, QFontMetricsF* metrics);

// Decodes and measures the bytes in dc's font; dx: the record's advances per
// byte in logical units, or empty.
TextLayout LayOutText(const DcState& dc, const QByteArray& bytes, const QVector<int>& dx);

} // namespace Wmf
