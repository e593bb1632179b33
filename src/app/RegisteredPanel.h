#pragma once

#include <QFrame>
#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class RegisteredList;

// The registered files panel SSPanel3, which takes the grid's place: the
// current folder (Label19) and its file count (Label20), whether a folder is
// registered with its subfolders (SSOption1: 0 展開しない, 1 展開する), the
// register-all button, the registered pictures (List1) with the position of
// the one last opened in the viewer (Label22) and their count (Label21), and
// the buttons 全削除, 削除, 保存 and 読込. The count follows every change of
// the list; the commands may blank it.
class RegisteredPanel : public QFrame
{
    Q_OBJECT
public:
    RegisteredPanel(RegisteredList* list, double twipsPerPixelY, QWidget* parent = nullptr);

    QLabel* Label19() const { return label19_; }
    QLabel* Label20() const { return label20_; }
    QLabel* Label21() const { return label21_; }
    QLabel* Label22() const { return label22_; }
    QListWidget* List1() const { return list1_; }
    QPushButton* SSCommand1() const { return save_; }        // 保存
    QPushButton* SSCommand2() const { return clearAll_; }    // 全削除
    QPushButton* SSCommand3() const { return registerAll_; } // 一括登録↓
    QPushButton* SSCommand5() const { return load_; }        // 読込
    QPushButton* SSCommand13() const { return remove_; }     // 削除

    int ChildOption() const;
    void SetChildOption(int option);
    // The user chose the other option.
    std::function<void(int option)> childOptionChanged;

    // The count field shows the number of entries.
    void ShowCount();
    // The positions of the selected entries, in list order.
    QList<int> SelectedPositions() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillList();

    RegisteredList* list_;
    double tpy_;
    QLabel* label1_;
    QLabel* panel12_;
    QLabel* label19_;
    QLabel* label20_;
    QGroupBox* frame1_;
    QRadioButton* option_[2];
    QPushButton* registerAll_;
    QLabel* panel16_;
    QLabel* label22_;
    QLabel* label21_;
    QListWidget* list1_;
    QPushButton* clearAll_;
    QPushButton* remove_;
    QPushButton* save_;
    QPushButton* load_;
};
