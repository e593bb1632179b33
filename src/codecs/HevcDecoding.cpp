/*
 * Gives libheif an HEVC decoder that runs libde265 and charges its main allocations to a memory
 * budget. libheif creates a decoder, pushes length-prefixed NAL units and then asks for the image.
 * Parameter sets are parsed and charged before libde265 gets them, and picture buffers are charged
 * in the allocation callbacks while decoding runs. The budget is the one open on the creating
 * thread, found through a thread-local pointer, or a private one when there is none. A refused
 * charge sets a flag that lasts for the decoder's life and turns the final result into an error.
 */
#include "codecs/HevcDecoding.h"

#include "codecs/DecodeControl.h"
#include "codecs/DecodeParts.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace HevcDecoding {

namespace {

// The innermost Budget open on this thread, null when there is none. Nested scopes form a stack
// through previous_.
thread_local Budget* current = nullptr;

constexpr int kSpsType = 33;
constexpr int kPpsType = 34;
// ReadSequence rejects ids from this value up, so an accepted id can index Decoder::scratch
// directly.
constexpr int kSpsSlots = 16;
constexpr int kPpsSlots = 64;
constexpr int kPriority = 200; // above the built-in libde265 plugin's 100

// Bits of an RBSP, read from the most significant; past the end reads zero
// and marks the reader bad.
class Bits
{
public:
    // Only a reference is kept, so the bytes must outlive the reader; callers hold the payload in
    // a named variable.
    explicit Bits(const QByteArray& data) : data_(data) {}
    quint32 Read(int n)
    {
        quint32 v = 0;
        while (n-- > 0) {
            // Running off the end gives zero, not the bits gathered so far, so a caller can parse
            // a group of fields and test Bad() once afterwards.
            if (pos_ >= qint64(data_.size()) * 8) {
                bad_ = true;
                return 0;
            }
            // At pos_ 10 this takes byte 1 and shifts it by 7 - 2 = 5, which is the third bit from
            // the top.
            v = (v << 1) | ((uchar(data_[qsizetype(pos_ >> 3)]) >> (7 - (pos_ & 7))) & 1);
            ++pos_;
        }
        return v;
    }
    void Skip(qint64 n)
    {
        pos_ += n;
        // Landing exactly on the end is still good; the next read is what fails.
        if (pos_ > qint64(data_.size()) * 8)
            bad_ = true;
    }
    // Exp-Golomb ue(v); codes longer than 32 bits are damage.
    quint32 Ue()
    {
        int zeros = 0;
        while (!bad_ && Read(1) == 0)
            if (++zeros > 31) {
                bad_ = true;
                return 0;
            }
        // The bits 00101 have two leading zeros, then the one, then 01, giving (4 - 1) + 1 = 4.
        // With at most 31 zeros the sum stays within 32 bits. Once the reader is bad the value
        // means nothing.
        return zeros == 0 ? 0 : ((1u << zeros) - 1) + Read(zeros);
    }
    qint64 Position() const { return pos_; }
    bool Bad() const { return bad_; }

private:
    const QByteArray& data_;
    qint64 pos_ = 0;
    bool bad_ = false;
};

// Moves past the structure without keeping any of it, because its length decides where the
// following SPS fields begin. The caller must have limited maxSubLayersMinus1 to 6, which also
// keeps the arrays in bounds.
void SkipProfileTierLevel(Bits& bits, int maxSubLayersMinus1)
{
    bits.Skip(96); // general profile space, tier, idc, compatibility, constraint flags, level
    std::array<bool, 8> profile{}, level{};
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        profile[size_t(i)] = bits.Read(1);
        level[size_t(i)] = bits.Read(1);
    }
    // Flags and padding together fill 16 bits: with 2 sub-layers, 4 flag bits and 12 of padding.
    if (maxSubLayersMinus1 > 0)
        bits.Skip(2 * (8 - maxSubLayersMinus1));
    // A second loop is needed because the flags of all sub-layers are coded before the data of the
    // first one.
    for (int i = 0; i < maxSubLayersMinus1; ++i)
        bits.Skip((profile[size_t(i)] ? 88 : 0) + (level[size_t(i)] ? 8 : 0));
}

