/*
 * Moves the options record to and from the texts of a SettingsStore and corrects or refuses texts
 * that cannot be used. LoadSettings first takes the later options one by one, then walks a fixed
 * sequence that ends at the first unusable value. SaveSettings writes those same keys, so a key
 * has to be spelled alike in both, odd spellings such as FonrSize and ThumbHieght included. The
 * readers change a field only after its text has passed, which is what lets defaults survive a
 * partial load.
 */
#include "app/Settings.h"

#include "codecs/ColourProfile.h"
#include "codecs/FileKind.h"
#include "codecs/Pictures.h"
#include "platform/NumberText.h"
#include "platform/SettingsStore.h"

#include <cmath>
#include <optional>

// A text that parses is returned as it was typed, not reformatted, and its range is not tested.
QString CorrectMinutesText(const QString& text)
{
    return ParseNumber(text) ? text : QStringLiteral("0");
}

QString CorrectSecondsText(const QString& text)
{
    const auto v = ParseNumber(text);
    if (!v)
        return QStringLiteral("1");
    // The limit itself passes: 60 stays 60, while 61 becomes 59.
    if (*v > 60)
        return QStringLiteral("59");
    return text;
}

std::optional<qint64> ColorNumberOf(const QString& text)
{
    const auto v = ParseNumber(text);
    if (!v)
        return std::nullopt;
    // The range is tested after rounding and in 64 bits, so a number too large for 32 bits gives
    // nullopt instead of wrapping. Negative numbers are valid: the default slideBackColor,
    // -2147483633, lies just inside the lower limit.
    const qint64 n = RoundHalfEven(*v);
    if (n < INT32_MIN || n > INT32_MAX)
        return std::nullopt;
    return n;
}

namespace {

// Each reader converts one stored text into its place; false stops the load.
bool ReadReal(const SettingsStore& st, const char* key, double& out, bool nonNegative)
{
    // out is written only after both tests, so a refused text leaves the field as it was.
    const auto v = ParseNumber(st.Read(QLatin1String(key)));
    if (!v || (nonNegative && *v < 0))
        return false;
    out = *v;
    return true;
}

bool ReadTruth(const SettingsStore& st, const char* key, bool& out)
{
    const auto v = ParseTruth(st.Read(QLatin1String(key)));
    if (!v)
        return false;
    out = *v;
    return true;
}

bool ReadOption(const SettingsStore& st, const char* key, int buttons, int& out)
{
    const auto v = ParseInt16(st.Read(QLatin1String(key)));
    // Valid indexes run from 0 to buttons - 1: with 3 buttons, 2 is accepted and 3 refused.
    if (!v || *v < 0 || *v >= buttons)
        return false;
    out = *v;
    return true;
}

} // namespace

// s must come in holding usable values, normally the defaults, because fields that are not reached
// keep them. A false result does not mean s is untouched: the keys before the failing one are
// already in it.
bool LoadSettings(const SettingsStore& st, Settings& s)
{
    // Missing or unreadable: the default stays.
    ReadTruth(st, "OtherKinds", s.otherKinds);
    ReadTruth(st, "ExifRotate", s.exifRotate);
    ReadTruth(st, "ApplyProfile", s.applyProfile);
    ReadTruth(st, "FitOnOpen", s.fitOnOpen);
    ReadTruth(st, "ShowTakenDate", s.showTakenDate);
    ReadTruth(st, "ThumbsOnOpen", s.thumbsOnOpen);
    ReadTruth(st, "StartInLastFolder", s.startInLastFolder);
    // Contains tells a missing key, which leaves lastFolder alone, from a stored empty text, which
    // is taken over.
    if (st.Contains(QStringLiteral("LastFolder")))
        s.lastFolder = st.Read(QStringLiteral("LastFolder"));

    // The || chain stops at the first failure, so its order is the reading order. If FormHeight is
    // unusable, FormTop and FormLeft are already taken and FormWidth is not read. Top and left may
    // be negative, the sizes may not.
    if (!ReadReal(st, "FormTop", s.formTop, false) || !ReadReal(st, "FormLeft", s.formLeft, false) ||
        !ReadReal(st, "FormHeight", s.formHeight, true) || !ReadReal(st, "FormWidth", s.formWidth, true))
        return false;

    const QString fontName = st.Read(QStringLiteral("FontName"));
    // Trimming serves the test only; the name is kept with its spaces.
    if (fontName.trimmed().isEmpty())
        return false;
    s.fontName = fontName;
    // ReadReal lets 0 through, so the size goes into a local first and reaches s only when it is
    // above 0.
    double size = 0;
    if (!ReadReal(st, "FonrSize", size, true) || size <= 0)
        return false;
    s.fontSize = size;
    if (!ReadTruth(st, "FonrBold", s.fontBold) || !ReadTruth(st, "FonrItalic", s.fontItalic))
        return false;

    // Text fields take any text; the interval fields correct what is no number.
    s.wallMin = CorrectMinutesText(st.Read(QStringLiteral("Wallmin")));
    s.wallSec = CorrectSecondsText(st.Read(QStringLiteral("Wallsec")));
    s.slideMin = CorrectMinutesText(st.Read(QStringLiteral("Slidemin")));
    s.slideSec = CorrectSecondsText(st.Read(QStringLiteral("Slidesec")));
    // None of these texts can end the load. Those for the grid's colours, cell size and gaps are
    // parsed only in GridStyleFromSettings, which copes with one that is no number.
    s.slideBackColor = st.Read(QStringLiteral("SlideBackcolor"));
    s.gazouBackColor = st.Read(QStringLiteral("GazouBackcolor"));
    s.gazouIchiranBackColor = st.Read(QStringLiteral("GazouIchiranBackcolor"));
    s.thumbWidth = st.Read(QStringLiteral("ThumbWidth"));
    s.thumbHeight = st.Read(QStringLiteral("ThumbHieght"));
    s.dbPath = st.Read(QStringLiteral("DBPath"));
    s.dbTempPath = st.Read(QStringLiteral("DBTempPath"));
    s.gapX = st.Read(QStringLiteral("GazouKankakuYoko"));
    s.gapY = st.Read(QStringLiteral("GazouKankakuTate"));

    if (!ReadReal(st, "TreeView1Width", s.treeWidth, true) ||
        !ReadReal(st, "SSPanel4Left", s.panel4Left, false) ||
        !ReadReal(st, "gazounameboxHeight", s.nameBoxHeight, true) ||
        !ReadReal(st, "gazounameboxWidth", s.nameBoxWidth, true))
        return false;

    if (!ReadTruth(st, "Showfilename", s.showFileName) || !ReadTruth(st, "Showfiledate", s.showFileDate) ||
        !ReadTruth(st, "Showfilesize", s.showFileSize) || !ReadTruth(st, "Showpicsize", s.showPicSize))
        return false;

    // The third argument is the number of choices in the group. A group that gains a choice needs
    // it raised here, or the new index ends the load at that key.
    return ReadOption(st, "Childdirtenkai", 2, s.childDirTenkai) &&
           ReadOption(st, "GazouWakuBevel", 3, s.gazouWakuBevel) &&
           ReadOption(st, "Startfunc", 3, s.startFunc) && ReadOption(st, "Startsize", 3, s.startSize) &&
           ReadOption(st, "Hyoujijyun", 2, s.hyoujiJyun) &&
           ReadOption(st, "Walldispstyle", 2, s.wallDispStyle) &&
           ReadOption(st, "GazouWakuSize", 3, s.gazouWakuSize) &&
           ReadOption(st, "GazouNameWakuBevel", 3, s.gazouNameWakuBevel);
}

