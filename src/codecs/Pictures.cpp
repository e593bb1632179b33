#include "codecs/Pictures.h"

#include "codecs/ColourProfile.h"
#include "codecs/ContainerChunks.h"
#include "codecs/DecodeParts.h"
#include "codecs/FileKind.h"
#include "codecs/HeifDecoder.h"
#include "codecs/JpegDecoder.h"
#include "codecs/JxlDecoder.h"
#include "codecs/Orientation.h"
#include "codecs/PictureCompleteness.h"
#include "codecs/PictureFitting.h"
#include "codecs/PngRows.h"
#include "codecs/RawDecoder.h"
#include "codecs/SvgDecoder.h"
#include "codecs/TiffPages.h"
#include "codecs/TiffRows.h"
#include "codecs/WebpDecoder.h"
#include "codecs/WmfDecoder.h"
#include "platform/HeapMemory.h"
#include "platform/PictureMemory.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace DecodeParts;

// The largest WMF file read into memory.
constexpr qint64 kMaxWmfFileBytes = 256LL * 1024 * 1024;

using Kind = PictureFormat;

QByteArray ReaderFormat(Kind kind)
{
    switch (kind) {
    case Kind::Bmp:
        return "bmp";
    case Kind::Gif:
        return "gif";
    case Kind::Ico:
        return "ico";
    case Kind::Png:
        return "png";
    case Kind::Webp:
        return "webp";
    case Kind::Tiff:
        return "tiff";
    default:
        return QByteArray();
    }
}

std::atomic<bool> orientationOn{true};

ColourTarget TargetOf(const DecodeControl& control)
{
    return control.pageSrgb ? ColourTarget::Srgb : ColourTarget::Screen;
}

// A file whose reads fail once the decode is cancelled: Qt's readers pull
// their data in pieces, so a cancel ends them at the next piece.
class CancellableFile : public QFile
{
public:
    CancellableFile(const QString& path, const DecodeControl& control) : QFile(path), control_(control) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (control_.Cancelled())
            return -1;
        return QFile::readData(data, maxSize);
    }

private:
    const DecodeControl& control_;
};

// False (and *error) when the file's structure shows it ends early.
// *canvas becomes the size of the picture Qt's reader will make, as far as
// the file's header tells it. Qt's reader goes by the content when the name
// is wrong (a gif named .bmp), so the checks go by it too; *checked tells
// whether one of them applied.
bool CompleteForQt(QFile* file, Kind kind, QSize* canvas, bool* checked, QString* error)
{
    *checked = false;
    const qint64 size = file->size();
    const uchar* data = size > 0 ? file->map(0, size) : nullptr;
    if (!data)
        return true; // nothing to look at: the reader decides
    const bool bmp = size >= 2 && data[0] == 'B' && data[1] == 'M';
    const bool gif = !bmp && (kind == Kind::Gif || (size >= 4 && std::memcmp(data, "GIF8", 4) == 0));
    bool complete = true;
    if (bmp)
        complete = BmpHoldsEveryRow(data, size, canvas, error);
    else if (gif)
        complete = GifHoldsFirstFrame(data, size, canvas, error);
    if (bmp && kind == Kind::Gif) {
        // Qt's gif reader takes a file named .gif whatever it holds: the
        // picture it would make of a bmp's bytes counts against the budget.
        QSize asGif;
        GifHoldsFirstFrame(data, size, &asGif, nullptr);
        *canvas = canvas->expandedTo(asGif);
    }
    *checked = bmp || gif;
    file->unmap(const_cast<uchar*>(data));
    return complete;
}