int NalType(const uchar* nal, size_t size)
{
    // The type is the six bits below the top bit: a first byte of 0x42 gives 33, an SPS. A unit
    // too short for its two-byte header gives -1, which matches neither parameter set type.
    return size >= 2 ? (nal[0] >> 1) & 0x3f : -1;
}

// Samples of both chroma planes together, relative to luma: 4:2:0 has two planes of a quarter
// each, so 0.5.
double ChromaShare(int chromaFormat)
{
    return chromaFormat == 0 ? 0.0 : chromaFormat == 1 ? 0.5 : chromaFormat == 2 ? 1.0 : 2.0;
}

// libde265's arrays beside a picture's planes (motion, prediction modes,
// transform and deblocking flags a 4 x 4 block, progress a CTB), bytes a pixel.
constexpr double kMetadataPerPixel = 2.0;
// A picture parameter set keeps a table of an int a 4 x 4 block.
constexpr double kPpsTablePerPixel = 0.25;

// Estimates all planes of one picture. A width of 100 is rounded up to 112 and counted as 144
// samples a row.
qint64 PlaneBytes(QSize size, int chromaFormat, int sampleBytes)
{
    // Rows are padded to 16 samples and each plane by a little more.
    const double width = double((qint64(size.width()) + 15) / 16 * 16) + 32;
    return DecodeParts::BytesFor(width * double(size.height()),
                                 sampleBytes * (1.0 + ChromaShare(chromaFormat)));
}

qint64 PictureBytes(QSize size, int chromaFormat, int sampleBytes)
{
    return DecodeParts::BytesFor(double(PlaneBytes(size, chromaFormat, sampleBytes)) +
                                     double(size.width()) * size.height() * kMetadataPerPixel,
                                 1.0);
}

// One per libheif decoder instance. The same pointer is libheif's opaque handle and libde265's
// callback userdata, so the object must stay at its address until FreeDecoder deletes it.
struct Decoder
{
    de265_decoder_context* context = nullptr;
    // Points to the thread's scope or to own. A borrowed scope must outlive the decoder, since
    // FreeDecoder still gives bytes back to it.
    Budget* budget = nullptr;
    std::unique_ptr<Budget> own; // when no scope was open on the thread
    bool strict = false;
    // Never cleared once set. It tells a budget refusal from damaged data, and is atomic because
    // GetBuffer may set it on the worker thread.
    std::atomic<bool> refused = false;

    std::mutex mutex; // the callbacks may run on libde265's worker thread
    // The bytes charged for each live picture. They are stored because sampleBytes can grow before
    // the release, and recomputing would then give back more than was taken.
    std::unordered_map<const de265_image*, qint64> pictures;
    int sampleBytes = 1; // the widest any accepted SPS asks for
    // Bytes charged for the filter's plane copy, by SPS id; zero where no SPS was accepted.
    std::array<qint64, kSpsSlots> scratch{};
    // Which PPS ids have been charged, so that a repeated one is not charged again.
    std::array<bool, kPpsSlots> tables{};
    // The largest picture of any accepted SPS. Every PPS table is charged at this size, as the
    // code does not read which SPS a PPS refers to.
    qint64 largestPixels = 0;
    QSize largestSize;
    // What this decoder holds of the budget at the moment, so that FreeDecoder can return the rest
    // to a budget shared with other decodes.
    std::atomic<qint64> taken = 0;

    bool Take(qint64 bytes, QSize size)
    {
        if (!budget->Take(bytes, size)) {
            refused = true;
            return false;
        }
        taken += bytes;
        return true;
    }
    void Give(qint64 bytes)
    {
        budget->Give(bytes);
        taken -= bytes;
    }
    int HeldTables() const { return int(std::count(tables.begin(), tables.end(), true)); }
    qint64 TableBytes(qint64 pixels) const
    {
        return DecodeParts::BytesFor(double(pixels), kPpsTablePerPixel);
    }
};

