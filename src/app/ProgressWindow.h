#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The progress window MsgForm3 "進行状況" of the long runs: the item in work,
// a bar for it (SSPanel1), a bar over all folders (SSPanel2), and a list of
// files (failed ones, or removed rows) under a heading. "中断" stops the run
// and hides the window; "閉じる" only hides it. No close box.
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    // Outer sizes in twips.
    static constexpr int kWidth = 4335;
    static constexpr int kHeightPlain = 1995;
    static constexpr int kHeightWithList = 3675;
    static constexpr int kHeightAllFolders = 4185;

    ProgressWindow(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent = nullptr);

    // Called by "中断" before the window hides (lowers RunFlag).
    std::function<void()> onStop;

    void SetHeightTwips(int twips);
    int HeightTwips() const;
    // Centres the window horizontally, its top at (screen − height) / divisor.
    void PlaceOnScreen(int verticalDivisor);

    QLabel* Label1() const { return label1_; } // the item in work
    QLabel* Label2() const { return label2_; } // "処理中　："
    QLabel* Label3() const { return label3_; } // heading of the list
    QListWidget* List1() const { return list1_; }
    QProgressBar* SSPanel1() const { return bar1_; }
    QProgressBar* SSPanel2() const { return bar2_; }
    QPushButton* Command1() const { return stop_; }  // "中断"
    QPushButton* Command2() const { return close_; } // "閉じる"

    void SetPercent1(double percent);
    void SetPercent2(double percent);
    // Shows the list under "処理ｴﾗｰﾌｧｲﾙ　：" with the path added, and "閉じる".
    void AddFailedFile(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void Place();
    double tpx_;
    double tpy_;
    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QListWidget* list1_;
    QProgressBar* bar1_;
    QProgressBar* bar2_;
    QPushButton* stop_;
    QPushButton* close_;
};
