#include "settings/SetteiForm.h"

#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/MainMenus.h"
#include "browse/ThumbnailGrid.h"
#include "platform/AccessibleName.h"
#include "platform/ColorNumber.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "settings/SelectDir.h"
#include "settings/SetteiRules.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString Indexed(const char* family, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(family)).arg(i);
}

QLineEdit* Field(const QString& name, QWidget* parent, int widthPx = 48)
{
    auto* field = Named(new QLineEdit(parent), name);
    field->setFixedWidth(widthPx);
    return field;
}

// Hidden fields keep the dialog's numbers as decimal text.
QLineEdit* HiddenField(const QString& name, QWidget* parent)
{
    auto* field = Named(new QLineEdit(parent), name);
    field->hide();
    return field;
}

QFrame* Sample(const QString& name, QWidget* parent)
{
    auto* sample = Named(new QFrame(parent), name);
    sample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sample->setAutoFillBackground(true);
    sample->setFixedSize(64, 22);
    return sample;
}

// No button is pressed by Enter in a field: each acts only when clicked.
QPushButton* Button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setAutoDefault(false);
    return button;
}

// Drive figures come with CR LF between the lines.
QString Lines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

} // namespace

SetteiForm::SetteiForm(FileSelect& window, CatalogCommands& catalog)
    : QDialog(&window,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      window_(window), catalog_(catalog)
{
    Named(this, QStringLiteral("SetteiForm"));
    setWindowTitle(QStringLiteral("環境設定"));
    setModal(false);
    BuildPages();
    ShowRecord();
    PlaceOnScreen();

    if (QAction* open = window_.Menus().Action(QStringLiteral("Settei2"))) {
        open->setEnabled(true);
        connect(open, &QAction::triggered, this, &SetteiForm::Open);
    }
}

SetteiForm::~SetteiForm() = default;

void SetteiForm::BuildPages()
{
    auto* layout = new QVBoxLayout(this);
    tab_ = Named(new QTabWidget(this), QStringLiteral("SSTab1"));
    // Every page's tab in sight, as the pages are told apart by them.
    tab_->setUsesScrollButtons(false);
    tab_->addTab(StartPage(), QStringLiteral("起動設定"));
    tab_->addTab(SlidePage(), QStringLiteral("ｽﾗｲﾄﾞｼｮｰ"));
    tab_->addTab(WallpaperPage(), QStringLiteral("壁紙自動切替"));
    tab_->addTab(ListPage(), QStringLiteral("画像一覧ｳｨﾝﾄﾞｳ"));
    tab_->addTab(DatabasePage(), QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ関連"));
    tab_->addTab(ThumbSizePage(), QStringLiteral("ｻﾑﾈｲﾙ ｻｲｽﾞ"));
    tab_->addTab(CaptionPage(), QStringLiteral("画像情報表示"));
    // The first showing is on the thumbnail list page; later the page last used.
    tab_->setCurrentIndex(3);
    layout->addWidget(tab_);
    command2_ = Button(QStringLiteral("閉じる"), QStringLiteral("Command2"), this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(command2_);
    layout->addLayout(row);
    connect(command2_, &QPushButton::clicked, this, &SetteiForm::CloseCommand);

    // 7245 x 4500 twips, larger only where the fonts need it; fixed border.
    const QSize design(int(std::lround(7245 / window_.Tpx())), int(std::lround(4500 / window_.Tpy())));
    setFixedSize(design.expandedTo(sizeHint()));
}

namespace {

// A frame with a row of option buttons; the group numbers them from 0.
QGroupBox* OptionFrame(const QString& frameName, const QString& title, const char* family,
                       const QStringList& captions, QButtonGroup*& group, QWidget* parent,
                       bool vertical = true)
{
    auto* frame = Named(new QGroupBox(title, parent), frameName);
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(frame))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(frame));
    group = new QButtonGroup(frame);
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = Named(new QRadioButton(captions[i], frame), Indexed(family, i));
        group->addButton(option, i);
        layout->addWidget(option);
    }
    return frame;
}

} // namespace

