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
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <mutex>
#include <vector>

// libjpeg's coefficient buffer of a multi-scan file, as this decoder keeps it
// (libjpeg leaves the type to its memory manager).
//
// A component whose AC coefficients are never read keeps nothing but its DC
// coefficients, two bytes a block, and libjpeg works in a window of whole
// blocks over the rows it asks for: their DC values are copied in when the
// window moves there and back out when it moves on. libjpeg uses the rows of
// one access only until its next access to the same array.
struct jvirt_barray_control
{
    JBLOCKARRAY rows; // set when the arrays are realized; the window's rows when dcOnly
    JDIMENSION blocksPerRow;
    JDIMENSION rowCount;
    JDIMENSION maxAccess; // rows libjpeg asks for at once, at most
    bool dcOnly;
    JCOEF* dc; // dcOnly: blocksPerRow * rowCount values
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
    // Components whose AC coefficients are never read (their AC scans were
    // left out and their IDCT is 1 x 1): only their DC values are kept.
    bool unreadAc[MAX_COMPONENTS];
    size_t coefficientBytes; // of this picture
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
// page faults.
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
    uchar* p = MapPictureMemory(bytes, &length);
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

// The coefficient memory of one array: every block, or the DC values and a
// window of maxAccess rows of blocks.
size_t ArrayBytes(bool dcOnly, size_t blocksPerRow, size_t rowCount, size_t maxAccess)
{
    if (!dcOnly)
        return blocksPerRow * rowCount * sizeof(JBLOCK);
    return Aligned(blocksPerRow * rowCount * sizeof(JCOEF)) + blocksPerRow * maxAccess * sizeof(JBLOCK);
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
    a->dcOnly = component < MAX_COMPONENTS && d->unreadAc[component];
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
        total += Aligned(ArrayBytes(a->dcOnly, a->blocksPerRow, a->rowCount, a->maxAccess));
    d->coefficientBytes = total;
    if (total == 0)
        return;
    if (!EnsureBlock(*d, total))
        Fail(d, "Not enough memory for the picture's coefficients.");
    uchar* at = d->block;
    for (jvirt_barray_control* a = d->arrays; a; a = a->next) {
        const JDIMENSION rows = a->dcOnly ? a->maxAccess : a->rowCount;
        a->rows = static_cast<JBLOCKARRAY>((*common->mem->alloc_small)(
            common, JPOOL_IMAGE, sizeof(JBLOCKROW) * std::max<JDIMENSION>(1, rows)));
        const size_t rowBytes = size_t(a->blocksPerRow) * sizeof(JBLOCK);
        uchar* blocks = at;
        if (a->dcOnly) {
            a->dc = reinterpret_cast<JCOEF*>(at);
            blocks = at + Aligned(size_t(a->blocksPerRow) * a->rowCount * sizeof(JCOEF));
            // A DC refinement without its first scan adds to what is there.
            std::memset(a->dc, 0, size_t(a->blocksPerRow) * a->rowCount * sizeof(JCOEF));
        }
        for (JDIMENSION r = 0; r < rows; ++r)
            a->rows[r] = reinterpret_cast<JBLOCKROW>(blocks + r * rowBytes);
        // Scans fill in only the coefficients they carry.
        std::memset(blocks, 0, rowBytes * rows);
        at += Aligned(ArrayBytes(a->dcOnly, a->blocksPerRow, a->rowCount, a->maxAccess));
    }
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
        (a->dcOnly && rowCount > a->maxAccess))
        Fail(DecoderOf(common), "The decoder read outside the picture's coefficients.");
    if (!a->dcOnly)
        return a->rows + startRow;
    MoveWindow(a, startRow, rowCount, writable != FALSE);
    return a->rows;
}

bool IsCmyk(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// What the decode will allocate: the picture, the decoder's row buffers and,
// when the file has more than one scan, the coefficient buffers: every block
// of every component at full size whatever the output scale, or only the DC
// values of a component whose AC coefficients are never read.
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
            const bool dcOnly = c < MAX_COMPONENTS && d.unreadAc[c];
            need += qint64(ArrayBytes(dcOnly, size_t(across), size_t(down),
                                      size_t(std::min<qint64>(5 * v, down)))) +
                    64;
        }
    }
    // Sample rows of every component for a few block rows (with the context
    // rows of smooth upsampling) and the colour converter's rows.
    need += (qint64(info.output_width) + 64) * info.num_components * info.max_v_samp_factor * DCTSIZE * 4;
    return need;
}

// Reads the header and sets the scale for *minSize, which minSizeFor works out
// from the full size when given.
bool ReadHeader(Decoder& d, const uchar* data, qsizetype size, const JpegMinSize& minSizeFor, QSize* minSize)
{
    if (setjmp(d.jump))
        return false;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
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

// Each thread keeps the buffer of the shortened stream and the coefficient
// memory from file to file: a thumbnail run decodes hundreds of files on each
// worker.
struct ThreadDecoder
{
    Decoder d{};
    std::vector<uchar> scans;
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
    }

    void Start()
    {
        const std::lock_guard<std::mutex> lock(Decoders().mutex);
        ++busy;
    }

    // Ready for the next file; a stream buffer grown by a very large file
    // goes back to the system.
    void Reset()
    {
        // A fresh decompressor: libjpeg keeps the Huffman and quantisation
        // tables of a file for the next, which would decode a file that
        // lacks its own tables with another file's.
        jpeg_destroy_decompress(&d.info);
        Create();
        ForgetArrays();
        d.message[0] = 0;
        const std::lock_guard<std::mutex> lock(Decoders().mutex);
        if (d.blockBytes > kKeptBlockBytes)
            ReleaseBlock(d);
        if (scans.capacity() > kKeptScanBytes)
            std::vector<uchar>().swap(scans);
        else
            scans.clear();
        --busy;
    }

    // With the list's mutex held, between files.
    void GiveBack()
    {
        ReleaseBlock(d);
        std::vector<uchar>().swap(scans);
        std::vector<uchar>().swap(file);
    }

    void ForgetArrays()
    {
        d.arrays = nullptr;
        d.lastArray = &d.arrays;
        d.arrayCount = 0;
        d.coefficientBytes = 0;
        std::fill(std::begin(d.unreadAc), std::end(d.unreadAc), false);
    }

    static constexpr size_t kKeptScanBytes = 32u << 20;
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
    qint64 streamBytes = 0; // the shortened stream, when there is one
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
                if (ReadHeader(d, td.scans.data(), qsizetype(td.scans.size()), nullptr, &minSize)) {
                    d.info.do_block_smoothing = FALSE;
                    for (int c = 0; c < d.info.num_components && c < MAX_COMPONENTS; ++c)
                        d.unreadAc[c] =
                            filter.dcOnlyIds.test(size_t(d.info.comp_info[c].component_id & 0xFF));
                    result.scansLeftOut = leftOut;
                    streamBytes = qint64(td.scans.capacity());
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
