/*
 * Makes pictures with a known camera record for tests: colour profiles are assembled byte by byte,
 * and the tags are written by the exiftool program. Both profile builders prepare one description
 * element and hand it to a shared wrapper that adds the header and tag table. The functions that
 * run exiftool return an empty string on success and a message otherwise, so a test can compare
 * the result with empty.
 */
#include "TestCameraRecord.h"

#include "TestPictures.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

namespace TestCameraRecord {

namespace {

// Overwrites four bytes in place and never grows d, so at + 4 must not pass its end.
void Put32(QByteArray& d, int at, quint32 v)
{
    qToBigEndian(v, d.data() + at);
}

// A profile of one 'desc' tag holding element.
QByteArray ProfileWith(const QByteArray& element, quint32 version)
{
    // 128 bytes of header, 4 for the tag count and 12 for the single tag entry, so the element
    // starts at 144.
    QByteArray d(132 + 12, '\0');
    Put32(d, 8, version);
    d.replace(12, 4, "mntr");
    d.replace(16, 4, "RGB ");
    d.replace(20, 4, "XYZ ");
    d.replace(36, 4, "acsp");
    Put32(d, 128, 1);
    d.replace(132, 4, "desc");
    // Taken before the element is appended, so the size is still the element's offset, 144.
    Put32(d, 136, quint32(d.size()));
    Put32(d, 140, quint32(element.size()));
    d += element;
    while (d.size() % 4)
        d += '\0';
    // Written last because it counts the padding, while the tag entry keeps the unpadded length.
    // For "Test RGB" the element is 99 bytes: 144 + 99 = 243, padded to 244.
    Put32(d, 0, quint32(d.size()));
    return d;
}

} // namespace

QByteArray ProfileNamed(const QString& name)
{
    // The closing zero is part of the count: "Test RGB" gives 9.
    const QByteArray ascii = name.toLatin1() + '\0';
    // The explicit length keeps the four zero bytes, which a plain C string would lose.
    QByteArray e("desc\0\0\0\0", 8);
    QByteArray count(4, '\0');
    qToBigEndian(quint32(ascii.size()), count.data());
    e += count + ascii;
    // The Unicode and ScriptCode parts, empty.
    e += QByteArray(4 + 4 + 2 + 1 + 67, '\0');
    return ProfileWith(e, 0x02100000);
}

QByteArray ProfileNamedV4(const QList<std::pair<QByteArray, QString>>& names)
{
    QByteArray e("mluc\0\0\0\0", 8);
    QByteArray head(8, '\0');
    qToBigEndian(quint32(names.size()), head.data());
    qToBigEndian(quint32(12), head.data() + 4);
    e += head;
    QByteArray texts;
    // Text offsets count from the start of the element: 16 bytes, then 12 for each record. With
    // two names the texts start at 40, and if the first is "Abc", 6 bytes long, the second starts
    // at 46.
    const int textsAt = 16 + 12 * int(names.size());
    for (const auto& [language, name] : names) {
        QByteArray record(12, '\0');
        // The language must have at least two bytes, or the record would no longer be 12 long.
        record.replace(0, 2, language.left(2));
        record.replace(2, 2, "US");
        QByteArray utf16;
        // Stored as big-endian UTF-16 without a terminator; the length below is in bytes, not
        // characters.
        for (QChar c : name) {
            char be[2];
            qToBigEndian(c.unicode(), be);
            utf16.append(be, 2);
        }
        qToBigEndian(quint32(utf16.size()), record.data() + 4);
        qToBigEndian(quint32(textsAt + texts.size()), record.data() + 8);
        e += record;
        texts += utf16;
    }
    return ProfileWith(e + texts, 0x04300000);
}

namespace {

QString Exiftool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), args);
    // A program that cannot start, runs past 60 seconds, crashes or exits with a nonzero code all
    // end here, with its error output in the message.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("exiftool failed: ") + p.errorString() + QLatin1Char(' ') +
               QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

} // namespace

QString RunExiftool(const QString& path, const QStringList& assignments)
{
    // Without the overwrite option exiftool would leave a backup copy beside the picture.
    QStringList args{QStringLiteral("-q"), QStringLiteral("-overwrite_original")};
    // "ISO=400" becomes "-ISO=400". Each assignment is one argument and no shell is involved, so
    // spaces and brackets need no quoting.
    for (const QString& a : assignments)
        args << QLatin1Char('-') + a;
    return Exiftool(args << path);
}

QString CopyRecord(const QString& from, const QString& to)
{
    return Exiftool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                     QStringLiteral("-TagsFromFile"), from, QStringLiteral("-all:all"), to});
}

QString WriteFullJpeg(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(TestPictures::EncodeJpeg(TestPictures::Pattern({64, 48}))) < 0)
        return QStringLiteral("cannot write ") + path;
    // Closed so that the buffered bytes are in the file before exiftool opens it.
    f.close();
    QFile icc(path + QStringLiteral(".icc"));
    if (!icc.open(QIODevice::WriteOnly) || icc.write(ProfileNamed(QStringLiteral("Test RGB"))) < 0)
        return QStringLiteral("cannot write the profile");
    icc.close();
    // A "#" after a tag name passes the raw number instead of its printed wording, and "<=" reads
    // the value from the named file. The coordinates are given unsigned, with the hemisphere in
    // their Ref tags.
    const QString error = RunExiftool(path, {QStringLiteral("Make=Canon"),
                                             QStringLiteral("Model=EOS R5"),
                                             QStringLiteral("LensModel=RF24-105mm F4 L IS USM"),
                                             QStringLiteral("ExposureTime=1/250"),
                                             QStringLiteral("FNumber=5.6"),
                                             QStringLiteral("ISO=400"),
                                             QStringLiteral("FocalLength=50"),
                                             QStringLiteral("FocalLengthIn35mmFormat=80"),
                                             QStringLiteral("EXIF:Flash#=25"),
                                             QStringLiteral("DateTimeOriginal=") + QLatin1String(kTaken),
                                             QStringLiteral("OffsetTimeOriginal=+09:00"),
                                             QStringLiteral("ExifImageWidth=64"),
                                             QStringLiteral("ExifImageHeight=48"),
                                             QStringLiteral("Orientation#=6"),
                                             QStringLiteral("GPSLatitude=35.658581"),
                                             QStringLiteral("GPSLatitudeRef=N"),
                                             QStringLiteral("GPSLongitude=139.745433"),
                                             QStringLiteral("GPSLongitudeRef=W"),
                                             QStringLiteral("GPSAltitude=12.5"),
                                             QStringLiteral("GPSAltitudeRef#=1"),
                                             QStringLiteral("Software=写真ソフト 1.0"),
                                             QStringLiteral("Copyright=(c) 山田"),
                                             QStringLiteral("ICC_Profile<=") + icc.fileName()});
    // The profile file is removed whether or not exiftool succeeded; its message is already held
    // in error.
    icc.remove();
    return error;
}

} // namespace TestCameraRecord