QWidget* SetteiForm::StartPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(
        OptionFrame(QStringLiteral("SSFrame1"), QStringLiteral("起動時実行"), "SSOption2",
                    {QStringLiteral("標準"), QStringLiteral("壁紙自動切替"), QStringLiteral("ｽﾗｲﾄﾞｼｮｰ")},
                    ssOption_[2], page));
    layout->addWidget(OptionFrame(
        QStringLiteral("SSFrame2"), QStringLiteral("起動時ｻｲｽﾞ"), "SSOption3",
        {QStringLiteral("標準"), QStringLiteral("アイコン"), QStringLiteral("最大")}, ssOption_[3], page));
    layout->setAlignment(Qt::AlignTop);
    Settings& s = window_.Options();
    connect(ssOption_[2], &QButtonGroup::idClicked, this, [&s](int n) { s.startFunc = n; });
    connect(ssOption_[3], &QButtonGroup::idClicked, this, [&s](int n) { s.startSize = n; });
    return page;
}

QWidget* SetteiForm::SlidePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    Settings& s = window_.Options();

    grid->addWidget(Named(new QLabel(QStringLiteral("時間間隔"), page), QStringLiteral("Label1")), 0, 0);
    text5_ = Field(QStringLiteral("Text5"), page);
    text6_ = Field(QStringLiteral("Text6"), page);
    auto* spin2 = new SpinButton(QStringLiteral("SpinButton2"), page);
    auto* interval = new QHBoxLayout;
    interval->addWidget(text5_);
    interval->addWidget(Named(new QLabel(QStringLiteral("分"), page), QStringLiteral("Label2")));
    interval->addWidget(text6_);
    interval->addWidget(Named(new QLabel(QStringLiteral("秒"), page), QStringLiteral("Label3")));
    interval->addWidget(spin2);
    interval->addStretch();
    grid->addLayout(interval, 0, 1);

    grid->addWidget(Named(new QLabel(QStringLiteral("表示ｻｲｽﾞ"), page), QStringLiteral("Label7")), 1, 0);
    text9_ = Field(QStringLiteral("Text9"), page);
    text9_->setText(QStringLiteral("100"));
    auto* spin3 = new SpinButton(QStringLiteral("SpinButton3"), page);
    auto* size = new QHBoxLayout;
    size->addWidget(text9_);
    size->addWidget(Named(new QLabel(QStringLiteral("％"), page), QStringLiteral("Label6")));
    size->addWidget(spin3);
    size->addStretch();
    grid->addLayout(size, 1, 1);

    grid->addWidget(OptionFrame(QStringLiteral("SSFrame4"), QStringLiteral("表示順"), "SSOption4",
                                {QStringLiteral("ランダム"), QStringLiteral("ファイル名順")}, ssOption_[4],
                                page),
                    2, 0, 1, 2);

    auto* colour = new QHBoxLayout;
    colour->addWidget(Named(new QLabel(QStringLiteral("背景色の指定"), page), QStringLiteral("Label14")));
    ssPanel2_[2] = Sample(Indexed("SSPanel2", 2), page);
    colour->addWidget(ssPanel2_[2]);
    auto* command1 = Button(QStringLiteral("色の変更"), QStringLiteral("Command1"), page);
    colour->addWidget(command1);
    colour->addStretch();
    text3_ = HiddenField(QStringLiteral("Text3"), page);
    grid->addLayout(colour, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);

    connect(text5_, &QLineEdit::textChanged, this, [this, &s] { MinutesChanged(text5_, s.slideMin); });
    connect(text6_, &QLineEdit::textChanged, this, [this, &s] { SecondsChanged(text6_, s.slideSec); });
    connect(spin2, &SpinButton::spinUp, this, [this] { SpinInterval(text5_, text6_, true); });
    connect(spin2, &SpinButton::spinDown, this, [this] { SpinInterval(text5_, text6_, false); });
    connect(text9_, &QLineEdit::textChanged, this, [this, &s] { s.slideSize = text9_->text(); });
    connect(spin3, &SpinButton::spinUp, this, [this] { SpinDisplaySize(true); });
    connect(spin3, &SpinButton::spinDown, this, [this] { SpinDisplaySize(false); });
    connect(ssOption_[4], &QButtonGroup::idClicked, this, [&s](int n) { s.hyoujiJyun = n; });
    connect(command1, &QPushButton::clicked, this, [this] { ChooseColor(text3_, ssPanel2_[2]); });
    connect(text3_, &QLineEdit::textChanged, this, [this, &s] {
        s.slideBackColor = text3_->text();
        PaintSample(text3_, ssPanel2_[2]);
    });
    return page;
}