heif_error Ok()
{
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// heif_error holds a bare pointer to the message, so pass only strings that live as long as the
// program.
heif_error Failure(heif_suberror_code sub, const char* message)
{
    return {heif_error_Decoder_plugin_error, sub, message};
}

const char* kRefused = "the coded stream asks for more memory than the decode may use";
const char* kDamagedSps = "damaged sequence parameter set";
const char* kNoPicture = "the coded stream holds no picture";

// Before libde265 sees an SPS: what it will allocate for that sequence (its
// decoded pictures, and a copy of the planes for the sample offset filter,
// which libde265 allocates without our callbacks) must fit.
bool AcceptSequence(Decoder& d, const uchar* nal, size_t size)
{
    const std::optional<SequenceFacts> facts = ReadSequence(Payload(nal, qsizetype(size)));
    if (!facts)
        return false;
    // The deeper of the two decides for all planes: 8-bit luma with 10-bit chroma counts two bytes
    // a sample.
    const int sampleBytes = std::max(facts->lumaBits, facts->chromaBits) > 8 ? 2 : 1;
    const qint64 pixels = qint64(facts->size.width()) * facts->size.height();
    // In doubles, capped: a damaged SPS may claim sizes whose bytes overflow.
    const double picturesBytes =
        double(PictureBytes(facts->size, facts->chromaFormat, sampleBytes)) * (facts->maxDecodedPictures + 1);
    const qint64 scratch = PlaneBytes(facts->size, facts->chromaFormat, sampleBytes);
    // A larger sequence raises the charge of each PPS already held. With two tables, going from 1
    // to 4 million pixels adds 0.75 million bytes for each, 1.5 million in all.
    const double tablesBytes =
        pixels > d.largestPixels
            ? double(d.TableBytes(pixels) - d.TableBytes(d.largestPixels)) * d.HeldTables()
            : 0.0;
    const qint64 pictures = DecodeParts::BytesFor(picturesBytes, 1.0);
    const qint64 tables = DecodeParts::BytesFor(tablesBytes, 1.0);
    // The pictures are only looked at here; their buffers are taken as
    // libde265 asks for them.
    if (!d.Take(DecodeParts::BytesFor(double(scratch) + double(tables) + double(pictures), 1.0), facts->size))
        return false;
    d.Give(pictures);
    // An SPS that replaces one of the same id gives the old charge back only now, so for a moment
    // both must fit.
    d.Give(d.scratch[size_t(facts->id)]);
    d.scratch[size_t(facts->id)] = scratch;
    // The size only grows, even when a smaller SPS replaces the largest, so the table charges stay
    // consistent with it.
    if (pixels > d.largestPixels) {
        d.largestPixels = pixels;
        d.largestSize = facts->size;
    }
    // GetBuffer may read sampleBytes on the worker thread. The fields set above are used only
    // while data is pushed, so they need no lock.
    std::lock_guard lock(d.mutex);
    d.sampleBytes = std::max(d.sampleBytes, sampleBytes);
    return true;
}

// A PPS derives a table from its SPS's picture size when it is read.
bool AcceptPictureSet(Decoder& d, const uchar* nal, size_t size)
{
    const QByteArray payload = Payload(nal, qsizetype(size));
    Bits bits(payload);
    const quint32 id = bits.Ue();
    if (bits.Bad() || id >= quint32(kPpsSlots) || d.tables[id])
        return true; // libde265 refuses or replaces it at no extra cost
    // A PPS that arrives before any SPS is charged for zero pixels; AcceptSequence adds the
    // difference once a size is known.
    if (!d.Take(d.TableBytes(d.largestPixels), d.largestSize))
        return false;
    d.tables[id] = true;
    return true;
}

// Returns 1 when the buffer is ready and 0 to refuse it. The charge comes before the allocation
// and is undone if the allocation fails.
int GetBuffer(de265_decoder_context* context, de265_image_spec* asked, de265_image* image, void* userdata)
{
    auto* d = static_cast<Decoder*>(userdata);
    if (asked->width <= 0 || asked->height <= 0)
        return 0;
    // Maps to the same codes as SequenceFacts::chromaFormat. Any other format counts as 4:4:4, the
    // largest.
    const int chroma = asked->format == de265_image_format_mono8      ? 0
                       : asked->format == de265_image_format_YUV420P8 ? 1
                       : asked->format == de265_image_format_YUV422P8 ? 2
                                                                      : 3;
    int sampleBytes = 1;
    {
        // Held only for the copy, so that neither the budget's own lock nor the allocation happens
        // under this one.
        std::lock_guard lock(d->mutex);
        sampleBytes = d->sampleBytes;
    }
    const QSize size(asked->width, asked->height);
    const qint64 bytes = PictureBytes(size, chroma, sampleBytes);
    if (!d->Take(bytes, size))
        return 0;
    // The default allocator does the real work and sets up the image's planes; only the accounting
    // is done here.
    if (!de265_get_default_image_allocation_functions()->get_buffer(context, asked, image, nullptr)) {
        d->Give(bytes);
        return 0;
    }
    std::lock_guard lock(d->mutex);
    d->pictures[image] = bytes;
    return 1;
}

void ReleaseBuffer(de265_decoder_context* context, de265_image* image, void* userdata)
{
    auto* d = static_cast<Decoder*>(userdata);
    de265_get_default_image_allocation_functions()->release_buffer(context, image, nullptr);
    qint64 bytes = 0;
    {
        std::lock_guard lock(d->mutex);
        const auto it = d->pictures.find(image);
        // A picture that was never charged has nothing to give back.
        if (it == d->pictures.end())
            return;
        bytes = it->second;
        d->pictures.erase(it);
    }
    d->Give(bytes);
}

const de265_image_allocation kAllocation = {GetBuffer, ReleaseBuffer};

const char* PluginName()
{
    return "Tarnivo HEVC decoder (libde265 within a memory budget)";
}

void InitPlugin()
{
    de265_init();
}

void DeinitPlugin()
{
    de265_free();
}

int SupportsFormat(heif_compression_format format)
{
    // libheif picks the plugin that answers with the highest number; zero means the format is not
    // supported.
    return format == heif_compression_HEVC ? kPriority : 0;
}

heif_error NewDecoder(void** out)
{
    auto d = std::make_unique<Decoder>();
    // Looked up once, here, on the thread that libheif calls from. The callbacks may run on the
    // worker thread, where the thread-local pointer would not show this scope.
    d->budget = Budget::Current();
    if (!d->budget) {
        d->own = std::make_unique<Budget>(DecodeControl::kDefaultMemoryBudget);
        // Only this decoder uses it: leave the thread as it was.
        d->budget = d->own.get();
        // The Budget constructor has just made itself current; before that the pointer was null.
        // The destructor later finds another value there and leaves it alone.
        current = nullptr;
    }
    d->context = de265_new_decoder();
    if (!d->context)
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no memory for a decoder"};
    de265_set_image_allocation_functions(d->context, const_cast<de265_image_allocation*>(&kAllocation),
                                         d.get());
    // As libheif's own plugin: one worker besides the caller.
    de265_start_worker_threads(d->context, 1);
    *out = d.release();
    return Ok();
}

void FreeDecoder(void* raw)
{
    auto* d = static_cast<Decoder*>(raw);
    // Must come first: libde265 hands its remaining pictures to ReleaseBuffer, which still needs
    // the Decoder.
    de265_free_decoder(d->context);
    // What is left by now are the charges for filter copies and PPS tables. Without this a shared
    // budget would shrink with each tile or alpha item decoded.
    d->Give(d->taken);
    delete d;
}

void SetStrict(void* raw, int flag)
{
    static_cast<Decoder*>(raw)->strict = flag != 0;
}

// The coded data as libheif hands it: NAL units of a 4-byte size each.
heif_error PushData(void* raw, const void* data, size_t size)
{
    auto* d = static_cast<Decoder*>(raw);
    const auto* bytes = static_cast<const uchar*>(data);
    size_t at = 0;
    while (at < size) {
        if (size - at < 4)
            return Failure(heif_suberror_End_of_data, "");
        // The size is big-endian: 00 00 01 02 means 258 bytes.
        const size_t length = (size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16) |
                              (size_t(bytes[at + 2]) << 8) | size_t(bytes[at + 3]);
        at += 4;
        // Comparing with the bytes left, rather than adding length to at, cannot overflow.
        if (length > size - at)
            return Failure(heif_suberror_End_of_data, "");
        const uchar* nal = bytes + at;
        const int type = NalType(nal, length);
        if (type == kSpsType && !AcceptSequence(*d, nal, length))
            return d->refused ? Failure(heif_suberror_Unspecified, kRefused)
                              : Failure(heif_suberror_Unspecified, kDamagedSps);
        // AcceptPictureSet returns false only when the budget refuses, so no damaged case needs
        // telling apart.
        if (type == kPpsType && !AcceptPictureSet(*d, nal, length))
            return Failure(heif_suberror_Unspecified, kRefused);
        // libde265 gets the unit with its two-byte header but without the 4-byte size.
        de265_push_NAL(d->context, nal, int(length), 0, nullptr);
        at += length;
    }
    return Ok();
}

heif_error ToHeifImage(const de265_image* picture, heif_image** out)
{
    const de265_chroma chroma = de265_get_chroma_format(picture);
    const bool mono = chroma == de265_chroma_mono;
    // The cast of chroma works because both libraries number monochrome, 4:2:0, 4:2:2 and 4:4:4
    // from 0 to 3.
    heif_error e = heif_image_create(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
                                     mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                     heif_chroma(chroma), out);
    if (e.code != heif_error_Ok)
        return e;
    const int bits = de265_get_bits_per_pixel(picture, 0);
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int w = de265_get_image_width(picture, c);
        const int h = de265_get_image_height(picture, c);
        heif_error failure = Ok();
        // The planes are added and copied with luma's depth, so a channel of another depth cannot
        // be carried over.
        if (de265_get_bits_per_pixel(picture, c) != bits)
            failure = {heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
                       "Channels with different number of bits per pixel are not supported"};
        else if (w <= 0 || h <= 0)
            failure = Failure(heif_suberror_Invalid_image_size, "");
        else
            failure = heif_image_add_plane(*out, channels[c], w, h, bits);
        // Drops the image together with the planes already added, so the caller never sees a
        // partly filled one.
        if (failure.code != heif_error_Ok) {
            heif_image_release(*out);
            *out = nullptr;
            return failure;
        }
        int inStride = 0, outStride = 0;
        const uint8_t* in = de265_get_image_plane(picture, c, &inStride);
        uint8_t* plane = heif_image_get_plane(*out, channels[c], &outStride);
        // Samples above 8 bits take two bytes: 10 bits give (10 + 7) / 8 = 2. Copying by rows is
        // needed as the two strides may differ.
        const size_t row = size_t(w) * size_t((bits + 7) / 8);
        for (int y = 0; y < h; ++y)
            std::memcpy(plane + qsizetype(y) * outStride, in + qsizetype(y) * inStride, row);
    }
    return Ok();
}

