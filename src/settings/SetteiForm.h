#pragma once

#include "app/SpinButton.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class CatalogCommands;
class FileSelect;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
struct GridStyle;

// "環境設定": the settings dialog, seven pages that show and edit the
// window's one Settings record. Every edit goes into the record at once, so
// whatever reads an option later sees the dialog's value; colours, frame
// styles, caption items and caption sizes also reach the grid at once, the
// thumbnail size and the gaps on their "更新" buttons. It is made once,
// hidden, and only hidden again when the user leaves it. Creating it enables
// and connects "設 定" (Settei2, and so btnSettei).
class SetteiForm : public QDialog
{
    Q_OBJECT
public:
    SetteiForm(FileSelect& window, CatalogCommands& catalog);
    ~SetteiForm() override;

    // "設 定": the main window is disabled and the dialog shown, not modal,
    // with the record's values.
    void Open();

    // Controls by their names ("Text7", "SSOption6(2)", "Command11(0)").
    template <typename T> T* Control(const QString& name) const { return findChild<T*>(name); }
    QTabWidget* SSTab1() const { return tab_; }
    // The text Text10 or Text11 had when one of them last took the focus.
    const QString& RememberedText() const { return remembered_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPages();
    QWidget* StartPage();
    QWidget* SlidePage();
    QWidget* WallpaperPage();
    QWidget* ListPage();
    QWidget* DatabasePage();
    QWidget* ThumbSizePage();
    QWidget* CaptionPage();
    void PlaceOnScreen();

    // Controls from the record, without applying anything.
    void ShowRecord();
    // What the dialog does when it becomes the active window: samples
    // painted, thumbnail size and gaps backed up.
    void Activated();
    void CloseCommand();
    void CloseBox();

    void MinutesChanged(QLineEdit* field, QString& option);
    void SecondsChanged(QLineEdit* field, QString& option);
    void SpinInterval(QLineEdit* minutes, QLineEdit* seconds, bool up);
    void SpinDisplaySize(bool up);
    void ChooseColor(QLineEdit* field, QFrame* sample);
    void PaintSample(QLineEdit* field, QFrame* sample);
    void CellColorChanged();
    void ListColorChanged();
    void FrameBevelChosen(int n);
    void CaptionBevelChosen(int n);
    void BevelWidthChosen(int n);
    void CaptionItemClicked();
    void CaptionWidthStep(bool enlarge);
    void CaptionHeightStep(bool enlarge);
    void ThumbSampleChanged();
    void ApplyThumbSize();
    void ApplyGaps();
    void BrowseFolder(QLineEdit* field, const QString& caption, const QString& instruction);
    void ApplyDatabaseFolder();
    void ApplyCompactFolder();

    // The grid's looks changed; laidOut: the grid is laid out again (paging
    // back to the first column), else it stays on the page it shows.
    void Restyle(const std::function<void(GridStyle&)>& change, bool laidOut);
    void LoadThumbnails();

    FileSelect& window_;
    CatalogCommands& catalog_;
    bool showingRecord_ = false;
    QString remembered_;

    QTabWidget* tab_ = nullptr;
    QPushButton* command2_ = nullptr;
    // Option groups by their names: SSOption1 to SSOption7.
    QButtonGroup* ssOption_[8] = {};

    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QLineEdit* text5_ = nullptr;
    QLineEdit* text6_ = nullptr;
    QLineEdit* text7_ = nullptr;
    QLineEdit* text8_ = nullptr;
    QLineEdit* text9_ = nullptr;
    QLineEdit* text10_ = nullptr;
    QLineEdit* text11_ = nullptr;
    QLineEdit* text12_ = nullptr;
    QLineEdit* text13_ = nullptr;
    QLineEdit* text15_[2] = {};
    QLineEdit* text16_[2] = {};
    QLineEdit* text17_[2] = {};
    QFrame* ssPanel2_[3] = {};
    QFrame* ssPanel1_ = nullptr;
    QLabel* label9_[2] = {};
    QLabel* label10_[2] = {};
    QCheckBox* ssCheck1_[4] = {};
};