// The PNG with only the chunks that make its pixels. Compressed text and
// profiles are inflated by the reader to whatever size they claim (a few
// bytes can ask for hundreds of megabytes, past any budget), and none of them
// changes a pixel here. A chunk longer than what is left ends the copy: the
// reader then finds the file cut short.
QByteArray PngPixelChunks(const QByteArray& png)
{
    static const char* const kept[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA",
                                       "cHRM", "sRGB", "sBIT", "bKGD", "pHYs"};
    QByteArray out = png.left(8);
    // No PNG at all: the reader says so itself.
    if (!ForEachPngChunk(png, [&](const ContainerChunk& c) {
            for (const char* type : kept)
                if (c.type == type) {
                    out.append(c.whole);
                    break;
                }
            return c.type != "IEND";
        }))
        return png;
    return out;
}

QImage DecodeWithQt(const QString& path, Kind kind, const JpegMinSize& minSizeFor, QSize* fullSize,
                    QString* error, const DecodeControl& control)
{
    LimitQtAllocations();
    CancellableFile file(path, control);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, file.errorString());
        return QImage();
    }
    // Qt's readers show a bmp or gif that ends early with black rows, and
    // the picture they make may be larger than the reader's size says (a
    // gif frame past its screen) or that size invalid (rows from the top).
    QSize size;
    bool checked = false;
    if (!CompleteForQt(&file, kind, &size, &checked, error))
        return QImage();
    // PNG and WebP keep their EXIF block where Qt's readers do not look (a
    // WebP's comes after the picture): such a file is read whole first. A PNG
    // read small for a thumbnail streams its rows from the file instead, and
    // only the chunks around its picture data are held.
    const bool ownOrientation = kind == Kind::Png || kind == Kind::Webp;
    const bool pngRows = kind == Kind::Png && minSizeFor;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    const auto readWhole = [&] {
        if (file.size() > control.memoryBudget) {
            SetError(error,
                     QStringLiteral("ファイルが大きすぎて読み込めません (%1 バイト)。").arg(file.size()));
            return false;
        }
        file.seek(0);
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            SetError(error, file.errorString());
            return false;
        }
        return true;
    };
    int orientation = 1;
    QByteArray profile;
    if (ownOrientation) {
        if (pngRows)
            bytes = PngWithoutPixels(&file, control.memoryBudget);
        else if (!readWhole())
            return QImage();
        if (orientationOn.load(std::memory_order_relaxed))
            orientation = ContainerOrientationOf(bytes);
        if (ColourManagement())
            profile = kind == Kind::Png ? PngColourProfile(bytes) : WebpColourProfile(bytes);
    }
    // A WebP, and a PNG read small, skip Qt's reader. The least size is asked
    // of the upright picture.
    std::function<QSize(QSize)> fitting;
    if (minSizeFor)
        fitting = [&minSizeFor, orientation](QSize stored) {
            return UprightSize(minSizeFor(UprightSize(stored, orientation)), orientation);
        };
    QImage own;
    QSize stored;
    bool handled = false;
    if (kind == Kind::Webp) {
        own = DecodeWebp(bytes, fitting, &stored, error, control);
        handled = true;
    } else if (pngRows) {
        file.seek(0);
        PngReduced reduced = DecodePngReduced(&file, bytes, fitting, error, control);
        handled = reduced.handled;
        own = std::move(reduced.image);
        stored = reduced.stored;
        if (!handled && !readWhole())
            return QImage();
    }
    const auto finishOwn = [&]() {
        if (own.isNull())
            return own;
        if (fullSize)
            *fullSize = UprightSize(stored, orientation);
        ConvertColours(own, profile, TargetOf(control));
        own = OnBackground(Upright(own, orientation), control.background);
        if (own.isNull())
            SetError(error, QStringLiteral("画像を作るメモリが足りません。"));
        return own;
    };
    if (handled)
        return finishOwn();
    // A TIFF thumbnail comes from a reduced page the file carries where one
    // covers the cell (turned by the first page's tag: the copy may lack
    // one); without one it is read a band at a time.
    const bool turnTiff = kind == Kind::Tiff && orientationOn.load(std::memory_order_relaxed);
    QVector<TiffPage> pages;
    int tiffPage = 0;
    if (kind == Kind::Tiff && minSizeFor) {
        pages = TiffPagesOf(file);
        if (!pages.isEmpty()) {
            const int o = turnTiff ? pages[0].orientation : 1;
            tiffPage = TiffPageFor(pages, UprightSize(minSizeFor(UprightSize(pages[0].size, o)), o));
        }
        if (tiffPage == 0) {
            file.seek(0);
            TiffReduced reduced = DecodeTiffReduced(&file, turnTiff, minSizeFor, error, control);
            if (reduced.handled) {
                own = std::move(reduced.image);
                stored = reduced.stored;
                orientation = reduced.orientation;
                if (ColourManagement())
                    profile = reduced.profile;
                return finishOwn();
            }
            file.seek(0);
        }
    }
    if (kind == Kind::Png)
        bytes = PngPixelChunks(bytes);
    if (ownOrientation)
        buffer.open(QIODevice::ReadOnly);
    QImageReader reader(ownOrientation ? static_cast<QIODevice*>(&buffer) : &file, ReaderFormat(kind));
    // The classic kinds are shown as stored, like the sizes recorded for them;
    // a TIFF turns by its own tag when the choice says so.
    reader.setAutoTransform(turnTiff);
    QSize firstPage;
    if (tiffPage > 0 && reader.jumpToImage(tiffPage)) {
        orientation = turnTiff ? pages[0].orientation : 1;
        reader.setAutoTransform(false);
        firstPage = pages[0].size;
    }
    const QSize readerSize = reader.size();
    size = size.isValid() ? size.expandedTo(readerSize) : readerSize;
    if (!size.isValid() && (checked || kind == Kind::Bmp || kind == Kind::Gif)) {
        // Nothing to check the budget against: Qt would allocate blind.
        SetError(error, QStringLiteral("ファイルのヘッダーから画像の大きさを読めません。"));
        return QImage();
    }
    if (size.isValid()) {
        // The decoded picture and one more of its size: the copy drawn on
        // white, or a conversion of the reader's own. A header may claim two
        // billion pixels each way: the product of both must not overflow.
        const qint64 pixels = qint64(size.width()) * size.height();
        const qint64 need = (pixels < (qint64(1) << 56) ? pixels * 4 * 2 : qint64(1) << 59) + bytes.size();
        if (need > control.memoryBudget) {
            SetError(error, OverBudgetText(size, need, control.memoryBudget));
            return QImage();
        }
    }
    QImage image;
    const bool read = reader.read(&image);
    if (control.Cancelled()) {
        SetError(error, CancelledText());
        return QImage();
    }
    if (!read) {
        QString text = reader.errorString();
        if (text.isEmpty())
            text = QStringLiteral("画像を読み込めません。");
        SetError(error, text);
        return QImage();
    }
    stored = firstPage.isValid() ? firstPage : readerSize.isValid() ? readerSize : image.size();
    if (reader.autoTransform() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        stored = stored.transposed();
    if (fullSize)
        *fullSize = UprightSize(stored, orientation);
    const bool classic = kind == Kind::Bmp || kind == Kind::Gif || kind == Kind::Ico;
    // A TIFF's profile is read by Qt's reader.
    if (kind == Kind::Tiff && ColourManagement() && image.colorSpace().isValid())
        profile = image.colorSpace().iccProfile();
    ConvertColours(image, profile, TargetOf(control));
    image = OnBackground(Upright(image, orientation), classic ? QRgb(0xffffffff) : control.background);
    if (image.isNull())
        SetError(error, QStringLiteral("画像を作るメモリが足りません。"));
    return image;
}