QWidget* SetteiForm::WallpaperPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    Settings& s = window_.Options();
    grid->addWidget(Named(new QLabel(QStringLiteral("時間間隔"), page), QStringLiteral("Label8")), 0, 0);
    text1_ = Field(QStringLiteral("Text1"), page);
    text2_ = Field(QStringLiteral("Text2"), page);
    auto* spin1 = new SpinButton(QStringLiteral("SpinButton1"), page);
    auto* interval = new QHBoxLayout;
    interval->addWidget(text1_);
    interval->addWidget(Named(new QLabel(QStringLiteral("分"), page), QStringLiteral("Label5")));
    interval->addWidget(text2_);
    interval->addWidget(Named(new QLabel(QStringLiteral("秒"), page), QStringLiteral("Label4")));
    interval->addWidget(spin1);
    interval->addStretch();
    grid->addLayout(interval, 0, 1);
    grid->addWidget(OptionFrame(QStringLiteral("SSFrame3"), QStringLiteral("表示位置"), "SSOption5",
                                {QStringLiteral("中 央"), QStringLiteral("タイル")}, ssOption_[5], page),
                    1, 0, 1, 2);
    grid->setRowStretch(2, 1);

    connect(text1_, &QLineEdit::textChanged, this, [this, &s] { MinutesChanged(text1_, s.wallMin); });
    connect(text2_, &QLineEdit::textChanged, this, [this, &s] { SecondsChanged(text2_, s.wallSec); });
    connect(spin1, &SpinButton::spinUp, this, [this] { SpinInterval(text1_, text2_, true); });
    connect(spin1, &SpinButton::spinDown, this, [this] { SpinInterval(text1_, text2_, false); });
    connect(ssOption_[5], &QButtonGroup::idClicked, this, [&s](int n) { s.wallDispStyle = n; });
    return page;
}

QWidget* SetteiForm::ListPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    Settings& s = window_.Options();

    grid->addWidget(Named(new QLabel(QStringLiteral("画像背景色の指定 ："), page), QStringLiteral("Label21")),
                    0, 0);
    grid->addWidget(Named(new QLabel(QStringLiteral("画像一覧ｳｨﾝﾄﾞｳ     背景色の指定 ："), page),
                          QStringLiteral("Label24")),
                    1, 0);
    QPushButton* command6[2];
    for (int i = 0; i < 2; ++i) {
        ssPanel2_[i] = Sample(Indexed("SSPanel2", i), page);
        command6[i] = Button(QStringLiteral("色の変更"), Indexed("Command6", i), page);
        text15_[i] = HiddenField(Indexed("Text15", i), page);
        auto* row = new QHBoxLayout;
        row->addWidget(ssPanel2_[i]);
        row->addWidget(command6[i]);
        row->addStretch();
        grid->addLayout(row, i, 1);
    }

    grid->addWidget(
        Named(new QLabel(QStringLiteral("画像間隔　(ﾋﾟｸｾﾙ) ："), page), QStringLiteral("Label23")), 2, 0);
    auto* gaps = new QHBoxLayout;
    const QString heads[2] = {QStringLiteral("横方向"), QStringLiteral("縦方向")};
    for (int i = 0; i < 2; ++i) {
        gaps->addWidget(Named(new QLabel(heads[i], page), Indexed("Label25", i)));
        text17_[i] = Field(Indexed("Text17", i), page, 40);
        text17_[i]->setText(QStringLiteral("0"));
        gaps->addWidget(text17_[i]);
        text16_[i] = HiddenField(Indexed("Text16", i), page);
    }
    auto* command10 = Button(QStringLiteral("更新"), QStringLiteral("Command10"), page);
    gaps->addWidget(command10);
    gaps->addStretch();
    grid->addLayout(gaps, 2, 1);
    grid->addWidget(
        Named(new QLabel(QStringLiteral(" 0 <=  横,縦  <= 100 ﾋﾟｸｾﾙ"), page), QStringLiteral("Label22")), 3,
        1);

    auto* frames = new QHBoxLayout;
    frames->addWidget(
        OptionFrame(QStringLiteral("SSFrame5"), QStringLiteral("画像枠形態"), "SSOption1",
                    {QStringLiteral("ﾌﾗｯﾄ"), QStringLiteral("くぼみ"), QStringLiteral("浮き出し")},
                    ssOption_[1], page, false));
    frames->addWidget(
        OptionFrame(QStringLiteral("SSFrame7"), QStringLiteral("画像枠ｻｲｽﾞ"), "SSOption6",
                    {QStringLiteral("1 ﾋﾟｸｾﾙ"), QStringLiteral("2 ﾋﾟｸｾﾙ"), QStringLiteral("3 ﾋﾟｸｾﾙ")},
                    ssOption_[6], page, false));
    grid->addLayout(frames, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    for (int i = 0; i < 2; ++i)
        connect(command6[i], &QPushButton::clicked, this,
                [this, i] { ChooseColor(text15_[i], ssPanel2_[i]); });
    connect(text15_[0], &QLineEdit::textChanged, this, &SetteiForm::CellColorChanged);
    connect(text15_[1], &QLineEdit::textChanged, this, &SetteiForm::ListColorChanged);
    connect(text17_[0], &QLineEdit::textChanged, this, [this, &s] { s.gapX = text17_[0]->text(); });
    connect(text17_[1], &QLineEdit::textChanged, this, [this, &s] { s.gapY = text17_[1]->text(); });
    connect(command10, &QPushButton::clicked, this, &SetteiForm::ApplyGaps);
    connect(ssOption_[1], &QButtonGroup::idClicked, this, &SetteiForm::FrameBevelChosen);
    connect(ssOption_[6], &QButtonGroup::idClicked, this, &SetteiForm::BevelWidthChosen);
    return page;
}

