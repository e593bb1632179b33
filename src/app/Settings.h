#pragma once

#include <QString>
#include <optional>

class SettingsStore;

// The 38 persisted options, and the later ones at the end. Text fields keep
// the text the user sees, exactly as stored; option groups keep the index of
// the chosen button.
struct Settings
{
    // Main window, twips. Top and left start centred (the window's load step).
    double formTop = 0;
    double formLeft = 0;
    double formHeight = 9090;
    double formWidth = 11610;

    // Caption font (caption panel 0).
    QString fontName = QStringLiteral("ＭＳ Ｐゴシック");
    double fontSize = 9;
    bool fontBold = false;
    bool fontItalic = false;

    QString wallMin = QStringLiteral("0");
    QString wallSec = QStringLiteral("5");
    QString slideMin = QStringLiteral("0");
    QString slideSec = QStringLiteral("5");
    QString slideBackColor = QStringLiteral("-2147483633"); // &H8000000F, button face
    QString slideSize = QStringLiteral("100");              // slideshow display size, per cent; not stored
    QString gazouBackColor = QStringLiteral("15724527");    // &H00EFEFEF
    QString gazouIchiranBackColor = QStringLiteral("15724527");
    QString thumbWidth = QStringLiteral("80");
    QString thumbHeight = QStringLiteral("80");
    QString dbPath;
    QString dbTempPath;
    QString gapX = QStringLiteral("20");
    QString gapY = QStringLiteral("20");

    double treeWidth = 3375;
    double panel4Left = 3465;
    double nameBoxHeight = 270;
    double nameBoxWidth = 1455;

    bool showFileName = true;
    bool showFileDate = false;
    bool showFileSize = false;
    bool showPicSize = false;

    int childDirTenkai = 0;     // 0 展開しない, 1 展開する
    int gazouWakuBevel = 2;     // 0 flat, 1 inset, 2 raised
    int startFunc = 0;          // 0 標準, 1 壁紙自動切替, 2 ｽﾗｲﾄﾞｼｮｰ
    int startSize = 0;          // 0 標準, 1 アイコン, 2 最大
    int hyoujiJyun = 1;         // 0 ランダム, 1 ファイル名順
    int wallDispStyle = 0;      // 0 中 央, 1 タイル
    int gazouWakuSize = 0;      // bevel width index + 1 pixels
    int gazouNameWakuBevel = 0; // 0 flat, 1 inset, 2 raised

    // Later options, each read on its own: a settings file without them
    // keeps these defaults.
    bool otherKinds = false; // 他の画像形式も表示する
    bool exifRotate = true;  // Exif の向きに従って回転する
    // カラープロファイルを適用する
    bool applyProfile = true;
    bool fitOnOpen = false;         // 画像をウィンドウに合わせて開く
    bool showTakenDate = false;     // caption item 撮影日
    bool thumbsOnOpen = false;      // フォルダを開いたらサムネイルを作成する
    bool startInLastFolder = false; // 前回のフォルダを開いて起動する
    QString lastFolder;             // the current folder at the last exit ("" for none)
};

// Minutes fields: a text that is no number becomes "0".
QString CorrectMinutesText(const QString& text);
// Seconds fields: no number becomes "1"; above 60 becomes "59".
QString CorrectSecondsText(const QString& text);

// Reads the keys in their fixed order into s, stopping silently at the first
// key it cannot convert or accept; the keys after it keep what s held.
// Returns true when every key was read (the registered list may then be read).
// The later options are read each on its own, whatever the others hold.
bool LoadSettings(const SettingsStore& store, Settings& s);

// Writes every key in its fixed order. windowState: 0 normal, 1 minimized,
// 2 maximized.
void SaveSettings(SettingsStore& store, const Settings& s, int windowState);

// Writes only the folder current at exit (the close box keeps the options
// as they were, but not where the user was).
void SaveLastFolder(SettingsStore& store, const QString& folder);

// Hands the picture kinds, the orientation and the colour profile choices to
// the decoders.
void ApplyPictureKinds(const Settings& s);

// Values derived from the record.
struct DerivedValues
{
    qint64 cellBackColor = 0;
    qint64 listBackColor = 0;
    double cellGapX = 0; // twips
    int cellGapY = 0;    // twips
};
// A colour text's number rounded to a 32-bit integer; nullopt when it is none.
std::optional<qint64> ColorNumberOf(const QString& text);
