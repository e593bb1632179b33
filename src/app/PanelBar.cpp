/*
 * Lines up sunken labels from left to right; both new widths and a resize run Place, which
 * computes all positions afresh.
 */
#include "app/PanelBar.h"

#include "platform/AccessibleName.h"

PanelBar::PanelBar(const QString& name, int panels, QWidget* parent) : QFrame(parent)
{
    NameForBus(this, name, name);
    for (int i = 1; i <= panels; ++i) {
        auto* label = new QLabel(this);
        const QString panelName = name + QStringLiteral(".Panel") + QString::number(i);
        NameForBus(label, panelName);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        label->setTextFormat(Qt::PlainText);
        panels_.append(label);
    }
    setFixedHeight(fontMetrics().height() + 8);
}

void PanelBar::SetPanelWidths(const QList<int>& widths)
{
    widths_ = widths;
    Place();
}

void PanelBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Place();
}

void PanelBar::Place()
{
    int x = 0;
    // With three panels, widths {100, 50} and a 500-pixel bar, the last gets 350. Widths beyond
    // the bar's edge are kept, but a remainder below zero becomes 0.
    for (int i = 0; i < panels_.size(); ++i) {
        int w = i < widths_.size() ? widths_[i] : width() - x;
        if (i == panels_.size() - 1 && i >= widths_.size())
            w = width() - x;
        w = qMax(0, w);
        panels_[i]->setGeometry(x, 1, w, height() - 2);
        x += w;
    }
}
