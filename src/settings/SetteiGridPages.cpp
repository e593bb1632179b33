// The pages of the thumbnail grid's looks: its colours, gaps and frames, the
// thumbnail size and the captions.
#include "platform/AccessibleName.h"
#include "platform/NumberText.h"
#include "settings/SetteiPageParts.h"
#include "settings/SetteiPages.h"
#include "settings/SetteiRules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using namespace SetteiParts;

// Rows 0 and 1 hold the colours, 2 and 3 the gaps with their range, 4 the frame choices; the empty
// row 5 takes the spare height. Values typed here reach the record through the connections
// SetteiForm makes afterwards.
ListPage::ListPage() : page(new QWidget)
{
    auto* grid = new QGridLayout(page);

    grid->addWidget(Named(new QLabel(QStringLiteral("画像背景色の指定 ："), page), QStringLiteral("Label21")),
                    0, 0);
    grid->addWidget(Named(new QLabel(QStringLiteral("画像一覧ｳｨﾝﾄﾞｳ     背景色の指定 ："), page),
                          QStringLiteral("Label24")),
                    1, 0);
    ColourField* colours[2] = {&cellColour, &listColour};
    for (int i = 0; i < 2; ++i) {
        ColourField& c = *colours[i];
        c.sample = Sample(Indexed("SSPanel2", i), page);
        c.change = Button(QStringLiteral("色の変更"), Indexed("Command6", i), page);
        // Left out of the layout: it carries the colour as text, and its textChanged is what
        // SetteiForm listens to in order to store and apply a new colour.
        c.number = HiddenField(Indexed("Text15", i), page);
        auto* row = new QHBoxLayout;
        row->addWidget(c.sample);
        row->addWidget(c.change);
        row->addStretch();
        grid->addLayout(row, i, 1);
    }

    grid->addWidget(
        Named(new QLabel(QStringLiteral("画像間隔　(ﾋﾟｸｾﾙ) ："), page), QStringLiteral("Label23")), 2, 0);
    auto* gaps = new QHBoxLayout;
    const QString heads[2] = {QStringLiteral("横方向"), QStringLiteral("縦方向")};
    for (int i = 0; i < 2; ++i) {
        gaps->addWidget(Named(new QLabel(heads[i], page), Indexed("Label25", i)));
        gap[i] = Field(Indexed("Text17", i), page, 40);
        // Nothing is connected yet, so this 0 does not reach the record; ShowRecord replaces it
        // with the stored gap.
        gap[i]->setText(QStringLiteral("0"));
        gaps->addWidget(gap[i]);
        // Holds the backup of the gap beside it, written by Activated and ApplyGaps and read when
        // a gap is refused.
        appliedGap[i] = HiddenField(Indexed("Text16", i), page);
    }
    applyGaps = Button(QStringLiteral("更新"), QStringLiteral("Command10"), page);
    gaps->addWidget(applyGaps);
    gaps->addStretch();
    grid->addLayout(gaps, 2, 1);
    grid->addWidget(
        Named(new QLabel(QStringLiteral(" 0 <=  横,縦  <= 100 ﾋﾟｸｾﾙ"), page), QStringLiteral("Label22")), 3,
        1);

    auto* frames = new QHBoxLayout;
    // The option's index becomes the Bevel value in FrameBevelChosen, so reordering these texts
    // would change what a stored choice means.
    frames->addWidget(
        OptionFrame(QStringLiteral("SSFrame5"), QStringLiteral("画像枠形態"), "SSOption1",
                    {QStringLiteral("ﾌﾗｯﾄ"), QStringLiteral("くぼみ"), QStringLiteral("浮き出し")},
                    frameBevel, page, false));
    // The index is one less than the pixels named, and BevelWidthChosen adds the one.
    frames->addWidget(
        OptionFrame(QStringLiteral("SSFrame7"), QStringLiteral("画像枠ｻｲｽﾞ"), "SSOption6",
                    {QStringLiteral("1 ﾋﾟｸｾﾙ"), QStringLiteral("2 ﾋﾟｸｾﾙ"), QStringLiteral("3 ﾋﾟｸｾﾙ")},
                    frameWidth, page, false));
    grid->addLayout(frames, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
}

// Runs at each change of the fields, so it must bear half-typed numbers. A side outside the limits
// keeps its last size: while 100 is typed, 1 and 10 are below the page's minimum of 50 and change
// nothing, then 100 is taken. The two sides are judged separately, and rounded as in
// ApplyThumbSize so that the sample agrees with the size applied later. Only the extent changes;
// the top left corner stays.
void ThumbSizePage::FitSample() const
{
    const double w = SetteiRules::NumberOf(width->text());
    const double h = double(RoundHalfEven(SetteiRules::NumberOf(height->text())));
    QRect g = sample->geometry();
    if (w >= SetteiRules::kThumbMin && w <= SetteiRules::kThumbMax)
        g.setWidth(int(std::lround(w)));
    if (h >= SetteiRules::kThumbMin && h <= SetteiRules::kThumbMax)
        g.setHeight(int(h));
    sample->setGeometry(g);
}

namespace {

// A thumbnail size's heading and field on one row, its range below them.
QLineEdit* SizeRows(QGridLayout* grid, int row, const QString& head, const QString& headName,
                    const QString& fieldName, const QString& range, const QString& rangeName)
{
    // This works because the layout was created on the page itself; a layout not yet set on a
    // widget would give null here.
    QWidget* page = grid->parentWidget();
    grid->addWidget(Named(new QLabel(head, page), headName), row, 0);
    QLineEdit* field = Field(fieldName, page);
    grid->addWidget(field, row, 1);
    grid->addWidget(Named(new QLabel(range, page), rangeName), row + 1, 0, 1, 2);
    return field;
}

} // namespace

// Each SizeRows call uses two rows, its own and the one below, hence 0 and 2; the button and the
// instruction follow in rows 4 and 5.
ThumbSizePage::ThumbSizePage() : page(new QWidget)
{
    auto* grid = new QGridLayout(page);
    width =
        SizeRows(grid, 0, QStringLiteral("幅　(ﾋﾟｸｾﾙ)："), QStringLiteral("Label15"), QStringLiteral("Text7"),
                 QStringLiteral("範囲　： 50 <=  幅  <= 120 ﾋﾟｸｾﾙ"), QStringLiteral("Label17"));
    height = SizeRows(grid, 2, QStringLiteral("高さ　(ﾋﾟｸｾﾙ)："), QStringLiteral("Label16"),
                      QStringLiteral("Text8"), QStringLiteral("範囲　： 50 <=  高さ  <= 120 ﾋﾟｸｾﾙ"),
                      QStringLiteral("Label18"));
    apply = Button(QStringLiteral("更新"), QStringLiteral("Command3"), page);
    grid->addWidget(apply, 4, 0);
    auto* label20 =
        Named(new QLabel(
                  QStringLiteral("ｻﾑﾈｲﾙ作成時の基準ｻｲｽﾞを、範囲内の数値で入力し、切替実行をｸﾘｯｸして下さい。"),
                  page),
              QStringLiteral("Label20"));
    label20->setWordWrap(true);
    grid->addWidget(label20, 5, 0, 1, 3);
    // The sample shows the size in screen pixels; room for the largest.
    auto* holder = new QWidget(page);
    // The largest side is 120 by the ranges above, so 124 leaves a margin. The fixed size keeps
    // the page from moving as the sample grows. The holder has no layout, because a layout would
    // override the geometry set on the sample.
    holder->setFixedSize(124, 124);
    sample = Named(new QLabel(QStringLiteral("ｻﾝﾌﾟﾙ"), holder), QStringLiteral("SSPanel1"));
    sample->setFrameStyle(QFrame::Panel | QFrame::Raised);
    sample->setAlignment(Qt::AlignCenter);
    // Stands until FitSample finds a number within the limits.
    sample->setGeometry(0, 0, 80, 80);
    grid->addWidget(holder, 0, 2, 5, 1, Qt::AlignCenter);
    // Both stay out of the layout; they keep the size that CloseCommand or a refused input returns
    // to.
    appliedWidth = HiddenField(QStringLiteral("Text12"), page);
    appliedHeight = HiddenField(QStringLiteral("Text13"), page);
    grid->setRowStretch(6, 1);
}

// The grid has three columns: the items, the frame style and the size steps. The two lower groups
// share row 2, and row 3 takes the spare height.
CaptionPage::CaptionPage() : page(new QWidget)
{
    auto* grid = new QGridLayout(page);
    auto* itemFrame = Named(new QGroupBox(QStringLiteral("表示ｱｲﾃﾑ"), page), QStringLiteral("SSFrame6"));
    auto* itemsLayout = new QVBoxLayout(itemFrame);
    // The order is fixed by the users of items: ShowRecord and CaptionItemClicked take index 0 as
    // the file name, 1 as the date, 2 as the file size and 3 as the picture size.
    const QString captions[4] = {QStringLiteral("ファイル名"), QStringLiteral("日付"),
                                 QStringLiteral("ファイルサイズ"), QStringLiteral("画像サイズ")};
    for (int i = 0; i < 4; ++i) {
        items[i] = Named(new QCheckBox(captions[i], itemFrame), Indexed("SSCheck1", i));
        itemsLayout->addWidget(items[i]);
    }
    // A member of its own and not a fifth item, so loops over items do not reach it; SetteiForm
    // connects and reads it separately.
    takenDate = Named(new QCheckBox(QStringLiteral("撮影日"), itemFrame), QStringLiteral("TakenDate"));
    itemsLayout->addWidget(takenDate);
    grid->addWidget(itemFrame, 0, 0, 2, 1);
    // As with the picture frames, the index of the option is stored and cast to a Bevel.
    grid->addWidget(
        OptionFrame(QStringLiteral("SSFrame8"), QStringLiteral("表示枠形態"), "SSOption7",
                    {QStringLiteral("ﾌﾗｯﾄ"), QStringLiteral("くぼみ"), QStringLiteral("浮き出し")}, bevel,
                    page),
        0, 1, 2, 1);

    auto* box = new QGridLayout;
    box->addWidget(Named(new QLabel(QStringLiteral("画像情報表示枠 ："), page), QStringLiteral("Label26")), 0,
                   0, 1, 3);
    const QString heads[2] = {QStringLiteral("横方向"), QStringLiteral("縦方向")};
    for (int i = 0; i < 2; ++i) {
        box->addWidget(Named(new QLabel(heads[i], page), Indexed("Label27", i)), 1 + i, 0);
        // Points at the member array to fill, the width's buttons in the first pass and the
        // height's in the second. In both, index 0 enlarges and 1 reduces, which is how SetteiForm
        // connects them.
        QPushButton** steps = i == 0 ? widthStep : heightStep;
        const char* family = i == 0 ? "Command11" : "Command12";
        steps[0] = Button(QStringLiteral("拡大"), Indexed(family, 0), page);
        steps[1] = Button(QStringLiteral("縮小"), Indexed(family, 1), page);
        box->addWidget(steps[0], 1 + i, 1);
        box->addWidget(steps[1], 1 + i, 2);
    }
    grid->addLayout(box, 0, 2, Qt::AlignTop);

    // Below what the page always held, so nothing of it moves.
    auto* kinds = Named(new QGroupBox(QStringLiteral("画像形式"), page), QStringLiteral("KindsFrame"));
    auto* kindsLayout = new QVBoxLayout(kinds);
    // This box and the two after it make SetteiForm list the current folder again when they
    // change.
    otherKinds =
        Named(new QCheckBox(QStringLiteral("他の画像形式も表示する"), kinds), QStringLiteral("OtherKinds"));
    exifRotate = Named(new QCheckBox(QStringLiteral("Exif の向きに従って回転する"), kinds),
                       QStringLiteral("ExifRotate"));
    kindsLayout->addWidget(otherKinds);
    kindsLayout->addWidget(exifRotate);
    applyProfile = Named(new QCheckBox(QStringLiteral("カラープロファイルを適用する"), kinds),
                         QStringLiteral("ApplyProfile"));
    kindsLayout->addWidget(applyProfile);
    grid->addWidget(kinds, 2, 0, 1, 1);
    // Beside the kinds, so that the page grows no taller.
    auto* opening = Named(new QGroupBox(QStringLiteral("動作"), page), QStringLiteral("OpeningFrame"));
    auto* openingLayout = new QVBoxLayout(opening);
    // Unlike the picture kinds, the three boxes of this group only set their options; changing
    // them does not touch the listing or the grid.
    thumbsOnOpen = Named(new QCheckBox(QStringLiteral("フォルダを開いたらサムネイルを作成する"), opening),
                         QStringLiteral("ThumbsOnOpen"));
    startInLastFolder = Named(new QCheckBox(QStringLiteral("前回のフォルダを開いて起動する"), opening),
                              QStringLiteral("StartInLastFolder"));
    fitOnOpen = Named(new QCheckBox(QStringLiteral("画像をウィンドウに合わせて開く"), opening),
                      QStringLiteral("FitOnOpen"));
    openingLayout->addWidget(thumbsOnOpen);
    openingLayout->addWidget(startInLastFolder);
    openingLayout->addWidget(fitOnOpen);
    // Spans columns 1 and 2, under the frame style and the size steps.
    grid->addWidget(opening, 2, 1, 1, 2);
    grid->setRowStretch(3, 1);
}