// Files up to this size are read into a buffer each thread keeps; larger
// ones are mapped.
constexpr qint64 kKeptFileBytes = 16 << 20;

QImage DecodeJpegFile(const QString& path, const JpegMinSize& minSizeFor, QSize* fullSize, QString* error,
                      const DecodeControl& control)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, file.errorString());
        return QImage();
    }
    qint64 size = file.size();
    // A photograph is read into memory this thread keeps: mapping it costs
    // page faults, and unmapping it interrupts every other processor to
    // flush its address cache, once per file.
    JpegFileBuffer buffer;
    std::vector<uchar>& kept = buffer.Bytes();
    const uchar* data = nullptr;
    if (size > 0 && size <= std::min(kKeptFileBytes, control.memoryBudget)) {
        if (kept.size() < size_t(size))
            kept.resize(size_t(size));
        if (file.read(reinterpret_cast<char*>(kept.data()), size) != size) {
            SetError(error, file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QStringLiteral("読み込み中にファイルが変わりました。"));
            return QImage();
        }
        data = kept.data();
    } else if (size > 0) {
        data = file.map(0, size);
    }
    QByteArray bytes;
    if (!data) {
        // Not mappable (an empty file, some network file systems): read it.
        if (size > control.memoryBudget) {
            SetError(error, QStringLiteral("ファイルが大きすぎて読み込めません (%1 バイト)。").arg(size));
            return QImage();
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            SetError(error, file.errorString());
            return QImage();
        }
        data = reinterpret_cast<const uchar*>(bytes.constData());
        size = bytes.size();
    }
    // The EXIF block is an APP1 segment near the start, at most 64 KB.
    const int orientation = orientationOn.load(std::memory_order_relaxed)
                                ? ExifOrientationOf(QByteArrayView(data, std::min<qint64>(size, 128 * 1024)))
                                : 1;
    JpegMinSize fitting = minSizeFor;
    if (minSizeFor && OrientationTurns(orientation))
        fitting = [&minSizeFor](QSize stored) { return minSizeFor(stored.transposed()).transposed(); };
    JpegDecodeResult r = DecodeJpegFitting(data, size, fitting, control);
    if (r.image.isNull()) {
        SetError(error, r.error);
        return QImage();
    }
    if (fullSize)
        *fullSize = UprightSize(r.fullSize, orientation);
    if (ColourManagement())
        ConvertColours(r.image, JpegColourProfile(QByteArrayView(data, size)), TargetOf(control));
    if (orientation == 1)
        return std::move(r.image);
    QImage upright = Upright(r.image, orientation);
    if (upright.isNull())
        SetError(error, QStringLiteral("画像を作るメモリが足りません。"));
    return upright;
}

