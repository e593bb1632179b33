#pragma once

#include <QFrame>
#include <QLabel>
#include <QList>

// A status bar of fixed panels, each a control of its own named after its bar
// (StatusBar2.Panel2), with widths in pixels set by the window's layout.
class PanelBar : public QFrame
{
    Q_OBJECT
public:
    PanelBar(const QString& name, int panels, QWidget* parent = nullptr);
    QLabel* Panel(int number) const { return panels_.at(number - 1); }
    void SetText(int number, const QString& text) { Panel(number)->setText(text); }
    QString Text(int number) const { return Panel(number)->text(); }
    // Widths of panels 1..n in pixels; the last panel takes what is left when
    // its width is not given.
    void SetPanelWidths(const QList<int>& widths);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();
    QList<QLabel*> panels_;
    QList<int> widths_;
};
