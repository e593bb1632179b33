/*
 * Builds picture files byte by byte for tests: GIF, JPEG, DIB, TIFF and Windows metafiles, plus
 * the QImages that feed them. The encoders append to a QByteArray through small little-endian
 * helpers, and WriteFile or WritePicture puts the result on disk. WmfWriter gathers records in one
 * growing buffer; the numbers of its pens, brushes and fonts are implied by creation order, so
 * creation and deletion must go through its methods to keep the slot table in step. Finish then
 * wraps the buffer in headers whose sizes and checksum depend on what was recorded. EncodeJpeg
 * drives libjpeg directly, and its output is the raw material for JpegWithOrientation, which
 * splices in an extra segment.
 */
#include "TestPictures.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <jpeglib.h>
#include <vector>

namespace TestPictures {

namespace {

// Low byte first, and only the low 16 bits are kept, so a negative value comes out in two's
// complement: -600 is 0xFDA8 and is written A8 FD.
void Put16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& b, quint32 v)
{
    Put16(b, int(v & 0xFFFF));
    Put16(b, int(v >> 16));
}

// Metafile colour order: red, green, blue and a zero byte. The colour table in MakeDib runs the
// other way, blue first, so the two can't share this helper.
void PutColor(QByteArray& b, QColor c)
{
    b.append(char(c.red()));
    b.append(char(c.green()));
    b.append(char(c.blue()));
    b.append(char(0));
}

// Packs LZW codes least significant bit first into GIF sub-blocks.
class BitWriter
{
public:
    // The code must have no bits set above the given width, or they would leak into the next code.
    // Fewer than 8 bits are left over between calls, so a 12-bit code needs at most 19 bits of the
    // accumulator. Example: code 8 in 4 bits, then 5 in 4 bits, gives the byte 0x58.
    void Put(int code, int bits)
    {
        acc_ |= quint32(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            bytes_.append(char(acc_ & 0xFF));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    // Ends the stream, so call it once, after the last Put. A partly filled last byte is sent with
    // zero high bits. Each block has a length byte of at most 255, and a zero length ends the
    // chain: 600 bytes become blocks of 255, 255 and 90, then 0.
    QByteArray Blocks()
    {
        if (count_ > 0)
            bytes_.append(char(acc_ & 0xFF));
        QByteArray out;
        for (qsizetype i = 0; i < bytes_.size(); i += 255) {
            const qsizetype n = qMin<qsizetype>(255, bytes_.size() - i);
            out.append(char(n));
            out.append(bytes_.mid(i, n));
        }
        out.append(char(0));
        return out;
    }

private:
    QByteArray bytes_;
    quint32 acc_ = 0;
    int count_ = 0;
};

} // namespace

QImage Gradient(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    // Dividing by size - 1 makes the last column and row reach exactly 255; the lower bound of 1
    // avoids dividing by zero when a side is one pixel long.
    const int w = qMax(1, size.width() - 1), h = qMax(1, size.height() - 1);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / w, y * 255 / h, 96);
    }
    return img;
}

QVector<QRgb> PatternColors()
{
    return {qRgb(0, 0, 0),   qRgb(255, 255, 255), qRgb(255, 0, 0),   qRgb(0, 255, 0),
            qRgb(0, 0, 255), qRgb(255, 255, 0),   qRgb(0, 255, 255), qRgb(255, 0, 255)};
}

