/*
 * Shows the registered list in a list box and lets the user choose whether subfolders count. The
 * list object owns the data: its changed signal makes the panel refill the whole box, so nothing
 * here edits entries. The path and count labels are only created here, and their texts are left to
 * callers.
 */
#include "show/RegisteredPanel.h"

#include "show/RegisteredList.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <cmath>

namespace {

template <typename W> W* Named(W* w, const QString& name)
{
    w->setObjectName(name);
    w->setAccessibleDescription(name);
    return w;
}

} // namespace

RegisteredPanel::RegisteredPanel(RegisteredList* list, double twipsPerPixelY, QWidget* parent)
    : QFrame(parent), list_(list), tpy_(twipsPerPixelY)
{
    Named(this, QStringLiteral("SSPanel3"));
    label19_ = Named(new QLabel(this), QStringLiteral("Label19"));
    label20_ = Named(new QLabel(QStringLiteral("0"), this), QStringLiteral("Label20"));
    label21_ = Named(new QLabel(QStringLiteral("0"), this), QStringLiteral("Label21"));
    list1_ = Named(new QListWidget(this), QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QString options[2] = {QStringLiteral("展開しない"), QStringLiteral("展開する")};
    for (int i = 0; i < 2; ++i) {
        option_[i] = Named(new QRadioButton(options[i], this), QStringLiteral("SSOption1(%1)").arg(i));
        // Both buttons fire toggled when the choice moves, so only the one switched on reports,
        // giving one call per change.
        connect(option_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && childOptionChanged)
                childOptionChanged(i);
        });
    }
    // Checked before a caller can set childOptionChanged, so the starting choice is not reported.
    option_[0]->setChecked(true);
    label19_->setGeometry(8, 8, 600, 20);
    label20_->setGeometry(8, 32, 120, 20);
    label21_->setGeometry(140, 32, 120, 20);
    option_[0]->setGeometry(280, 32, 110, 20);
    option_[1]->setGeometry(400, 32, 110, 20);
    list1_->move(8, 60);
    connect(list_, &RegisteredList::changed, this, &RegisteredPanel::FillList);
    FillList();
}

int RegisteredPanel::ChildOption() const
{
    return option_[1]->isChecked() ? 1 : 0;
}

void RegisteredPanel::SetChildOption(int option)
{
    // Any value but 1 selects the first option.
    option_[option == 1 ? 1 : 0]->setChecked(true);
}

void RegisteredPanel::FillList()
{
    list1_->setUpdatesEnabled(false);
    // Refilling from scratch also drops the selection.
    list1_->clear();
    list1_->addItems(list_->Entries());
    list1_->setUpdatesEnabled(true);
}

void RegisteredPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // 105 twips at 15 twips per pixel leave 7 pixels below the list.
    const int bottomMargin = int(std::lround(105 / tpy_));
    list1_->resize(qMax(0, width() - 16), qMax(0, height() - list1_->y() - bottomMargin));
}