QWidget* SetteiForm::DatabasePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(Named(new QLabel(QStringLiteral("ｻﾑﾈｲﾙ画像ﾃﾞｰﾀﾍﾞｰｽ保存用ﾌｫﾙﾀﾞ設定"), page),
                          QStringLiteral("Label13")),
                    0, 0, 1, 4);
    const QString heads[2] = {QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ保存ﾌｫﾙﾀﾞ　："),
                              QStringLiteral("圧縮用ﾃﾝﾎﾟﾗﾘﾌｫﾙﾀﾞ　：")};
    const QString headNames[2] = {QStringLiteral("Label12"), QStringLiteral("Label11")};
    const QString fieldNames[2] = {QStringLiteral("Text10"), QStringLiteral("Text11")};
    const QString browseNames[2] = {QStringLiteral("Command5"), QStringLiteral("Command7")};
    const QString applyNames[2] = {QStringLiteral("Command9"), QStringLiteral("Command8")};
    QPushButton* browse[2];
    QPushButton* apply[2];
    QLineEdit* fields[2];
    for (int i = 0; i < 2; ++i) {
        const int row = 1 + 2 * i;
        grid->addWidget(Named(new QLabel(heads[i], page), headNames[i]), row, 0);
        fields[i] = Field(fieldNames[i], page, 200);
        fields[i]->installEventFilter(this);
        grid->addWidget(fields[i], row, 1);
        browse[i] = Button(QStringLiteral("参照"), browseNames[i], page);
        apply[i] = Button(QStringLiteral("設定"), applyNames[i], page);
        grid->addWidget(browse[i], row, 2);
        grid->addWidget(apply[i], row, 3);
        auto* figures = new QHBoxLayout;
        label10_[i] = Named(new QLabel(page), Indexed("Label10", i));
        label9_[i] = Named(new QLabel(page), Indexed("Label9", i));
        label9_[i]->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label10_[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        figures->addWidget(label10_[i]);
        figures->addWidget(label9_[i]);
        figures->addStretch();
        grid->addLayout(figures, row + 1, 1, 1, 3);
    }
    text10_ = fields[0];
    text11_ = fields[1];
    grid->addWidget(Named(new QLabel(QStringLiteral("ﾌｫﾙﾀﾞ名を入力した後、設定をｸﾘｯｸして下さい。"), page),
                          QStringLiteral("Label19")),
                    5, 0, 1, 4);
    grid->setRowStretch(6, 1);

    Settings& s = window_.Options();
    connect(text10_, &QLineEdit::textChanged, this, [this, &s] { s.dbPath = text10_->text(); });
    connect(text11_, &QLineEdit::textChanged, this, [this, &s] { s.dbTempPath = text11_->text(); });
    connect(browse[0], &QPushButton::clicked, this, [this] {
        BrowseFolder(text10_, QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ保存ﾌｫﾙﾀﾞ"),
                     QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ保存ﾌｫﾙﾀﾞ を入力して下さい。"));
    });
    connect(browse[1], &QPushButton::clicked, this, [this] {
        BrowseFolder(text11_, QStringLiteral("圧縮用ﾃﾝﾎﾟﾗﾘﾌｫﾙﾀﾞ"),
                     QStringLiteral("圧縮用ﾃﾝﾎﾟﾗﾘﾌｫﾙﾀﾞ を入力して下さい。"));
    });
    connect(apply[0], &QPushButton::clicked, this, &SetteiForm::ApplyDatabaseFolder);
    connect(apply[1], &QPushButton::clicked, this, &SetteiForm::ApplyCompactFolder);
    return page;
}

QWidget* SetteiForm::ThumbSizePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    Settings& s = window_.Options();
    grid->addWidget(Named(new QLabel(QStringLiteral("幅　(ﾋﾟｸｾﾙ)："), page), QStringLiteral("Label15")), 0,
                    0);
    text7_ = Field(QStringLiteral("Text7"), page);
    grid->addWidget(text7_, 0, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("範囲　： 50 <=  幅  <= 120 ﾋﾟｸｾﾙ"), page),
                          QStringLiteral("Label17")),
                    1, 0, 1, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("高さ　(ﾋﾟｸｾﾙ)："), page), QStringLiteral("Label16")), 2,
                    0);
    text8_ = Field(QStringLiteral("Text8"), page);
    grid->addWidget(text8_, 2, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("範囲　： 50 <=  高さ  <= 120 ﾋﾟｸｾﾙ"), page),
                          QStringLiteral("Label18")),
                    3, 0, 1, 2);
    auto* command3 = Button(QStringLiteral("更新"), QStringLiteral("Command3"), page);
    grid->addWidget(command3, 4, 0);
    auto* label20 =
        Named(new QLabel(
                  QStringLiteral("ｻﾑﾈｲﾙ作成時の基準ｻｲｽﾞを、範囲内の数値で入力し、切替実行をｸﾘｯｸして下さい。"),
                  page),
              QStringLiteral("Label20"));
    label20->setWordWrap(true);
    grid->addWidget(label20, 5, 0, 1, 3);
    // The sample shows the size in screen pixels; room for the largest.
    auto* holder = new QWidget(page);
    holder->setFixedSize(124, 124);
    ssPanel1_ = Named(new QLabel(QStringLiteral("ｻﾝﾌﾟﾙ"), holder), QStringLiteral("SSPanel1"));
    ssPanel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    static_cast<QLabel*>(ssPanel1_)->setAlignment(Qt::AlignCenter);
    ssPanel1_->setGeometry(0, 0, 80, 80);
    grid->addWidget(holder, 0, 2, 5, 1, Qt::AlignCenter);
    text12_ = HiddenField(QStringLiteral("Text12"), page);
    text13_ = HiddenField(QStringLiteral("Text13"), page);
    grid->setRowStretch(6, 1);

    connect(text7_, &QLineEdit::textChanged, this, [this, &s] {
        s.thumbWidth = text7_->text();
        ThumbSampleChanged();
    });
    connect(text8_, &QLineEdit::textChanged, this, [this, &s] {
        s.thumbHeight = text8_->text();
        ThumbSampleChanged();
    });
    connect(command3, &QPushButton::clicked, this, &SetteiForm::ApplyThumbSize);
    return page;
}

