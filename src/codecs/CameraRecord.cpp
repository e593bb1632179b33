/*
 * Turns the leading bytes of a picture file into heading and value lines for display, plus the
 * date taken. The container is told by its signature, and a reader for that container picks out
 * the EXIF block, the ICC profile and, in PNG, the texts. The EXIF block of each container goes
 * through one routine, which loads it with libexif and appends its lines in display order. The
 * picture size and profile name found outside EXIF fill in afterwards, only where no such line
 * exists yet. A request for the date alone stops early for a JPEG: it reads a shorter prefix and
 * builds no lines. The memory libexif holds is counted per thread, so an Exif object must be
 * destroyed on the thread that made it.
 */
#include "codecs/CameraRecord.h"

#include "codecs/ContainerChunks.h"
#include "codecs/ProfileName.h"
#include "platform/Inflate.h"

#include <QFile>
#include <QLocale>
#include <QSize>
#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Bounds on what one file may make us hold or show.
constexpr qint64 kInflateLimit = 1024 * 1024;
// Counts only PNG texts that became lines; empty or unreadable ones do not use it up.
constexpr int kMaxTextLines = 64;
constexpr int kMaxTextChars = 2000;
// The EXIF block of a JPEG lies in its first segments; this covers them
// with a thumbnail of 64 KB and the usual APP0/APP2 before it.
constexpr qint64 kDatePrefix = 512 * 1024;

enum class Kind
{
    Unknown,
    Jpeg,
    Png,
    Webp,
    Tiff,
    Heif
};

// Each test checks the length before it compares, so empty or short data gives Unknown.
Kind KindOf(QByteArrayView d)
{
    const char* p = d.data();
    const qsizetype n = d.size();
    if (n >= 3 && uchar(p[0]) == 0xFF && uchar(p[1]) == 0xD8 && uchar(p[2]) == 0xFF)
        return Kind::Jpeg;
    if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Kind::Png;
    if (n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0)
        return Kind::Webp;
    if (n >= 8 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0))
        return Kind::Tiff;
    // Bytes 0 to 3 hold the box size, 4 to 7 its type and 8 to 11 the major brand. The compatible
    // brands that follow are not looked at, so a file whose major brand is not listed here is
    // Unknown.
    if (n >= 12 && std::memcmp(p + 4, "ftyp", 4) == 0) {
        const QByteArrayView brand = d.sliced(8, 4);
        for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"})
            if (brand == b)
                return Kind::Heif;
    }
    return Kind::Unknown;
}

// Cuts before it trims, so the result may be shorter than the limit but never longer.
QString Trimmed(QString text)
{
    return text.left(kMaxTextChars).trimmed();
}

