/*
 * Builds the child widgets of the registered files panel, mirrors a RegisteredList in List1 and
 * places everything by hand. Data flows one way: when the list emits changed(), the panel refills
 * List1 and rewrites the count; nothing here edits the list itself. A row in List1 is therefore a
 * position in Entries(), valid until the next change. The push buttons get no handlers here and
 * are handed out by the accessors.
 */
#include "app/RegisteredPanel.h"

#include "app/RegisteredList.h"
#include "platform/AccessibleName.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace {

// A caption panel: sunken text box look.
QLabel* CaptionPanel(const QString& text, const QString& name, QWidget* parent)
{
    auto* l = Named(new QLabel(text, parent), name);
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel* Field(const QString& name, QWidget* parent)
{
    auto* l = Named(new QLabel(parent), name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return l;
}

} // namespace

// The panel keeps the list pointer without owning it and uses it at once, so list must not be
// null. twipsPerPixelY is a divisor in resizeEvent and must not be zero.
RegisteredPanel::RegisteredPanel(RegisteredList* list, double twipsPerPixelY, QWidget* parent)
    : QFrame(parent), list_(list), tpy_(twipsPerPixelY)
{
    Named(this, QStringLiteral("SSPanel3"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    label1_ =
        Named(new QLabel(QStringLiteral("ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替 登録ﾌｧｲﾙ"), this), QStringLiteral("Label1"));
    QFont heading = label1_->font();
    heading.setBold(true);
    label1_->setFont(heading);
    panel12_ = CaptionPanel(QStringLiteral("ﾃﾞｨﾚｸﾄﾘ"), QStringLiteral("SSPanel12"), this);
    label19_ = Field(QStringLiteral("Label19"), this);
    label20_ = Field(QStringLiteral("Label20"), this);
    label20_->setText(QStringLiteral("0"));
    label20_->setAlignment(Qt::AlignVCenter | Qt::AlignRight);

    frame1_ = Named(new QGroupBox(QStringLiteral("子ﾃﾞｨﾚｸﾄﾘ 自動展開"), this), QStringLiteral("SSFrame1"));
    const QString options[2] = {QStringLiteral("展開しない"), QStringLiteral("展開する")};
    for (int i = 0; i < 2; ++i) {
        option_[i] = Named(new QRadioButton(options[i], frame1_), QStringLiteral("SSOption1(%1)").arg(i));
        // A switch toggles both buttons, one off and one on; testing on makes it one call, with
        // the index of the new choice. A SetChildOption that changes the choice arrives here too.
        connect(option_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && childOptionChanged)
                childOptionChanged(i);
        });
    }
    // childOptionChanged is still empty at this point, so this first choice is reported to nobody.
    option_[0]->setChecked(true);
    registerAll_ = Named(new QPushButton(QStringLiteral("一括登録↓"), this), QStringLiteral("SSCommand3"));

    panel16_ = CaptionPanel(QStringLiteral("登録ﾌｧｲﾙ"), QStringLiteral("SSPanel16"), this);
    label22_ = Field(QStringLiteral("Label22"), this);
    label22_->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    label21_ = Field(QStringLiteral("Label21"), this);
    label21_->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    label21_->setText(QStringLiteral("0"));
    list1_ = Named(new QListWidget(this), QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    clearAll_ = Named(new QPushButton(QStringLiteral("全削除"), this), QStringLiteral("SSCommand2"));
    remove_ = Named(new QPushButton(QStringLiteral("削除"), this), QStringLiteral("SSCommand13"));
    save_ = Named(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("SSCommand1"));
    load_ = Named(new QPushButton(QStringLiteral("読込"), this), QStringLiteral("SSCommand5"));

    connect(list_, &RegisteredList::changed, this, [this] {
        FillList();
        ShowCount();
    });
    // Entries added before the connection above sent no signal to this panel, so they are fetched
    // once here.
    FillList();
}

// The two buttons share frame1_ as parent, which makes them exclusive, so looking at one is
// enough.
int RegisteredPanel::ChildOption() const
{
    return option_[1]->isChecked() ? 1 : 0;
}

void RegisteredPanel::SetChildOption(int option)
{
    // Any number but 1 selects button 0, so the array is never indexed out of range.
    option_[option == 1 ? 1 : 0]->setChecked(true);
}

void RegisteredPanel::ShowCount()
{
    label21_->setText(QString::number(list_->Count()));
}

// Positions come out ascending and match Entries(), because FillList adds the rows in that order.
// With nothing selected the result is empty.
QList<int> RegisteredPanel::SelectedPositions() const
{
    QList<int> out;
    for (int i = 0; i < list1_->count(); ++i)
        if (list1_->item(i)->isSelected())
            out.append(i);
    return out;
}

void RegisteredPanel::FillList()
{
    // Painting is held back so that the emptied list does not flash before the refill. The rebuild
    // drops the user's selection.
    list1_->setUpdatesEnabled(false);
    list1_->clear();
    list1_->addItems(list_->Entries());
    list1_->setUpdatesEnabled(true);
}

void RegisteredPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int m = 8;
    const int row = qMax(20, fontMetrics().height() + 6);
    label1_->setGeometry(m, m, qMax(0, w - 2 * m), row);
    int y = m + row + 4;
    panel12_->setGeometry(m, y, 90, row);
    // Label20 is placed before Label19, whose width is read from its x(). With w = 400, Label20
    // starts at 322 and Label19 gets 322 - 4 - 102 = 216 pixels.
    label20_->setGeometry(qMax(m + 94, w - m - 70), y, 70, row);
    label19_->setGeometry(m + 94, y, qMax(0, label20_->x() - 4 - (m + 94)), row);
    y += row + 6;
    const int frameH = 2 * row + 10;
    frame1_->setGeometry(m, y, 260, frameH);
    option_[1]->setGeometry(10, row, 110, row - 2);
    option_[0]->setGeometry(130, row, 120, row - 2);
    registerAll_->setGeometry(m + 270, y + frameH - row - 8, 110, row + 4);
    y += frameH + 8;
    panel16_->setGeometry(m, y, 90, row);
    label22_->setGeometry(m + 94, y, 70, row);
    label21_->setGeometry(m + 168, y, 70, row);
    y += row + 4;
    // The margin is fixed in twips: at 15 twips per pixel, 105 gives 7 pixels.
    const int bottomMargin = int(std::lround(105 / tpy_));
    const int buttonH = row + 6;
    const int buttonsY = h - bottomMargin - buttonH;
    // The list takes what is left between the rows above and the buttons, which are placed from
    // the bottom edge; in a low panel its height stops at 0.
    list1_->setGeometry(m, y, qMax(0, w - 2 * m), qMax(0, buttonsY - 6 - y));
    QPushButton* buttons[4] = {clearAll_, remove_, save_, load_};
    for (int i = 0; i < 4; ++i)
        buttons[i]->setGeometry(m + i * 86, buttonsY, 80, buttonH);
}