// Each row of cells starts three colours further on, so cells that touch, even at a corner, differ
// in colour: the index changes by 1, 2, 3 or 4 modulo 8. With cell 8, pixel (20, 9) is in column
// 2, row 1, so index 2 + 3 = 5, yellow. The cell size must be at least 1.
QImage Pattern(QSize size, int cell)
{
    const QVector<QRgb> colors = PatternColors();
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = colors[(x / cell + 3 * (y / cell)) % colors.size()];
    }
    return img;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // The steps stop at the first failure. Comparing the count catches a short write, and the
    // flush brings out errors that buffering would otherwise hide until the file closes, where
    // they could not be returned.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray EncodeGif(const QImage& source)
{
    // Threshold dithering matches pixels to near colours instead of spreading the error over their
    // neighbours, so flat areas stay flat and compress well.
    QImage img = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QVector<QRgb> table = img.colorTable();
    // The format can only express table sizes that are powers of two, so this finds the smallest
    // that fits and pads the rest with zero entries: 8 colours give 3 bits, 200 colours give 8
    // bits and 256 entries.
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    table.resize(1 << bits);

    QByteArray out("GIF89a");
    Put16(out, img.width());
    Put16(out, img.height());
    // For 3 bits the byte is 0xA2: the table flag 0x80, then 2 in both size fields, as each holds
    // bits - 1.
    out.append(char(0x80 | ((bits - 1) << 4) | (bits - 1))); // global table of 2^bits colours
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : table) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // The image descriptor: one frame at the origin covering the whole screen. The zero flags that
    // follow the size mean no local colour table and no interlacing, which is why the rows below
    // go out in plain order.
    out.append(char(0x2C));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, img.width());
    Put16(out, img.height());
    out.append(char(0));

    // LZW in GIF starts at 2 bits even for two colours. With 3 bits the clear code is 8, the end
    // code 9, the first free code 10, and codes start out 4 bits wide.
    const int minSize = qMax(2, bits);
    out.append(char(minSize));
    const int clear = 1 << minSize, end = clear + 1;
    BitWriter w;
    QHash<quint32, int> dict; // (prefix code << 8 | byte) -> code
    int next = end + 1, codeSize = minSize + 1;
    w.Put(clear, codeSize);
    // The code of the pixel run matched so far; -1 until the first pixel is read. It carries over
    // from row to row, since the coded data knows nothing of line ends.
    int prefix = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            const int c = line[x];
            if (prefix < 0) {
                prefix = c;
                continue;
            }
            // A prefix is below 4096 and a pixel below 256, so the key takes 20 bits and two
            // different pairs can't collide.
            const quint32 key = (quint32(prefix) << 8) | quint32(c);
            const auto it = dict.constFind(key);
            if (it != dict.constEnd()) {
                prefix = it.value();
                continue;
            }
            // The run plus this pixel is new: send the run, then give the longer one a code. With
            // a 3-bit table, pixels 5 5 5 send 5 and define code 10 as "5 5"; the third pixel then
            // extends the match to code 10, which is sent when the run ends.
            w.Put(prefix, codeSize);
            if (next < 4096) {
                // With 4-bit codes the width becomes 5 right after code 16 is given out, when next
                // is 17. It stops at 12, the format's limit.
                dict.insert(key, next++);
                // The decoder learns each code one step later, so widths
                // grow once a code of 2^codeSize could follow.
                if (next > (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            } else {
                // Codes end at 4095. The clear code goes out at the old width, because the decoder
                // only resets once it has read it; then the dictionary, the next code and the
                // width must be reset together to stay in step.
                w.Put(clear, codeSize);
                dict.clear();
                next = end + 1;
                codeSize = minSize + 1;
            }
            prefix = c;
        }
    }
    // The last run is still waiting here; a picture with no pixels leaves prefix at -1 and sends
    // none.
    if (prefix >= 0)
        w.Put(prefix, codeSize);
    w.Put(end, codeSize);
    out.append(w.Blocks());
    out.append(char(0x3B));
    return out;
}

