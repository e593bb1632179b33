#include "codecs/JpegDecoder.h"

#include "codecs/DecodeParts.h"

#include "codecs/JpegScans.h"
#include "codecs/Pictures.h"
#include "platform/PictureMemory.h"

#include <QByteArray>
#include <QSysInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <mutex>
#include <vector>

// libjpeg's coefficient buffer of a multi-scan file, as this decoder keeps it
// (libjpeg leaves the type to its memory manager).
//
// A component whose AC coefficients are never read keeps nothing but its DC
// coefficients, two bytes a block; one decoded by the 2 x 2 IDCT keeps, for
// each block, which coefficients are not zero (what decoding a refinement
// scan depends on) and the values of the 25 that IDCT reads, packed row by
// row. For both libjpeg works in a window of whole blocks over the rows it
// asks for: their coefficients are unpacked when the window moves there and
// packed again when it moves on. libjpeg uses the rows of one access only
// until its next access to the same array.
enum class Storage : uchar
{
    Whole,
    DcOnly,
    Sparse
};

struct SparseRow
{
    uchar* data; // malloc'd
    size_t size;
    size_t capacity;
};

struct jvirt_barray_control
{
    JBLOCKARRAY rows; // set when the arrays are realized; the window's rows unless Whole
    JDIMENSION blocksPerRow;
    JDIMENSION rowCount;
    JDIMENSION maxAccess; // rows libjpeg asks for at once, at most
    Storage storage;
    JCOEF* dc;             // DcOnly: blocksPerRow * rowCount values
    SparseRow* sparseRows; // Sparse: rowCount rows
    uchar* packing;        // Sparse: room for one packed row
    JDIMENSION windowStart;
    JDIMENSION windowRows;
    bool windowWritten;
    jvirt_barray_control* next;
};

namespace {

// No encoder's script comes near this; a file with more scans is built to
// make the decoder walk its whole coefficient buffer again and again.
constexpr int kMaxScans = 500;

// libjpeg reports fatal errors through a callback that must not return: it
// jumps back here. Only plain data lives across the jump, and no C++ object
// with a destructor lives in a frame the jump leaves.
struct Decoder
{
    jpeg_decompress_struct info; // first: the callbacks find the Decoder from it
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    jmp_buf jump;
    const DecodeControl* control;
    char message[JMSG_LENGTH_MAX];

