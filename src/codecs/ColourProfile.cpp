#include "codecs/ColourProfile.h"

#include "codecs/ContainerChunks.h"
#include "platform/Inflate.h"

#include <QColorSpace>
#include <QColorTransform>
#include <lcms2.h>
#include <libexif/exif-data.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A profile's bytes are bounded like the decoders' other side data: the
// largest camera and printer profiles stay far below this.
constexpr qint64 kMaxProfileBytes = 16LL << 20;

std::atomic<bool> managementOn{true};

// Pictures of this many pixels and more are converted by Little CMS on
// several threads.
constexpr qint64 kSharedPixels = 1 << 20;
constexpr int kMaxThreads = 4;

QByteArray SavedProfile(cmsHPROFILE profile)
{
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile of the given white point and primaries (x, y) with one
// power curve for the three channels.
QByteArray RgbProfile(const double white[2], const double primaries[6], double gamma)
{
    const cmsCIExyY w{white[0], white[1], 1.0};
    const cmsCIExyYTRIPLE p{{primaries[0], primaries[1], 1.0},
                            {primaries[2], primaries[3], 1.0},
                            {primaries[4], primaries[5], 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    if (!curve)
        return QByteArray();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    QByteArray bytes = SavedProfile(cmsCreateRGBProfile(&w, &p, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

constexpr double kD65[2] = {0.3127, 0.3290};
constexpr double kSrgbPrimaries[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

// How one profile's pixels become the target's: Qt's own transform where Qt
// reads both profiles whole (matrix and curves, what cameras and screens
// mostly carry; on a 12-megapixel photograph it takes about a fifth of
// Little CMS's time), else Little CMS's (lookup tables and the version 4
// profiles Qt does not take). Neither: nothing to do.
struct Transform
{
    QColorTransform qt;
    std::shared_ptr<void> lcms;
    bool Does() const { return lcms || !qt.isIdentity(); }
};

// The transforms made so far, by target and source profile. Little CMS's
// are made without its one-pixel cache so that threads may share them; one
// in use stays alive when the cache lets it go.
class TransformCache
{
public:
    static TransformCache& Instance()
    {
        static TransformCache* cache = new TransformCache;
        return *cache;
    }

    Transform Find(const QByteArray& icc, ColourTarget target)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Key key{int(target), icc};
        if (auto it = made_.find(key); it != made_.end())
            return it->second;
        // Profiles come and go with the folders seen; a long session is
        // not let to hoard them.
        if (made_.size() >= kMaxKept)
            made_.clear();
        Transform transform = Make(icc, target);
        made_.emplace(key, transform);
        return transform;
    }

    void SetScreen(const QByteArray& icc)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        screen_ = icc;
        made_.clear();
    }

private:
    static constexpr size_t kMaxKept = 64;
    using Key = std::pair<int, QByteArray>;

    // Nothing when the source is damaged, not RGB, or is the target itself.
    Transform Make(const QByteArray& icc, ColourTarget target) const
    {
        const QByteArray targetIcc = target == ColourTarget::Screen ? screen_ : QByteArray();
        if (icc == targetIcc)
            return {};
        // Little CMS checks the profile first: Qt's reader warns of every
        // damaged one.
        cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        if (!source)
            return {};
        const cmsProfileClassSignature cls = cmsGetDeviceClass(source);
        if (cmsGetColorSpace(source) != cmsSigRgbData || cls == cmsSigLinkClass ||
            cls == cmsSigAbstractClass || cls == cmsSigNamedColorClass) {
            cmsCloseProfile(source);
            return {};
        }
        cmsHPROFILE sink = nullptr;
        if (!targetIcc.isEmpty()) {
            sink = cmsOpenProfileFromMem(targetIcc.constData(), cmsUInt32Number(targetIcc.size()));
            if (sink && cmsGetColorSpace(sink) != cmsSigRgbData) {
                cmsCloseProfile(sink);
                sink = nullptr;
            }
        }
        Transform t;
        const QColorSpace from = QColorSpace::fromIccProfile(icc);
        // A screen profile that cannot be used counts as sRGB.
        const QColorSpace to = sink ? QColorSpace::fromIccProfile(targetIcc) : QColorSpace(QColorSpace::SRgb);
        if (from.isValid() && to.isValid()) {
            // A profile that is the target itself (as many cameras embed
            // sRGB) changes nothing worth a pass over the pixels.
            if (from != to)
                t.qt = from.transformationToColorSpace(to);
        } else {
            if (!sink)
                sink = cmsCreate_sRGBProfile();
            // QImage's RGB32 and ARGB32 lie in memory as B, G, R, A.
            if (cmsHTRANSFORM made =
                    sink ? cmsCreateTransform(source, TYPE_BGRA_8, sink, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                              cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOOPTIMIZE)
                         : nullptr)
                t.lcms = std::shared_ptr<void>(
                    made, [](void* x) { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(x)); });
        }
        cmsCloseProfile(source);
        if (sink)
            cmsCloseProfile(sink);
        return t;
    }

    std::mutex mutex_;
    QByteArray screen_;
    std::map<Key, Transform> made_;
};

} // namespace

void SetColourManagement(bool on)
{
    managementOn.store(on, std::memory_order_relaxed);
}

bool ColourManagement()
{
    return managementOn.load(std::memory_order_relaxed);
}

void SetScreenProfile(const QByteArray& icc)
{
    TransformCache::Instance().SetScreen(icc);
}

QByteArray JpegColourProfile(QByteArrayView file)
{
    // Segment number (1 based) to its part of the profile.
    std::map<int, QByteArrayView> parts;
    int count = 0;
    bool consistent = true;
    if (!ForEachJpegSegment(file, [&](const ContainerChunk& c) {
            if (c.cut)
                return false;
            const QByteArrayView body = c.body;
            if (uchar(c.type[0]) == 0xE2 && body.size() > 14 &&
                std::memcmp(body.data(), "ICC_PROFILE\0", 12) == 0) {
                const int seq = uchar(body[12]), total = uchar(body[13]);
                if (seq < 1 || seq > total || (count && total != count) || parts.count(seq))
                    consistent = false;
                count = total;
                parts[seq] = body.sliced(14);
            }
            return true;
        }))
        return QByteArray();
    const qsizetype n = file.size();
    // The EXIF block is an APP1 segment near the start, at most 64 KB.
    if (count == 0)
        return ExifNamesAdobeRgb(file.first(std::min<qsizetype>(n, 128 * 1024))) ? AdobeRgbProfile()
                                                                                 : QByteArray();
    if (!consistent || int(parts.size()) != count)
        return QByteArray();
    QByteArray icc;
    for (const auto& [seq, part] : parts)
        icc.append(part);
    return icc;
}

QByteArray PngColourProfile(QByteArrayView file)
{
    double gamma = 0;
    bool hasChrm = false;
    double chrm[8] = {};
    // Set when a chunk settles what the picture is: its own profile, or sRGB.
    std::optional<QByteArray> settled;
    const bool png = ForEachPngChunk(file, [&](const ContainerChunk& c) {
        const char* body = c.body.data();
        const qsizetype length = c.body.size();
        if (c.type == "IDAT" || c.type == "IEND")
            return false;
        if (c.type == "iCCP") {
            // A name of 1 to 79 bytes, its end, the method (0: zlib), the data.
            const void* end = std::memchr(body, 0, std::min<qsizetype>(length, 80));
            const qsizetype nameLength = end ? static_cast<const char*>(end) - body : length;
            if (!end || nameLength + 2 > length || body[nameLength + 1] != 0) {
                settled = QByteArray();
            } else {
                const auto icc = InflateZlib(QByteArrayView(body + nameLength + 2, length - nameLength - 2),
                                             kMaxProfileBytes);
                settled = icc ? *icc : QByteArray();
            }
            return false;
        }
        if (c.type == "sRGB") {
            settled = QByteArray();
            return false;
        }
        if (c.type == "gAMA" && length == 4)
            gamma = Big32(body) / 100000.0;
        if (c.type == "cHRM" && length == 32) {
            hasChrm = true;
            for (int i = 0; i < 8; ++i)
                chrm[i] = Big32(body + 4 * i) / 100000.0;
        }
        return true;
    });
    if (!png)
        return QByteArray();
    if (settled)
        return *settled;
    if (gamma <= 0.01 || gamma > 10)
        gamma = 0; // not recorded, or no sensible curve
    bool srgbPrimaries = !hasChrm;
    if (hasChrm) {
        srgbPrimaries = std::abs(chrm[0] - kD65[0]) < 0.005 && std::abs(chrm[1] - kD65[1]) < 0.005;
        for (int i = 0; i < 6; ++i)
            srgbPrimaries = srgbPrimaries && std::abs(chrm[2 + i] - kSrgbPrimaries[i]) < 0.005;
        for (double v : chrm)
            if (v <= 0 || v >= 1)
                return QByteArray();
    }
    // The curve of 1/2.2 is how a PNG says sRGB without the chunk.
    const bool srgbCurve = gamma == 0 || std::abs(gamma - 1 / 2.2) < 0.005;
    if (srgbPrimaries && srgbCurve)
        return QByteArray();
    return RgbProfile(hasChrm ? chrm : kD65, hasChrm ? chrm + 2 : kSrgbPrimaries,
                      gamma == 0 ? 2.2 : 1 / gamma);
}

QByteArray WebpColourProfile(QByteArrayView file)
{
    QByteArray profile;
    ForEachWebpChunk(file, [&](const ContainerChunk& c) {
        if (c.type == "ICCP")
            profile = c.body.toByteArray();
        else if (c.type == "EXIF" && ExifNamesAdobeRgb(c.body))
            profile = AdobeRgbProfile();
        return profile.isEmpty();
    });
    return profile;
}

bool ExifNamesAdobeRgb(QByteArrayView data)
{
    if (data.size() < 8)
        return false;
    QByteArray marked;
    const bool jpeg = uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8;
    if (!jpeg && std::memcmp(data.data(), "Exif\0\0", 6) != 0) {
        marked = QByteArray("Exif\0\0", 6) + data.toByteArray();
        data = marked;
    }
    ExifData* ed =
        exif_data_new_from_data(reinterpret_cast<const unsigned char*>(data.data()),
                                static_cast<unsigned int>(std::min<qsizetype>(data.size(), 1 << 30)));
    if (!ed)
        return false;
    const ExifByteOrder order = exif_data_get_byte_order(ed);
    int space = 0;
    if (ExifEntry* e = exif_content_get_entry(ed->ifd[EXIF_IFD_EXIF], EXIF_TAG_COLOR_SPACE);
        e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->data && e->size >= 2)
        space = exif_get_short(e->data, order);
    bool r03 = false;
    // Tag 1 is also the GPS latitude's reference: only the interoperability
    // directory's counts.
    if (ExifEntry* e =
            exif_content_get_entry(ed->ifd[EXIF_IFD_INTEROPERABILITY], EXIF_TAG_INTEROPERABILITY_INDEX);
        e && e->data && e->size >= 3)
        r03 = std::memcmp(e->data, "R03", 3) == 0;
    exif_data_unref(ed);
    return space == 2 || (space == 0xFFFF && r03);
}

QByteArray AdobeRgbProfile()
{
    static const QByteArray profile = [] {
        constexpr double primaries[6] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
        return RgbProfile(kD65, primaries, 563.0 / 256.0);
    }();
    return profile;
}

void ConvertColours(QImage& image, const QByteArray& icc, ColourTarget target)
{
    if (icc.isEmpty() || image.isNull() || !ColourManagement())
        return;
    const Transform transform = TransformCache::Instance().Find(icc, target);
    if (!transform.Does())
        return;
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) {
        QImage converted =
            image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (converted.isNull())
            return; // no memory for the copy: shown as decoded
        image = std::move(converted);
    }
    if (transform.lcms) {
        // Little CMS is used unoptimised (its resampled tables stray by up to
        // ten levels near the gamut's edge): a large picture is shared out.
        uchar* const bits = image.bits(); // detached here, once, not on the helpers
        const qsizetype stride = image.bytesPerLine();
        const cmsUInt32Number w = cmsUInt32Number(image.width());
        const auto rows = [bits, stride, w, &transform](int from, int to) {
            for (int y = from; y < to; ++y) {
                uchar* line = bits + y * stride;
                cmsDoTransform(static_cast<cmsHTRANSFORM>(transform.lcms.get()), line, line, w);
            }
        };
        const int h = image.height();
        const int parts = qint64(image.width()) * h >= kSharedPixels
                              ? std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxThreads)
                              : 1;
        std::vector<std::thread> helpers;
        int started = 1;
        try {
            for (; started < parts; ++started)
                helpers.emplace_back(rows, h * started / parts, h * (started + 1) / parts);
        } catch (const std::system_error&) {
            // No thread to be had: the rest is done here.
        }
        rows(0, h / parts);
        rows(h * started / parts, h);
        for (std::thread& t : helpers)
            t.join();
    } else {
        image.applyColorTransform(transform.qt);
    }
    image.setColorSpace(QColorSpace());
}
