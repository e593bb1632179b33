#pragma once

#include "print/PageLayout.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

// The page layout dialog "ページレイアウト": one picture on one page of the
// printer it is given, at the picture's size on the screen or fitted, at the
// margins or centred, with a preview of the page. Made once and afterwards
// only hidden, so the preview's divisor, the boxes and the margins last for
// the run.
class PrtForm : public QDialog
{
    Q_OBJECT
public:
    // tpx, tpy: the screen's twips per pixel. The printer outlives the form.
    PrtForm(QPrinter& printer, double tpx, double tpy, QWidget* parent = nullptr);

    // Takes the picture file: the caption becomes its path and the picture is
    // decoded at full size. False and *error when it cannot be decoded (the
    // form keeps what it had).
    bool LoadPicture(const QString& path, QString* error);
    // Shows the form and brings it forward.
    void Open();
    // What the form does when it becomes active: the preview takes the
    // picture, the paper-size name is read, the layout recomputed.
    void Activated();

    // Recomputes every value and the preview from the printer and the controls.
    void PageLayout();

    // The commands.
    void Zoom();         // Command4 "拡大"
    void Shrink();       // Command6 "縮小"
    bool PrintPage();    // Command5 "印刷実行"; false when nothing was printed
    void PrinterSetup(); // Command1 "ﾌﾟﾘﾝﾀｰの設定"

    int PreviewDivisor() const { return previewDivisor_; }
    const PageLayoutValues& Values() const { return values_; }
    const QImage& Picture3() const { return picture3_; }
    // The picture's size on the screen in twips.
    QSizeF PictureTwips() const;

    QLabel* Label7() const { return label7_; }
    QLabel* Label9() const { return label9_; }
    QLabel* Label10() const { return label10_; }
    QLineEdit* Text1() const { return text1_; }
    QLineEdit* Text2() const { return text2_; }
    QLineEdit* Text3() const { return text3_; }
    QLineEdit* Text4() const { return text4_; }
    QLineEdit* Text5() const { return text5_; }
    QLineEdit* Text6() const { return text6_; }
    QCheckBox* Check1() const { return check1_; }
    QCheckBox* Check2() const { return check2_; }
    QFrame* Picture1() const { return picture1_; }
    QFrame* Picture2() const { return picture2_; }
    QLabel* Image1() const { return image1_; }
    QFrame* Shape1() const { return shape1_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QPushButton* Command4() const { return command4_; }
    QPushButton* Command5() const { return command5_; }
    QPushButton* Command6() const { return command6_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void BuildControls();
    void PlaceOnScreen();
    QRect Px(double left, double top, double width, double height) const;
    int PxX(double twips) const;
    int PxY(double twips) const;
    void SetField(QLineEdit* field, const QString& text);
    void ShowPaperSizeName();

    QPrinter& printer_;
    double tpx_;
    double tpy_;
    QImage picture3_;
    QString path_;
    bool previewStale_ = true;
    int previewDivisor_ = kFirstPreviewDivisor;
    PageLayoutValues values_;

    QLabel* label9_ = nullptr;
    QLabel* label7_ = nullptr;
    QLabel* label10_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QLineEdit* text4_ = nullptr;
    QLineEdit* text5_ = nullptr;
    QLineEdit* text6_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QWidget* previewArea_ = nullptr;
    QFrame* shape1_ = nullptr;
    QFrame* picture1_ = nullptr;
    QFrame* picture2_ = nullptr;
    QLabel* image1_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPushButton* command5_ = nullptr;
    QPushButton* command6_ = nullptr;
};
