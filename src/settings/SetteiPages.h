#pragma once

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class SpinButton;

// The seven pages of the settings dialog. Each one's constructor makes the
// page (without a parent, for the tab widget to take) with its controls,
// named and laid out as the dialog shows them, and keeps the controls the
// dialog reads and writes. A page connects nothing: SetteiForm ties the
// controls to the settings record. The comments give the controls' names.

// Minutes and seconds with their spin button.
struct IntervalFields
{
    QLineEdit* minutes = nullptr;
    QLineEdit* seconds = nullptr;
    SpinButton* spin = nullptr;

    // One press of the spin button: a second up or down, carrying minutes.
    void Step(bool up) const;
};

// A colour: its number as decimal text in a hidden field, a sample and the
// button that chooses it.
struct ColourField
{
    QLineEdit* number = nullptr;
    QFrame* sample = nullptr;
    QPushButton* change = nullptr;

    // The sample in the colour the number names; black for no number.
    void Paint() const;
    // The colour chooser, starting from the field's colour; a chosen colour
    // goes into the field and the sample.
    void Choose() const;
};

// "起動設定"
struct StartPage
{
    StartPage();

    QWidget* page = nullptr;
    QButtonGroup* startFunction = nullptr; // SSOption2
    QButtonGroup* startSize = nullptr;     // SSOption3
};

// "ｽﾗｲﾄﾞｼｮｰ"
struct SlidePage
{
    SlidePage();

    QWidget* page = nullptr;
    IntervalFields interval;          // Text5, Text6, SpinButton2
    QLineEdit* displaySize = nullptr; // Text9, percent
    SpinButton* sizeSpin = nullptr;   // SpinButton3
    QButtonGroup* order = nullptr;    // SSOption4
    ColourField background;           // Text3, SSPanel2(2), Command1

    // One press of the display size's spin button.
    void StepSize(bool up) const;
};

// "壁紙自動切替"
struct WallpaperPage
{
    WallpaperPage();

    QWidget* page = nullptr;
    IntervalFields interval;          // Text1, Text2, SpinButton1
    QButtonGroup* position = nullptr; // SSOption5
};

// "画像一覧ｳｨﾝﾄﾞｳ"
struct ListPage
{
    ListPage();

    QWidget* page = nullptr;
    ColourField cellColour;             // Text15(0), SSPanel2(0), Command6(0)
    ColourField listColour;             // Text15(1), SSPanel2(1), Command6(1)
    QLineEdit* gap[2] = {};             // Text17(0) across, Text17(1) down
    QLineEdit* appliedGap[2] = {};      // Text16, hidden: the gaps last applied
    QPushButton* applyGaps = nullptr;   // Command10
    QButtonGroup* frameBevel = nullptr; // SSOption1
    QButtonGroup* frameWidth = nullptr; // SSOption6
};

// A folder of "ﾃﾞｰﾀﾍﾞｰｽ関連", and the figures shown once it is applied.
struct FolderField
{
    QLineEdit* field = nullptr;
    QPushButton* browse = nullptr;
    QPushButton* apply = nullptr;
    QLabel* heads = nullptr;
    QLabel* values = nullptr;
};

// "ﾃﾞｰﾀﾍﾞｰｽ関連"
struct DatabasePage
{
    DatabasePage();

    QWidget* page = nullptr;
    FolderField database; // Text10, Command5, Command9, Label10(0), Label9(0)
    FolderField compact;  // Text11, Command7, Command8, Label10(1), Label9(1)
};

// "ｻﾑﾈｲﾙ ｻｲｽﾞ"
struct ThumbSizePage
{
    ThumbSizePage();

    QWidget* page = nullptr;
    QLineEdit* width = nullptr;         // Text7
    QLineEdit* height = nullptr;        // Text8
    QLineEdit* appliedWidth = nullptr;  // Text12, hidden: the size last applied
    QLineEdit* appliedHeight = nullptr; // Text13, hidden
    QPushButton* apply = nullptr;       // Command3
    QLabel* sample = nullptr;           // SSPanel1, in screen pixels

    // The sample takes the fields' width and height, each where in range.
    void FitSample() const;
};

// "画像情報表示"
struct CaptionPage
{
    CaptionPage();

    QWidget* page = nullptr;
    QCheckBox* items[4] = {};        // SSCheck1: name, date, file size, picture size
    QButtonGroup* bevel = nullptr;   // SSOption7
    QPushButton* widthStep[2] = {};  // Command11(0) enlarge, Command11(1) shrink
    QPushButton* heightStep[2] = {}; // Command12(0) enlarge, Command12(1) shrink
    QCheckBox* otherKinds = nullptr; // 他の画像形式も表示する
    QCheckBox* exifRotate = nullptr; // Exif の向きに従って回転する
    // カラープロファイルを適用する
    QCheckBox* applyProfile = nullptr;
    QCheckBox* fitOnOpen = nullptr;         // 画像をウィンドウに合わせて開く
    QCheckBox* takenDate = nullptr;         // 撮影日, below the four items
    QCheckBox* thumbsOnOpen = nullptr;      // フォルダを開いたらサムネイルを作成する
    QCheckBox* startInLastFolder = nullptr; // 前回のフォルダを開いて起動する
};