// windowState is a separate argument because the record has no field for it; LoadSettings does not
// read it either, and RunStartUp takes that key from the store itself.
void SaveSettings(SettingsStore& st, const Settings& s, int windowState)
{
    // Each of these four fixes the text form of one type, which the matching reader above must be
    // able to parse back.
    const auto real = [&](const char* key, double v) { st.Write(QLatin1String(key), ShortestNumberText(v)); };
    const auto text = [&](const char* key, const QString& v) { st.Write(QLatin1String(key), v); };
    const auto truth = [&](const char* key, bool v) { st.Write(QLatin1String(key), TruthText(v)); };
    const auto option = [&](const char* key, int v) { st.Write(QLatin1String(key), QString::number(v)); };

    real("FormTop", s.formTop);
    real("FormLeft", s.formLeft);
    real("FormHeight", s.formHeight);
    real("FormWidth", s.formWidth);
    text("FontName", s.fontName);
    real("FonrSize", s.fontSize);
    truth("FonrBold", s.fontBold);
    truth("FonrItalic", s.fontItalic);
    text("Wallmin", s.wallMin);
    text("Wallsec", s.wallSec);
    text("Slidemin", s.slideMin);
    text("Slidesec", s.slideSec);
    text("ThumbWidth", s.thumbWidth);
    text("ThumbHieght", s.thumbHeight);
    text("SlideBackcolor", s.slideBackColor);
    text("GazouBackcolor", s.gazouBackColor);
    text("GazouIchiranBackcolor", s.gazouIchiranBackColor);
    text("GazouKankakuYoko", s.gapX);
    text("GazouKankakuTate", s.gapY);
    text("DBPath", s.dbPath);
    text("DBTempPath", s.dbTempPath);
    real("TreeView1Width", s.treeWidth);
    real("SSPanel4Left", s.panel4Left);
    real("gazounameboxHeight", s.nameBoxHeight);
    real("gazounameboxWidth", s.nameBoxWidth);
    truth("Showfilename", s.showFileName);
    truth("Showfiledate", s.showFileDate);
    truth("Showfilesize", s.showFileSize);
    truth("Showpicsize", s.showPicSize);
    option("WindowState", windowState);
    option("Childdirtenkai", s.childDirTenkai == 1 ? 1 : 0);
    // Written as they stand, unlike Childdirtenkai above. The indexes must lie in the ranges
    // LoadSettings accepts, since one outside them ends the next load at its key.
    option("GazouWakuBevel", s.gazouWakuBevel);
    option("Startfunc", s.startFunc);
    option("Startsize", s.startSize);
    option("Hyoujijyun", s.hyoujiJyun);
    option("Walldispstyle", s.wallDispStyle);
    option("GazouWakuSize", s.gazouWakuSize);
    option("GazouNameWakuBevel", s.gazouNameWakuBevel);
    truth("OtherKinds", s.otherKinds);
    truth("ExifRotate", s.exifRotate);
    truth("ApplyProfile", s.applyProfile);
    truth("FitOnOpen", s.fitOnOpen);
    truth("ShowTakenDate", s.showTakenDate);
    truth("ThumbsOnOpen", s.thumbsOnOpen);
    truth("StartInLastFolder", s.startInLastFolder);
    st.Write(QStringLiteral("LastFolder"), s.lastFolder);
    st.Flush();
}

// Touches a single key, so the options already in the store stay as they are.
void SaveLastFolder(SettingsStore& st, const QString& folder)
{
    st.Write(QStringLiteral("LastFolder"), folder);
    st.Flush();
}

// The three switches are handed on as plain values, so a record edited later has to be passed here
// again to take effect.
void ApplyPictureKinds(const Settings& s)
{
    SetOtherPictureKinds(s.otherKinds);
    SetPictureOrientation(s.exifRotate);
    SetColourManagement(s.applyProfile);
}
