#pragma once

#include <QByteArray>
#include <QSize>
#include <QtGlobal>
#include <mutex>
#include <optional>

// libheif's HEVC pictures through a decoder of ours that drives libde265
// itself, so that what libde265 allocates is counted against a decode's
// budget before it is allocated. libde265 sizes its pictures by the coded
// stream's own parameter sets, which may claim far more than the container
// says: every sequence parameter set is read before libde265 sees it, and
// every picture buffer passes through our allocation callbacks.
namespace HevcDecoding {

// Registers the decoder with libheif above its built-in one; call after
// heif_init, once.
void Register();

// What every HEVC decode libheif starts on this thread may allocate while the
// scope lives (alpha items, thumbnails and grid tiles included, as long as
// libheif decodes them on this thread: see heif_context_set_max_decoding_threads).
// Decodes outside any scope get DecodeControl's default budget each.
class Budget
{
public:
    explicit Budget(qint64 limit);
    ~Budget();
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;

    static Budget* Current();

    // False, and the first refusal remembered, when bytes more would pass
    // the limit; size is the coded picture's.
    bool Take(qint64 bytes, QSize size);
    void Give(qint64 bytes);
    // Whether a decode would have passed the limit, and with how much.
    bool Refused() const;
    QSize RefusedSize() const;
    qint64 RefusedNeed() const;

private:
    mutable std::mutex mutex_;
    qint64 limit_ = 0;
    qint64 used_ = 0;
    bool refused_ = false;
    QSize refusedSize_;
    qint64 refusedNeed_ = 0;
    Budget* previous_ = nullptr;
};

// The fields of a sequence parameter set that decide what libde265 allocates.
struct SequenceFacts
{
    int id = 0;
    int chromaFormat = 1; // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
    QSize size;           // pic_width/height_in_luma_samples
    int lumaBits = 8;
    int chromaBits = 8;
    int maxDecodedPictures = 1; // the largest sps_max_dec_pic_buffering of its sub-layers
    // Where pic_width_in_luma_samples begins and pic_height_in_luma_samples
    // ends in the payload, in bits.
    qint64 sizeBitsBegin = 0;
    qint64 sizeBitsEnd = 0;
};

// The payload of a NAL unit (its two header bytes left off) without its
// emulation-prevention bytes.
QByteArray Payload(const uchar* nal, qsizetype size);
// Reads the SPS payload; nothing when it is cut short or out of range.
std::optional<SequenceFacts> ReadSequence(const QByteArray& payload);

} // namespace HevcDecoding
