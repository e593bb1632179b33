#include "codecs/TiffRows.h"

#include "codecs/DecodeParts.h"
#include "codecs/Orientation.h"
#include "codecs/Pictures.h"

#include <QColorSpace>
#include <QIODevice>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace DecodeParts;

// What libtiff reports goes here rather than to stderr; the first error is
// the one that says what is wrong.
struct Messages
{
    char error[200] = {};
};

QString CorruptText(const Messages& m)
{
    return m.error[0] ? QStringLiteral("TIFF の画像が壊れています: %1").arg(QString::fromLocal8Bit(m.error))
                      : QStringLiteral("TIFF の画像が壊れています。");
}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* m = static_cast<Messages*>(user);
    if (!m->error[0]) {
        char text[160];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(m->error, sizeof m->error, "%s: %s", module ? module : "", text);
    }
    return 1; // nothing more is printed
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

tsize_t ReadProc(thandle_t handle, tdata_t to, tsize_t size)
{
    return static_cast<QIODevice*>(handle)->read(static_cast<char*>(to), size);
}

tsize_t WriteProc(thandle_t, tdata_t, tsize_t)
{
    return -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* device = static_cast<QIODevice*>(handle);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += device->pos();
    else if (whence == SEEK_END)
        to += device->size();
    if (to < 0 || !device->seek(to))
        return toff_t(-1);
    return toff_t(device->pos());
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    return toff_t(static_cast<QIODevice*>(handle)->size());
}

