/*
 * Lets the user pick a folder in one reusable dialog and hands the path to a caller that waits for
 * it. ChooseFolder disables the caller's widgets, shows the dialog and runs a nested event loop
 * until answered is emitted or the dialog is destroyed. Browsing goes through SetDirPath, which
 * keeps the path, volume box, lists and answer line in step; the line's text is what gets
 * returned, so a typed path counts too. The outcome travels in chooserResult, which must be set
 * before answered is emitted.
 */
#include "settings/SelectDir.h"

#include "platform/AccessibleName.h"
#include "platform/Environment.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"
#include "platform/TextCompare.h"
#include "platform/Volumes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// 0 while no answer is given, 1 for cancelled or closed, 2 for Ok. The last outcome stays until
// the next ChooseFolder.
int chooserResult = 0;
// Turns null by itself when the dialog is deleted after a close, which tells TheSelectDir to make
// a new one.
QPointer<SelectDir> chooser;

QString WithoutTrailingSlash(QString path)
{
    // The size check keeps the root: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The answer line: its selection stays when the focus moves to another part
// of the chooser (a line edit drops it on every focus change of its own).
class AnswerLine : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        // Read before the base class handles the event, since that may drop the selection.
        const int start = selectionStart();
        const int length = selectionLength();
        const int cursor = cursorPosition();
        QLineEdit::focusOutEvent(event);
        if (start >= 0 && length > 0 && !hasSelectedText()) {
            // The cursor stays where it was, at whichever end of the selection.
            if (cursor == start)
                setSelection(start + length, -length);
            else
                setSelection(start, length);
        }
    }
};

} // namespace

SelectDir::SelectDir(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      volumes_(new QList<Volume>(ListVolumes()))
{
    Named(this, QStringLiteral("SelectDir"));
    setModal(false);
    const ScreenMetrics screen = Screen();
    // Positions and sizes are given in twips and rounded to whole pixels: at 15 twips per pixel
    // the width 6675 becomes 445.
    const auto px = [&](double twips) { return int(std::lround(twips / screen.twipsPerPixelX)); };
    const auto py = [&](double twips) { return int(std::lround(twips / screen.twipsPerPixelY)); };
    setFixedSize(px(6675), py(4110));

    label1_ = Named(new QLabel(this), QStringLiteral("Label1"));
    label2_ = Named(new QLabel(this), QStringLiteral("Label2"));
    text1_ = Named(new AnswerLine(this), QStringLiteral("Text1"));
    command1_ = Named(new QPushButton(QStringLiteral("Ok"), this), QStringLiteral("Command1"));
    command2_ = Named(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this), QStringLiteral("Command2"));
    label4_ = Named(new QLabel(QStringLiteral("ﾌｫﾙﾀﾞ："), this), QStringLiteral("Label4"));
    dir1_ = Named(new QListWidget(this), QStringLiteral("Dir1"));
    label5_ = Named(new QLabel(QStringLiteral("ﾌｧｲﾙ ："), this), QStringLiteral("Label5"));
    file1_ = Named(new QListWidget(this), QStringLiteral("File1"));
    label3_ = Named(new QLabel(QStringLiteral("ﾄﾞﾗｲﾌﾞ ："), this), QStringLiteral("Label3"));
    drive1_ = Named(new QComboBox(this), QStringLiteral("Drive1"));
    file1_->setSelectionMode(QAbstractItemView::NoSelection);
    file1_->setFocusPolicy(Qt::NoFocus);
    command1_->setDefault(true);

    // Two lines of text, the answer with its buttons, then the folder and file
    // lists side by side over the volume list.
    label1_->setGeometry(px(120), py(60), px(6400), py(240));
    label2_->setGeometry(px(120), py(330), px(6400), py(240));
    text1_->setGeometry(px(120), py(620), px(4500), py(300));
    command1_->setGeometry(px(4740), py(600), px(840), py(340));
    command2_->setGeometry(px(5700), py(600), px(840), py(340));
    label4_->setGeometry(px(120), py(1020), px(3000), py(240));
    dir1_->setGeometry(px(120), py(1280), px(3300), py(2040));
    label5_->setGeometry(px(3540), py(1020), px(3000), py(240));
    file1_->setGeometry(px(3540), py(1280), px(3000), py(2700));
    label3_->setGeometry(px(120), py(3400), px(3300), py(240));
    drive1_->setGeometry(px(120), py(3640), px(3300), py(320));

    // The volume box needs its rows before SetDirPath below can select one.
    FillDrives();

    connect(command1_, &QPushButton::clicked, this, &SelectDir::Ok);
    connect(command2_, &QPushButton::clicked, this, &SelectDir::Cancel);
    // activated is emitted for the user's choice only, not for setCurrentIndex, so SetDirPath can
    // set the box without being called again through DriveChosen.
    connect(drive1_, &QComboBox::activated, this, &SelectDir::DriveChosen);
    connect(dir1_, &QListWidget::itemActivated, this, &SelectDir::FolderActivated);

    // Horizontally centred, its top at a third of the free height.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
    }
    SetDirPath(QDir::homePath());
    text1_->selectAll();
}