    // The coefficient buffers of this picture, in the order libjpeg asked
    // for them (one per component), placed in one block of memory that the
    // thread keeps from picture to picture.
    jvirt_barray_control* arrays;
    jvirt_barray_control** lastArray;
    int arrayCount;
    uchar* block;
    size_t blockBytes;
    void (*realizeOthers)(j_common_ptr);
    // How each component's coefficients are kept: DcOnly when its AC scans
    // were left out and its IDCT is 1 x 1, Sparse when its IDCT is 2 x 2
    // (and block smoothing is off).
    Storage storage[MAX_COMPONENTS];
    size_t coefficientBytes; // of this picture, the packed rows' included
    // The packed rows of this picture's sparse arrays, malloc'd: libjpeg
    // frees the arrays' descriptors with the picture's pool.
    SparseRow* sparseTables[MAX_COMPONENTS];
    JDIMENSION sparseRowCounts[MAX_COMPONENTS];
    int sparseCount;
    bool pieceSource; // info.src is a PieceSource
};

Decoder* DecoderOf(j_common_ptr common)
{
    return reinterpret_cast<Decoder*>(common);
}

[[noreturn]] void Fail(Decoder* d, const char* text)
{
    qstrncpy(d->message, text, sizeof d->message);
    longjmp(d->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr common)
{
    Decoder* d = DecoderOf(common);
    (*common->err->format_message)(common, d->message);
    longjmp(d->jump, 1);
}

void OnMessage(j_common_ptr common, int level)
{
    if (level >= 0)
        return; // trace messages
    // When a scan's coded data ends early, libjpeg finishes the picture with
    // zeros, a grey remainder: that file is damaged, not decoded. Arithmetic
    // decoding runs out silently, so there the early end of the file tells.
    // Other warnings (stray bytes before a marker, a missing end marker after
    // complete data) leave a whole picture.
    const int code = common->err->msg_code;
    if (code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && DecoderOf(common)->info.arith_code))
        OnError(common);
}

// Called by libjpeg once per row of blocks while a multi-scan file is read
// in, and once per jpeg_read_scanlines call.
void OnProgress(j_common_ptr common)
{
    Decoder* d = DecoderOf(common);
    if (d->control->step)
        d->control->step();
    if (d->control->Cancelled())
        Fail(d, "画像の読み込みを中止しました。");
    if (d->info.input_scan_number > kMaxScans)
        Fail(d, "The file has too many scans.");
}

// The kept block is picture memory, so that even its first touch costs few
// page faults: in huge pages from this size.
constexpr size_t kHugePageBlockBytes = 8u << 20;

void ReleaseBlock(Decoder& d)
{
    UnmapPictureMemory(d.block, d.blockBytes);
    d.block = nullptr;
    d.blockBytes = 0;
}

bool EnsureBlock(Decoder& d, size_t bytes)
{
    if (d.block && d.blockBytes >= bytes)
        return true;
    ReleaseBlock(d);
    size_t length = 0;
    // Whole coefficient blocks are written everywhere: huge pages cost fewer
    // faults. The few megabytes of DC values and packed rows' windows are
    // written in places, and a huge page would be resident whole.
    uchar* p = MapPictureMemory(bytes, &length, bytes >= kHugePageBlockBytes);
    if (!p)
        return false;
    d.block = p;
    d.blockBytes = length;
    return true;
}

size_t Aligned(size_t bytes)
{
    return (bytes + 63) / 64 * 64;
}

// The natural-order positions the 2 x 2 IDCT reads: rows and columns 0, 1,
// 3, 5 and 7 (it leaves out 2, 4 and 6).
constexpr int kSparseKept[25] = {0,  1,  3,  5,  7,  8,  9,  11, 13, 15, 24, 25, 27,
                                 29, 31, 40, 41, 43, 45, 47, 56, 57, 59, 61, 63};
// A packed block: the mask of its coefficients that are not zero, then the
// kept ones among them.
constexpr size_t kMostSparseBlockBytes = sizeof(quint64) + sizeof(kSparseKept) / sizeof(int) * sizeof(JCOEF);

constexpr quint64 SparseKeptMask()
{
    quint64 m = 0;
    for (int k : kSparseKept)
        m |= quint64(1) << k;
    return m;
}

// The coefficient memory of one array in the kept block: every block, or
// the DC values and a window of maxAccess rows of blocks, or the window and
// room to pack a row (the packed rows themselves are allocated as they grow).
size_t ArrayBytes(Storage storage, size_t blocksPerRow, size_t rowCount, size_t maxAccess)
{
    switch (storage) {
    case Storage::Whole:
        return blocksPerRow * rowCount * sizeof(JBLOCK);
    case Storage::DcOnly:
        return Aligned(blocksPerRow * rowCount * sizeof(JCOEF)) + blocksPerRow * maxAccess * sizeof(JBLOCK);
    case Storage::Sparse:
        return Aligned(blocksPerRow * kMostSparseBlockBytes) + blocksPerRow * maxAccess * sizeof(JBLOCK);
    }
    return 0;
}

jvirt_barray_ptr RequestBlockArray(j_common_ptr common, int poolId, boolean /*preZero*/,
                                   JDIMENSION blocksPerRow, JDIMENSION rowCount, JDIMENSION maxAccess)
{
    Decoder* d = DecoderOf(common);
    auto* a = static_cast<jvirt_barray_control*>(
        (*common->mem->alloc_small)(common, poolId, sizeof(jvirt_barray_control)));
    *a = jvirt_barray_control{};
    a->blocksPerRow = blocksPerRow;
    a->rowCount = rowCount;
    a->maxAccess = std::max<JDIMENSION>(1, std::min(maxAccess, rowCount));
    // libjpeg asks for one buffer per component, in component order.
    const int component = d->arrayCount++;
    a->storage = component < MAX_COMPONENTS ? d->storage[component] : Storage::Whole;
    *d->lastArray = a;
    d->lastArray = &a->next;
    return a;
}

void RealizeArrays(j_common_ptr common)
{
    Decoder* d = DecoderOf(common);
    (*d->realizeOthers)(common); // libjpeg's own sample arrays
    size_t total = 0;
    for (const jvirt_barray_control* a = d->arrays; a; a = a->next)
        total += Aligned(ArrayBytes(a->storage, a->blocksPerRow, a->rowCount, a->maxAccess));
    d->coefficientBytes += total;
    if (total == 0)
        return;
    if (!EnsureBlock(*d, total))
        Fail(d, "Not enough memory for the picture's coefficients.");
    uchar* at = d->block;
    for (jvirt_barray_control* a = d->arrays; a; a = a->next) {
        const JDIMENSION rows = a->storage == Storage::Whole ? a->rowCount : a->maxAccess;
        a->rows = static_cast<JBLOCKARRAY>((*common->mem->alloc_small)(
            common, JPOOL_IMAGE, sizeof(JBLOCKROW) * std::max<JDIMENSION>(1, rows)));
        const size_t rowBytes = size_t(a->blocksPerRow) * sizeof(JBLOCK);
        uchar* blocks = at;
        if (a->storage == Storage::DcOnly) {
            a->dc = reinterpret_cast<JCOEF*>(at);
            blocks = at + Aligned(size_t(a->blocksPerRow) * a->rowCount * sizeof(JCOEF));
            // A DC refinement without its first scan adds to what is there.
            std::memset(a->dc, 0, size_t(a->blocksPerRow) * a->rowCount * sizeof(JCOEF));
        } else if (a->storage == Storage::Sparse) {
            a->packing = at;
            blocks = at + Aligned(size_t(a->blocksPerRow) * kMostSparseBlockBytes);
            // Empty rows: every coefficient zero.
            if (d->sparseCount >= MAX_COMPONENTS)
                Fail(d, "The picture has too many components.");
            a->sparseRows =
                static_cast<SparseRow*>(std::calloc(std::max<JDIMENSION>(1, a->rowCount), sizeof(SparseRow)));
            if (!a->sparseRows)
                Fail(d, "Not enough memory for the picture's coefficients.");
            d->sparseTables[d->sparseCount] = a->sparseRows;
            d->sparseRowCounts[d->sparseCount] = a->rowCount;
            ++d->sparseCount;
        }
        for (JDIMENSION r = 0; r < rows; ++r)
            a->rows[r] = reinterpret_cast<JBLOCKROW>(blocks + r * rowBytes);
        // Scans fill in only the coefficients they carry.
        std::memset(blocks, 0, rowBytes * rows);
        at += Aligned(ArrayBytes(a->storage, a->blocksPerRow, a->rowCount, a->maxAccess));
    }
}

// Frees the packed rows of this picture's arrays.
void FreeSparseRows(Decoder& d)
{
    for (int i = 0; i < d.sparseCount; ++i) {
        for (JDIMENSION r = 0; r < d.sparseRowCounts[i]; ++r)
            std::free(d.sparseTables[i][r].data);
        std::free(d.sparseTables[i]);
    }
    d.sparseCount = 0;
}

void PackRow(Decoder* d, jvirt_barray_control* a, JDIMENSION row, JBLOCKROW blocks)
{
    uchar* out = a->packing;
    for (JDIMENSION b = 0; b < a->blocksPerRow; ++b) {
        const JCOEF* c = blocks[b];
        quint64 mask = 0;
        for (int k = 0; k < DCTSIZE2; ++k)
            mask |= quint64(c[k] != 0) << k;
        std::memcpy(out, &mask, sizeof mask);
        out += sizeof mask;
        for (int k : kSparseKept) {
            if (mask & (quint64(1) << k)) {
                std::memcpy(out, &c[k], sizeof(JCOEF));
                out += sizeof(JCOEF);
            }
        }
    }
    SparseRow& r = a->sparseRows[row];
    const size_t size = size_t(out - a->packing);
    if (size > r.capacity) {
        // Grown with room, as later scans add coefficients.
        const size_t capacity =
            std::min(size + size / 2 + 64, size_t(a->blocksPerRow) * kMostSparseBlockBytes);
        void* grown = std::realloc(r.data, capacity);
        if (!grown)
            Fail(d, "Not enough memory for the picture's coefficients.");
        d->coefficientBytes += capacity - r.capacity;
        r.data = static_cast<uchar*>(grown);
        r.capacity = capacity;
    }
    std::memcpy(r.data, a->packing, size);
    r.size = size;
}

// writable: for a scan to go on decoding into, where a coefficient not kept
// that is not zero must stay not zero (it stands in for the value); for the
// IDCT, which never reads those, zero.
void UnpackRow(const jvirt_barray_control* a, JDIMENSION row, JBLOCKROW blocks, bool writable)
{
    const SparseRow& r = a->sparseRows[row];
    std::memset(blocks, 0, size_t(a->blocksPerRow) * sizeof(JBLOCK));
    if (r.size == 0)
        return;
    const uchar* in = r.data;
    const uchar* const end = r.data + r.size;
    constexpr quint64 kept = SparseKeptMask();
    for (JDIMENSION b = 0; b < a->blocksPerRow && in + sizeof(quint64) <= end; ++b) {
        JCOEF* c = blocks[b];
        quint64 mask;
        std::memcpy(&mask, in, sizeof mask);
        in += sizeof mask;
        if (writable) {
            for (quint64 others = mask & ~kept; others; others &= others - 1)
                c[__builtin_ctzll(others)] = 1;
        }
        for (int k : kSparseKept) {
            if (mask & (quint64(1) << k)) {
                std::memcpy(&c[k], in, sizeof(JCOEF));
                in += sizeof(JCOEF);
            }
        }
    }
}

// Moves a sparse array's window to rows [startRow, startRow + rowCount).
void MoveSparseWindow(Decoder* d, jvirt_barray_control* a, JDIMENSION startRow, JDIMENSION rowCount,
                      bool writable)
{
    if (a->windowWritten)
        for (JDIMENSION r = 0; r < a->windowRows; ++r)
            PackRow(d, a, a->windowStart + r, a->rows[r]);
    for (JDIMENSION r = 0; r < rowCount; ++r)
        UnpackRow(a, startRow + r, a->rows[r], writable);
    a->windowStart = startRow;
    a->windowRows = rowCount;
    a->windowWritten = writable;
}

// Moves a DC-only array's window to rows [startRow, startRow + rowCount).
void MoveWindow(jvirt_barray_control* a, JDIMENSION startRow, JDIMENSION rowCount, bool writable)
{
    const size_t across = a->blocksPerRow;
    if (a->windowWritten) {
        for (JDIMENSION r = 0; r < a->windowRows; ++r) {
            JCOEF* dc = a->dc + size_t(a->windowStart + r) * across;
            const JBLOCKROW blocks = a->rows[r];
            for (size_t b = 0; b < across; ++b)
                dc[b] = blocks[b][0];
        }
    }
    for (JDIMENSION r = 0; r < rowCount; ++r) {
        const JCOEF* dc = a->dc + size_t(startRow + r) * across;
        const JBLOCKROW blocks = a->rows[r];
        for (size_t b = 0; b < across; ++b)
            blocks[b][0] = dc[b];
    }
    a->windowStart = startRow;
    a->windowRows = rowCount;
    a->windowWritten = writable;
}

JBLOCKARRAY AccessBlockArray(j_common_ptr common, jvirt_barray_ptr a, JDIMENSION startRow,
                             JDIMENSION rowCount, boolean writable)
{
    if (!a->rows || startRow + rowCount > a->rowCount || startRow + rowCount < startRow ||
        (a->storage != Storage::Whole && rowCount > a->maxAccess))
        Fail(DecoderOf(common), "The decoder read outside the picture's coefficients.");
    switch (a->storage) {
    case Storage::Whole:
        return a->rows + startRow;
    case Storage::DcOnly:
        MoveWindow(a, startRow, rowCount, writable != FALSE);
        break;
    case Storage::Sparse:
        MoveSparseWindow(DecoderOf(common), a, startRow, rowCount, writable != FALSE);
        break;
    }
    return a->rows;
}

bool IsCmyk(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// What the decode will allocate: the picture, the decoder's row buffers and,
// when the file has more than one scan, the coefficient buffers: every block
// of every component at full size whatever the output scale, or only the DC
// values of a component whose AC coefficients are never read, or at most the
// packed blocks of one decoded by the 2 x 2 IDCT.
qint64 BytesNeeded(const Decoder& d)
{
    const jpeg_decompress_struct& info = d.info;
    qint64 need = qint64(info.output_width) * info.output_height * 4;
    if (jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info))) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& comp = info.comp_info[c];
            const qint64 h = comp.h_samp_factor, v = comp.v_samp_factor;
            const qint64 across = (qint64(comp.width_in_blocks) + h - 1) / h * h;
            const qint64 down = (qint64(comp.height_in_blocks) + v - 1) / v * v;
            // libjpeg asks for up to five block rows of the sampling at once
            // (three in older versions), for its block smoothing.
            const Storage storage = c < MAX_COMPONENTS ? d.storage[c] : Storage::Whole;
            need += qint64(ArrayBytes(storage, size_t(across), size_t(down),
                                      size_t(std::min<qint64>(5 * v, down)))) +
                    64;
            if (storage == Storage::Sparse)
                need += across * down * qint64(kMostSparseBlockBytes);
        }
    }
    // Sample rows of every component for a few block rows (with the context
    // rows of smooth upsampling) and the colour converter's rows.
    need += (qint64(info.output_width) + 64) * info.num_components * info.max_v_samp_factor * DCTSIZE * 4;
    return need;
}