// Only the last three characters are compared, so a path ending in ".jpeg" gives "peg" and is
// refused. GIF goes through EncodeGif and the rest through QImageWriter. The error pointer may be
// null, and the string is left untouched on success.
bool WritePicture(const QImage& image, const QString& path, QString* error, int jpegQuality)
{
    const QString tail = path.right(3).toLower();
    if (tail == QLatin1String("gif")) {
        const bool ok = WriteFile(path, EncodeGif(image));
        if (!ok && error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return ok;
    }
    QByteArray format;
    if (tail == QLatin1String("bmp"))
        format = "bmp";
    else if (tail == QLatin1String("jpg"))
        format = "jpeg";
    else if (tail == QLatin1String("ico"))
        format = "ico";
    else {
        if (error)
            *error = QStringLiteral("no writer for %1").arg(path);
        return false;
    }
    // The format is passed explicitly so that the choice made above decides.
    QImageWriter writer(path, format);
    if (format == "jpeg")
        writer.setQuality(jpegQuality);
    const bool ok = writer.write(image);
    if (!ok && error)
        *error = writer.errorString();
    return ok;
}

namespace {

struct JpegWriter
{
    jpeg_compress_struct info; // first: the error callback finds the writer from it
    jpeg_error_mgr errors;
    jmp_buf jump;
};

// libjpeg requires its error_exit not to return, and its default one ends the process. Jumping
// back to the setjmp in EncodeJpeg turns a failure into an empty result.
[[noreturn]] void OnJpegWriteError(j_common_ptr common)
{
    longjmp(reinterpret_cast<JpegWriter*>(common)->jump, 1);
}

// A scan for the DC and for every AC coefficient, each sent in ten steps of
// successive approximation: 640 scans for one component.
std::vector<jpeg_scan_info> ScanPerBitScript()
{
    std::vector<jpeg_scan_info> scans;
    auto add = [&](int ss, int ah, int al) {
        // The empty braces zero the structure, so the component slots that are not used hold 0.
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = 0;
        scan.Ss = ss;
        scan.Se = ss;
        scan.Ah = ah;
        scan.Al = al;
        scans.push_back(scan);
    };
    // The first scan of a coefficient sends it without its low 9 bits; nine refinements then add
    // one bit each, from bit 8 down to bit 0. For 700 the first scan sends 1 (worth 512) and the
    // later ones 0 1 0 1 1 1 1 0 0. Coefficient 0, the DC, comes first, as progressive JPEG needs
    // it before any AC scan.
    for (int coefficient = 0; coefficient < 64; ++coefficient) {
        add(coefficient, 0, 9);
        for (int bit = 8; bit >= 0; --bit)
            add(coefficient, bit + 1, bit);
    }
    return scans;
}

// The inks of an RGB colour, inverted as Adobe stores them.
void InvertedInks(QRgb rgb, JSAMPLE* out)
{
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    // Black is what the brightest channel lacks, and the other inks are scaled to the remaining
    // range. For (200, 100, 50) black is 55 and white 200, the inks are 0, 127 and 191, and the
    // stored bytes are 255, 128, 64 and 200.
    const int k = 255 - qMax(r, qMax(g, b));
    const int white = 255 - k;
    // Pure black has no range left, so the colour inks are 0, which also avoids dividing by zero;
    // the bytes are then 255, 255, 255 and 0.
    const auto ink = [&](int v) { return white == 0 ? 0 : (white - v) * 255 / white; };
    out[0] = JSAMPLE(255 - ink(r));
    out[1] = JSAMPLE(255 - ink(g));
    out[2] = JSAMPLE(255 - ink(b));
    out[3] = JSAMPLE(255 - k);
}

} // namespace

// Compresses one row at a time into memory and returns an empty array when libjpeg reports an
// error after the jump point is set. When options clash, cmyk wins over grey, and a scan script
// wins over progressive.
QByteArray EncodeJpeg(const QImage& source, const JpegOptions& options)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // libjpeg keeps a pointer into this vector while it compresses, so it must not change or go
    // away before jpeg_finish_compress.
    std::vector<jpeg_scan_info> script =
        options.scanPerBit ? ScanPerBitScript() : std::vector<jpeg_scan_info>();
    for (const JpegScan& s : options.scans) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = int(s.components.size());
        // The copy stops at the size of libjpeg's fixed array, but comps_in_scan keeps the full
        // count, so libjpeg itself rejects a scan with too many components.
        for (int c = 0; c < s.components.size() && c < MAX_COMPS_IN_SCAN; ++c)
            scan.component_index[c] = s.components[c];
        scan.Ss = s.spectralStart;
        scan.Se = s.spectralEnd;
        scan.Ah = s.approxHigh;
        scan.Al = s.approxLow;
        script.push_back(scan);
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Four samples a pixel fit the widest layout, CMYK; RGB uses three of them and grey one.
    std::vector<JSAMPLE> row(size_t(image.width()) * 4);
    JpegWriter w{};
    w.info.err = jpeg_std_error(&w.errors);
    // This must follow jpeg_std_error, which fills in the whole table, including this handler.
    w.errors.error_exit = OnJpegWriteError;
    jpeg_create_compress(&w.info);
    // Returns 0 when set up and 1 when OnJpegWriteError jumps here, so the block runs only on
    // failure. It stands before the calls below, because an error in one of them lands here.
    if (setjmp(w.jump)) {
        jpeg_destroy_compress(&w.info);
        free(buffer);
        return QByteArray();
    }
    // libjpeg allocates the buffer with malloc and may replace it with a larger one as it grows.
    // The pointer and size are final only after jpeg_finish_compress, and freeing the buffer is up
    // to the caller.
    jpeg_mem_dest(&w.info, &buffer, &size);
    w.info.image_width = JDIMENSION(image.width());
    w.info.image_height = JDIMENSION(image.height());
    // The scan-per-bit script names component 0 alone, so it needs a picture with a single
    // component.
    const bool grey = options.grey || options.scanPerBit;
    if (options.cmyk) {
        w.info.input_components = 4;
        w.info.in_color_space = JCS_CMYK;
    } else if (grey) {
        w.info.input_components = 1;
        w.info.in_color_space = JCS_GRAYSCALE;
    } else {
        w.info.input_components = 3;
        w.info.in_color_space = JCS_RGB;
    }
    // Reads in_color_space, so that must be set already, and overwrites the other parameters, so
    // quality, sampling, restart interval and scans have to come after it.
    jpeg_set_defaults(&w.info);
    jpeg_set_quality(&w.info, options.quality, TRUE);
    if (options.cmyk) {
        jpeg_set_colorspace(&w.info, JCS_CMYK);
        w.info.write_Adobe_marker = TRUE;
    } else if (!grey) {
        // The defaults leave both chroma components at 1 x 1, so the luma factors alone set the
        // ratio: 2 x 2 stores one chroma sample for four pixels.
        w.info.comp_info[0].h_samp_factor = options.lumaSampling.width();
        w.info.comp_info[0].v_samp_factor = options.lumaSampling.height();
    }
    w.info.restart_interval = JDIMENSION(options.restartInterval);
    w.info.arith_code = options.arithmetic ? TRUE : FALSE;
    // libjpeg works out from the scans themselves whether the file is progressive, so
    // options.progressive is not looked at here.
    if (!script.empty()) {
        w.info.scan_info = script.data();
        w.info.num_scans = int(script.size());
    } else if (options.progressive) {
        jpeg_simple_progression(&w.info);
    }
    jpeg_start_compress(&w.info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (w.info.next_scanline < w.info.image_height) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(w.info.next_scanline)));
        for (int x = 0; x < image.width(); ++x) {
            if (options.cmyk) {
                InvertedInks(line[x], &row[size_t(x) * 4]);
            } else if (grey) {
                row[size_t(x)] = JSAMPLE(qGray(line[x]));
            } else {
                row[size_t(x) * 3] = JSAMPLE(qRed(line[x]));
                row[size_t(x) * 3 + 1] = JSAMPLE(qGreen(line[x]));
                row[size_t(x) * 3 + 2] = JSAMPLE(qBlue(line[x]));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&w.info, rows, 1);
    }
    jpeg_finish_compress(&w.info);
    // This copies the bytes, so it has to come before the buffer is freed.
    const QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&w.info);
    free(buffer);
    return out;
}