QWidget* SetteiForm::CaptionPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* items = Named(new QGroupBox(QStringLiteral("表示ｱｲﾃﾑ"), page), QStringLiteral("SSFrame6"));
    auto* itemsLayout = new QVBoxLayout(items);
    const QString captions[4] = {QStringLiteral("ファイル名"), QStringLiteral("日付"),
                                 QStringLiteral("ファイルサイズ"), QStringLiteral("画像サイズ")};
    for (int i = 0; i < 4; ++i) {
        ssCheck1_[i] = Named(new QCheckBox(captions[i], items), Indexed("SSCheck1", i));
        itemsLayout->addWidget(ssCheck1_[i]);
        connect(ssCheck1_[i], &QCheckBox::clicked, this, &SetteiForm::CaptionItemClicked);
    }
    grid->addWidget(items, 0, 0, 2, 1);
    grid->addWidget(
        OptionFrame(QStringLiteral("SSFrame8"), QStringLiteral("表示枠形態"), "SSOption7",
                    {QStringLiteral("ﾌﾗｯﾄ"), QStringLiteral("くぼみ"), QStringLiteral("浮き出し")},
                    ssOption_[7], page),
        0, 1, 2, 1);
    connect(ssOption_[7], &QButtonGroup::idClicked, this, &SetteiForm::CaptionBevelChosen);

    auto* box = new QGridLayout;
    box->addWidget(Named(new QLabel(QStringLiteral("画像情報表示枠 ："), page), QStringLiteral("Label26")), 0,
                   0, 1, 3);
    const QString heads[2] = {QStringLiteral("横方向"), QStringLiteral("縦方向")};
    for (int i = 0; i < 2; ++i) {
        box->addWidget(Named(new QLabel(heads[i], page), Indexed("Label27", i)), 1 + i, 0);
        const char* family = i == 0 ? "Command11" : "Command12";
        auto* enlarge = Button(QStringLiteral("拡大"), Indexed(family, 0), page);
        auto* shrink = Button(QStringLiteral("縮小"), Indexed(family, 1), page);
        box->addWidget(enlarge, 1 + i, 1);
        box->addWidget(shrink, 1 + i, 2);
        if (i == 0) {
            connect(enlarge, &QPushButton::clicked, this, [this] { CaptionWidthStep(true); });
            connect(shrink, &QPushButton::clicked, this, [this] { CaptionWidthStep(false); });
        } else {
            connect(enlarge, &QPushButton::clicked, this, [this] { CaptionHeightStep(true); });
            connect(shrink, &QPushButton::clicked, this, [this] { CaptionHeightStep(false); });
        }
    }
    grid->addLayout(box, 0, 2, Qt::AlignTop);
    grid->setRowStretch(2, 1);
    return page;
}

