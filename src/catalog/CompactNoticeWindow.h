#pragma once

#include <QDialog>

class QLabel;

// MsgForm2, the notice shown while the catalog is compacted: a fixed frame
// without minimise and maximise buttons, not in the task bar, 5385 × 1545
// twips, placed centred at a third of the screen's free height.
class CompactNoticeWindow : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 5385;
    static constexpr int kHeightTwips = 1545;

    CompactNoticeWindow(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent = nullptr);
    QLabel* Label1() const { return label_; }

protected:
    void reject() override;

private:
    QLabel* label_;
};