// Walks the marker segments from the start until it meets a frame header, then overwrites the four
// size bytes in place. Each side has 16 bits, so 40000 is stored as 9C 40, high byte first.
bool PatchJpegSize(QByteArray& jpeg, QSize size)
{
    // Reads go through uchar so that bytes above 127 are not negative; a position past the end
    // gives -1, which matches no marker.
    auto at = [&](qsizetype i) { return i < jpeg.size() ? int(uchar(jpeg[i])) : -1; };
    qsizetype i = 2; // after the start-of-image marker
    while (i + 3 < jpeg.size()) {
        if (at(i) != 0xFF)
            return false;
        const int marker = at(i + 1);
        if (marker == 0xFF) {
            ++i; // fill byte
            continue;
        }
        // Frame headers use C0 to CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Height sits at offsets 5 and 6 and width at 7 and 8, after marker, length and
            // precision; a header cut off before then is left unchanged.
            if (i + 8 >= jpeg.size())
                return false;
            jpeg[i + 5] = char(size.height() >> 8);
            jpeg[i + 6] = char(size.height() & 0xFF);
            jpeg[i + 7] = char(size.width() >> 8);
            jpeg[i + 8] = char(size.width() & 0xFF);
            return true;
        }
        if (marker == 0xDA)
            return false; // coded data before any frame header
        // The stored length counts its own two bytes but not the marker. A segment FF E0 00 10 at
        // position 2 is 2 + 16 bytes long, so the next marker is at 20.
        i += 2 + ((at(i + 2) << 8) | at(i + 3));
    }
    return false;
}

QByteArray ToShiftJis(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1))
        return QByteArray();
    // CP932 uses at most two bytes a character, so twice the UTF-8 length is ample.
    QByteArray out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.constData());
    char* dst = out.data();
    size_t inLeft = size_t(utf8.size()), outLeft = size_t(out.size());
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft by what it wrote, so the difference is the result's length. The text of
    // MakeTestWmf is 18 bytes in UTF-8, gets a buffer of 44, and ends up as 12 bytes.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

QByteArray MakeDib(const QImage& source, int bpp)
{
    QImage img;
    QVector<QRgb> table;
    if (bpp <= 8) {
        img = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        table = img.colorTable();
        // Readers find the pixels by skipping the table, so its length must agree with the colour
        // count in the header; missing entries become zero.
        table.resize(1 << bpp);
    } else {
        img = source.convertToFormat(QImage::Format_RGB32);
    }
    const int w = img.width(), h = img.height();
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes and take 16, and
    // 10 pixels at 1 bit take 4.
    const int stride = ((w * bpp + 31) / 32) * 4;
    QByteArray b;
    Put32(b, 40);
    Put32(b, quint32(w));
    // A positive height declares the rows bottom-up, so it goes together with the loop below that
    // runs from the last row to the first.
    Put32(b, quint32(h));
    Put16(b, 1);
    Put16(b, bpp);
    Put32(b, 0);
    Put32(b, quint32(stride * h));
    Put32(b, 3780);
    Put32(b, 3780);
    Put32(b, bpp <= 8 ? quint32(table.size()) : 0);
    Put32(b, 0);
    for (QRgb c : table) {
        b.append(char(qBlue(c)));
        b.append(char(qGreen(c)));
        b.append(char(qRed(c)));
        b.append(char(0));
    }
    for (int y = h - 1; y >= 0; --y) {
        // The zero fill matters twice: it is the row padding, and the 1-bit and 4-bit cases OR
        // their pixels into it.
        QByteArray row(stride, '\0');
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 goes to byte 1, bit 5.
                row[x / 8] = char(uchar(row[x / 8]) | ((line[x] & 1) << (7 - x % 8)));
                break;
            case 4:
                // Two pixels share a byte, the even one in the high half.
                row[x / 2] = char(uchar(row[x / 2]) | ((line[x] & 15) << ((x % 2) ? 0 : 4)));
                break;
            case 8:
                row[x] = char(line[x]);
                break;
            default: {
                const QRgb c = reinterpret_cast<const QRgb*>(line)[x];
                const int at = x * (bpp / 8);
                row[at] = char(qBlue(c));
                row[at + 1] = char(qGreen(c));
                row[at + 2] = char(qRed(c));
                if (bpp == 32)
                    row[at + 3] = char(0);
            }
            }
        }
        b.append(row);
    }
    return b;
}

// ---- WmfWriter ----

WmfWriter::WmfWriter(QRect bbox, int unitsPerInch) : bbox_(bbox), unitsPerInch_(unitsPerInch)
{
    // The window records come first so that coordinates recorded later are already mapped to the
    // box.
    if (unitsPerInch_ > 0) {
        SetWindowOrg(bbox.x(), bbox.y());
        SetWindowExt(bbox.width(), bbox.height());
    }
}

// Parameters are padded to whole words, and the size counts the record's own 3 words of size and
// function: SelectObject has one parameter word, so 4. A given sizeWords changes only the size
// written in the record; largestRecord_ still follows the real length.
void WmfWriter::Record(quint16 function, const QByteArray& params, qint64 sizeWords)
{
    QByteArray p = params;
    if (p.size() & 1)
        p.append(char(0));
    const quint32 words = sizeWords >= 0 ? quint32(sizeWords) : quint32(3 + p.size() / 2);
    Put32(records_, words);
    Put16(records_, function);
    records_.append(p);
    largestRecord_ = qMax(largestRecord_, quint32(3 + p.size() / 2));
}

