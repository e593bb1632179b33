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
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kFileLabel = QStringLiteral("File.txt  ");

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
    connect(panel_->SSCommand13(), &QPushButton::clicked, this, &RegisteredCommands::RemoveSelected);
}

QString RegisteredCommands::FilePath() const
{
    return state_.Paths().appFolder + QStringLiteral("File.txt");
}

void RegisteredCommands::LoadRegisteredList()
{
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
    list_->Clear();
    panel_->Label21()->clear();
}

void RegisteredCommands::RemoveSelected()
{
    list_->RemoveAt(panel_->SelectedPositions());
    panel_->ShowCount();
}

void RegisteredCommands::RegisterAll()
{
    const QString folder = panel_->Label19()->text();
    if (folder.isEmpty())
        return;
    LongOperations& ops = state_.LongOps();
    // The gathering yields: the button waits until it is done.
    QPushButton* button = panel_->SSCommand3();
    button->setEnabled(false);
    ops.SetRunFlag(true);
    try {
        list_->RegisterFolder(folder);
        panel_->ShowCount();
        if (panel_->ChildOption() == 1) {
            parts_.Window()->setCursor(Qt::WaitCursor);
            QStringList subfolders;
            FolderTree* tree = parts_.Tree();
            QStringList roots;
            for (const Volume& v : tree->Volumes())
                roots.append(v.mountPath);
            ListSubfolders(
                folder, subfolders, [&ops] { return ops.RunFlag(); }, WalkBounds(folder, roots));
            // The gathered folders in name order, as a sorted list box holds them.
            subfolders.sort(Qt::CaseInsensitive);
            for (const QString& sub : std::as_const(subfolders)) {
                list_->RegisterFolder(sub);
                panel_->List1()->repaint();
            }
            panel_->ShowCount();
            parts_.Window()->unsetCursor();
        }
    } catch (const TarnivoError& e) {
        parts_.Window()->unsetCursor();
        Prompt().Message(QStringLiteral("一括登録  ") + e.Description());
    }
    ops.SetRunFlag(false);
    button->setEnabled(true);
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
    list_->Add(path);
    panel_->ShowCount();
}
