#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QListWidget;
class QRadioButton;
class RegisteredList;

// The registered files panel SSPanel3, which takes the grid's place: the
// current folder (Label19) and its file count (Label20), the registered
// pictures (List1) with their count (Label21), and whether a folder is
// registered with its subfolders (SSOption1: 0 展開しない, 1 展開する).
class RegisteredPanel : public QFrame
{
    Q_OBJECT
public:
    RegisteredPanel(RegisteredList* list, double twipsPerPixelY, QWidget* parent = nullptr);

    QLabel* Label19() const { return label19_; }
    QLabel* Label20() const { return label20_; }
    QLabel* Label21() const { return label21_; }
    QListWidget* List1() const { return list1_; }

    int ChildOption() const;
    void SetChildOption(int option);
    // The user chose the other option.
    std::function<void(int option)> childOptionChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillList();

    RegisteredList* list_;
    double tpy_;
    QLabel* label19_;
    QLabel* label20_;
    QLabel* label21_;
    QListWidget* list1_;
    QRadioButton* option_[2];
};