// A create record holds no slot number; the player assigns the lowest free one, and this must
// follow the same rule. After creating 0, 1 and 2 and deleting 1, the next object gets 1 and the
// one after it 3. The table never shrinks, so its length is the peak number of objects, which
// Finish puts in the header.
int WmfWriter::TakeSlot()
{
    for (int i = 0; i < slots_.size(); ++i)
        if (!slots_[i]) {
            slots_[i] = true;
            return i;
        }
    slots_.append(true);
    return int(slots_.size() - 1);
}

int WmfWriter::CreatePen(int style, int width, QColor color)
{
    QByteArray p;
    Put16(p, style);
    Put16(p, width);
    // Pen width is stored as a point, of which only x counts.
    Put16(p, 0);
    PutColor(p, color);
    Record(0x02FA, p);
    return TakeSlot();
}

int WmfWriter::CreateBrush(int style, QColor color, int hatch)
{
    QByteArray p;
    Put16(p, style);
    PutColor(p, color);
    Put16(p, hatch);
    Record(0x02FC, p);
    return TakeSlot();
}

int WmfWriter::CreateFont(int height, const QString& face, int charset, int weight, bool italic,
                          int escapement)
{
    QByteArray p;
    Put16(p, height);
    Put16(p, 0);
    // Written twice: the angle of the text line, then that of the characters, both in tenths of a
    // degree.
    Put16(p, escapement);
    Put16(p, escapement);
    Put16(p, weight);
    p.append(char(italic ? 1 : 0));
    p.append(char(0));
    p.append(char(0));
    p.append(char(charset));
    p.append(QByteArray(4, '\0'));
    // The face name field holds 32 bytes with its terminator, so 31 are left for the name. The
    // limit counts bytes, and Japanese characters take two each.
    QByteArray name = ToShiftJis(face).left(31);
    name.append('\0');
    if (name.size() & 1)
        name.append('\0');
    p.append(name);
    Record(0x02FB, p);
    return TakeSlot();
}

int WmfWriter::CreateDibPatternBrush(const QImage& pattern)
{
    QByteArray p;
    Put16(p, 5); // BS_DIBPATTERN
    Put16(p, 0); // DIB_RGB_COLORS
    p.append(MakeDib(pattern, 24));
    Record(0x0142, p);
    return TakeSlot();
}

void WmfWriter::SelectObject(int slot)
{
    QByteArray p;
    Put16(p, slot);
    Record(0x012D, p);
}

// The record is written for any number, even one that was never given out, but only a known slot
// is marked free for TakeSlot.
void WmfWriter::DeleteObject(int slot)
{
    QByteArray p;
    Put16(p, slot);
    Record(0x01F0, p);
    if (slot >= 0 && slot < slots_.size())
        slots_[slot] = false;
}

namespace {
// Parameters in the order they are stored. Metafile records mostly hold them in reverse of the GDI
// call, so the callers below pass y before x and bottom before left.
QByteArray Words(std::initializer_list<int> values)
{
    QByteArray p;
    for (int v : values)
        Put16(p, v);
    return p;
}
} // namespace

void WmfWriter::SetWindowOrg(int x, int y)
{
    Record(0x020B, Words({y, x}));
}
void WmfWriter::SetWindowExt(int w, int h)
{
    Record(0x020C, Words({h, w}));
}
void WmfWriter::SetViewportOrg(int x, int y)
{
    Record(0x020D, Words({y, x}));
}
void WmfWriter::SetViewportExt(int w, int h)
{
    Record(0x020E, Words({h, w}));
}
void WmfWriter::SetMapMode(int mode)
{
    Record(0x0103, Words({mode}));
}
void WmfWriter::SetBkMode(int mode)
{
    Record(0x0102, Words({mode, 0}));
}
void WmfWriter::SetTextAlign(int align)
{
    Record(0x012E, Words({align, 0}));
}
void WmfWriter::SetPolyFillMode(int mode)
{
    Record(0x0106, Words({mode, 0}));
}
void WmfWriter::SetRop2(int rop2)
{
    Record(0x0104, Words({rop2, 0}));
}
void WmfWriter::SaveDc()
{
    Record(0x001E, QByteArray());
}
void WmfWriter::RestoreDc(int n)
{
    Record(0x0127, Words({n}));
}

void WmfWriter::SetBkColor(QColor color)
{
    QByteArray p;
    PutColor(p, color);
    Record(0x0201, p);
}

void WmfWriter::SetTextColor(QColor color)
{
    QByteArray p;
    PutColor(p, color);
    Record(0x0209, p);
}