int MapProc(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void UnmapProc(thandle_t, tdata_t, toff_t) {}

struct CloseTiff
{
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct FreeOptions
{
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// Qt's reader reads these by their own rows: a bilevel, grey or palette
// picture of one sample, and every kind of more than 8 bits a sample (the
// RGBA reader would round those differently).
bool QtReadsOwnRows(TIFF* tiff)
{
    uint16_t photometric = 0, bits = 1, samples = 1;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return true;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    if ((grey || photometric == PHOTOMETRIC_PALETTE) && samples == 1 && (bits == 1 || bits == 8))
        return true;
    return bits > 8;
}

// The format Qt's reader gives the RGBA reader's pixels: libtiff returns
// premultiplied alpha wherever the file says what its alpha is.
QImage::Format FormatOf(TIFF* tiff)
{
    uint16_t samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (samples < 4)
        return QImage::Format_RGB32;
    uint16_t count = 0;
    uint16_t* extra = nullptr;
    const bool said = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &extra) && count && extra &&
                      extra[0] != EXTRASAMPLE_UNSPECIFIED;
    return said ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
}

} // namespace

TiffReduced DecodeTiffReduced(QIODevice* file, bool turnByTag,
                              const std::function<QSize(QSize upright)>& minSizeFor, QString* error,
                              const DecodeControl& control)
{
    TiffReduced r;
    if (!minSizeFor)
        return r;
    Messages messages;
    std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    if (!options)
        return r;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &messages);
    // No single buffer of libtiff's may pass the budget.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(control.memoryBudget));
    // "m": no mapping, every byte comes through the (cancellable) device.
    std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpenExt("tiff", "rm", file, ReadProc, WriteProc, SeekProc,
                                                            CloseProc, SizeProc, MapProc, UnmapProc,
                                                            options.get()));
    if (!tiff) {
        // Qt's reader opens it with the same library: it would fail the
        // same way, only printing why.
        r.handled = true;
        SetError(error, CorruptText(messages));
        return r;
    }
    if (QtReadsOwnRows(tiff.get()))
        return r;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
        width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX))
        return r;
    const QSize stored{int(width), int(height)};
    uint16_t tag = 1;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &tag);
    const int orientation = turnByTag && tag >= 1 && tag <= 8 ? tag : 1;
    const int step =
        SampleStep(stored, UprightSize(minSizeFor(UprightSize(stored, orientation)), orientation));
    if (step < 2)
        return r;
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tiff.get(), why))
        return r; // the whole decode says what is wrong
    // A band is a strip, or a row of tiles, decoded at once.
    uint32_t band = 0;
    qint64 coded = 0; // libtiff's own buffer of one strip or tile
    if (TIFFIsTiled(tiff.get())) {
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &band);
        coded = TIFFTileSize64(tiff.get());
    } else {
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &band);
        coded = TIFFStripSize64(tiff.get());
    }
    band = std::clamp<uint32_t>(band, 1, height);
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    const int planes = planar == PLANARCONFIG_SEPARATE ? std::max<int>(samples, 2) : 2;
    r.handled = true;
    r.stored = stored;
    r.orientation = orientation;
    const QSize outSize = SampledSize(stored, step);
    // The band as RGBA, libtiff's coded strip or tile (one a plane when the
    // planes are apart, else room for two), the small picture and its copy
    // on the background.
    const qint64 need = BytesFor(double(width) * band, 4) + BytesFor(double(coded), planes) +
                        BytesFor(double(outSize.width()) * outSize.height(), 8);
    if (need > control.memoryBudget) {
        SetError(error, OverBudgetText(stored, need, control.memoryBudget));
        return r;
    }
    TIFFRGBAImage rgba;
    if (!TIFFRGBAImageBegin(&rgba, tiff.get(), 1, why)) {
        SetError(error, QStringLiteral("TIFF の画像が壊れています: %1").arg(QString::fromLocal8Bit(why)));
        return r;
    }
    // Asked in the file's own orientation, libtiff flips nothing, as for Qt's
    // reader; the caller turns the small picture.
    rgba.req_orientation = rgba.orientation;
    QImage image = NewPicture(outSize, FormatOf(tiff.get()));
    std::vector<uint32_t> pixels;
    if (!image.isNull()) {
        try {
            pixels.resize(size_t(width) * band);
        } catch (const std::bad_alloc&) {
            image = QImage();
        }
    }
    if (image.isNull()) {
        TIFFRGBAImageEnd(&rgba);
        SetError(error, QStringLiteral("画像を作るメモリが足りません。"));
        return r;
    }
    std::vector<int> columns(size_t(outSize.width()));
    for (int x = 0; x < outSize.width(); ++x)
        columns[size_t(x)] = SampledAt(x, step, stored.width());
    bool ok = true;
    int next = 0; // the next output row
    for (uint32_t top = 0; top < height && next < outSize.height(); top += band) {
        if (control.step)
            control.step();
        if (control.Cancelled()) {
            TIFFRGBAImageEnd(&rgba);
            SetError(error, CancelledText());
            return r;
        }
        const uint32_t rows = std::min(band, height - top);
        auto wanted = [&] { return SampledAt(next, step, stored.height()); };
        // A band without a wanted row is not decoded at all.
        if (uint32_t(wanted()) >= top + rows)
            continue;
        rgba.row_offset = int(top);
        rgba.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba, pixels.data(), width, rows)) {
            ok = false;
            break;
        }
        // The raster of the top-left orientation holds its rows top down.
        for (; next < outSize.height() && uint32_t(wanted()) < top + rows; ++next) {
            const uint32_t* in = pixels.data() + size_t(uint32_t(wanted()) - top) * width;
            auto* o = reinterpret_cast<QRgb*>(image.scanLine(next));
            for (int x = 0; x < outSize.width(); ++x) {
                const uint32_t p = in[columns[size_t(x)]];
                o[x] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
            }
        }
    }
    TIFFRGBAImageEnd(&rgba);
    if (!ok && control.Cancelled()) {
        SetError(error, CancelledText());
        return r;
    }
    if (!ok || next != outSize.height()) {
        SetError(error, CorruptText(messages));
        return r;
    }
    uint32_t iccSize = 0;
    const void* icc = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize) {
        const QColorSpace space =
            QColorSpace::fromIccProfile(QByteArray(static_cast<const char*>(icc), qsizetype(iccSize)));
        if (space.isValid())
            r.profile = space.iccProfile();
    }
    r.image = std::move(image);
    return r;
}
