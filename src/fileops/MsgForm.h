#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The copy and move report window: the source folder and its work list under
// "From", the destination folder and the names done so far under "To", and
// "完了！" when a run went through all files. Made on first use, destroyed
// when closed; closing it (by "閉じる" or the close box) enables the window
// that opened it again. While a run works it cannot be closed.
class MsgForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 7395; // twips
    static constexpr int kHeight = 4065;

    MsgForm(double twipsPerPixelX, double twipsPerPixelY, QWidget* opener);

    QLabel* Label1() const { return label1_; } // "To"
    QLabel* Label2() const { return label2_; } // "完了！"
    QLabel* Label3() const { return label3_; } // "From"
    QLabel* Label4() const { return label4_; } // source folder
    QLabel* Label5() const { return label5_; } // destination folder
    QListWidget* List1() const { return list1_; }
    QListWidget* List2() const { return list2_; }
    QLabel* Image1() const { return image1_; }
    QPushButton* Command1() const { return command1_; }

    // Centred across, its top at a quarter of the free height.
    void PlaceOnScreen();
    // A run is working: "閉じる" and the close box wait for it.
    void SetRunning(bool running);
    bool Running() const { return running_; }
    // Appends a name to List2 and scrolls it so the newest line is the top one.
    void AddDone(const QString& name);
    // Line k of List1 becomes " " (a moved file) and stays highlighted.
    void MarkMoved(int k);

    // Runs when "閉じる" is pressed, before the window closes (the folder
    // chooser is hidden there).
    std::function<void()> onCommand1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QPointer<QWidget> opener_;
    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QLabel* label4_;
    QLabel* label5_;
    QListWidget* list1_;
    QListWidget* list2_;
    QLabel* image1_;
    QPushButton* command1_;
    bool running_ = false;
};
