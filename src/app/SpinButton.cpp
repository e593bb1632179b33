/*
 * Joins two arrow buttons into one widget that holds no number itself: a click is passed on as
 * spinUp or spinDown, and the receiver does the stepping.
 */
#include "app/SpinButton.h"

#include "platform/AccessibleName.h"

#include <QToolButton>

SpinButton::SpinButton(const QString& name, QWidget* parent) : QWidget(parent)
{
    NameForBus(this, name);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(QStringLiteral("▲"));
    down_->setAccessibleName(QStringLiteral("▼"));
    for (auto [b, suffix] : {std::pair{up_, ".Up"}, std::pair{down_, ".Down"}}) {
        NameForBus(b, name + QLatin1String(suffix));
        // An arrow held down keeps emitting clicked, so the spin signals repeat as well.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::clicked, this, &SpinButton::spinUp);
    connect(down_, &QToolButton::clicked, this, &SpinButton::spinDown);
    resize(sizeHint());
}

void SpinButton::resizeEvent(QResizeEvent*)
{
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower arrow takes the odd pixel: a height of 25 splits into 12 and 13.
    down_->setGeometry(0, half, width(), height() - half);
}
