// The pages of what the program does by itself: at its start, in the slide
// show and in the wallpaper rotation.
#include "app/SpinButton.h"
#include "platform/AccessibleName.h"
#include "settings/SetteiPageParts.h"
#include "settings/SetteiPages.h"
#include "settings/SetteiRules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace SetteiParts;

// Both texts go to SetteiRules together, since a step can carry or borrow between them; an empty
// result leaves both fields as they were.
void IntervalFields::Step(bool up) const
{
    const SetteiRules::Interval now{minutes->text(), seconds->text()};
    const auto next = up ? SetteiRules::SpinIntervalUp(now) : SetteiRules::SpinIntervalDown(now);
    if (!next)
        return;
    // Each setText can emit its own textChanged, so a listener on the seconds may see the new
    // seconds beside the old minutes.
    seconds->setText(next->seconds);
    minutes->setText(next->minutes);
}

// When the rules return nothing the field is not touched, so no change signal goes out.
void SlidePage::StepSize(bool up) const
{
    if (const auto next = SetteiRules::SpinDisplaySize(displaySize->text(), up))
        displaySize->setText(*next);
}

namespace {

// The names of an interval row's controls, left to right.
struct IntervalNames
{
    // The pages fill these members by position, and all six have the same type, so changing their
    // order would swap control names without a compile error.
    const char* head;
    const char* minutes;
    const char* minuteUnit;
    const char* seconds;
    const char* secondUnit;
    const char* spin;
};

// "時間間隔" and the interval's fields, the top row of its page.
IntervalFields IntervalRow(QGridLayout* grid, QWidget* page, const IntervalNames& names)
{
    const auto name = [](const char* n) { return QString::fromLatin1(n); };
    grid->addWidget(Named(new QLabel(QStringLiteral("時間間隔"), page), name(names.head)), 0, 0);
    IntervalFields f;
    // Qt's default tab order follows creation order, so minutes is made before seconds to match
    // the row from left to right.
    f.minutes = Field(name(names.minutes), page);
    f.seconds = Field(name(names.seconds), page);
    f.spin = new SpinButton(name(names.spin), page);
    // The row needs no parent here: addLayout hands it to the grid, while its widgets already
    // belong to the page.
    auto* row = new QHBoxLayout;
    row->addWidget(f.minutes);
    row->addWidget(Named(new QLabel(QStringLiteral("分"), page), name(names.minuteUnit)));
    row->addWidget(f.seconds);
    row->addWidget(Named(new QLabel(QStringLiteral("秒"), page), name(names.secondUnit)));
    row->addWidget(f.spin);
    row->addStretch();
    grid->addLayout(row, 0, 1);
    return f;
}

} // namespace

// OptionFrame sets both group pointers through its reference parameter. The ids follow the caption
// order, so in startFunction 0 is 標準, 1 is 壁紙自動切替 and 2 is ｽﾗｲﾄﾞｼｮｰ; reordering the captions
// changes what each id selects.
StartPage::StartPage() : page(new QWidget)
{
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(
        OptionFrame(QStringLiteral("SSFrame1"), QStringLiteral("起動時実行"), "SSOption2",
                    {QStringLiteral("標準"), QStringLiteral("壁紙自動切替"), QStringLiteral("ｽﾗｲﾄﾞｼｮｰ")},
                    startFunction, page));
    layout->addWidget(OptionFrame(
        QStringLiteral("SSFrame2"), QStringLiteral("起動時ｻｲｽﾞ"), "SSOption3",
        {QStringLiteral("標準"), QStringLiteral("アイコン"), QStringLiteral("最大")}, startSize, page));
    layout->setAlignment(Qt::AlignTop);
}

SlidePage::SlidePage() : page(new QWidget)
{
    auto* grid = new QGridLayout(page);

    interval = IntervalRow(grid, page, {"Label1", "Text5", "Label2", "Text6", "Label3", "SpinButton2"});

    grid->addWidget(Named(new QLabel(QStringLiteral("表示ｻｲｽﾞ"), page), QStringLiteral("Label7")), 1, 0);
    displaySize = Field(QStringLiteral("Text9"), page);
    // StepSize ignores a text that is no number, so with this value the field can be stepped from
    // the start.
    displaySize->setText(QStringLiteral("100"));
    sizeSpin = new SpinButton(QStringLiteral("SpinButton3"), page);
    auto* size = new QHBoxLayout;
    size->addWidget(displaySize);
    size->addWidget(Named(new QLabel(QStringLiteral("％"), page), QStringLiteral("Label6")));
    size->addWidget(sizeSpin);
    size->addStretch();
    grid->addLayout(size, 1, 1);

    grid->addWidget(OptionFrame(QStringLiteral("SSFrame4"), QStringLiteral("表示順"), "SSOption4",
                                {QStringLiteral("ランダム"), QStringLiteral("ファイル名順")}, order, page),
                    2, 0, 1, 2);

    auto* colour = new QHBoxLayout;
    colour->addWidget(Named(new QLabel(QStringLiteral("背景色の指定"), page), QStringLiteral("Label14")));
    background.sample = Sample(Indexed("SSPanel2", 2), page);
    colour->addWidget(background.sample);
    background.change = Button(QStringLiteral("色の変更"), QStringLiteral("Command1"), page);
    colour->addWidget(background.change);
    colour->addStretch();
    // The hidden field is in no layout and takes no room; the page still owns it. It starts empty,
    // and the sample keeps its default background until Paint is called.
    background.number = HiddenField(QStringLiteral("Text3"), page);
    grid->addLayout(colour, 3, 0, 1, 2);
    // Row 4 holds nothing and takes all the spare height, which keeps rows 0 to 3 together at the
    // top. A new row has to move this index down.
    grid->setRowStretch(4, 1);
}

WallpaperPage::WallpaperPage() : page(new QWidget)
{
    auto* grid = new QGridLayout(page);
    interval = IntervalRow(grid, page, {"Label8", "Text1", "Label5", "Text2", "Label4", "SpinButton1"});
    // In position, id 0 is 中 央 and 1 is タイル.
    grid->addWidget(OptionFrame(QStringLiteral("SSFrame3"), QStringLiteral("表示位置"), "SSOption5",
                                {QStringLiteral("中 央"), QStringLiteral("タイル")}, position, page),
                    1, 0, 1, 2);
    grid->setRowStretch(2, 1);
}
