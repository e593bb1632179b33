#include "codecs/HeifDecoder.h"

#include "codecs/DecodeParts.h"
#include "codecs/HeifItems.h"
#include "codecs/HevcDecoding.h"
#include "codecs/Pictures.h"

#include <QColorSpace>

#include <algorithm>
#include <libheif/heif.h>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace DecodeParts;

struct ContextFree
{
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree
{
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree
{
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree
{
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<const heif_image_handle, HandleFree>;
using Image = std::unique_ptr<const heif_image, ImageFree>;

QString Text(const heif_error& e)
{
    return e.message && *e.message ? QString::fromUtf8(e.message) : QStringLiteral("画像を読み込めません。");
}

QSize SizeOf(const heif_image_handle* h)
{
    return QSize(heif_image_handle_get_width(h), heif_image_handle_get_height(h));
}

QString MismatchText(QSize coded, QSize declared)
{
    return QStringLiteral("符号化された画像は %1 x %2 で、ファイルが示す %3 x %4 と違います。")
        .arg(coded.width())
        .arg(coded.height())
        .arg(declared.width())
        .arg(declared.height());
}

bool SameWay(QSize a, QSize b)
{
    const auto way = [](QSize s) { return s.width() > s.height() ? 1 : s.width() < s.height() ? -1 : 0; };
    return way(a) == way(b);
}

// The smallest thumbnail at least minSize, null when none is. A thumbnail
// that lies the other way than its primary was written without the
// primary's rotation and is never used.
Handle SmallestThumbnail(const heif_image_handle* primary, QSize minSize, heif_item_id* chosenId)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0)
        return nullptr;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    const QSize primarySize = SizeOf(primary);
    Handle best;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* h = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[size_t(i)], &h).code != heif_error_Ok || !h)
            continue;
        Handle thumb(h);
        const QSize size = SizeOf(h);
        if (!Covers(size, minSize) || !SameWay(size, primarySize) || !Covers(primarySize, size))
            continue;
        if (!best || qint64(size.width()) * size.height() <
                         qint64(SizeOf(best.get()).width()) * SizeOf(best.get()).height()) {
            best = std::move(thumb);
            *chosenId = ids[size_t(i)];
        }
    }
    return best;
}

// What decoding the picture of handle takes beyond the file: the codec's
// planes and its reference copy, one more set for a transform, the
// interleaved RGB(A) the library converts to (of 16 bits a sample first when
// the picture has more than 8), and the result.
struct Needs
{
    qint64 total = 0;
    qint64 codec = 0; // of total, the codec's own planes
};
Needs BytesNeeded(const heif_image_handle* h)
{
    const double pixels = double(heif_image_handle_get_width(h)) * heif_image_handle_get_height(h);
    const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(h),
                              heif_image_handle_get_chroma_bits_per_pixel(h));
    const qint64 sample = bits > 8 ? 2 : 1;
    const qint64 planes = (3 + (heif_image_handle_has_alpha_channel(h) ? 1 : 0)) * sample;
    return {BytesFor(pixels, double(planes * 3 + 4 * sample + 4)), BytesFor(pixels, double(planes))};
}

void TakeColorSpace(const heif_image_handle* h, QImage& image)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(h);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return;
    const size_t size = heif_image_handle_get_raw_color_profile_size(h);
    if (size == 0 || size > (4u << 20))
        return;
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_raw_color_profile(h, icc.data()).code != heif_error_Ok)
        return;
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    if (space.isValid())
        image.setColorSpace(space);
}