void SetteiForm::PlaceOnScreen()
{
    const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
}

void SetteiForm::ShowRecord()
{
    showingRecord_ = true;
    const Settings& s = window_.Options();
    const auto check = [this](int group, int n) {
        if (QAbstractButton* b = ssOption_[group]->button(n))
            b->setChecked(true);
    };
    check(2, s.startFunc);
    check(3, s.startSize);
    check(4, s.hyoujiJyun);
    check(5, s.wallDispStyle);
    check(1, s.gazouWakuBevel);
    check(6, s.gazouWakuSize);
    check(7, s.gazouNameWakuBevel);
    text5_->setText(s.slideMin);
    text6_->setText(s.slideSec);
    text9_->setText(s.slideSize);
    text3_->setText(s.slideBackColor);
    text1_->setText(s.wallMin);
    text2_->setText(s.wallSec);
    text15_[0]->setText(s.gazouBackColor);
    text15_[1]->setText(s.gazouIchiranBackColor);
    text17_[0]->setText(s.gapX);
    text17_[1]->setText(s.gapY);
    text10_->setText(s.dbPath);
    text11_->setText(s.dbTempPath);
    text7_->setText(s.thumbWidth);
    text8_->setText(s.thumbHeight);
    ssCheck1_[0]->setChecked(s.showFileName);
    ssCheck1_[1]->setChecked(s.showFileDate);
    ssCheck1_[2]->setChecked(s.showFileSize);
    ssCheck1_[3]->setChecked(s.showPicSize);
    showingRecord_ = false;
    ThumbSampleChanged();
}

void SetteiForm::Open()
{
    ShowRecord();
    window_.setEnabled(false);
    // A dialog of a disabled window is disabled with it unless told otherwise.
    setEnabled(true);
    show();
    raise();
    activateWindow();
    Activated();
}

void SetteiForm::Activated()
{
    PaintSample(text3_, ssPanel2_[2]);
    PaintSample(text15_[0], ssPanel2_[0]);
    PaintSample(text15_[1], ssPanel2_[1]);
    text12_->setText(text7_->text());
    text13_->setText(text8_->text());
    text16_[0]->setText(text17_[0]->text());
    text16_[1]->setText(text17_[1]->text());
}

void SetteiForm::CloseCommand()
{
    window_.setEnabled(true);
    // An unapplied thumbnail size is dropped; the gap fields stay as they are.
    text7_->setText(text12_->text());
    text8_->setText(text13_->text());
    hide();
}

void SetteiForm::CloseBox()
{
    window_.setEnabled(true);
    hide();
}

void SetteiForm::closeEvent(QCloseEvent* event)
{
    CloseBox();
    event->accept();
}

void SetteiForm::reject()
{
    CloseBox();
}

bool SetteiForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == text10_ || watched == text11_))
        remembered_ = static_cast<QLineEdit*>(watched)->text();
    return QDialog::eventFilter(watched, event);
}

void SetteiForm::MinutesChanged(QLineEdit* field, QString& option)
{
    if (showingRecord_)
        return;
    const QString corrected = CorrectMinutesText(field->text());
    option = corrected;
    if (corrected != field->text())
        field->setText(corrected);
}

