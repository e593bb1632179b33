// HEIC's HEVC pictures through our own libde265 decoder: the same planes as
// libheif's built-in libde265 plugin gives for every layout the encoders
// Debian ships write, and coded streams that ask for more memory than their
// container says refused within the budget.
#include "codecs/HeifDecoder.h"
#include "codecs/HevcDecoding.h"
#include "common/ProcessMemory.h"
#include "common/TestModernFiles.h"
#include "common/TestPictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <libheif/heif.h>

#include <functional>
#include <memory>

using namespace TestPictures;

namespace {

// These ids go into decoder_id, by which libheif looks up a registered decoder, so each must match
// the id its plugin registers exactly.
const char* kBuiltIn = "libde265";
const char* kOurs = "tarnivo-libde265";

// One deleter with an overload for each libheif type, so Owned<T> picks the matching release
// function at compile time. unique_ptr doesn't call it for null, so a handle that was never filled
// in costs nothing.
struct Freed
{
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template <typename T> using Owned = std::unique_ptr<T, Freed>;

// On failure image is null and error holds the reason. Tests check image first and use error only
// as the message.
struct Decoded
{
    Owned<heif_image> image;
    QString error;
};

// The picture of the primary item (or its first thumbnail) decoded by the
// named decoder, in the layout of chroma (420, 422, 444, or 400 for grey;
// with the alpha plane when there is one), or as interleaved 8-bit RGB(A).
Decoded DecodeWith(const QString& path, const char* decoder, bool thumbnail, bool rgb, int chroma = 420)
{
    Decoded out;
    Owned<heif_context> context(heif_context_alloc());
    // Zero makes libheif decode in the calling thread; one would already start a background
    // thread.
    heif_context_set_max_decoding_threads(context.get(), 0);
    heif_error e = heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr);
    heif_image_handle* h = nullptr;
    // Each step runs only if the one before succeeded, so e keeps the first error and h stays null
    // after a failed read.
    if (e.code == heif_error_Ok)
        e = heif_context_get_primary_image_handle(context.get(), &h);
    Owned<heif_image_handle> primary(h);
    if (e.code == heif_error_Ok && thumbnail) {
        // Room for a single id is passed, and the call returns how many it filled in, so anything
        // but 1 means there is no thumbnail.
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_thumbnail_IDs(h, &id, 1) != 1)
            return {nullptr, QStringLiteral("no thumbnail")};
        heif_image_handle* t = nullptr;
        e = heif_image_handle_get_thumbnail(h, id, &t);
        // The thumbnail's handle replaces the picture's, which is released here, so h must not be
        // used below. This comes before the error check: after a failure t is null and primary
        // simply ends up empty.
        primary.reset(t);
    }
    if (e.code != heif_error_Ok)
        return {nullptr, QString::fromUtf8(e.message)};
    Owned<heif_decoding_options> options(heif_decoding_options_alloc());
    // Null leaves the choice to libheif, which sameAsBuiltIn uses for its third decode.
    options->decoder_id = decoder;
    // Planes keep the file's own depth so that 10-bit samples are compared in full; only the RGB
    // form is brought down to 8 bits.
    options->convert_hdr_to_8bit = rgb ? 1 : 0;
    // Asked of the handle that will be decoded, which is the thumbnail's when one was wanted.
    const bool alpha = heif_image_handle_has_alpha_channel(primary.get());
    heif_image* image = nullptr;
    // For planes the caller passes the chroma the file was written with. Asking for another would
    // make libheif convert, and the comparison would then cover the conversion as well as the
    // decoder.
    const heif_colorspace space = rgb             ? heif_colorspace_RGB
                                  : chroma == 400 ? heif_colorspace_monochrome
                                                  : heif_colorspace_YCbCr;
    const heif_chroma layout = rgb ? (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB)
                               : chroma == 400 ? heif_chroma_monochrome
                               : chroma == 422 ? heif_chroma_422
                               : chroma == 444 ? heif_chroma_444
                                               : heif_chroma_420;
    e = heif_decode_image(primary.get(), &image, space, layout, options.get());
    // Taken over before the error is looked at, so whatever the call handed back is released on
    // both paths.
    out.image.reset(image);
    if (e.code != heif_error_Ok)
        out.error = QString::fromUtf8(e.message);
    return out;
}