SelectDir::~SelectDir()
{
    delete volumes_;
}

// Rows are added in the order of volumes_, so a row number of the box is also an index into that
// list.
void SelectDir::FillDrives()
{
    drive1_->clear();
    for (const Volume& v : *volumes_)
        drive1_->addItem(v.label.isEmpty() ? v.mountPath
                                           : QStringLiteral("%1 [%2]").arg(v.mountPath, v.label));
}

// Rebuilding the box loses its current row, so the volume of dirPath_ is selected again. The
// folder's lists are reread as well, while the answer line keeps its text.
void SelectDir::RefreshVolumes()
{
    *volumes_ = ListVolumes();
    FillDrives();
    const int volume = VolumeIndexOf(*volumes_, WithSlash(dirPath_));
    if (volume >= 0)
        drive1_->setCurrentIndex(volume);
    FillLists();
}

// Below a volume's root dirPath_ is kept without a trailing slash, and at the root it takes the
// mount path's own spelling. FolderActivated relies on this to find the parent folder.
void SelectDir::SetDirPath(const QString& path)
{
    dirPath_ = WithoutTrailingSlash(QDir::cleanPath(path));
    if (dirPath_.isEmpty())
        dirPath_ = QStringLiteral("/");
    const int volume = VolumeIndexOf(*volumes_, WithSlash(dirPath_));
    if (volume >= 0) {
        drive1_->setCurrentIndex(volume);
        // A volume's root ends in '/'.
        if (WithSlash(dirPath_) == volumes_->at(volume).mountPath)
            dirPath_ = volumes_->at(volume).mountPath;
    }
    FillLists();
    text1_->setText(dirPath_);
}

