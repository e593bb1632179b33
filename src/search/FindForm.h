#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class LongOperation;
class LongOperations;
class PanelBar;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class SearchResults;
struct FoundFile;
struct SearchInputs;

// What the search dialog needs of the program.
struct FindContext
{
    double tpx = 15; // twips per pixel, x and y
    double tpy = 15;
    QString appFolder; // the start folder at load, ends in '/'
    std::function<QString()> catalogPath;
    // The tree's roots (volume mount paths), which no disk search enters.
    std::function<QStringList()> roots;
    // Disabled with the dialog while the folder chooser is open.
    QWidget* mainWindow = nullptr;
    // The program's one guard of long work: a search takes it (so nothing
    // else long starts meanwhile), and the search buttons are greyed while
    // any long operation runs. None: the dialog on its own.
    LongOperations* longOps = nullptr;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};

// The search dialog "検索": finds files by name, size and date in the catalog
// (Command1, Enter in Text1) or on disk (Command5) and lists them in
// ListView1. Made once and only hidden by "閉じる", so its inputs and finds
// stay for the next opening.
class FindForm : public QWidget
{
    Q_OBJECT
public:
    explicit FindForm(FindContext context, QWidget* parent = nullptr);
    ~FindForm() override;

    // Controls by their names.
    QLineEdit* Text1() const { return text1_; }
    QLineEdit* Text2() const { return text2_; }
    QLineEdit* Text3() const { return text3_; }
    QLineEdit* Text4() const { return text4_; }
    QLineEdit* Text5() const { return text5_; }
    QLineEdit* Text6(int i) const { return text6_[i]; }
    QLineEdit* Text9() const { return text9_; }
    QLineEdit* Text10() const { return text10_; }
    QLineEdit* Text11() const { return text11_; }
    QCheckBox* Check1(int i) const { return check1_[i]; }
    QRadioButton* Option1(int i) const { return option1_[i]; }
    QRadioButton* Option2(int i) const { return option2_[i]; }
    QPushButton* Command(int n) const { return command_[n - 1]; }
    QTreeView* ListView1() const { return list_; }
    SearchResults* Results() const { return results_; }
    PanelBar* StatusBar1() const { return statusBar_; }

    bool SearchRunning() const { return searchRunning_; }

    // The searches and buttons.
    void Command1Click(); // catalog search
    void Command5Click(); // disk search
    void Command2Click(); // "終了"
    void Command3Click(); // "閉じる"
    void Command4Click(); // "クリア"
    void Command6Click(); // "参照"
    void EnableDateInputs();

signals:
    // A find was taken; count finds are in the list now (some maybe not
    // shown until the next batch).
    void found(qsizetype count);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void Load();
    SearchInputs Inputs() const;
    // The start and the end of both searches: the guard, pointer,
    // SearchRunning, timers. False, and nothing started, while another long
    // operation runs.
    bool BeginSearch();
    void EndSearch();
    // After every find or entry: lets the event loop run now and then and
    // answers SearchRunning.
    bool KeepGoing();
    void Take(FoundFile&& file);
    void ShowCount();
    void Option1Click();
    void Option2Click(int i);
    // Both search buttons are available unless a long operation runs.
    void EnableSearchButtons();

    FindContext context_;
    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QLineEdit* text4_ = nullptr;
    QLineEdit* text5_ = nullptr;
    QLineEdit* text6_[2] = {};
    QLineEdit* text9_ = nullptr;
    QLineEdit* text10_ = nullptr;
    QLineEdit* text11_ = nullptr;
    QCheckBox* check1_[2] = {};
    QRadioButton* option1_[2] = {};
    QRadioButton* option2_[3] = {};
    QPushButton* command_[6] = {};
    QTreeView* list_ = nullptr;
    SearchResults* results_ = nullptr;
    PanelBar* statusBar_ = nullptr;

    bool searchRunning_ = false; // SearchRunning
    bool busy_ = false;          // a search is in work (one at a time)
    std::unique_ptr<LongOperation> operation_;
    QElapsedTimer sinceYield_;
    // Calls of KeepGoing since it last read the clock.
    unsigned sinceClock_ = 0;
    QElapsedTimer sinceFlush_;
};