void WmfWriter::IntersectClipRect(int l, int t, int r, int b)
{
    Record(0x0416, Words({b, r, t, l}));
}
void WmfWriter::ExcludeClipRect(int l, int t, int r, int b)
{
    Record(0x0415, Words({b, r, t, l}));
}
void WmfWriter::Rectangle(int l, int t, int r, int b)
{
    Record(0x041B, Words({b, r, t, l}));
}
void WmfWriter::Ellipse(int l, int t, int r, int b)
{
    Record(0x0418, Words({b, r, t, l}));
}
void WmfWriter::RoundRect(int l, int t, int r, int b, int w, int h)
{
    Record(0x061C, Words({h, w, b, r, t, l}));
}
void WmfWriter::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    // Reversed as a whole: end point, start point, then the box from bottom to left.
    Record(0x0817, Words({ye, xe, ys, xs, b, r, t, l}));
}
void WmfWriter::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Record(0x081A, Words({ye, xe, ys, xs, b, r, t, l}));
}
void WmfWriter::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Record(0x0830, Words({ye, xe, ys, xs, b, r, t, l}));
}
void WmfWriter::MoveTo(int x, int y)
{
    Record(0x0214, Words({y, x}));
}
void WmfWriter::LineTo(int x, int y)
{
    Record(0x0213, Words({y, x}));
}

void WmfWriter::Polygon(const QVector<QPoint>& points)
{
    // Unlike the fixed-size records, point lists are not reversed: the count comes first, then x
    // before y.
    QByteArray p;
    Put16(p, int(points.size()));
    for (const QPoint& pt : points) {
        Put16(p, pt.x());
        Put16(p, pt.y());
    }
    Record(0x0324, p);
}

void WmfWriter::Polyline(const QVector<QPoint>& points)
{
    QByteArray p;
    Put16(p, int(points.size()));
    for (const QPoint& pt : points) {
        Put16(p, pt.x());
        Put16(p, pt.y());
    }
    Record(0x0325, p);
}

void WmfWriter::PolyPolygon(const QVector<QVector<QPoint>>& polygons)
{
    QByteArray p;
    Put16(p, int(polygons.size()));
    // The counts of the polygons stand together before the first point. A triangle and a square
    // give 2, 3, 4 and then 7 points: 17 parameter words, 20 with the record head.
    for (const auto& poly : polygons)
        Put16(p, int(poly.size()));
    for (const auto& poly : polygons)
        for (const QPoint& pt : poly) {
            Put16(p, pt.x());
            Put16(p, pt.y());
        }
    Record(0x0538, p);
}

void WmfWriter::SetPixel(int x, int y, QColor color)
{
    QByteArray p;
    PutColor(p, color);
    Put16(p, y);
    Put16(p, x);
    Record(0x041F, p);
}

void WmfWriter::PatBlt(int x, int y, int w, int h, quint32 rop)
{
    QByteArray p;
    Put32(p, rop);
    Put16(p, h);
    Put16(p, w);
    Put16(p, y);
    Put16(p, x);
    Record(0x061D, p);
}

void WmfWriter::TextOut(int x, int y, const QByteArray& text)
{
    QByteArray p;
    // The count is in bytes, not characters, and leaves out the padding byte. The padding is
    // needed so that the position after the text starts on a word; ExtTextOut instead puts the
    // position first.
    Put16(p, int(text.size()));
    p.append(text);
    if (text.size() & 1)
        p.append('\0');
    Put16(p, y);
    Put16(p, x);
    Record(0x0521, p);
}

void WmfWriter::ExtTextOut(int x, int y, int options, QRect rect, const QByteArray& text,
                           const QVector<qint16>& dx)
{
    QByteArray p;
    Put16(p, y);
    Put16(p, x);
    Put16(p, int(text.size()));
    Put16(p, options);
    // Flags 2 (opaque) and 4 (clipped) use the rectangle. It is present only when one of them is
    // set, since a reader decides from the flags where the text begins.
    if (options & 0x0006) {
        Put16(p, rect.left());
        Put16(p, rect.top());
        // QRect::right() is left + width - 1, while GDI's right edge is exclusive. A rectangle at
        // 10 of width 20 is written as 10 and 30.
        Put16(p, rect.left() + rect.width());
        Put16(p, rect.top() + rect.height());
    }
    p.append(text);
    if (text.size() & 1)
        p.append('\0');
    for (qint16 d : dx)
        Put16(p, d);
    Record(0x0A32, p);
}

void WmfWriter::StretchDib(QRect dst, const QImage& image, int bpp, quint32 rop)
{
    QByteArray p;
    Put32(p, rop);
    Put16(p, 0); // DIB_RGB_COLORS
    Put16(p, image.height());
    Put16(p, image.width());
    // The source origin, 0 and 0: together with the full height and width before it, this takes
    // the whole picture.
    Put16(p, 0);
    Put16(p, 0);
    Put16(p, dst.height());
    Put16(p, dst.width());
    Put16(p, dst.y());
    Put16(p, dst.x());
    p.append(MakeDib(image, bpp));
    Record(0x0F43, p);
}

void WmfWriter::DibStretchBlt(QRect dst, const QImage& image, int bpp)
{
    QByteArray p;
    // A plain copy, the same operation StretchDib uses by default. This record has no colour-usage
    // word, so the source height follows directly.
    Put32(p, 0x00CC0020);
    Put16(p, image.height());
    Put16(p, image.width());
    Put16(p, 0);
    Put16(p, 0);
    Put16(p, dst.height());
    Put16(p, dst.width());
    Put16(p, dst.y());
    Put16(p, dst.x());
    p.append(MakeDib(image, bpp));
    Record(0x0B41, p);
}