QImage DecodeWmfFile(const QString& path, QSize* fullSize, QString* error, const DecodeControl& control)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, file.errorString());
        return QImage();
    }
    if (file.size() > std::min(kMaxWmfFileBytes, control.memoryBudget)) {
        SetError(error, QStringLiteral("メタファイルが大きすぎます (%1 バイト)。").arg(file.size()));
        return QImage();
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        SetError(error, file.errorString());
        return QImage();
    }
    const QSize size = WmfPictureSize(data, error);
    if (!size.isValid())
        return QImage();
    const qint64 need = data.size() + qint64(size.width()) * size.height() * 4;
    if (need > control.memoryBudget) {
        SetError(error, OverBudgetText(size, need, control.memoryBudget));
        return QImage();
    }
    QImage image = DecodeWmf(data, error, control);
    if (control.Cancelled()) {
        SetError(error, CancelledText());
        return QImage();
    }
    if (fullSize)
        *fullSize = image.size();
    return image;
}

QImage Decode(const QString& path, Kind kind, const JpegMinSize& minSizeFor, QSize* fullSize, QString* error,
              const DecodeControl& control)
{
    if (fullSize)
        *fullSize = QSize();
    if (kind == Kind::None) {
        SetError(error, QStringLiteral("このプログラムが読み込める画像ファイルではありません: %1").arg(path));
        return QImage();
    }
    if (!QFileInfo(path).isFile()) {
        SetError(error, QStringLiteral("ファイルが見つかりません: %1").arg(path));
        return QImage();
    }
    if (control.Cancelled()) {
        SetError(error, CancelledText());
        return QImage();
    }
    switch (kind) {
    case Kind::Wmf:
        return DecodeWmfFile(path, fullSize, error, control);
    case Kind::Svg:
        return DecodeSvgFile(path, minSizeFor, fullSize, error, control);
    case Kind::Heif:
    case Kind::Jxl:
    case Kind::Raw: {
        // These read the least picture the file holds that covers the bound
        // for any shape of picture: their sizes are known only once decoded.
        const QSize minSize = minSizeFor ? minSizeFor(QSize(1 << 20, 1 << 20)) : QSize();
        QImage image = kind == Kind::Heif  ? DecodeHeifFile(path, minSize, fullSize, error, control)
                       : kind == Kind::Jxl ? DecodeJxlFile(path, minSize, fullSize, error, control)
                                           : DecodeRawFile(path, minSize, fullSize, error, control);
        // HEIF and JPEG XL pictures come with their profile as their colour
        // space.
        if (ColourManagement() && image.colorSpace().isValid())
            ConvertColours(image, image.colorSpace().iccProfile(), TargetOf(control));
        return OnBackground(std::move(image), control.background);
    }
    case Kind::Jpg:
        // Every JPEG goes through the one decoder that checks its budget,
        // looks at the cancel between scanlines and refuses a file whose data
        // runs out; minSize invalid decodes at full size.
        return DecodeJpegFile(path, minSizeFor, fullSize, error, control);
    default:
        return DecodeWithQt(path, kind, minSizeFor, fullSize, error, control);
    }
}