// Fixed decimals without the idle zeros: 2.80 gives "2.8" and 50.0 gives "50". The test for a
// point keeps the zeros of a whole number such as "100" when decimals is 0.
QString Number(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// What libexif may hold for the blocks read at once on one thread: a damaged
// block whose entries all point at one large stretch would otherwise have
// each of them copied.
constexpr qint64 kExifMemoryBudget = 64LL * 1024 * 1024;
// Sum of the sizes asked for, heads not counted. Being per thread it needs no lock, but a block
// has to be freed on the thread that allocated it or both counts go wrong.
thread_local qint64 exifBytesHeld = 0;

// Each block keeps its size in front of it so that a free gives it back.
constexpr size_t kExifHead = alignof(std::max_align_t);

// Allocator handed to libexif. It returns zeroed memory, as the library's own default does, and
// nullptr once the budget would be exceeded. The check subtracts from the budget rather than
// adding to the count, and it bounds size before the head is added.
void* ExifAlloc(ExifLong size)
{
    if (qint64(size) > kExifMemoryBudget - exifBytesHeld)
        return nullptr;
    auto* base = static_cast<char*>(std::calloc(1, kExifHead + size));
    if (!base)
        return nullptr;
    // The size goes at the start of the head and the caller gets the address just after it. The
    // head is as long as the strictest alignment, so the returned address stays aligned for any
    // ordinary type.
    std::memcpy(base, &size, sizeof size);
    exifBytesHeld += size;
    return base + kExifHead;
}

// Takes only pointers from ExifAlloc or ExifRealloc, since it steps back over the head to find the
// size and the real start of the block.
void ExifFree(void* p)
{
    if (!p)
        return;
    char* base = static_cast<char*>(p) - kExifHead;
    ExifLong size = 0;
    std::memcpy(&size, base, sizeof size);
    exifBytesHeld -= size;
    std::free(base);
}

// On failure the old block stays valid and counted, as with realloc. Bytes gained by growing are
// not zeroed.
void* ExifRealloc(void* p, ExifLong size)
{
    if (!p)
        return ExifAlloc(size);
    char* base = static_cast<char*>(p) - kExifHead;
    ExifLong old = 0;
    std::memcpy(&old, base, sizeof old);
    // Only the growth counts against the budget: with 60 MB held, taking a block from 1 MB to 6 MB
    // asks for 5 MB more and is refused. A shrinking block gives a negative difference and passes.
    if (qint64(size) - qint64(old) > kExifMemoryBudget - exifBytesHeld)
        return nullptr;
    auto* moved = static_cast<char*>(std::realloc(base, kExifHead + size));
    if (!moved)
        return nullptr;
    std::memcpy(moved, &size, sizeof size);
    exifBytesHeld += qint64(size) - qint64(old);
    return moved + kExifHead;
}

// One EXIF block, read with libexif within kExifMemoryBudget.
class Exif
{
public:
    // data: a block with or without the "Exif\0\0" mark, or a JPEG file.
    explicit Exif(QByteArrayView data)
    {
        // Too short for the mark comparison below. ed_ stays null, so Loaded() is false and every
        // lookup finds nothing.
        if (data.size() < 8)
            return;
        // Declared outside the branch because data is pointed at it there and is still read by the
        // load call further down.
        QByteArray marked;
        const bool jpeg = uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8;
        // libexif expects the mark in front of a bare TIFF structure. A JPEG is passed on
        // unchanged, as the library looks for the EXIF segment itself.
        if (!jpeg && std::memcmp(data.data(), "Exif\0\0", 6) != 0) {
            marked = QByteArray("Exif\0\0", 6) + data.toByteArray();
            data = marked;
        }
        ExifMem* mem = exif_mem_new(ExifAlloc, ExifRealloc, ExifFree);
        if (!mem)
            return;
        ed_ = exif_data_new_mem(mem);
        // The data object holds its own reference to the allocator, so ours is dropped here
        // whether or not the object was made.
        exif_mem_unref(mem);
        if (!ed_)
            return;
        // As recorded: none of the library's load options, whose defaults
        // add the standard tags a file lacks and drop the ones it does not
        // know (a TIFF's profile).
        for (int bit = 0; bit < 3; ++bit)
            exif_data_unset_option(ed_, ExifDataOption(1 << bit));
        // libexif copies the values it keeps, so the caller's bytes are needed only during this
        // constructor.
        exif_data_load_data(ed_, reinterpret_cast<const unsigned char*>(data.data()), unsigned(data.size()));
        // Entry values stay in the block's own byte order, so each numeric getter needs this. It
        // is known only after the load.
        order_ = exif_data_get_byte_order(ed_);
    }
    ~Exif()
    {
        if (ed_)
            exif_data_unref(ed_);
    }
    // The destructor gives back one reference to ed_; a copy would give it back twice.
    Exif(const Exif&) = delete;
    Exif& operator=(const Exif&) = delete;

    // True once libexif's object exists. It does not mean that a tag was found: a damaged block
    // can be loaded and still be empty.
    bool Loaded() const { return ed_ != nullptr; }

    // The entry of tag in ifd when it holds at least components values of
    // one of the formats.
    ExifEntry* Entry(ExifIfd ifd, int tag, std::initializer_list<ExifFormat> formats,
                     unsigned long components = 1) const
    {
        if (!ed_ || !ed_->ifd[ifd])
            return nullptr;
        ExifEntry* e = exif_content_get_entry(ed_->ifd[ifd], ExifTag(tag));
        if (!e || !e->data || e->components < components)
            return nullptr;
        // The format must match because callers read the raw bytes with the getter for that
        // format.
        bool known = false;
        for (ExifFormat f : formats)
            known = known || e->format == f;
        if (!known)
            return nullptr;
        // The declared count must be backed by data. An entry that declares three RATIONAL values
        // needs 3 * 8 = 24 bytes; with fewer it counts as missing.
        if (e->size < e->components * exif_format_get_size(e->format))
            return nullptr;
        return e;
    }
    // Looks in IFD 0 first, while the searching forms of Rational and Whole look in the EXIF
    // directory first. The order decides which value is shown when a tag stands in both.
    ExifEntry* Anywhere(int tag, std::initializer_list<ExifFormat> formats) const
    {
        for (ExifIfd ifd : {EXIF_IFD_0, EXIF_IFD_EXIF})
            if (ExifEntry* e = Entry(ifd, tag, formats))
                return e;
        return nullptr;
    }

    // The value may lack its closing NUL, so its length is bounded by the entry's size. UTF-8 is
    // tried first; a replacement character in the result means the bytes were not UTF-8, and they
    // are read as Latin-1. A lone byte 0xE9, for example, comes out as "é".
    QString Text(int tag) const
    {
        const ExifEntry* e = Anywhere(tag, {EXIF_FORMAT_ASCII});
        if (!e)
            return {};
        const char* p = reinterpret_cast<const char*>(e->data);
        const QString text = QString::fromUtf8(p, qsizetype(strnlen(p, e->size)));
        return Trimmed(text.contains(QChar::ReplacementCharacter)
                           ? QString::fromLatin1(p, qsizetype(strnlen(p, e->size)))
                           : text);
    }
    // Asks Entry for index + 1 values so that the one at index is covered: index 2, the seconds of
    // a GPS position, starts at byte 16. A zero denominator counts as no value.
    std::optional<double> Rational(ExifIfd ifd, int tag, unsigned long index = 0) const
    {
        const ExifEntry* e = Entry(ifd, tag, {EXIF_FORMAT_RATIONAL, EXIF_FORMAT_SRATIONAL}, index + 1);
        if (!e)
            return std::nullopt;
        const unsigned char* at = e->data + index * exif_format_get_size(e->format);
        double n = 0;
        double d = 0;
        if (e->format == EXIF_FORMAT_RATIONAL) {
            const ExifRational r = exif_get_rational(at, order_);
            n = r.numerator;
            d = r.denominator;
        } else {
            const ExifSRational r = exif_get_srational(at, order_);
            n = r.numerator;
            d = r.denominator;
        }
        if (d == 0)
            return std::nullopt;
        return n / d;
    }
    std::optional<double> Rational(int tag) const
    {
        for (ExifIfd ifd : {EXIF_IFD_EXIF, EXIF_IFD_0})
            if (auto v = Rational(ifd, tag))
                return v;
        return std::nullopt;
    }
    // The exposure time as its fraction was written.
    std::optional<std::pair<quint32, quint32>> Fraction(int tag) const
    {
        // Numerator and denominator are kept apart so that the caller can show a short time as
        // 1/n. Neither the pair nor the quotient exists for a zero denominator.
        const ExifEntry* e = Entry(EXIF_IFD_EXIF, tag, {EXIF_FORMAT_RATIONAL});
        if (!e)
            return std::nullopt;
        const ExifRational r = exif_get_rational(e->data, order_);
        if (r.denominator == 0)
            return std::nullopt;
        return std::pair{quint32(r.numerator), quint32(r.denominator)};
    }
    // Accepts three integer formats because writers differ, the picture's dimensions being either
    // SHORT or LONG. Of several values only the first is read.
    std::optional<quint32> Whole(ExifIfd ifd, int tag) const
    {
        const ExifEntry* e = Entry(ifd, tag, {EXIF_FORMAT_SHORT, EXIF_FORMAT_LONG, EXIF_FORMAT_BYTE});
        if (!e)
            return std::nullopt;
        switch (e->format) {
        case EXIF_FORMAT_SHORT:
            return exif_get_short(e->data, order_);
        case EXIF_FORMAT_LONG:
            return exif_get_long(e->data, order_);
        default:
            return e->data[0];
        }
    }
    std::optional<quint32> Whole(int tag) const
    {
        for (ExifIfd ifd : {EXIF_IFD_EXIF, EXIF_IFD_0})
            if (auto v = Whole(ifd, tag))
                return v;
        return std::nullopt;
    }
    // The reference tags hold one letter and a NUL, so the first character is the whole text.
    QString GpsText(int tag) const
    {
        const ExifEntry* e = Entry(EXIF_IFD_GPS, tag, {EXIF_FORMAT_ASCII});
        if (!e)
            return {};
        return QString::fromLatin1(reinterpret_cast<const char*>(e->data), e->size > 0 ? 1 : 0);
    }
    // The view points into memory owned by ed_ and must not outlive this object.
    QByteArrayView Undefined(ExifIfd ifd, int tag) const
    {
        const ExifEntry* e = Entry(ifd, tag, {EXIF_FORMAT_UNDEFINED, EXIF_FORMAT_BYTE});
        if (!e)
            return {};
        return QByteArrayView(reinterpret_cast<const char*>(e->data), qsizetype(e->size));
    }

private:
    ExifData* ed_ = nullptr;
    ExifByteOrder order_ = EXIF_BYTE_ORDER_MOTOROLA;
};

// The eight values EXIF defines get a description; any other is shown as its bare number.
QString OrientationText(quint32 v)
{
    switch (v) {
    case 1:
        return QStringLiteral("1 (標準)");
    case 2:
        return QStringLiteral("2 (左右反転)");
    case 3:
        return QStringLiteral("3 (180° 回転)");
    case 4:
        return QStringLiteral("4 (上下反転)");
    case 5:
        return QStringLiteral("5 (左右反転して左 90° 回転)");
    case 6:
        return QStringLiteral("6 (右 90° 回転)");
    case 7:
        return QStringLiteral("7 (左右反転して右 90° 回転)");
    case 8:
        return QStringLiteral("8 (左 90° 回転)");
    default:
        return QString::number(v);
    }
}

// The value is a set of bits: 0x01 fired, 0x18 the mode, 0x20 no flash on the camera, 0x40 red-eye
// reduction. For 0x19 the low bit gives 発光 and (0x19 >> 3) & 3 = 3 adds 自動. The no-flash bit is
// tested first and overrides the rest.
QString FlashText(quint32 v)
{
    if (v & 0x20)
        return QStringLiteral("フラッシュなし");
    QString text = (v & 1) ? QStringLiteral("発光") : QStringLiteral("非発光");
    switch ((v >> 3) & 3) {
    case 1:
        text += QStringLiteral(" (強制発光)");
        break;
    case 2:
        text += QStringLiteral(" (発光禁止)");
        break;
    case 3:
        text += QStringLiteral(" (自動)");
        break;
    default:
        break;
    }
    if (v & 0x40)
        text += QStringLiteral(" (赤目軽減)");
    return text;
}

// "+09:00" as EXIF writes offsets; nullopt for anything else.
std::optional<int> OffsetSeconds(const QString& text)
{
    if (text.size() != 6 || (text[0] != QLatin1Char('+') && text[0] != QLatin1Char('-')) ||
        text[3] != QLatin1Char(':'))
        return std::nullopt;
    bool okH = false;
    bool okM = false;
    const int h = text.mid(1, 2).toInt(&okH);
    const int m = text.mid(4, 2).toInt(&okM);
    if (!okH || !okM || h > 14 || m > 59)
        return std::nullopt;
    // "+09:00" gives (9 * 60 + 0) * 60 = 32400; "-03:30" gives 12600, negated below.
    const int secs = (h * 60 + m) * 60;
    return text[0] == QLatin1Char('-') ? -secs : secs;
}

// Tries the time of the shot, then of digitizing, then of the last change, each with the offset
// tag that belongs to it. A missing or unparsable date, such as all zeros, moves on to the next.
// Without a valid offset the result is in the computer's local time. offsetText may be null and is
// written only when the offset was understood.
std::optional<QDateTime> TakenOf(const Exif& exif, QString* offsetText)
{
    struct Pair
    {
        int date;
        int offset;
    };
    for (const Pair p : {Pair{EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_OFFSET_TIME_ORIGINAL},
                         Pair{EXIF_TAG_DATE_TIME_DIGITIZED, EXIF_TAG_OFFSET_TIME_DIGITIZED},
                         Pair{EXIF_TAG_DATE_TIME, EXIF_TAG_OFFSET_TIME}}) {
        const QString text = exif.Text(p.date);
        const QDateTime local = QDateTime::fromString(text.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        if (!local.isValid())
            continue;
        const QString offset = exif.Text(p.offset);
        if (const auto secs = OffsetSeconds(offset)) {
            if (offsetText)
                *offsetText = offset;
            return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, *secs);
        }
        return local;
    }
    return std::nullopt;
}

// For 35, 39.5 and 0 the decimal value is 35.658333, which splits again into 35° 39′ 30.00″. The
// letter carries the hemisphere in the first part and a minus sign does so in the brackets. With
// no reference the value counts as positive and no letter is shown.
QString DegreesText(double deg, double min, double sec, const QString& ref, const char* positive,
                    const char* negative, double* signedValue)
{
    double whole = deg + min / 60 + sec / 3600;
    const bool minus = ref == QLatin1String(negative);
    *signedValue = minus ? -whole : whole;
    // Degrees, minutes and seconds from the decimal value: some cameras
    // write decimal minutes.
    const int d = int(whole);
    double rest = (whole - d) * 60;
    const int m = int(rest);
    const double s = (rest - m) * 60;
    QString text = QStringLiteral("%1° %2′ %3″").arg(d).arg(m).arg(s, 0, 'f', 2);
    const QString hemisphere = ref.isEmpty() ? QString() : QLatin1String(minus ? negative : positive);
    if (!hemisphere.isEmpty())
        text += QLatin1Char(' ') + hemisphere;
    return text + QStringLiteral(" (%1)").arg(*signedValue, 0, 'f', 6);
}

void AddGps(const Exif& exif, CameraRecord& r)
{
    struct Axis
    {
        int value;
        int ref;
        const char* heading;
        const char* positive;
        const char* negative;
    };
    for (const Axis a : {Axis{EXIF_TAG_GPS_LATITUDE, EXIF_TAG_GPS_LATITUDE_REF, "緯度", "N", "S"},
                         Axis{EXIF_TAG_GPS_LONGITUDE, EXIF_TAG_GPS_LONGITUDE_REF, "経度", "E", "W"}}) {
        const auto deg = exif.Rational(EXIF_IFD_GPS, a.value, 0);
        // An unusable axis is skipped alone; the other one and the altitude are still shown.
        if (!deg || !std::isfinite(*deg) || std::abs(*deg) > 360)
            continue;
        // Missing minutes or seconds count as 0, so a position written as decimal degrees only
        // still works.
        const double min = exif.Rational(EXIF_IFD_GPS, a.value, 1).value_or(0);
        const double sec = exif.Rational(EXIF_IFD_GPS, a.value, 2).value_or(0);
        // 6000 minutes and 360000 seconds are 100 degrees each. With the limit of 360 on the
        // degrees, the sum stays far inside the range of the int conversions in DegreesText.
        if (!std::isfinite(min) || !std::isfinite(sec) || std::abs(min) > 6000 || std::abs(sec) > 360000)
            continue;
        // DegreesText writes through its pointer unconditionally, so it needs a target even though
        // the number is not used here.
        double ignored = 0;
        r.lines.push_back({QString::fromUtf8(a.heading), DegreesText(*deg, min, sec, exif.GpsText(a.ref),
                                                                     a.positive, a.negative, &ignored)});
    }
    if (const auto alt = exif.Rational(EXIF_IFD_GPS, EXIF_TAG_GPS_ALTITUDE); alt && std::isfinite(*alt)) {
        // A reference of 1 means below sea level. The words in front say so, hence the absolute
        // value after them.
        const bool below = exif.Whole(EXIF_IFD_GPS, EXIF_TAG_GPS_ALTITUDE_REF).value_or(0) == 1;
        r.lines.push_back({QStringLiteral("高度"), (below ? QStringLiteral("海面下 ") : QString()) +
                                                       Number(std::abs(*alt), 1) + QStringLiteral(" m")});
    }
}

// Adds the line only if none is there yet. Readers can therefore call it again after AddExif,
// which covers files with a profile but no EXIF block.
void AddProfile(CameraRecord& r, QByteArrayView profile)
{
    const QString name = ProfileDescription(profile);
    if (!name.isEmpty() && r.Value(QStringLiteral("カラープロファイル")).isEmpty())
        r.lines.push_back({QStringLiteral("カラープロファイル"), name});
}

// The camera's lines of one EXIF block, in the order they are shown.
void AddExif(QByteArrayView block, CameraRecord& r, QByteArrayView profile = {})
{
    const Exif exif(block);
    if (!exif.Loaded())
        return;
    // Drops empty values, so the calls below can pass a missing tag's empty text without a test.
    const auto add = [&](const char* heading, const QString& value) {
        if (!value.isEmpty())
            r.lines.push_back({QString::fromUtf8(heading), value});
    };
    add("メーカー", exif.Text(EXIF_TAG_MAKE));
    add("機種", exif.Text(EXIF_TAG_MODEL));
    QString lens = exif.Text(EXIF_TAG_LENS_MODEL);
    if (lens.isEmpty())
        lens = exif.Text(EXIF_TAG_LENS_MAKE);
    add("レンズ", lens);
    // A zero numerator would be the divisor in the 1/n form. 10/1250 is shown as 1/125, since 1250
    // / 10 = 125, and 5/2 as 2.5 seconds.
    if (const auto f = exif.Fraction(EXIF_TAG_EXPOSURE_TIME); f && f->first > 0) {
        const double secs = double(f->first) / f->second;
        add("露出時間", secs < 1 ? QStringLiteral("1/%1 秒").arg(qRound64(f->second / double(f->first)))
                                 : Number(secs, 1) + QStringLiteral(" 秒"));
    }
    if (const auto v = exif.Rational(EXIF_TAG_FNUMBER); v && std::isfinite(*v) && *v > 0)
        add("絞り値", QStringLiteral("F") + Number(*v, 1));
    if (const auto v = exif.Whole(EXIF_TAG_ISO_SPEED_RATINGS))
        add("ISO 感度", QString::number(*v));
    if (const auto v = exif.Rational(EXIF_TAG_FOCAL_LENGTH); v && std::isfinite(*v) && *v > 0)
        add("焦点距離", Number(*v, 1) + QStringLiteral(" mm"));
    if (const auto v = exif.Whole(EXIF_TAG_FOCAL_LENGTH_IN_35MM_FILM); v && *v > 0)
        add("35mm 換算焦点距離", QString::number(*v) + QStringLiteral(" mm"));
    if (const auto v = exif.Whole(EXIF_TAG_FLASH))
        add("フラッシュ", FlashText(*v));
    QString offset;
    if (const auto taken = TakenOf(exif, &offset)) {
        r.taken = taken;
        // The date follows the user's locale. The time is the clock time as recorded, not
        // converted to the viewer's zone, which is why the offset is appended.
        QString text = QLocale().toString(taken->date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                       taken->time().toString(QStringLiteral("HH:mm:ss"));
        if (!offset.isEmpty())
            text += QLatin1Char(' ') + offset;
        add("撮影日時", text);
    }
    auto width = exif.Whole(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
    auto height = exif.Whole(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION);
    // Both numbers are replaced together, so a width from one directory is never paired with a
    // height from the other.
    if (!width || !height) {
        width = exif.Whole(EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH);
        height = exif.Whole(EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH);
    }
    if (width && height && *width > 0 && *height > 0)
        add("画像サイズ", QStringLiteral("%1 x %2 ﾋﾟｸｾﾙ").arg(*width).arg(*height));
    if (const auto v = exif.Whole(EXIF_IFD_0, EXIF_TAG_ORIENTATION))
        add("向き", OrientationText(*v));
    // A TIFF carries its profile as a tag of its own.
    const QByteArrayView tiffProfile = exif.Undefined(EXIF_IFD_0, 0x8773);
    // A profile found by the container's reader wins over the tag. The tag's view is valid only
    // while exif lives, so the name is taken here.
    AddProfile(r, profile.isEmpty() ? tiffProfile : profile);
    AddGps(exif, r);
    add("ソフトウェア", exif.Text(EXIF_TAG_SOFTWARE));
    // The photographer's and the editor's notices, NUL between them.
    if (const ExifEntry* e = exif.Anywhere(EXIF_TAG_COPYRIGHT, {EXIF_FORMAT_ASCII})) {
        // Text() would stop at the first NUL and lose the editor's notice. "A", NUL, "B", NUL
        // splits into "A", "B" and an empty part, which is dropped, giving "A / B". A
        // photographer's part of a single space is dropped too.
        QStringList parts;
        for (const QByteArray& part :
             QByteArray(reinterpret_cast<const char*>(e->data), qsizetype(e->size)).split('\0'))
            if (const QString p = Trimmed(QString::fromUtf8(part)); !p.isEmpty())
                parts << p;
        add("著作権", parts.join(QStringLiteral(" / ")));
    }
}

// A JPEG's EXIF block and ICC profile (its APP2 segments in their sequence
// order). A segment cut short by the file's end gives what is there.
struct JpegRecord
{
    // A view into the bytes given to JpegSegments, which must stay alive; the profile is a copy
    // because its pieces lie in separate segments.
    QByteArrayView exif;
    QByteArray profile;
};

JpegRecord JpegSegments(QByteArrayView d)
{
    JpegRecord r;
    std::vector<std::pair<int, QByteArrayView>> parts;
    ForEachJpegSegment(d, [&](const ContainerChunk& c) {
        const uchar marker = uchar(c.type[0]);
        const QByteArrayView body = c.body;
        // APP1 also carries other data such as XMP, so the mark is checked, and the first EXIF
        // segment wins. An APP2 profile piece has 14 bytes in front: the 12-byte mark, its
        // sequence number and the number of pieces.
        if (marker == 0xE1 && r.exif.isEmpty() && body.size() > 6 &&
            std::memcmp(body.data(), "Exif\0\0", 6) == 0)
            r.exif = body;
        else if (marker == 0xE2 && body.size() > 14 && std::memcmp(body.data(), "ICC_PROFILE\0", 12) == 0)
            parts.push_back({uchar(body[12]), body.sliced(14)});
        return true;
    });
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& p : parts)
        r.profile.append(p.second);
    return r;
}

// PNG's text chunks: keyword, NUL, then the text (Latin-1, compressed, or
// international UTF-8).
void AddPngText(QByteArrayView type, QByteArrayView body, CameraRecord& r, int* count)
{
    const qsizetype nul = body.indexOf('\0');
    // Covers a missing NUL (-1) and an empty keyword (0) as well as a full list.
    if (nul <= 0 || *count >= kMaxTextLines)
        return;
    const QString keyword = QString::fromLatin1(body.first(nul)).left(80);
    QString text;
    if (type == "tEXt") {
        text = QString::fromLatin1(body.sliced(nul + 1));
    } else if (type == "zTXt") {
        // One byte for the compression method stands between the NUL and the zlib stream.
        if (body.size() < nul + 2)
            return;
        if (const auto inflated = InflateZlib(body.sliced(nul + 2), kInflateLimit))
            text = QString::fromLatin1(*inflated);
        else
            return;
    } else { // iTXt: flag, method, language NUL, translated keyword NUL, text
        if (body.size() < nul + 3)
            return;
        // For "Title" the NUL is at 5, the flag at 6, the method at 7, and rest starts at 8. The
        // loop then steps over the language and the translated keyword, either of which may be
        // empty but still has its NUL.
        const bool compressed = body[nul + 1] != 0;
        QByteArrayView rest = body.sliced(nul + 3);
        for (int skip = 0; skip < 2; ++skip) {
            const qsizetype end = rest.indexOf('\0');
            if (end < 0)
                return;
            rest = rest.sliced(end + 1);
        }
        if (compressed) {
            const auto inflated = InflateZlib(rest, kInflateLimit);
            if (!inflated)
                return;
            text = QString::fromUtf8(*inflated);
        } else {
            text = QString::fromUtf8(rest);
        }
    }
    text = Trimmed(text);
    if (text.isEmpty())
        return;
    r.lines.push_back({keyword, text});
    ++*count;
}

void ReadPng(QByteArrayView d, CameraRecord& r)
{
    int texts = 0;
    // Texts are gathered apart so that they follow the camera's lines wherever their chunks stand.
    // It also keeps a keyword that equals one of our headings from suppressing the real size or
    // profile line.
    CameraRecord text;
    QByteArray profile;
    QByteArrayView exif;
    QSize size;
    ForEachPngChunk(d, [&](const ContainerChunk& c) {
        const QByteArrayView type = c.type, body = c.body;
        // Width and height are unsigned 32-bit numbers; the clamp keeps a large one from turning
        // negative as an int.
        if (type == "IHDR" && body.size() >= 8)
            size = QSize(int(std::min<quint32>(Big32(body.data()), INT_MAX)),
                         int(std::min<quint32>(Big32(body.data() + 4), INT_MAX)));
        else if (type == "eXIf")
            exif = body;
        else if (type == "iCCP") {
            // Profile name, NUL, one method byte, then the zlib stream. If it does not inflate
            // within the limit the profile stays empty and no line appears.
            const qsizetype nul = body.indexOf('\0');
            if (nul > 0 && body.size() > nul + 2)
                profile = InflateZlib(body.sliced(nul + 2), kInflateLimit).value_or(QByteArray());
        } else if (type == "tEXt" || type == "zTXt" || type == "iTXt")
            AddPngText(type, body, text, &texts);
        return type != "IEND";
    });
    // Done after the walk because the profile must be known first: AddExif puts its name in the
    // middle of the camera's lines.
    if (!exif.isEmpty())
        AddExif(exif, r, profile);
    if (r.Value(QStringLiteral("画像サイズ")).isEmpty() && size.isValid() && !size.isEmpty())
        r.lines.push_back({QStringLiteral("画像サイズ"),
                           QStringLiteral("%1 x %2 ﾋﾟｸｾﾙ").arg(size.width()).arg(size.height())});
    AddProfile(r, profile);
    for (auto& line : text.lines)
        r.lines.push_back(std::move(line));
}

// The profile is stored uncompressed here, so both chunks can stay views into d. The EXIF chunk
// may come with or without its mark; Exif accepts either.
void ReadWebp(QByteArrayView d, CameraRecord& r)
{
    QByteArrayView exif;
    QByteArrayView profile;
    ForEachWebpChunk(d, [&](const ContainerChunk& c) {
        if (c.type == "EXIF")
            exif = c.body;
        else if (c.type == "ICCP")
            profile = c.body;
        return true;
    });
    if (!exif.isEmpty())
        AddExif(exif, r, profile);
    AddProfile(r, profile);
}

struct HeifContextFree
{
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleFree
{
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};

void ReadHeif(QByteArrayView d, CameraRecord& r)
{
    // A function-local static runs its initialiser once, even when several threads arrive
    // together.
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    if (!context)
        return;
    // libheif reads straight from d, which must outlive the context; the context ends with this
    // function.
    if (heif_context_read_from_memory_without_copy(context.get(), d.data(), size_t(d.size()), nullptr).code !=
        heif_error_Ok)
        return;
    heif_image_handle* h = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &h).code != heif_error_Ok || !h)
        return;
    // Owns h from here on. Declared after context, so the handle is released before it.
    std::unique_ptr<heif_image_handle, HeifHandleFree> handle(h);
    QByteArray profile;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(h);
    // Only these two types carry ICC bytes; the remaining kind describes colour by code numbers
    // and has no name to show.
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const size_t size = heif_image_handle_get_raw_color_profile_size(h);
        if (size > 0 && size <= size_t(kInflateLimit)) {
            profile.resize(qsizetype(size));
            if (heif_image_handle_get_raw_color_profile(h, profile.data()).code != heif_error_Ok)
                profile.clear();
        }
    }
    heif_item_id id = 0;
    // Room for one ID is given, so only the first EXIF block is used.
    if (heif_image_handle_get_list_of_metadata_block_IDs(h, "Exif", &id, 1) == 1) {
        const size_t size = heif_image_handle_get_metadata_size(h, id);
        // The block starts with the offset of its TIFF header.
        if (size > 4 && size <= size_t(kInflateLimit)) {
            QByteArray block(qsizetype(size), Qt::Uninitialized);
            if (heif_image_handle_get_metadata(h, id, block.data()).code == heif_error_Ok) {
                // The offset counts from the end of its own four bytes. With 6, for an "Exif" mark
                // before the TIFF header, the block is taken from byte 10. The test below keeps at
                // least one byte in the slice; size is above 4, so size - 4 cannot wrap.
                const quint32 skip = Big32(block.constData());
                if (skip < size - 4)
                    AddExif(QByteArrayView(block).sliced(4 + skip), r, profile);
            }
        }
    }
    const int width = heif_image_handle_get_width(h);
    const int height = heif_image_handle_get_height(h);
    if (r.Value(QStringLiteral("画像サイズ")).isEmpty() && width > 0 && height > 0)
        r.lines.push_back(
            {QStringLiteral("画像サイズ"), QStringLiteral("%1 x %2 ﾋﾟｸｾﾙ").arg(width).arg(height)});
    AddProfile(r, profile);
}