// The file's data as libjpeg reads it: the pieces WithoutAcScans kept, one
// after the other, read in place.
struct PieceSource
{
    jpeg_source_mgr pub; // first: libjpeg hands back its address
    const uchar* data;
    const JpegPiece* pieces;
    size_t count;
    size_t next;
};

void PieceInit(j_decompress_ptr) {}
void PieceTerm(j_decompress_ptr) {}

boolean PieceFill(j_decompress_ptr info)
{
    auto* src = reinterpret_cast<PieceSource*>(info->src);
    if (src->next < src->count) {
        const JpegPiece& p = src->pieces[src->next++];
        src->pub.next_input_byte = src->data + p.from;
        src->pub.bytes_in_buffer = size_t(p.to - p.from);
        return TRUE;
    }
    // As libjpeg's own memory source: an end marker, and a warning.
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    WARNMS(info, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEnd;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void PieceSkip(j_decompress_ptr info, long count)
{
    auto* src = reinterpret_cast<PieceSource*>(info->src);
    while (count > 0) {
        if (src->pub.bytes_in_buffer == 0)
            PieceFill(info);
        const size_t step = std::min(size_t(count), src->pub.bytes_in_buffer);
        src->pub.next_input_byte += step;
        src->pub.bytes_in_buffer -= step;
        count -= long(step);
    }
}

// Reads the header and sets the scale for *minSize, which minSizeFor works out
// from the full size when given. pieces, when given, are the parts of data
// to read (see PieceSource).
bool ReadHeader(Decoder& d, const uchar* data, qsizetype size, const JpegMinSize& minSizeFor, QSize* minSize,
                const std::vector<JpegPiece>* pieces = nullptr)
{
    if (setjmp(d.jump))
        return false;
    if (pieces) {
        auto* src = static_cast<PieceSource*>((*d.info.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE, sizeof(PieceSource)));
        *src = PieceSource{};
        src->pub.init_source = PieceInit;
        src->pub.fill_input_buffer = PieceFill;
        src->pub.skip_input_data = PieceSkip;
        src->pub.resync_to_restart = jpeg_resync_to_restart;
        src->pub.term_source = PieceTerm;
        src->data = data;
        src->pieces = pieces->data();
        src->count = pieces->size();
        d.info.src = &src->pub;
    } else {
        // libjpeg's memory source refuses to take over another source.
        if (d.pieceSource)
            d.info.src = nullptr;
        jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    }
    d.pieceSource = pieces != nullptr;
    jpeg_read_header(&d.info, TRUE);
    const QSize full(int(d.info.image_width), int(d.info.image_height));
    if (minSizeFor)
        *minSize = minSizeFor(full);
    const int n = minSize->isValid() ? JpegReduction(full, *minSize) : 1;
    d.info.scale_num = 1;
    d.info.scale_denom = static_cast<unsigned int>(n);
    // libjpeg turns YCCK into CMYK; everything else it turns into the
    // picture's own byte order of RGB32 itself.
    if (IsCmyk(d.info))
        d.info.out_color_space = JCS_CMYK;
    else
        d.info.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_calc_output_dimensions(&d.info);
    return true;
}

// CMYK JPEGs come from Adobe's programs, which store every ink inverted
// (255 for none); a file without their marker is read the same way, as Qt's
// reader does.
void CmykToRgb32(const JSAMPLE* in, QRgb* out, int width)
{
    for (int x = 0; x < width; ++x, in += 4) {
        const int k = in[3];
        out[x] = qRgb(in[0] * k / 255, in[1] * k / 255, in[2] * k / 255);
    }
}

bool ReadPixels(Decoder& d, uchar* bits, qsizetype bytesPerLine)
{
    if (setjmp(d.jump))
        return false;
    jpeg_start_decompress(&d.info);
    const bool cmyk = d.info.out_color_space == JCS_CMYK;
    const int width = int(d.info.output_width);
    // Freed with the decompressor, also when an error jumps out.
    JSAMPARRAY cmykRow = cmyk ? (*d.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.info),
                                                            JPOOL_IMAGE, d.info.output_width * 4, 1)
                              : nullptr;
    while (d.info.output_scanline < d.info.output_height) {
        if (d.control->Cancelled())
            Fail(&d, "画像の読み込みを中止しました。");
        uchar* line = bits + qsizetype(d.info.output_scanline) * bytesPerLine;
        JSAMPROW row = cmyk ? cmykRow[0] : line;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
            Fail(&d, "The picture's data ends early.");
        if (cmyk)
            CmykToRgb32(cmykRow[0], reinterpret_cast<QRgb*>(line), width);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// The components libjpeg decodes with its 1 x 1 IDCT at the scale set: their
// DC coefficients are all they use.
JpegScanFilter DcOnlyComponents(const jpeg_decompress_struct& info)
{
    JpegScanFilter filter;
    filter.maxScans = kMaxScans;
    for (int c = 0; c < info.num_components; ++c)
        if (info.comp_info[c].DCT_scaled_size == 1)
            filter.dcOnlyIds.set(size_t(info.comp_info[c].component_id & 0xFF));
    return filter;
}

struct ThreadDecoder;

// Every thread's decoder, so that what they keep between files can be given
// back when the work is over. Never destroyed: threads may end after the
// program's static objects are gone.
struct DecoderList
{
    std::mutex mutex;
    std::vector<ThreadDecoder*> decoders; // guarded by mutex
};

DecoderList& Decoders()
{
    static auto* list = new DecoderList;
    return *list;
}

// Each thread keeps the list of the shortened stream's pieces and the coefficient
// memory from file to file: a thumbnail run decodes hundreds of files on each
// worker.
struct ThreadDecoder
{
    Decoder d{};
    std::vector<JpegPiece> scans;
    std::vector<uchar> file; // see JpegFileBuffer
    int busy = 0;            // decodes and file leases; guarded by the list's mutex

    ThreadDecoder()
    {
        Create();
        ForgetArrays();
        const std::lock_guard<std::mutex> lock(Decoders().mutex);
        Decoders().decoders.push_back(this);
    }
    ~ThreadDecoder()
    {
        FreeSparseRows(d);
        {
            DecoderList& list = Decoders();
            const std::lock_guard<std::mutex> lock(list.mutex);
            list.decoders.erase(std::find(list.decoders.begin(), list.decoders.end(), this));
        }
        jpeg_destroy_decompress(&d.info);
        ReleaseBlock(d);
    }
    ThreadDecoder(const ThreadDecoder&) = delete;
    ThreadDecoder& operator=(const ThreadDecoder&) = delete;

    void Create()
    {
        d.info.err = jpeg_std_error(&d.errors);
        d.errors.error_exit = OnError;
        d.errors.emit_message = OnMessage;
        jpeg_create_decompress(&d.info);
        d.progress.progress_monitor = OnProgress;
        d.info.progress = &d.progress;
        d.realizeOthers = d.info.mem->realize_virt_arrays;
        d.info.mem->request_virt_barray = RequestBlockArray;
        d.info.mem->realize_virt_arrays = RealizeArrays;
        d.info.mem->access_virt_barray = AccessBlockArray;
        d.pieceSource = false;
    }

    void Start()
    {
        const std::lock_guard<std::mutex> lock(Decoders().mutex);
        ++busy;
    }

    // Ready for the next file; a list of pieces grown by a file of very many scans
    // goes back to the system.
    void Reset()
    {
        // A fresh decompressor: libjpeg keeps the Huffman and quantisation
        // tables of a file for the next, which would decode a file that
        // lacks its own tables with another file's.
        FreeSparseRows(d);
        jpeg_destroy_decompress(&d.info);
        Create();
        ForgetArrays();
        d.message[0] = 0;
        const std::lock_guard<std::mutex> lock(Decoders().mutex);
        if (d.blockBytes > kKeptBlockBytes)
            ReleaseBlock(d);
        if (scans.capacity() * sizeof(JpegPiece) > kKeptScanBytes)
            std::vector<JpegPiece>().swap(scans);
        else
            scans.clear();
        --busy;
    }

    // With the list's mutex held, between files.
    void GiveBack()
    {
        ReleaseBlock(d);
        std::vector<JpegPiece>().swap(scans);
        std::vector<uchar>().swap(file);
    }

    void ForgetArrays()
    {
        d.arrays = nullptr;
        d.lastArray = &d.arrays;
        d.arrayCount = 0;
        d.coefficientBytes = 0;
        std::fill(std::begin(d.storage), std::end(d.storage), Storage::Whole);
    }

    static constexpr size_t kKeptScanBytes = 1u << 20;
    // Enough for a 12-megapixel 4:4:4 or a 24-megapixel 4:2:0 photograph
    // read with every scan; the buffers of a larger file go back to the
    // system after it.
    static constexpr size_t kKeptBlockBytes = 96u << 20;
};

ThreadDecoder& DecoderOfThisThread()
{
    thread_local ThreadDecoder decoder;
    return decoder;
}

} // namespace

JpegDecodeResult DecodeJpegAtLeast(const uchar* data, qsizetype size, QSize minSize,
                                   const DecodeControl& control, JpegScans scans)
{
    return DecodeJpegFitting(
        data, size, [minSize](QSize) { return minSize; }, control, scans);
}

JpegDecodeResult DecodeJpegFitting(const uchar* data, qsizetype size, const JpegMinSize& minSizeFor,
                                   const DecodeControl& control, JpegScans scans)
{
    QSize minSize;
    JpegDecodeResult result;
    ThreadDecoder& td = DecoderOfThisThread();
    td.Start();
    Decoder& d = td.d;
    d.control = &control;
    qint64 streamBytes = 0; // the shortened stream's pieces, when there are some
    if (control.Cancelled()) {
        result.error = QStringLiteral("画像の読み込みを中止しました。");
    } else if (!ReadHeader(d, data, size, minSizeFor, &minSize)) {
        result.error = QString::fromLocal8Bit(d.message);
    } else {
        if (scans == JpegScans::Needed && d.info.progressive_mode) {
            const JpegScanFilter filter = DcOnlyComponents(d.info);
            const int leftOut = filter.dcOnlyIds.any() ? WithoutAcScans(data, size, filter, &td.scans) : 0;
            if (leftOut > 0) {
                // The same frame, so the same scale and output; block
                // smoothing would invent AC coefficients for the scans left
                // out, which the full stream's decode never does.
                jpeg_abort_decompress(&d.info);
                if (ReadHeader(d, data, size, nullptr, &minSize, &td.scans)) {
                    d.info.do_block_smoothing = FALSE;
                    for (int c = 0; c < d.info.num_components && c < MAX_COMPONENTS; ++c) {
                        const jpeg_component_info& comp = d.info.comp_info[c];
                        if (filter.dcOnlyIds.test(size_t(comp.component_id & 0xFF)))
                            d.storage[c] = Storage::DcOnly;
                        else if (comp.DCT_scaled_size == 2)
                            d.storage[c] = Storage::Sparse;
                    }
                    result.scansLeftOut = leftOut;
                    streamBytes = qint64(td.scans.capacity() * sizeof(JpegPiece));
                } else {
                    jpeg_abort_decompress(&d.info);
                    ReadHeader(d, data, size, nullptr, &minSize);
                }
            }
        }
        result.fullSize = QSize(int(d.info.image_width), int(d.info.image_height));
        const int w = int(d.info.output_width), h = int(d.info.output_height);
        const qint64 need = BytesNeeded(d) + streamBytes;
        const qint64 pictureBytes = qint64(w) * h * 4;
        if (need > control.memoryBudget) {
            result.error = DecodeParts::OverBudgetText(result.fullSize, need, control.memoryBudget);
        } else {
            // libjpeg's own limit, for what it allocates besides the picture:
            // past it, it would want temporary files, which it refuses.
            d.info.mem->max_memory_to_use =
                long(std::max<qint64>(1, control.memoryBudget - pictureBytes - streamBytes));
            QImage image = NewPicture(QSize(w, h), QImage::Format_RGB32);
            if (image.isNull())
                result.error = QStringLiteral("%1 x %2 の画像を作るメモリが足りません。").arg(w).arg(h);
            else if (!ReadPixels(d, image.bits(), image.bytesPerLine()))
                result.error = QString::fromLocal8Bit(d.message);
            else
                result.image = std::move(image);
            result.coefficientBytes = qint64(d.coefficientBytes);
        }
    }
    td.Reset();
    if (result.image.isNull() && result.error.isEmpty())
        result.error = QStringLiteral("画像を読み込めません。");
    return result;
}

void ReleaseKeptJpegMemory()
{
    DecoderList& list = Decoders();
    const std::lock_guard<std::mutex> lock(list.mutex);
    for (ThreadDecoder* decoder : list.decoders)
        if (decoder->busy == 0)
            decoder->GiveBack();
}

JpegFileBuffer::JpegFileBuffer()
{
    ThreadDecoder& td = DecoderOfThisThread();
    td.Start();
    bytes_ = &td.file;
}

JpegFileBuffer::~JpegFileBuffer()
{
    const std::lock_guard<std::mutex> lock(Decoders().mutex);
    --DecoderOfThisThread().busy;
}