// Large pictures are made in buffers that are kept, when the last QImage
// of one goes, for the next picture of about the same size: stepping through
// photographs then writes into pages that are already there, instead of
// touching tens of megabytes of fresh memory for every picture. At most two
// buffers wait, 384 MB together; the pool is never destroyed, so a picture
// that outlives everything else still has somewhere to go back to.
class RecycledBuffers
{
public:
    static RecycledBuffers& Instance()
    {
        static RecycledBuffers* pool = new RecycledBuffers;
        return *pool;
    }

    static constexpr size_t kSmallest = 8u << 20;

    // A 32-bit picture; null when there is no memory for it.
    QImage MakeImage(int w, int h, QImage::Format format)
    {
        const size_t bytes = size_t(w) * size_t(h) * 4;
        if (bytes < kSmallest)
            return QImage(w, h, format);
        Block* block = Take(bytes);
        if (!block) {
            size_t capacity = 0;
            uchar* data = MapPictureMemory(bytes, &capacity);
            if (!data)
                return QImage();
            block = new Block{this, capacity, data};
        }
        return QImage(block->data, w, h, qsizetype(w) * 4, format, &RecycledBuffers::Release, block);
    }

    void DropSpare()
    {
        std::vector<Block*> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropped.swap(free_);
        }
        Unmap(dropped);
    }

private:
    static constexpr size_t kMaxKeptBytes = 384u << 20;
    static constexpr size_t kMaxKept = 2;

    struct Block
    {
        RecycledBuffers* owner;
        size_t capacity;
        uchar* data;
    };

    // A buffer serves a picture it holds without wasting half of itself.
    static bool Serves(size_t capacity, size_t bytes) { return capacity >= bytes && capacity / 2 <= bytes; }

    // The smallest kept buffer that serves bytes.
    std::vector<Block*>::iterator FindFree(size_t bytes)
    {
        auto best = free_.end();
        for (auto it = free_.begin(); it != free_.end(); ++it)
            if (Serves((*it)->capacity, bytes) &&
                (best == free_.end() || (*it)->capacity < (*best)->capacity))
                best = it;
        return best;
    }

    Block* Take(size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto best = FindFree(bytes);
        if (best == free_.end())
            return nullptr;
        Block* b = *best;
        free_.erase(best);
        return b;
    }

    static void Release(void* info)
    {
        auto* block = static_cast<Block*>(info);
        block->owner->Keep(block);
    }

    void Keep(Block* block)
    {
        std::vector<Block*> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(block);
            size_t kept = 0;
            for (const Block* b : free_)
                kept += b->capacity;
            // The oldest go first.
            while (!free_.empty() && (free_.size() > kMaxKept || kept > kMaxKeptBytes)) {
                kept -= free_.front()->capacity;
                dropped.push_back(free_.front());
                free_.erase(free_.begin());
            }
        }
        Unmap(dropped);
    }

    static void Unmap(const std::vector<Block*>& blocks)
    {
        for (Block* b : blocks) {
            UnmapPictureMemory(b->data, b->capacity);
            delete b;
        }
    }

    std::mutex mutex_;
    std::vector<Block*> free_;
};

} // namespace