// Where the two pictures differ first, empty when every plane is the same.
QString Difference(const heif_image* a, const heif_image* b)
{
    // Checked first because the loop below assumes both pictures are laid out alike.
    if (heif_image_get_colorspace(a) != heif_image_get_colorspace(b) ||
        heif_image_get_chroma_format(a) != heif_image_get_chroma_format(b))
        return QStringLiteral("different layouts");
    // Covers both forms DecodeWith asks for: separate planes, of which grey has only Y, and the
    // single interleaved channel of RGB or RGBA.
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_Alpha,
                                     heif_channel_interleaved};
    // Counts the channels really compared, so that two pictures with none of them are reported
    // instead of passing as equal.
    int compared = 0;
    for (heif_channel c : channels) {
        if (heif_image_has_channel(a, c) != heif_image_has_channel(b, c))
            return QStringLiteral("channel %1 in one only").arg(int(c));
        if (!heif_image_has_channel(a, c))
            continue;
        const int w = heif_image_get_width(a, c), h = heif_image_get_height(a, c);
        // This is the storage size, 16 for a 10-bit sample and 24 for interleaved RGB. The number
        // of bits in use is the separate range value, compared below.
        const int bits = heif_image_get_bits_per_pixel(a, c);
        if (w != heif_image_get_width(b, c) || h != heif_image_get_height(b, c) ||
            bits != heif_image_get_bits_per_pixel(b, c) ||
            heif_image_get_bits_per_pixel_range(a, c) != heif_image_get_bits_per_pixel_range(b, c))
            return QStringLiteral("channel %1: %2 x %3 of %4 bits against %5 x %6 of %7")
                .arg(int(c))
                .arg(w)
                .arg(h)
                .arg(bits)
                .arg(heif_image_get_width(b, c))
                .arg(heif_image_get_height(b, c))
                .arg(heif_image_get_bits_per_pixel(b, c));
        // Each picture has its own stride, so rows are found separately in the two.
        int sa = 0, sb = 0;
        const uint8_t* pa = heif_image_get_plane_readonly(a, c, &sa);
        const uint8_t* pb = heif_image_get_plane_readonly(b, c, &sb);
        // Only the bytes that hold pixels, since the padding up to the stride may differ. A row 96
        // wide takes 96 x 2 = 192 bytes at 10 bits and 96 x 3 = 288 as RGB.
        const size_t row = size_t(w) * size_t((bits + 7) / 8);
        for (int y = 0; y < h; ++y)
            if (memcmp(pa + qsizetype(y) * sa, pb + qsizetype(y) * sb, row) != 0)
                return QStringLiteral("channel %1 differs on row %2").arg(int(c)).arg(y);
        ++compared;
    }
    if (compared == 0)
        return QStringLiteral("no planes");
    heif_color_profile_nclx* na = nullptr;
    heif_color_profile_nclx* nb = nullptr;
    heif_image_get_nclx_color_profile(a, &na);
    heif_image_get_nclx_color_profile(b, &nb);
    // Equal when neither picture has a description or when all four fields agree; one present and
    // one missing counts as different. It must be worked out before the two profiles are freed
    // below.
    const bool same = (!na && !nb) || (na && nb && na->matrix_coefficients == nb->matrix_coefficients &&
                                       na->color_primaries == nb->color_primaries &&
                                       na->transfer_characteristics == nb->transfer_characteristics &&
                                       na->full_range_flag == nb->full_range_flag);
    heif_nclx_color_profile_free(na);
    heif_nclx_color_profile_free(nb);
    return same ? QString() : QStringLiteral("different colour descriptions");
}

} // namespace