void SetteiForm::SecondsChanged(QLineEdit* field, QString& option)
{
    if (showingRecord_)
        return;
    const QString corrected = CorrectSecondsText(field->text());
    option = corrected;
    if (corrected != field->text())
        field->setText(corrected);
}

void SetteiForm::SpinInterval(QLineEdit* minutes, QLineEdit* seconds, bool up)
{
    const SetteiRules::Interval now{minutes->text(), seconds->text()};
    const auto next = up ? SetteiRules::SpinIntervalUp(now) : SetteiRules::SpinIntervalDown(now);
    if (!next)
        return;
    seconds->setText(next->seconds);
    minutes->setText(next->minutes);
}

void SetteiForm::SpinDisplaySize(bool up)
{
    if (const auto next = SetteiRules::SpinDisplaySize(text9_->text(), up))
        text9_->setText(*next);
}

void SetteiForm::PaintSample(QLineEdit* field, QFrame* sample)
{
    const auto n = ColorNumberOf(field->text());
    QPalette p = sample->palette();
    p.setColor(QPalette::Window, ColorFromNumber(n.value_or(0)));
    sample->setPalette(p);
    sample->update();
}

void SetteiForm::ChooseColor(QLineEdit* field, QFrame* sample)
{
    const QColor start = ColorFromNumber(ColorNumberOf(field->text()).value_or(0));
    const std::optional<QColor> chosen = Prompt().ChooseColor(start);
    if (!chosen)
        return;
    field->setText(QString::number(NumberFromColor(*chosen)));
    PaintSample(field, sample);
}

void SetteiForm::Restyle(const std::function<void(GridStyle&)>& change, bool laidOut)
{
    ThumbnailGrid* grid = window_.Grid();
    GridStyle style = grid->Style();
    change(style);
    const int page = grid->ScrollValue();
    grid->SetStyle(style);
    if (!laidOut)
        grid->SetScrollValue(page);
}

void SetteiForm::LoadThumbnails()
{
    try {
        window_.LoadThumbnails();
    } catch (const TarnivoError& e) {
        Prompt().Message(e.Description());
    }
}

void SetteiForm::CellColorChanged()
{
    window_.Options().gazouBackColor = text15_[0]->text();
    if (showingRecord_)
        return;
    const auto n = ColorNumberOf(text15_[0]->text());
    if (!n)
        return;
    window_.Derived().cellBackColor = *n;
    Restyle([&](GridStyle& s) { s.cellBackColor = ColorFromNumber(*n); }, false);
}

void SetteiForm::ListColorChanged()
{
    window_.Options().gazouIchiranBackColor = text15_[1]->text();
    if (showingRecord_)
        return;
    const auto n = ColorNumberOf(text15_[1]->text());
    if (!n)
        return;
    window_.Derived().listBackColor = *n;
    Restyle([&](GridStyle& s) { s.listBackColor = ColorFromNumber(*n); }, false);
}

void SetteiForm::FrameBevelChosen(int n)
{
    window_.Options().gazouWakuBevel = n;
    Restyle([n](GridStyle& s) { s.frameBevel = Bevel(n); }, false);
}

void SetteiForm::CaptionBevelChosen(int n)
{
    window_.Options().gazouNameWakuBevel = n;
    Restyle([n](GridStyle& s) { s.captionBevel = Bevel(n); }, false);
}

void SetteiForm::BevelWidthChosen(int n)
{
    window_.Options().gazouWakuSize = n;
    Restyle([n](GridStyle& s) { s.bevelWidth = n + 1; }, false);
}

void SetteiForm::CaptionItemClicked()
{
    Settings& s = window_.Options();
    s.showFileName = ssCheck1_[0]->isChecked();
    s.showFileDate = ssCheck1_[1]->isChecked();
    s.showFileSize = ssCheck1_[2]->isChecked();
    s.showPicSize = ssCheck1_[3]->isChecked();
    Restyle(
        [&s](GridStyle& style) {
            style.captionItems.fileName = s.showFileName;
            style.captionItems.fileDate = s.showFileDate;
            style.captionItems.fileSize = s.showFileSize;
            style.captionItems.picSize = s.showPicSize;
        },
        false);
    window_.Grid()->RefreshCaptions();
    LoadThumbnails();
}

void SetteiForm::CaptionWidthStep(bool enlarge)
{
    const GridStyle& now = window_.Grid()->Style();
    const int w = SetteiRules::CaptionWidthStep(now.captionWidth, now.frameWidth, enlarge);
    window_.Options().nameBoxWidth = w;
    Restyle([w](GridStyle& s) { s.captionWidth = w; }, true);
}