// Works on a copy of the records, so the writer stays usable and can be finished again after more
// drawing.
QByteArray WmfWriter::Finish() const
{
    QByteArray body = records_;
    Put32(body, 3);
    Put16(body, 0); // end record
    QByteArray meta;
    Put16(meta, 1);
    Put16(meta, 9);
    Put16(meta, 0x0300);
    // The size in words of the 18-byte header and the records with the end record, without the
    // placeable header. Padding in Record keeps the byte count even.
    Put32(meta, quint32((18 + body.size()) / 2));
    Put16(meta, int(slots_.size()));
    Put32(meta, largestRecord_);
    Put16(meta, 0);
    QByteArray out;
    if (unitsPerInch_ > 0) {
        QByteArray head;
        Put32(head, 0x9AC6CDD7u);
        Put16(head, 0);
        Put16(head, bbox_.x());
        Put16(head, bbox_.y());
        Put16(head, bbox_.x() + bbox_.width());
        Put16(head, bbox_.y() + bbox_.height());
        Put16(head, unitsPerInch_);
        Put32(head, 0);
        // The checksum is the XOR of the ten words before it, so the fields above have to be
        // complete at this point.
        quint16 sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= quint16(uchar(head[2 * i]) | (uchar(head[2 * i + 1]) << 8));
        Put16(head, sum);
        out = head;
    }
    return out + meta + body;
}

TestWmfLayout MakeTestWmfLayout(QSize s)
{
    const int w = s.width(), h = s.height();
    // Takes percentages of the picture. The -1 is there because QRect includes its corner points.
    // At 200 x 150 the blue box spans x 10 to 89 and y 12 to 66, which is 80 x 55 pixels.
    auto box = [&](int l, int t, int r, int b) {
        return QRect(QPoint(w * l / 100, h * t / 100), QPoint(w * r / 100 - 1, h * b / 100 - 1));
    };
    TestWmfLayout l;
    l.blueRect = box(5, 8, 45, 45);
    l.redEllipse = box(55, 8, 95, 45);
    l.greenPie = box(5, 50, 30, 72);
    l.hatchBox = box(35, 50, 95, 72);
    l.textBox = box(5, 76, 95, 98);
    return l;
}

QByteArray MakeTestWmf(QSize s)
{
    const int u = 15; // units per pixel at 1440 units per inch
    const TestWmfLayout l = MakeTestWmfLayout(s);
    WmfWriter wmf(QRect(0, 0, s.width() * u, s.height() * u), 1440);
    auto L = [&](const QRect& r) { return QRect(r.x() * u, r.y() * u, r.width() * u, r.height() * u); };

    const int black = wmf.CreatePen(0, 0, Qt::black);
    // Pen style 5 draws nothing, so the shapes drawn with it have no outline.
    const int none = wmf.CreatePen(5, 0, Qt::black);
    const int blue = wmf.CreateSolidBrush(QColor(0, 0, 255));
    const int red = wmf.CreateSolidBrush(QColor(255, 0, 0));
    const int green = wmf.CreateSolidBrush(QColor(0, 128, 0));
    const int hatch = wmf.CreateBrush(2, Qt::black, 4);

    QRect r = L(l.blueRect);
    wmf.SelectObject(black);
    wmf.SelectObject(blue);
    wmf.Rectangle(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());

    wmf.SelectObject(none);
    wmf.SelectObject(red);
    r = L(l.redEllipse);
    wmf.Ellipse(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());

    wmf.SelectObject(green);
    r = L(l.greenPie);
    const int right = r.left() + r.width(), bottom = r.top() + r.height();
    const int cx = (r.left() + right) / 2, cy = (r.top() + bottom) / 2;
    // Arcs run counter-clockwise by default: starting at the middle of the right side and ending
    // at the top centre gives the upper-right quarter. Swapping the two points would give the
    // other three quarters.
    wmf.Pie(r.left(), r.top(), right, bottom, right, cy, cx, r.top());

    // In opaque mode the gaps between the hatch lines are filled with the background colour, here
    // white.
    wmf.SetBkMode(2);
    wmf.SetBkColor(Qt::white);
    wmf.SelectObject(hatch);
    r = L(l.hatchBox);
    // Without an outline, GDI fills a rectangle one pixel short on the right and bottom, so one
    // pixel is added to each.
    wmf.Rectangle(r.left(), r.top(), r.left() + r.width() + u, r.top() + r.height() + u);

    r = L(l.textBox);
    // Six characters have to fit the width, and a seventh share is left as margin. At 200 x 150
    // the box is 180 x 33, so the size is the smaller of 23 and 25.
    const int em = qMin(l.textBox.height() * 7 / 10, l.textBox.width() / 7);
    // A negative height asks for the character height rather than the cell height. Charset 128 is
    // Shift_JIS and must match the bytes ToShiftJis makes for TextOut.
    const int font = wmf.CreateFont(-em * u, QStringLiteral("ＭＳ Ｐゴシック"), 128);
    wmf.SelectObject(font);
    // Back to transparent, as the opaque mode set for the hatch would otherwise paint a box behind
    // the text.
    wmf.SetBkMode(1);
    wmf.SetTextColor(Qt::black);
    wmf.SetTextAlign(0);
    wmf.TextOut(r.left() + u, r.top() + u, ToShiftJis(QStringLiteral("日本語テスト")));
    return wmf.Finish();
}