void SelectDir::FillLists()
{
    dir1_->clear();
    file1_->clear();
    QStringList folders, files;
    try {
        for (const FolderEntry& e : ReadFolder(dirPath_))
            (IsFolderKind(e.kind) ? folders : files).append(e.name);
    } catch (const std::exception&) {
        // An unreadable folder shows empty lists; the path stays choosable.
    }
    const auto byName = [](const QString& a, const QString& b) { return CompareNames(a, b) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    const int volume = VolumeIndexOf(*volumes_, WithSlash(dirPath_));
    // At a volume's root there is no ".." row; other volumes are reached through the volume box.
    const bool atVolumeRoot = volume >= 0 && WithSlash(dirPath_) == volumes_->at(volume).mountPath;
    if (!atVolumeRoot && dirPath_ != QLatin1String("/"))
        dir1_->addItem(QStringLiteral(".."));
    dir1_->addItems(folders);
    file1_->addItems(files);
}

void SelectDir::DriveChosen(int index)
{
    if (index >= 0 && index < volumes_->size())
        SetDirPath(volumes_->at(index).mountPath);
}

void SelectDir::FolderActivated(QListWidgetItem* item)
{
    if (!item)
        return;
    // For "/a/b" path() gives "/a"; with a trailing slash it would give "/a/b" and go nowhere.
    // SetDirPath clears the list and so deletes item, which must not be used after either call.
    if (item->text() == QLatin1String(".."))
        SetDirPath(QFileInfo(dirPath_).path());
    else
        SetDirPath(WithSlash(dirPath_) + item->text());
}

// Accepts absolute paths only, so an empty text fails too. Trailing slashes are taken off before
// the entry is measured, and the root is accepted whatever the measuring gives.
bool SelectDir::IsAcceptedFolder(const QString& text)
{
    if (!text.startsWith(QLatin1Char('/')))
        return false;
    const std::optional<FolderEntry> entry = MeasureEntry(WithoutTrailingSlash(text));
    if (text == QLatin1String("/"))
        return true;
    return entry && IsFolderKind(entry->kind);
}

// Tidies the path as text, without looking at the disk, and keeps a trailing slash if one was
// typed: "/a//b/../c/" becomes "/a/c/". The second check stops "/" from becoming "//".
QString SelectDir::CleanFolderText(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString clean = QDir::cleanPath(text);
    if (text.endsWith(QLatin1Char('/')) && !clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

void SelectDir::Ok()
{
    // Both as typed and as it will be used ("a/link/.." is two folders).
    if (!IsAcceptedFolder(text1_->text()) || !IsAcceptedFolder(CleanFolderText(text1_->text()))) {
        // A refused path leaves the dialog open and chooserResult at 0, so ChooseFolder goes on
        // waiting.
        Prompt().Message(QStringLiteral("ﾃﾞｨﾚｸﾄﾘが存在しません。"), Prompter::Icon::Exclamation, QString());
        return;
    }
    // Set before the signal, because ChooseFolder decides by it once its loop ends. The dialog is
    // only hidden and serves the next request.
    chooserResult = 2;
    hide();
    emit answered();
}

void SelectDir::Cancel()
{
    chooserResult = 1;
    hide();
    emit answered();
}

// QDialog's own reject would hide the dialog without emitting answered, leaving ChooseFolder's
// loop running.
void SelectDir::reject()
{
    // Escape answers as "ｷｬﾝｾﾙ" does.
    Cancel();
}

void SelectDir::closeEvent(QCloseEvent* event)
{
    chooserResult = 1;
    event->accept();
    hide();
    emit answered();
    // Unlike Ok and Cancel, closing gives up the dialog. The deletion waits for an event loop, so
    // the handlers of answered can still read from it.
    deleteLater();
}

void SelectDir::changeEvent(QEvent* event)
{
    // Whenever the window becomes active, typing goes to the answer line.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        text1_->setFocus();
    QDialog::changeEvent(event);
}

int ChooserResult()
{
    return chooserResult;
}

SelectDir* TheSelectDir()
{
    if (!chooser)
        chooser = new SelectDir;
    return chooser;
}

std::optional<QString> ChooseFolder(const ChooserRequest& request)
{
    SelectDir* dialog = TheSelectDir();
    // The caller's window: the chooser is its dialog while it waits.
    QWidget* owner = nullptr;
    // The first widget that is not null decides the owner window.
    for (QWidget* w : request.disable)
        if (w && !owner)
            owner = w->window();
    dialog->RefreshVolumes();
    dialog->setWindowTitle(request.caption);
    dialog->Label1()->setText(request.label1);
    dialog->Label2()->setText(request.label2);
    // Guarded pointers, since a widget may be destroyed while the nested loop runs.
    QList<QPointer<QWidget>> disabled;
    for (QWidget* w : request.disable)
        if (w && w->isEnabled()) {
            // Only widgets that were enabled are recorded, so one that was disabled before stays
            // so afterwards.
            w->setEnabled(false);
            disabled.append(w);
        }
    chooserResult = 0;
    // Not a child widget: disabling the caller would disable the chooser too.
    // For the window system it is the caller's dialog, with no task bar
    // entry of its own, from the moment it is mapped.
    if (owner && owner->windowHandle()) {
        // winId makes the native window; before that windowHandle may be null.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(owner->windowHandle());
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->repaint();
    QString answer;
    {
        QEventLoop loop;
        // The text is copied at the signal, while the dialog surely exists. With loop as context
        // the connection ends with it, so the reused dialog never calls into the locals of a
        // finished request.
        QObject::connect(dialog, &SelectDir::answered, &loop, [&] {
            answer = dialog->Text1()->text();
            loop.quit();
        });
        // If the dialog is destroyed unanswered, the wait ends with chooserResult still 0, which
        // counts as no choice.
        QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        // A quit before exec is not remembered, so the loop must not start once an answer is in.
        if (chooserResult == 0)
            loop.exec();
    }
    for (const QPointer<QWidget>& w : disabled)
        if (w)
            w->setEnabled(true);
    // The dialog outlives the request and must not stay tied to the caller's window. chooser is
    // asked rather than dialog because a closed one may be gone.
    if (chooser && chooser->windowHandle())
        chooser->windowHandle()->setTransientParent(nullptr);
    if (chooserResult != 2)
        return std::nullopt;
    // The cleaned form is one of the two that Ok tested.
    return SelectDir::CleanFolderText(answer);
}