// The colour description the stream's VUI gives, as libheif's own plugin
// attaches it (the container's colr box, when there is one, wins later).
heif_error AttachColour(const de265_image* picture, heif_image* image, bool strict)
{
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    // All three values are set before any result is looked at. A value libheif rejects ends a
    // strict decode, and otherwise only adds a warning to the image.
    const heif_error steps[3] = {heif_nclx_color_profile_set_color_primaries(
                                     nclx, uint16_t(de265_get_image_colour_primaries(picture))),
                                 heif_nclx_color_profile_set_transfer_characteristics(
                                     nclx, uint16_t(de265_get_image_transfer_characteristics(picture))),
                                 heif_nclx_color_profile_set_matrix_coefficients(
                                     nclx, uint16_t(de265_get_image_matrix_coefficients(picture)))};
    for (const heif_error& e : steps) {
        if (e.code == heif_error_Ok)
            continue;
        if (strict) {
            heif_nclx_color_profile_free(nclx);
            return e;
        }
        heif_image_add_decoding_warning(image, e);
    }
    nclx->full_range_flag = uint8_t(de265_get_image_full_range_flag(picture) != 0);
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
    return Ok();
}

heif_error DecodeImage(void* raw, heif_image** out)
{
    auto* d = static_cast<Decoder*>(raw);
    *out = nullptr;
    // Tells libde265 that no more data will come, so that it also finishes and outputs the
    // pictures it still holds.
    de265_flush_data(d->context);
    int more = 0;
    do {
        more = 0;
        // An error ends the loop but keeps a picture already converted; the checks after the loop
        // decide the result.
        if (de265_decode(d->context, &more) != DE265_OK)
            break;
        const de265_image* picture = de265_get_next_picture(d->context);
        // In a do-while loop continue goes to the test of more, so the loop still ends when
        // libde265 has nothing left to do.
        if (!picture)
            continue;
        // The last picture is the one kept, as libheif's own plugin does.
        if (*out)
            heif_image_release(*out);
        *out = nullptr;
        heif_error e = ToHeifImage(picture, out);
        if (e.code == heif_error_Ok)
            e = AttachColour(picture, *out, d->strict);
        if (e.code != heif_error_Ok) {
            if (*out)
                heif_image_release(*out);
            *out = nullptr;
            return e;
        }
        // The picture belongs to libde265 and is valid only until this call, so its planes and
        // colour values are copied before it.
        de265_release_next_picture(d->context);
    } while (more);
    // Checked even when a picture came out, since a refused buffer means the stream was not
    // decoded in full.
    if (d->refused) {
        if (*out)
            heif_image_release(*out);
        *out = nullptr;
        return Failure(heif_suberror_Unspecified, kRefused);
    }
    if (!*out)
        return Failure(heif_suberror_Unspecified, kNoPicture);
    return Ok();
}

