#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
struct Volume;

// The one dialog through which the user names a folder: a volume list, the
// folders of the shown folder, its files (display only) and the answer line
// Text1. It is not modal; "Ok" and "ｷｬﾝｾﾙ" only hide it, so the next use finds
// the folder it showed last. Its close box ends it: the next use makes it anew.
// While it waits it is a dialog of its caller's window (no task bar entry of
// its own); Text1 keeps its selection shown when the focus moves to another
// part of the chooser.
class SelectDir : public QDialog
{
    Q_OBJECT
public:
    explicit SelectDir(QWidget* parent = nullptr);
    ~SelectDir() override;

    QLabel* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    QLineEdit* Text1() const { return text1_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QComboBox* Drive1() const { return drive1_; }
    QListWidget* Dir1() const { return dir1_; }
    QListWidget* File1() const { return file1_; }

    // The folder Dir1 shows: a volume's root ends in '/', any other folder
    // does not.
    const QString& DirPath() const { return dirPath_; }
    void SetDirPath(const QString& path);

    // The answer is accepted: an existing folder, typed with or without a
    // trailing '/'. A file, a pattern or a path naming nothing is not.
    static bool IsAcceptedFolder(const QString& text);
    // The folder path text with one '/' between parts and no "." or ".."
    // parts; a trailing '/' stays when there was one.
    static QString CleanFolderText(const QString& text);

    // Reads the mounted volumes again (a volume mounted since shows in
    // Drive1) and the shown folder's lists; the answer line stays.
    void RefreshVolumes();

signals:
    // ChooserResult left 0.
    void answered();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void Ok();
    void Cancel();
    void DriveChosen(int index);
    void FolderActivated(QListWidgetItem* item);
    void FillLists();
    void FillDrives();

    QLabel* label1_;
    QLabel* label2_;
    QLineEdit* text1_;
    QPushButton* command1_;
    QPushButton* command2_;
    QLabel* label3_;
    QComboBox* drive1_;
    QLabel* label4_;
    QListWidget* dir1_;
    QLabel* label5_;
    QListWidget* file1_;
    QList<Volume>* volumes_;
    QString dirPath_;
};

// 0 while the chooser waits for an answer, 1 cancelled or closed, 2 confirmed.
int ChooserResult();

// The one chooser window, made on first use (and again after its close box).
SelectDir* TheSelectDir();

struct ChooserRequest
{
    QString caption;         // the window title the caller sets
    QString label1;          // top line (the folder moved or copied), else empty
    QString label2;          // the instruction
    QList<QWidget*> disable; // disabled while the chooser waits, enabled after
};

// Shows the chooser and waits, the event loop running, until the user has
// answered. The volumes are read anew first. The chooser is a dialog of the
// window of the first widget of request.disable while it waits (its
// transient parent, not its parent widget). The text of
// Text1 when confirmed with "Ok", cleaned (CleanFolderText); nothing on
// "ｷｬﾝｾﾙ" or the close box.
std::optional<QString> ChooseFolder(const ChooserRequest& request);