QImage NewPicture(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage();
    if (QImage::toPixelFormat(format).bitsPerPixel() != 32)
        return QImage(size, format);
    return RecycledBuffers::Instance().MakeImage(size.width(), size.height(), format);
}

void DropSparePictureBuffers()
{
    RecycledBuffers::Instance().DropSpare();
}

void GiveBackDecodeMemory()
{
    ReleaseKeptJpegMemory();
    // A run of full-size decodes (kinds without a smaller picture) leaves
    // its last buffers here.
    DropSparePictureBuffers();
    GiveFreeHeapBack();
}

int JpegReduction(QSize fullSize, QSize minSize)
{
    for (int n = 8; n > 1; n /= 2) {
        const int w = (fullSize.width() + n - 1) / n;
        const int h = (fullSize.height() + n - 1) / n;
        if (w >= minSize.width() && h >= minSize.height())
            return n;
    }
    return 1;
}

void SetPictureOrientation(bool on)
{
    orientationOn.store(on, std::memory_order_relaxed);
}

bool PictureOrientation()
{
    return orientationOn.load(std::memory_order_relaxed);
}

QSize UprightSizeOf(const PictureFile& file)
{
    const Kind kind = file.format;
    if (kind != Kind::Jpg && kind != Kind::Png && kind != Kind::Webp && kind != Kind::Tiff)
        return QSize();
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly))
        return QSize();
    // The EXIF block of a JPEG is near its start; a WebP's may be at its end.
    const QByteArray head =
        kind == Kind::Webp && f.size() <= kKeptFileBytes ? f.readAll() : f.read(128 * 1024);
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind == Kind::Jpg ? QByteArray("jpeg") : ReaderFormat(kind));
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    if (!stored.isValid() || !orientationOn.load(std::memory_order_relaxed))
        return stored;
    int orientation = 1;
    if (kind == Kind::Jpg)
        orientation = ExifOrientationOf(head);
    else if (kind == Kind::Png || kind == Kind::Webp)
        orientation = ContainerOrientationOf(head);
    else if (QImageReader tiff(file.path, "tiff"); tiff.canRead())
        return tiff.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                                       : stored;
    return UprightSize(stored, orientation);
}

bool MayCarryColourProfile(const PictureFile& file)
{
    const Kind kind = file.format;
    if (kind == Kind::Tiff || kind == Kind::Heif || kind == Kind::Jxl)
        return true;
    if (kind != Kind::Jpg && kind != Kind::Png && kind != Kind::Webp)
        return false;
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // JPEG and PNG keep their profiles before the picture; a WebP's EXIF
    // block may be at its end.
    const QByteArray head = kind == Kind::Webp && f.size() <= kKeptFileBytes ? f.readAll() : f.read(1 << 20);
    if (kind == Kind::Jpg)
        return !JpegColourProfile(head).isEmpty();
    if (kind == Kind::Png)
        return !PngColourProfile(head).isEmpty();
    return !WebpColourProfile(head).isEmpty();
}

QImage DecodePicture(const QString& path, QString* error, const DecodeControl& control)
{
    return Decode(path, PictureFormatOf(path), nullptr, nullptr, error, control);
}

QImage DecodePicture(const PictureFile& file, QString* error, const DecodeControl& control)
{
    return Decode(file.path, file.format, nullptr, nullptr, error, control);
}