// The entries follow the member order of heif_decoder_plugin, starting with the plugin API
// version. libheif keeps the pointer, so the table has static lifetime.
const heif_decoder_plugin kPlugin = {
    3,           PluginName, InitPlugin,  DeinitPlugin, SupportsFormat,     NewDecoder,
    FreeDecoder, PushData,   DecodeImage, SetStrict,    "tarnivo-libde265",
};

} // namespace

void Register()
{
    heif_register_decoder_plugin(&kPlugin);
}

// previous_ takes the outer scope before the body replaces it. Scopes on one thread must therefore
// end in reverse order.
Budget::Budget(qint64 limit) : limit_(limit), previous_(current)
{
    current = this;
}

Budget::~Budget()
{
    // False for a decoder's private budget, which NewDecoder took off the thread; its end must not
    // disturb a scope opened since.
    if (current == this)
        current = previous_;
}

Budget* Budget::Current()
{
    return current;
}

bool Budget::Take(qint64 bytes, QSize size)
{
    std::lock_guard lock(mutex_);
    // With a limit of 100 and 70 used, 30 more fit and 31 are refused. A refusal leaves used_ as
    // it was, so a smaller request may still succeed.
    if (bytes > limit_ - used_) {
        // Only the first refusal is kept; in that example the need recorded is 70 + 31 = 101.
        if (!refused_) {
            refused_ = true;
            refusedSize_ = size;
            refusedNeed_ = used_ + bytes;
        }
        return false;
    }
    used_ += bytes;
    return true;
}