QImage PhotoLike(QSize size, quint32 seed, int noise)
{
    QImage img = Gradient(size);
    // A fixed seed gives the same picture on each run.
    QRandomGenerator rng(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // With noise 64 this is -32 to 31. Green gets the opposite sign below, so the noise
            // shifts the hue as well as the brightness.
            const int n = int(rng.bounded(noise)) - noise / 2;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) - n, 255),
                           qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

// pixel() gives ARGB whatever the storage format, so alpha counts too. Two null images are equal.
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

QByteArray ExifOrientationBlock(int orientation)
{
    // The length is given because the text contains a zero byte.
    QByteArray b("MM\0*", 4);
    const auto put16 = [&b](quint16 v) {
        b.append(char(v >> 8));
        b.append(char(v & 0xff));
    };
    const auto put32 = [&](quint32 v) {
        put16(quint16(v >> 16));
        put16(quint16(v & 0xffff));
    };
    // The directory follows this 8-byte header directly; with its one entry the block is 26 bytes
    // long.
    put32(8);      // the first directory
    put16(1);      // one entry
    put16(0x0112); // Orientation
    put16(3);      // SHORT
    put32(1);      // one value
    // The value field has four bytes and a SHORT takes the first two, so in this byte order the
    // value comes before the filler.
    put16(quint16(orientation));
    put16(0); // the value's unused half
    put32(0); // no next directory
    return b;
}

// Each page adds its pixels, its bit depths and then its directory, whose position is patched into
// the link the previous page left open. With no pages only the 8-byte header remains, its
// directory offset 0.
QByteArray TiffWithPages(const QVector<QImage>& pages, int orientation, bool reducedCopies)
{
    QByteArray out("II*\0\0\0\0\0", 8);
    const auto put16 = [&out](int at, quint16 v) {
        out[at] = char(v & 0xff);
        out[at + 1] = char(v >> 8);
    };
    const auto put32 = [&out](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char((v >> (8 * i)) & 0xff);
    };
    int link = 4; // where the offset of the next directory goes
    for (int p = 0; p < pages.size(); ++p) {
        const QImage rgb = pages[p].convertToFormat(QImage::Format_RGB888);
        const int strip = int(out.size());
        // Copied row by row to leave out the bytes QImage adds to align rows to 4: at width 5 that
        // is 15 of 16.
        for (int y = 0; y < rgb.height(); ++y)
            out.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        // TIFF wants the offsets of directories and values to be even.
        if (out.size() % 2)
            out.append('\0');
        // Three SHORTs don't fit the entry's 4-byte value field, so they are stored here and tag
        // 258 holds their offset.
        const int bits = int(out.size());
        out.append(QByteArray("\x08\0\x08\0\x08\0", 6));
        struct Entry
        {
            quint16 tag, type;
            quint32 count, value;
        };
        QVector<Entry> entries{{254, 4, 1, quint32(p > 0 && reducedCopies ? 1 : 0)},
                               {256, 4, 1, quint32(rgb.width())},
                               {257, 4, 1, quint32(rgb.height())},
                               {258, 3, 3, quint32(bits)},
                               {259, 3, 1, 1},
                               {262, 3, 1, 2},
                               {273, 4, 1, quint32(strip)}};
        // TIFF entries must be sorted by tag, so 274 has to go in between 273 and 277; this is why
        // the list is built in two parts.
        if (p == 0 && orientation != 1)
            entries.append({274, 3, 1, quint32(orientation)});
        entries += {{277, 3, 1, 3},
                    {278, 4, 1, quint32(rgb.height())},
                    {279, 4, 1, quint32(rgb.width() * rgb.height() * 3)},
                    {284, 3, 1, 1}};
        const int dir = int(out.size());
        put32(link, quint32(dir));
        // An entry count, 12 bytes an entry, and 4 zero bytes that mean no further page unless the
        // next round fills them in. With 11 entries this is 138 bytes, and the link is at dir +
        // 134.
        out.append(QByteArray(2 + entries.size() * 12 + 4, '\0'));
        put16(dir, quint16(entries.size()));
        for (int i = 0; i < entries.size(); ++i) {
            const int at = dir + 2 + i * 12;
            put16(at, entries[i].tag);
            put16(at + 2, entries[i].type);
            put32(at + 4, entries[i].count);
            if (entries[i].type == 3 && entries[i].count == 1)
                put16(at + 8, quint16(entries[i].value));
            else
                put32(at + 8, entries[i].value);
        }
        link = dir + 2 + int(entries.size()) * 12;
    }
    return out;
}

QByteArray JpegWithOrientation(const QImage& image, int orientation)
{
    JpegOptions options;
    options.quality = 95;
    const QByteArray jpeg = EncodeJpeg(image, options);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + ExifOrientationBlock(orientation);
    QByteArray app1("\xff\xe1", 2);
    // The segment length counts its own two bytes but not the marker: 6 + 26 bytes of payload give
    // 34.
    const quint16 length = quint16(payload.size() + 2);
    app1.append(char(length >> 8));
    app1.append(char(length & 0xff));
    app1.append(payload);
    // The new segment goes right after the two-byte start-of-image marker, ahead of the segments
    // libjpeg wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

} // namespace TestPictures