// Files are made by Write, or by Changed when their bytes need altering, and decoded in one of two
// ways. DecodeWith calls libheif directly with a named decoder, to compare pictures, while
// DecodeMeasured goes through DecodeHeifFile with a budget and records how far the memory peak
// rose. The first way finds our decoder only because initTestCase has already run the second one's
// entry point.
class TestHevcDecoding : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Gives the path of the written file, or an empty string when the encoder fails, which the
    // callers test before decoding.
    QString Write(const QString& name, QSize size, const TestModernFiles::HeifOptions& options)
    {
        // ARGB32 isn't premultiplied, so the loop below can replace the alpha byte and leave the
        // colours as they are.
        QImage picture = PhotoLike(size, 7, 48).convertToFormat(QImage::Format_ARGB32);
        // A ramp from left to right, so that a shifted or swapped alpha plane shows. With a width
        // of 80, x = 0 gives 0, x = 40 gives 127 and x = 79 gives 251.
        if (options.alpha)
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y,
                                     (picture.pixel(x, y) & 0xffffff) | uint((x * 255 / size.width()) << 24));
        const QString path = dir_.filePath(name);
        const QString why = TestModernFiles::WriteHeif(picture, path, options);
        return why.isEmpty() ? path : QString();
    }

    // A file Write makes, changed by change and stored as name-changed.heic;
    // empty when either step fails.
    QString Changed(const QString& name, QSize size, const TestModernFiles::HeifOptions& options,
                    const std::function<QByteArray(const QByteArray&)>& change)
    {
        // When Write fails the name is empty and the open fails, so both failures leave by the
        // same return.
        QFile in(Write(name + QStringLiteral(".heic"), size, options));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QByteArray changed = change(in.readAll());
        const QString path = dir_.filePath(name + QStringLiteral("-changed.heic"));
        // A change function reports failure by returning no bytes; nothing is written then, and
        // the test stops at its check of the path.
        return !changed.isEmpty() && WriteFile(path, changed) ? path : QString();
    }

    // The result of one decode under a budget: the picture, null on failure, with the error and
    // the growth of memory beside it.
    struct Measured
    {
        QImage image;
        QString error;
        long grownKb = 0; // of the peak resident size
    };
    static Measured DecodeMeasured(const QString& path, qint64 budget)
    {
        DecodeControl control;
        control.memoryBudget = budget;
        // VmHWM is a high-water mark that doesn't fall by itself. Without the reset, an earlier
        // test's larger peak would hide what this decode takes.
        ResetPeak();
        // Read after the reset and before the decode, so the difference leaves out what the
        // process already held.
        const long before = ProcessStatusKb("VmHWM:");
        Measured m;
        m.image = DecodeHeifFile(path, QSize(), nullptr, &m.error, control);
        m.grownKb = ProcessStatusKb("VmHWM:") - before;
        return m;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Our decoder is registered by the first decode.
        const QString first = Write(QStringLiteral("first.heic"), QSize(16, 16), {});
        QVERIFY(!first.isEmpty());
        QString error;
        // A failure here stops the whole run, since the tests that name our decoder would
        // otherwise fail for want of its registration.
        QVERIFY2(!DecodeHeifFile(first, QSize(), nullptr, &error).isNull(), qPrintable(error));
    }

    void sameAsBuiltIn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("chroma");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("alpha");
        // 0 writes no thumbnail; with any larger value the thumbnail is decoded and compared in
        // place of the main picture.
        QTest::addColumn<int>("thumbnail");
        QTest::newRow("4:2:0, 8 bits") << QSize(96, 64) << 420 << 8 << false << 0;
        QTest::newRow("4:2:2, 8 bits") << QSize(96, 64) << 422 << 8 << false << 0;
        QTest::newRow("4:4:4, 8 bits") << QSize(96, 64) << 444 << 8 << false << 0;
        QTest::newRow("grey, 8 bits") << QSize(96, 64) << 400 << 8 << false << 0;
        QTest::newRow("4:2:0, 10 bits") << QSize(96, 64) << 420 << 10 << false << 0;
        QTest::newRow("4:4:4, 10 bits") << QSize(96, 64) << 444 << 10 << false << 0;
        QTest::newRow("grey, 10 bits") << QSize(96, 64) << 400 << 10 << false << 0;
        // Below 64 pixels a side libheif stores a grid of one tile it crops.
        QTest::newRow("grid of one tile, 4:2:0") << QSize(61, 37) << 420 << 8 << false << 0;
        QTest::newRow("grid of one tile, 4:4:4, 10 bits") << QSize(75, 33) << 444 << 10 << false << 0;
        QTest::newRow("alpha") << QSize(80, 48) << 420 << 8 << true << 0;
        QTest::newRow("alpha, 10 bits") << QSize(80, 48) << 420 << 10 << true << 0;
        QTest::newRow("thumbnail") << QSize(320, 240) << 420 << 8 << false << 64;
        // No multiple of the coding blocks: the coded stream's conformance
        // window crops it in libde265.
        QTest::newRow("cropped by the stream") << QSize(700, 300) << 420 << 8 << false << 0;
        // Both sides are odd: in 4:2:2 a width of 333 makes chroma rows of 167 samples, so
        // rounding is covered too.
        QTest::newRow("cropped by the stream, 4:2:2, 10 bits") << QSize(333, 111) << 422 << 10 << false << 0;
    }
    void sameAsBuiltIn()
    {
        QFETCH(QSize, size);
        QFETCH(int, chroma);
        QFETCH(int, bits);
        QFETCH(bool, alpha);
        QFETCH(int, thumbnail);
        TestModernFiles::HeifOptions options;
        options.chroma = chroma;
        options.bits = bits;
        options.alpha = alpha;
        options.thumbnail = thumbnail;
        // Lossy coding does no harm here, because the decoders are compared with each other and
        // not with the source picture.
        options.quality = 80;
        // The row's tag becomes the file name, so a new tag must not contain a slash.
        const QString path = Write(QStringLiteral("%1.heic").arg(QTest::currentDataTag()), size, options);
        QVERIFY2(!path.isEmpty(), "libheif's HEVC encoder could not write the file");
        // Planes first, then RGB, so a difference in the decoded samples is reported before one
        // that appears only after colour conversion.
        for (bool rgb : {false, true}) {
            const Decoded theirs = DecodeWith(path, kBuiltIn, thumbnail > 0, rgb, chroma);
            const Decoded ours = DecodeWith(path, kOurs, thumbnail > 0, rgb, chroma);
            QVERIFY2(theirs.image, qPrintable(theirs.error));
            QVERIFY2(ours.image, qPrintable(ours.error));
            // The two decoders could agree on a wrong depth, so it is also checked against the
            // file: 10 bits stay 10 in the planes and become 8 in RGB.
            QCOMPARE(heif_image_get_bits_per_pixel_range(ours.image.get(),
                                                         rgb ? heif_channel_interleaved : heif_channel_Y),
                     rgb ? 8 : bits);
            const QString difference = Difference(ours.image.get(), theirs.image.get());
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            // Without a decoder named, ours is the one libheif picks.
            const Decoded chosen = DecodeWith(path, nullptr, thumbnail > 0, rgb, chroma);
            QVERIFY2(chosen.image, qPrintable(chosen.error));
            QVERIFY(Difference(chosen.image.get(), ours.image.get()).isEmpty());
        }
    }

    // The budget of a scope holds for our decoder only: the built-in one
    // decodes the same file regardless, so the two above were different ones.
    void budgetReachesOnlyOurs()
    {
        const QString path = Write(QStringLiteral("budget.heic"), QSize(256, 256), {});
        QVERIFY(!path.isEmpty());
        // At one byte a sample the luma plane alone is 256 x 256 = 65536 bytes, the whole of 64 *
        // 1024, so chroma or working memory puts the decode over. The budget stays in force until
        // the end of the test, over both decodes.
        HevcDecoding::Budget budget(64 * 1024);
        QVERIFY(DecodeWith(path, kBuiltIn, false, false).image);
        const Decoded ours = DecodeWith(path, kOurs, false, false);
        QVERIFY(!ours.image);
        // The decode itself returns only a libheif error; that the budget was the cause, and for
        // which size, is read from the scope afterwards.
        QVERIFY(budget.Refused());
        QCOMPARE(budget.RefusedSize(), QSize(256, 256));
    }

    // A coded stream whose own parameter set claims a far larger picture than
    // the container: refused before libde265 allocates for it.
    void codedSizeBeyondTheBudget_data()
    {
        QTest::addColumn<QSize>("coded");
        QTest::addColumn<int>("orientation");
        // The luma plane alone is 8192 x 8192 = 67108864 bytes at 8 bits, exactly the 64 MB
        // allowed.
        QTest::newRow("8192 x 8192") << QSize(8192, 8192) << 1;
        // At 8 bits in 4:2:0 the planes come to 48 MB, under the limit, so refusing this row takes
        // a count of more than the output planes. Orientation 6 turns the picture by 90 degrees.
        QTest::newRow("wide 32768 x 1024, turned") << QSize(32768, 1024) << 6;
        // Whose bytes overflow 64 bits when worked out in integers.
        QTest::newRow("2147483647 x 2147483647") << QSize(INT_MAX, INT_MAX) << 1;
    }
    void codedSizeBeyondTheBudget()
    {
        QFETCH(QSize, coded);
        QFETCH(int, orientation);
        TestModernFiles::HeifOptions options;
        options.orientation = orientation;
        const QString path =
            Changed(QStringLiteral("hostile"), QSize(64, 64), options,
                    [&](const QByteArray& heic) { return TestModernFiles::WithInBandSize(heic, coded); });
        QVERIFY(!path.isEmpty());
        const Measured m = DecodeMeasured(path, 64LL << 20);
        QVERIFY(m.image.isNull());
        QVERIFY2(m.grownKb * 1024 < (64LL << 20),
                 qPrintable(QStringLiteral("peak grew by %1 kB").arg(m.grownKb)));
        // The message must give the size as coded, so the turned row expects 32768 x 1024 and not
        // the sides swapped.
        QVERIFY2(m.error.contains(QStringLiteral("%1 x %2").arg(coded.width()).arg(coded.height())) &&
                     m.error.contains(QStringLiteral("許される 64 MB")),
                 qPrintable(m.error));
    }

    // libheif allocates a grid's or an overlay's picture by its own data: one
    // larger than the size the budget was worked out from is refused before
    // the decode, one that agrees decodes.
    void gridSizeAgainstItsHeader_data()
    {
        QTest::addColumn<QSize>("output");
        QTest::addColumn<bool>("tileAsOverlay");
        QTest::addColumn<bool>("damagedReference");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("as the header says") << QSize(48, 32) << false << false << true;
        // 400 million pixels: even one byte for each would be over six times the budget.
        QTest::newRow("20000 x 20000") << QSize(20000, 20000) << false << false << false;
        // Would fit the budget easily, yet must fail as well: the grid has to agree with the
        // header, not merely stay below it.
        QTest::newRow("smaller") << QSize(40, 30) << false << false << false;
        // What the grid is made of is composed by libheif too.
        QTest::newRow("its tile an overlay of 20000 x 20000")
            << QSize(20000, 20000) << true << false << false;
        QTest::newRow("the same, its reference damaged") << QSize(20000, 20000) << true << true << false;
    }
    void gridSizeAgainstItsHeader()
    {
        QFETCH(QSize, output);
        QFETCH(bool, tileAsOverlay);
        QFETCH(bool, damagedReference);
        QFETCH(bool, decodes);
        // At 48 x 32 libheif stores a grid, as for the small sizes in sameAsBuiltIn, and this
        // gives the helpers a grid to rewrite. A larger picture might have none.
        const QString path = Changed(QStringLiteral("grid"), QSize(48, 32), {}, [&](const QByteArray& heic) {
            QByteArray bytes = tileAsOverlay ? TestModernFiles::WithTileAsOverlay(heic, output)
                                             : TestModernFiles::WithGridSize(heic, output);
            // A reference box claiming more than its parent holds: libheif
            // still follows it.
            const qsizetype dimg = bytes.indexOf("dimg");
            // A box's four size bytes come just before its type, so dimg - 3 is the second highest
            // of them. 0xfc there makes the size at least 0xfc0000, about 16 MB, far more than the
            // file holds.
            if (damagedReference && dimg >= 4)
                bytes[dimg - 3] = char(0xfc);
            // Without a reference box there is nothing to damage; the empty result fails the test
            // instead of letting the row run on an undamaged file.
            return damagedReference && dimg < 4 ? QByteArray() : bytes;
        });
        QVERIFY(!path.isEmpty());
        const Measured m = DecodeMeasured(path, 64LL << 20);
        QVERIFY2(m.grownKb * 1024 < (64LL << 20),
                 qPrintable(QStringLiteral("peak grew by %1 kB").arg(m.grownKb)));
        QCOMPARE(m.image.isNull(), !decodes);
        // With the reference damaged the decode has to fail within the memory limit, but the
        // reason isn't fixed, so the message is checked only for the other rows.
        if (decodes)
            QCOMPARE(m.image.size(), QSize(48, 32));
        else if (!damagedReference)
            QVERIFY2(m.error.contains(QStringLiteral("%1 x %2").arg(output.width()).arg(output.height())),
                     qPrintable(m.error));
    }

    // Rewritten to its own size, the same file still decodes: the crafted
    // copy is refused for its size, not for the rewriting.
    void inBandParameterSetOfTheSameSize()
    {
        const QString path = Changed(QStringLiteral("same"), QSize(64, 64), {}, [](const QByteArray& heic) {
            return TestModernFiles::WithInBandSize(heic, QSize(64, 64));
        });
        QVERIFY(!path.isEmpty());
        // The default budget is used so that a refusal here could come only from the rewriting,
        // not from a tight limit.
        const Measured m = DecodeMeasured(path, DecodeControl::kDefaultMemoryBudget);
        QVERIFY2(!m.image.isNull(), qPrintable(m.error));
        QCOMPARE(m.image.size(), QSize(64, 64));
    }

    // Damage in the coded data is a failed file, never a crash.
    void damagedStreams_data()
    {
        QTest::addColumn<int>("cut"); // bytes of the in-band SPS kept, -1 for flipped bits
        QTest::newRow("parameter set cut short") << 6;
        QTest::newRow("parameter set of its header only") << 2;
        QTest::newRow("bits flipped through the stream") << -1;
    }
    void damagedStreams()
    {
        QFETCH(int, cut);
        const QString path =
            Changed(QStringLiteral("damaged"), QSize(64, 64), {}, [&](const QByteArray& heic) {
                QByteArray bytes = TestModernFiles::WithInBandSize(heic, QSize(64, 64));
                // The rewritten file is longer by the parameter set and its size field, which
                // stand at the start of the mdat data; this length marks where they end.
                const qsizetype inserted = bytes.size() - heic.size();
                // When mdat isn't found, indexOf gives -1 and the sum is 3, which the check below
                // catches as less than 4.
                const qsizetype mdat = bytes.indexOf("mdat") + 4;
                if (bytes.isEmpty() || mdat < 4)
                    return QByteArray();
                // The first four bytes are the NAL's size field, followed by the bytes kept. An
                // HEVC NAL header is two bytes, so a cut of 2 leaves the header alone and a cut of
                // 6 leaves four bytes of the parameter set after it.
                if (cut >= 0) {
                    // The NAL's size field stays; its end is zeroed.
                    for (qsizetype i = mdat + 4 + cut; i < mdat + inserted; ++i)
                        bytes[i] = 0;
                } else {
                    // Flips four bits in every seventh byte up to the end of the file. It starts
                    // on the first size field, so NAL lengths are hit as well as coded data.
                    for (qsizetype i = mdat; i < bytes.size(); i += 7)
                        bytes[i] = char(bytes[i] ^ 0x5a);
                }
                return bytes;
            });
        QVERIFY(!path.isEmpty());
        const Measured m = DecodeMeasured(path, DecodeControl::kDefaultMemoryBudget);
        // Either outcome is accepted, as a decoder may conceal damage, but a picture must have its
        // full size and a missing one must come with an error.
        QVERIFY(m.image.isNull() || m.image.size() == QSize(64, 64));
        QVERIFY(!m.image.isNull() || !m.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHevcDecoding)
#include "tst_hevcdecoding.moc"
