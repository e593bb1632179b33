#include "show/RegisteredCommands.h"

#include "app/BrowserState.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/RegisteredList.h"
#include "app/RegisteredPanel.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "codecs/FileKind.h"
#include "platform/Error.h"
#include "platform/Prompter.h"
#include "platform/WalkBounds.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kFileLabel = QStringLiteral("File.txt  ");
// While "一括登録↓" reads the gathered folders, the event loop runs at
// least this often.
constexpr qint64 kEventsMs = 15;

} // namespace

RegisteredCommands::RegisteredCommands(BrowserState& state, MainWindowParts& parts)
    : QObject(parts.Window()), state_(state), parts_(parts), list_(state.Registered()), panel_(parts.Panel3())
{
    setObjectName(QStringLiteral("RegisteredCommands"));
    if (QAction* a = parts_.Menus().Action(QStringLiteral("Slide_Kabegami"))) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this] { parts_.ShowRegisteredPanel(); });
    }
    QAction* touroku = parts_.Menus().Action(QStringLiteral("Menu2.Touroku"));
    if (!touroku)
        touroku = parts_.Menus().Action(QStringLiteral("Touroku"));
    if (touroku) {
        touroku->setEnabled(true);
        connect(touroku, &QAction::triggered, this, &RegisteredCommands::TourokuFromGrid);
    }
    connect(panel_->SSCommand1(), &QPushButton::clicked, this, &RegisteredCommands::SaveRegisteredList);
    connect(panel_->SSCommand2(), &QPushButton::clicked, this, &RegisteredCommands::ClearAll);
    connect(panel_->SSCommand3(), &QPushButton::clicked, this, &RegisteredCommands::RegisterAll);
    connect(panel_->SSCommand5(), &QPushButton::clicked, this, &RegisteredCommands::LoadRegisteredList);
    // "一括登録↓" is long work: it waits while any long operation runs.
    LongOperations& ops = state_.LongOps();
    const auto follow = [this, &ops] { panel_->SSCommand3()->setEnabled(!ops.Running()); };
    connect(&ops, &LongOperations::started, this, follow);
    connect(&ops, &LongOperations::finished, this, follow);
    connect(panel_->SSCommand13(), &QPushButton::clicked, this, &RegisteredCommands::RemoveSelected);
}

QString RegisteredCommands::FilePath() const
{
    return state_.Paths().appFolder + QStringLiteral("File.txt");
}

void RegisteredCommands::LoadRegisteredList()
{
    // Reading adds to the list, so it is emptied first; a file that cannot be opened therefore
    // leaves an empty list.
    list_->Clear();
    QString error;
    const bool read = list_->ReadFile(FilePath(), &error);
    panel_->ShowCount();
    if (!read)
        Prompt().Message(kFileLabel + error);
}

void RegisteredCommands::SaveRegisteredList()
{
    try {
        list_->WriteFile(FilePath());
    } catch (const TarnivoError& e) {
        Prompt().Message(kFileLabel + e.Description());
    }
}

void RegisteredCommands::ClearAll()
{
    // Clearing the list makes the panel write "0" into the count field at once, so the field must
    // be blanked afterwards, not before.
    list_->Clear();
    panel_->Label21()->clear();
}

void RegisteredCommands::RemoveSelected()
{
    // The positions are collected before the removal starts, because its change signal refills the
    // list box and loses the selection.
    list_->RemoveAt(panel_->SelectedPositions());
    panel_->ShowCount();
}

void RegisteredCommands::RegisterAll()
{
    const QString folder = panel_->Label19()->text();
    if (folder.isEmpty())
        return;
    // The one guard of long work: nothing else long starts meanwhile (the
    // button is greyed while any runs), and RunFlag is this gathering's, for
    // the toolbar's stop button to cut short.
    LongOperations& ops = state_.LongOps();
    LongOperation op(ops, {Qt::WaitCursor, QString(), false, true, false});
    if (!op.Started())
        return;
    // Gathered first and added once: the list is sorted in one go and its
    // box filled once, however many folders there are.
    QStringList found;
    const auto gather = [&found](const QString& from) {
        try {
            found.append(RegisteredList::PicturesIn(from));
        } catch (const SystemError&) {
            // A folder that cannot be read (no permission, lost+found) is
            // passed over, as the disk search passes it.
        }
    };
    gather(folder);
    if (panel_->ChildOption() == 1) {
        QStringList subfolders;
        QStringList roots;
        for (const Volume& v : parts_.Tree()->Volumes())
            roots.append(v.mountPath);
        ListSubfolders(
            folder, subfolders, [&op] { return op.KeepGoing(); }, WalkBounds(folder, roots), true);
        // Stopped while gathering: the folders gathered until then are still
        // registered. Otherwise the stop button ends the reading too.
        const bool gatheringStopped = !op.KeepGoing();
        // The gathered folders in name order, as a sorted list box holds them.
        subfolders.sort(Qt::CaseInsensitive);
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        for (const QString& sub : std::as_const(subfolders)) {
            if (ops.QuitPending() || (!gatheringStopped && !op.KeepGoing()))
                break;
            gather(sub);
            // The window keeps painting and the stop button answers.
            if (sinceEvents.elapsed() >= kEventsMs) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
        }
    }
    list_->AddAll(found);
    panel_->ShowCount();
}

bool RegisteredCommands::FillFromCurrentFolder()
{
    const FolderListing& listing = state_.Listing();
    if (listing.IsEmpty())
        return false;
    QStringList pictures;
    for (int i = 0; i < listing.Count(); ++i)
        if (PictureKindOf(listing[i].fileName) == 1)
            pictures.append(listing.FullPath(i));
    list_->Replace(pictures);
    panel_->ShowCount();
    return true;
}

void RegisteredCommands::TourokuFromGrid()
{
    const GridCells& cells = parts_.Grid()->Cells();
    const QList<int> selected = cells.SelectedIndices();
    if (selected.isEmpty())
        return;
    if (Prompt().Question(QStringLiteral("登録しますか？ "), Prompter::Buttons::OkCancel,
                          Prompter::Icon::Question,
                          QStringLiteral("ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替　ﾌｧｲﾙ登録")) != Prompter::Answer::Ok)
        return;
    const FolderListing& listing = state_.Listing();
    QStringList paths;
    for (int i : selected)
        if (i >= 0 && i < listing.Count() && PictureKindOf(listing[i].fileName) == 1)
            paths.append(listing.FullPath(i));
    list_->AddAll(paths);
    panel_->ShowCount();
}

void RegisteredCommands::TourokuPath(const QString& path)
{
    // Neither the file kind nor a duplicate is checked: the same path added twice gives two
    // entries.
    list_->Add(path);
    panel_->ShowCount();
}