void SetteiForm::CaptionHeightStep(bool enlarge)
{
    const int h = SetteiRules::CaptionHeightStep(window_.Grid()->Style().captionHeight, enlarge);
    window_.Options().nameBoxHeight = h;
    Restyle([h](GridStyle& s) { s.captionHeight = h; }, true);
}

void SetteiForm::ThumbSampleChanged()
{
    const double w = SetteiRules::NumberOf(text7_->text());
    const double h = double(RoundHalfEven(SetteiRules::NumberOf(text8_->text())));
    QRect g = ssPanel1_->geometry();
    if (w >= SetteiRules::kThumbMin && w <= SetteiRules::kThumbMax)
        g.setWidth(int(std::lround(w)));
    if (h >= SetteiRules::kThumbMin && h <= SetteiRules::kThumbMax)
        g.setHeight(int(h));
    ssPanel1_->setGeometry(g);
}

void SetteiForm::ApplyThumbSize()
{
    const double w = SetteiRules::NumberOf(text7_->text());
    const double h = double(RoundHalfEven(SetteiRules::NumberOf(text8_->text())));
    if (!SetteiRules::ThumbSizeInRange(w, h)) {
        Prompt().Message(QStringLiteral("範囲を越えてます。"), Prompter::Icon::Exclamation);
        text7_->setText(text12_->text());
        text8_->setText(text13_->text());
        return;
    }
    text12_->setText(text7_->text());
    text13_->setText(text8_->text());
    ssPanel1_->setGeometry(0, 0, int(std::lround(w)), int(h));
    const int frameW = int(RoundHalfEven(w * window_.Tpx()));
    const int frameH = int(RoundHalfEven(h * window_.Tpy()));
    window_.Options().nameBoxWidth = frameW;
    Restyle(
        [&](GridStyle& s) {
            s.frameWidth = frameW;
            s.frameHeight = frameH;
            s.captionWidth = frameW;
        },
        true);
    LoadThumbnails();
}

void SetteiForm::ApplyGaps()
{
    const double x = SetteiRules::NumberOf(text17_[0]->text());
    const double y = double(RoundHalfEven(SetteiRules::NumberOf(text17_[1]->text())));
    const QString refusal = QStringLiteral("範囲を越えています。");
    if (!SetteiRules::GapInRange(x)) {
        Prompt().Message(refusal, Prompter::Icon::Exclamation);
        text17_[0]->setText(text16_[0]->text());
        return;
    }
    if (!SetteiRules::GapInRange(y)) {
        Prompt().Message(refusal, Prompter::Icon::Exclamation);
        text17_[1]->setText(text16_[1]->text());
        return;
    }
    text16_[0]->setText(text17_[0]->text());
    text16_[1]->setText(text17_[1]->text());
    DerivedValues& derived = window_.Derived();
    derived.cellGapX = window_.Tpx() * x;
    derived.cellGapY = int(RoundHalfEven(y * window_.Tpy()));
    Restyle(
        [&derived](GridStyle& s) {
            s.cellGapX = derived.cellGapX;
            s.cellGapY = derived.cellGapY;
        },
        true);
}

void SetteiForm::BrowseFolder(QLineEdit* field, const QString& caption, const QString& instruction)
{
    ChooserRequest request;
    request.caption = caption;
    request.label2 = instruction;
    request.disable = {this};
    const std::optional<QString> chosen = ChooseFolder(request);
    if (chosen) {
        QString folder = *chosen;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // Used only once its "設定" button applies it.
        field->setText(folder);
    }
    setEnabled(true);
    // Back from another window of the program: the dialog is active again.
    Activated();
}

void SetteiForm::ApplyDatabaseFolder()
{
    const auto result = catalog_.ApplyDatabaseFolder(text10_->text(), remembered_);
    text10_->setText(result.boxText);
    if (result.figuresShown) {
        label10_[0]->setText(Lines(result.figures.heads));
        label9_[0]->setText(Lines(result.figures.values));
    }
}

void SetteiForm::ApplyCompactFolder()
{
    const auto result = catalog_.ApplyCompactFolder(text11_->text());
    text11_->setText(result.boxText);
    if (result.figuresShown) {
        label10_[1]->setText(Lines(result.figures.heads));
        label9_[1]->setText(Lines(result.figures.values));
    }
}
