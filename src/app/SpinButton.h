#pragma once

#include <QWidget>

class QToolButton;

// A spin button: an up and a down arrow that step a value kept elsewhere.
// The arrows are named name + ".Up" / ".Down" and share the height.
class SpinButton : public QWidget
{
    Q_OBJECT
public:
    SpinButton(const QString& name, QWidget* parent);
    QToolButton* Up() const { return up_; }
    QToolButton* Down() const { return down_; }
    QSize sizeHint() const override { return QSize(18, 24); }

signals:
    void spinUp();
    void spinDown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};