QImage DecodePictureAtLeast(const QString& path, QSize minSize, QSize* fullSize, QString* error,
                            const DecodeControl& control)
{
    return Decode(
        path, PictureFormatOf(path), [minSize](QSize) { return minSize; }, fullSize, error, control);
}

QImage DecodePictureFitting(const QString& path, const std::function<QSize(QSize fullSize)>& minSizeFor,
                            QSize* fullSize, QString* error, const DecodeControl& control)
{
    return Decode(path, PictureFormatOf(path), minSizeFor, fullSize, error, control);
}

QImage StretchCopy(const QImage& src, QRect srcRect, QSize dstSize)
{
    srcRect = srcRect.intersected(src.rect());
    const int dw = std::abs(dstSize.width()), dh = std::abs(dstSize.height());
    if (srcRect.isEmpty() || dw == 0 || dh == 0)
        return QImage();
    const bool mirrorX = dstSize.width() < 0, mirrorY = dstSize.height() < 0;
    QImage from = src;
    if (from.depth() < 8 || from.depth() % 8 != 0)
        from = from.convertToFormat(from.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage out = NewPicture(QSize(dw, dh), from.format());
    if (out.isNull())
        return QImage();
    out.setColorTable(from.colorTable());
    const int bytes = from.depth() / 8;
    const int sw = srcRect.width(), sh = srcRect.height();
    // Source column for each target column: the pixel under its centre.
    std::vector<int> columns(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        const int tx = mirrorX ? dw - 1 - x : x;
        columns[size_t(x)] = srcRect.x() + int((qint64(2 * tx + 1) * sw) / (2 * qint64(dw)));
    }
    const size_t rowBytes = size_t(dw) * size_t(bytes);
    int previousSy = -1;
    for (int y = 0; y < dh; ++y) {
        const int ty = mirrorY ? dh - 1 - y : y;
        const int sy = srcRect.y() + int((qint64(2 * ty + 1) * sh) / (2 * qint64(dh)));
        uchar* dst = out.scanLine(y);
        // An enlargement repeats source rows: the row just made is copied.
        if (sy == previousSy) {
            std::memcpy(dst, out.constScanLine(y - 1), rowBytes);
            continue;
        }
        previousSy = sy;
        const uchar* line = from.constScanLine(sy);
        switch (bytes) {
        case 4: {
            const auto* s = reinterpret_cast<const quint32*>(line);
            auto* d = reinterpret_cast<quint32*>(dst);
            for (int x = 0; x < dw; ++x)
                d[x] = s[columns[size_t(x)]];
            break;
        }
        case 1:
            for (int x = 0; x < dw; ++x)
                dst[x] = line[columns[size_t(x)]];
            break;
        default:
            for (int x = 0; x < dw; ++x)
                std::memcpy(dst + x * bytes, line + columns[size_t(x)] * bytes, size_t(bytes));
            break;
        }
    }
    return out;
}

QImage MirroredCopy(const QImage& src, bool horizontal, bool vertical)
{
    return src.mirrored(horizontal, vertical);
}

QImage RotatedCopy(const QImage& src, int degreesClockwise)
{
    const int d = ((degreesClockwise % 360) + 360) % 360;
    if (d == 0)
        return src;
    if (d == 180)
        return src.mirrored(true, true);
    if (d != 90 && d != 270)
        return QImage();
    // Qt rotates by whole quarter turns exactly, without sampling.
    return src.transformed(QTransform().rotate(d), Qt::FastTransformation);
}

bool SaveAsBmp(const QImage& image, const QString& path, QString* error)
{
    if (image.isNull()) {
        SetError(error, QStringLiteral("保存する画像がありません。"));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(error, file.errorString());
        return false;
    }
    QImageWriter writer(&file, "bmp");
    if (!writer.write(OnWhite(image))) {
        SetError(error, writer.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        SetError(error, file.errorString());
        return false;
    }
    return true;
}