// A file that cannot be opened gives empty data, which KindOf reports as Unknown, so callers need
// no separate error path.
QByteArray ReadPrefix(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

} // namespace

// The first line with the heading wins. Empty values are not stored by the readers here, so an
// empty result means there is no such line.
QString CameraRecord::Value(const QString& heading) const
{
    for (const Line& line : lines)
        if (line.heading == heading)
            return line.value;
    return {};
}

CameraRecord CameraRecordOf(QByteArrayView data)
{
    CameraRecord r;
    switch (KindOf(data)) {
    case Kind::Jpeg: {
        const JpegRecord jpeg = JpegSegments(data);
        if (!jpeg.exif.isEmpty())
            AddExif(jpeg.exif, r, jpeg.profile);
        // Has an effect only when the EXIF step added no profile line, above all for a JPEG
        // without an EXIF block.
        AddProfile(r, jpeg.profile);
        break;
    }
    case Kind::Tiff:
        // A TIFF file has the same structure as an EXIF block without its mark, so the whole data
        // is passed as the block.
        AddExif(data, r);
        break;
    case Kind::Png:
        ReadPng(data, r);
        break;
    case Kind::Webp:
        ReadWebp(data, r);
        break;
    case Kind::Heif:
        ReadHeif(data, r);
        break;
    case Kind::Unknown:
        break;
    }
    return r;
}

CameraRecord CameraRecordOfFile(const QString& path)
{
    QByteArray data = ReadPrefix(path, kRecordReadLimit);
    // A HEIF file's metadata can lie far from its start, so the short prefix serves only to
    // recognise it and the file is read again up to its own limit. One larger than that gives an
    // empty record rather than being read cut short.
    if (KindOf(data) == Kind::Heif) {
        QFile file(path);
        if (file.size() > kHeifReadLimit)
            return {};
        data = ReadPrefix(path, kHeifReadLimit);
    }
    return CameraRecordOf(data);
}

std::optional<QDateTime> DateTakenOfFile(const QString& path)
{
    const QByteArray head = ReadPrefix(path, kDatePrefix);
    if (KindOf(head) == Kind::Jpeg) {
        // The JpegRecord is gone after this line, but block points into head, which lives to the
        // end of the function.
        const QByteArrayView block = JpegSegments(head).exif;
        if (block.isEmpty())
            return std::nullopt;
        const Exif exif(block);
        return TakenOf(exif, nullptr);
    }
    if (KindOf(head) == Kind::Unknown)
        return std::nullopt;
    // The other containers have no short way to the date: the file is read again and its whole
    // record is built.
    return CameraRecordOfFile(path).taken;
}
