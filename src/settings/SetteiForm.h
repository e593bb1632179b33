#pragma once

#include "settings/SetteiPages.h"

#include <QDialog>
#include <QString>
#include <functional>

class CatalogCommands;
class BrowserState;
class MainWindowParts;
class QColor;
class QLineEdit;
class QPushButton;
class QTabWidget;
struct GridStyle;

// "環境設定": the settings dialog, seven pages that show and edit the
// window's one Settings record. Every edit goes into the record at once, so
// whatever reads an option later sees the dialog's value; colours, frame
// styles, caption items and caption sizes also reach the grid at once, the
// thumbnail size and the gaps on their "更新" buttons. It is made once,
// hidden, and only hidden again when the user leaves it. Creating it enables
// and connects "設 定" (Settei2, and so btnSettei). The pages build their own
// controls (SetteiPages.h); the dialog holds them in its tabs and ties them
// to the record.
class SetteiForm : public QDialog
{
    Q_OBJECT
public:
    SetteiForm(BrowserState& state, MainWindowParts& parts, CatalogCommands& catalog);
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
    // The pages in their tabs, and the close button.
    void BuildPages();
    // The pages' controls tied to the record and to what their edits do.
    void ConnectPages();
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
    void BrowseFolder(QLineEdit* field, const QString& caption, const QString& instruction);
    void ApplyDatabaseFolder();
    void ApplyCompactFolder();

    // The edits that reach the grid at once (SetteiFormGrid.cpp). A
    // background colour goes into the record and, where it is a colour
    // number, into the window's derived value and the grid's style.
    void BackColorChanged(const ColourField& colour, QString& option, qint64& derived,
                          QColor GridStyle::*style);
    void FrameBevelChosen(int n);
    void CaptionBevelChosen(int n);
    void BevelWidthChosen(int n);
    void CaptionItemClicked();
    // The picture kinds and the orientation choice: taken at once, and the
    // current folder read again (unless long work runs on it).
    void PictureKindsChosen(bool otherKinds, bool exifRotate);
    // The colour profile choice, taken as the two above are.
    void ProfileChoiceChosen(bool on);
    void ListAgainForKinds();
    void CaptionWidthStep(bool enlarge);
    void CaptionHeightStep(bool enlarge);
    void ApplyThumbSize();
    void ApplyGaps();
    // The grid's looks changed; laidOut: the grid is laid out again (paging
    // back to the first column), else it stays on the page it shows.
    void Restyle(const std::function<void(GridStyle&)>& change, bool laidOut);
    void LoadThumbnails();

    BrowserState& state_;
    MainWindowParts& parts_;
    CatalogCommands& catalog_;
    bool showingRecord_ = false;
    QString remembered_;

    QTabWidget* tab_ = nullptr;
    QPushButton* command2_ = nullptr;
    // The pages, made as the dialog is constructed, in the tabs' order.
    StartPage start_;
    SlidePage slide_;
    WallpaperPage wallpaper_;
    ListPage list_;
    DatabasePage database_;
    ThumbSizePage thumbSize_;
    CaptionPage caption_;
};