// The picture of h; for a thumbnail (minSize valid) only every n-th pixel
// of every n-th row, the middle of each n x n block, for the largest n that
// still covers minSize: the whole picture is never copied out of libheif's.
QImage Decode(const heif_image_handle* h, QSize minSize, QString* error, const DecodeControl& control)
{
    const bool alpha = heif_image_handle_has_alpha_channel(h);
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    const heif_error e =
        heif_decode_image(h, &raw, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    Image decoded(raw);
    if (e.code != heif_error_Ok || !raw) {
        *error = Text(e);
        return QImage();
    }
    if (control.Cancelled()) {
        *error = CancelledText();
        return QImage();
    }
    const int w = heif_image_get_width(raw, heif_channel_interleaved);
    const int hgt = heif_image_get_height(raw, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!plane || w <= 0 || hgt <= 0 ||
        heif_image_get_bits_per_pixel_range(raw, heif_channel_interleaved) != 8 ||
        stride < w * (alpha ? 4 : 3)) {
        *error = QStringLiteral("ライブラリが 8 ビットの画像を返しませんでした。");
        return QImage();
    }
    // libheif takes the size from the file's header but decodes what the
    // coded stream holds: a file whose two disagree is damaged.
    if (QSize(w, hgt) != SizeOf(h)) {
        *error = MismatchText(QSize(w, hgt), SizeOf(h));
        return QImage();
    }
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(h);
    const int step = SampleStep(QSize(w, hgt), minSize);
    const QSize outSize = SampledSize(QSize(w, hgt), step);
    QImage image = NewPicture(outSize, !alpha          ? QImage::Format_RGB32
                                       : premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_ARGB32);
    if (image.isNull()) {
        *error = QStringLiteral("%1 x %2 の画像を作るメモリが足りません。")
                     .arg(outSize.width())
                     .arg(outSize.height());
        return QImage();
    }
    const int bytes = alpha ? 4 : 3;
    for (int oy = 0; oy < outSize.height(); ++oy) {
        const int y = SampledAt(oy, step, hgt);
        const uint8_t* row = plane + qsizetype(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(oy));
        for (int ox = 0; ox < outSize.width(); ++ox) {
            const uint8_t* in = row + qsizetype(SampledAt(ox, step, w)) * bytes;
            out[ox] = alpha ? qRgba(in[0], in[1], in[2], in[3]) : qRgb(in[0], in[1], in[2]);
        }
    }
    if (premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    TakeColorSpace(h, image);
    return image;
}

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        heif_init(nullptr);
        HevcDecoding::Register();
    });
}

} // namespace

QImage DecodeHeifFile(const QString& path, QSize minSize, QSize* fullSize, QString* error,
                      const DecodeControl& control)
{
    QString text;
    QImage image;
    [&] {
        QByteArray bytes;
        if (!ReadWhole(path, control.memoryBudget, control, &bytes, &text))
            return;
        InitOnce();
        Context context(heif_context_alloc());
        if (!context) {
            text = QStringLiteral("ファイルを読み込むメモリが足りません。");
            return;
        }
        // Grid tiles decoded on this thread, where the HEVC budget is open;
        // the thumbnail run and the read-ahead decode several files at once.
        heif_context_set_max_decoding_threads(context.get(), 0);
        heif_error e = heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                  size_t(bytes.size()), nullptr);
        if (e.code != heif_error_Ok) {
            text = Text(e);
            return;
        }
        heif_image_handle* p = nullptr;
        e = heif_context_get_primary_image_handle(context.get(), &p);
        Handle primary(p);
        if (e.code != heif_error_Ok || !p) {
            text = Text(e);
            return;
        }
        const QSize full = SizeOf(p);
        if (full.isEmpty()) {
            text = QStringLiteral("ファイルに画像の大きさがありません。");
            return;
        }
        heif_item_id chosenId = 0;
        heif_context_get_primary_image_ID(context.get(), &chosenId);
        Handle thumbnail = minSize.isValid() ? SmallestThumbnail(p, minSize, &chosenId) : nullptr;
        const heif_image_handle* chosen = thumbnail ? thumbnail.get() : p;
        // libheif allocates a grid's or an overlay's picture by the size in
        // the item's own data: none that decoding the chosen picture composes
        // may pass the size the budget is worked out from (either way round:
        // ispe may be read turned).
        const QSize declared(heif_image_handle_get_ispe_width(chosen),
                             heif_image_handle_get_ispe_height(chosen));
        for (const ComposedItem& item : ComposedItemsOf(bytes, chosenId)) {
            const QSize s = item.size;
            const bool within = (s.width() <= declared.width() && s.height() <= declared.height()) ||
                                (s.width() <= declared.height() && s.height() <= declared.width());
            if (!item.readable || !within) {
                text = item.readable ? MismatchText(s, declared) : QStringLiteral("画像を読み込めません。");
                return;
            }
        }
        const Needs needs = BytesNeeded(chosen);
        const qint64 need = bytes.size() + needs.total;
        if (need > control.memoryBudget) {
            text = OverBudgetText(full, need, control.memoryBudget);
            return;
        }
        if (control.Cancelled()) {
            text = CancelledText();
            return;
        }
        // The coded stream may ask for more than the header says: the HEVC
        // decoder may use the codec's share and what the budget leaves.
        const qint64 besides = need - needs.codec;
        HevcDecoding::Budget hevc(control.memoryBudget - besides);
        image = Decode(chosen, minSize, &text, control);
        if (hevc.Refused()) {
            image = QImage();
            text = OverBudgetText(hevc.RefusedSize(), besides + hevc.RefusedNeed(), control.memoryBudget);
        }
        if (!image.isNull() && fullSize)
            *fullSize = full;
    }();
    if (image.isNull() && error)
        *error = text.isEmpty() ? QStringLiteral("画像を読み込めません。") : text;
    return image;
}