// Must match an earlier successful Take, as nothing here checks it. A remembered refusal stays.
void Budget::Give(qint64 bytes)
{
    std::lock_guard lock(mutex_);
    used_ -= bytes;
}

bool Budget::Refused() const
{
    std::lock_guard lock(mutex_);
    return refused_;
}

QSize Budget::RefusedSize() const
{
    std::lock_guard lock(mutex_);
    return refusedSize_;
}

qint64 Budget::RefusedNeed() const
{
    std::lock_guard lock(mutex_);
    return refusedNeed_;
}

QByteArray Payload(const uchar* nal, qsizetype size)
{
    QByteArray out;
    if (size <= 2)
        return out;
    out.reserve(size - 2);
    int zeros = 0;
    // Starts behind the header, so zero bits in the header bytes never count towards an
    // emulation-prevention sequence.
    for (qsizetype i = 2; i < size; ++i) {
        const uchar b = nal[i];
        // 00 00 03 01 becomes 00 00 01. The count restarts after a dropped byte, so 00 00 03 00 00
        // 03 loses both threes.
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.append(char(b));
    }
    return out;
}

// Fields are variable in length and must be read in coded order, including those whose values are
// dropped. Parsing stops once the picture count is known.
std::optional<SequenceFacts> ReadSequence(const QByteArray& payload)
{
    Bits bits(payload);
    SequenceFacts f;
    bits.Skip(4); // sps_video_parameter_set_id
    const int maxSubLayersMinus1 = int(bits.Read(3));
    bits.Skip(1);
    if (maxSubLayersMinus1 > 6)
        return std::nullopt;
    SkipProfileTierLevel(bits, maxSubLayersMinus1);
    const quint32 id = bits.Ue();
    const quint32 chroma = bits.Ue();
    if (bits.Bad() || id >= quint32(kSpsSlots) || chroma > 3)
        return std::nullopt;
    f.id = int(id);
    f.chromaFormat = int(chroma);
    if (chroma == 3)
        bits.Skip(1); // separate_colour_plane_flag
    f.sizeBitsBegin = bits.Position();
    const quint32 width = bits.Ue();
    const quint32 height = bits.Ue();
    f.sizeBitsEnd = bits.Position();
    // QSize holds ints, so larger values are rejected before the conversion.
    if (bits.Bad() || width == 0 || height == 0 || width > quint32(INT_MAX) || height > quint32(INT_MAX))
        return std::nullopt;
    f.size = QSize(int(width), int(height));
    // The cropping offsets are read only to get past them: size stays the full coded size, which
    // is what the buffers are made for.
    if (bits.Read(1)) // conformance window
        for (int i = 0; i < 4; ++i)
            bits.Ue();
    // Coded as the depth minus 8, so 2 means 10 bits. A stream that ends here is caught by the
    // Bad() test further down.
    const quint32 lumaMinus8 = bits.Ue();
    const quint32 chromaMinus8 = bits.Ue();
    if (lumaMinus8 > 8 || chromaMinus8 > 8)
        return std::nullopt;
    f.lumaBits = int(lumaMinus8) + 8;
    f.chromaBits = int(chromaMinus8) + 8;
    bits.Ue(); // log2_max_pic_order_cnt_lsb_minus4
    const bool allSubLayers = bits.Read(1);
    quint32 most = 0;
    // Without the flag only one set of values is coded, for the highest sub-layer, so the loop
    // then runs once.
    for (int i = allSubLayers ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; ++i) {
        // Coded as the count minus one: a 4 means five pictures.
        most = std::max(most, bits.Ue() + 1);
        bits.Ue(); // sps_max_num_reorder_pics
        bits.Ue(); // sps_max_latency_increase_plus1
    }
    if (bits.Bad() || most > 16)
        return std::nullopt;
    f.maxDecodedPictures = int(most);
    return f;
}

} // namespace HevcDecoding
