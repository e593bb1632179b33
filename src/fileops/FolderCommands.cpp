/*
 * Creates, trashes, moves, copies and renames the folder picked in the tree, and opens the
 * property window for a file of the grid. The folder commands get their node from TargetNode, and
 * all but creation turn volumes away through RefusedAsVolume before they touch the disk. Trashing,
 * moving and renaming then call FollowCurrentFolder, because the folder on show may have been
 * inside the one that changed. Paths carry a closing slash where they are joined or compared as
 * prefixes, and lose it where the folder's own name is wanted.
 */
#include "fileops/FolderCommands.h"

#include "app/BrowserState.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/ProgressWindow.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogUpkeep.h"
#include "fileops/AskNewName.h"
#include "fileops/FolderTransfer.h"
#include "fileops/PropertyForm.h"
#include "platform/Error.h"
#include "platform/FolderCopy.h"
#include "platform/Prompter.h"
#include "platform/Trash.h"
#include "settings/SelectDir.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>

namespace {

// "/a/b//" becomes "/a/b", while the size test keeps the root "/" from shrinking to an empty path.
QString WithoutSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString NoNodeText()
{
    return QStringLiteral("フォルダが選択されていません。");
}

} // namespace

FolderCommands::FolderCommands(BrowserState& state, MainWindowParts& parts)
    : QObject(parts.Window()), state_(state), parts_(parts)
{
    setObjectName(QStringLiteral("FolderCommands"));
    Wire("FolderSakusei", &FolderCommands::FolderSakusei);
    Wire("FolderSakujyo", &FolderCommands::FolderSakujyo);
    Wire("FolderIdou", &FolderCommands::FolderIdou);
    Wire("FolderCopyTo", &FolderCommands::FolderCopyTo);
    Wire("FolderNameHenkou", &FolderCommands::FolderNameHenkou);
    Wire("FileProperty", &FolderCommands::FileProperty);
}

FolderCommands::~FolderCommands()
{
    delete properties_;
}

PropertyForm* FolderCommands::Properties() const
{
    return properties_;
}

void FolderCommands::Wire(const char* name, void (FolderCommands::*command)())
{
    QAction* a = parts_.Menus().Action(QLatin1String(name));
    if (!a)
        return;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
}

// A drop highlight wins over the current item, so a command acts on the highlighted folder even
// when another one is current. Null when the tree has neither, which callers must check.
QTreeWidgetItem* FolderCommands::TargetNode() const
{
    FolderTree* tree = parts_.Tree();
    if (QTreeWidgetItem* highlighted = tree->DropHighlight())
        return highlighted;
    return tree->currentItem();
}

// True means the command must stop, and the user has already been told why. The path test needs
// the slash on both sides: a volume mounted at "/mnt/x" is compared as "/mnt/x/" with what
// FolderOf gives.
bool FolderCommands::RefusedAsVolume(QTreeWidgetItem* node, const QString& text, const QString& title) const
{
    FolderTree* tree = parts_.Tree();
    // By path, so that a volume reached as a folder of another one (the home
    // folder under "/") is a volume all the same.
    const QString folder = tree->FolderOf(node);
    bool volume = tree->IsDriveNode(node);
    for (const Volume& v : tree->Volumes())
        volume = volume || WithSlash(v.mountPath) == folder;
    if (volume)
        Prompt().Message(text, Prompter::Icon::Exclamation, title);
    return volume;
}

void FolderCommands::FolderSakusei()
{
    FolderTree* tree = parts_.Tree();
    const QString label = QStringLiteral("DirSakusei  ");
    QTreeWidgetItem* node = TargetNode();
    if (!node) {
        Prompt().Message(label + NoNodeText());
        return;
    }
    const QString parent = tree->FolderOf(node);
    const std::optional<QString> answer =
        Prompt().Input(parent + QStringLiteral("\r\rへ作成するフォルダ名を入力して下さい。 "),
                       QStringLiteral("フォルダ作成"), QString());
    // Cancel gives no value and OK on a blank field gives an empty one; neither makes a folder.
    if (answer && !answer->isEmpty()) {
        try {
            MakeFolder(parent + *answer);
            tree->ResetToDrives();
        } catch (const TarnivoError& e) {
            Prompt().Message(label + e.Description());
        }
    }
    // Clears the highlight after a cancel or a failure too. The early return above needs no such
    // step, since a null TargetNode means there was no highlight.
    tree->SetDropHighlight(nullptr);
}

void FolderCommands::FolderSakujyo()
{
    FolderTree* tree = parts_.Tree();
    QTreeWidgetItem* node = TargetNode();
    if (!node)
        return;
    const QString title = QStringLiteral("フォルダ削除");
    if (RefusedAsVolume(node, QStringLiteral("ドライブは削除できません。"), title))
        return;
    // The slash has to go because QFileInfo::fileName() is empty for "/a/b/" but gives "b" for
    // "/a/b", and the question shows that name.
    const QString folder = WithoutSlash(tree->FolderOf(node));
    parts_.Window()->repaint();
    const QString question = QStringLiteral("フォルダ '") + QFileInfo(folder).fileName() +
                             QStringLiteral("' とその中のすべてをごみ箱に移動しますか？\r") + folder;
    if (Prompt().Question(question, Prompter::Buttons::YesNo, Prompter::Icon::Exclamation, title) ==
        Prompter::Answer::Yes) {
        try {
            MoveToTrash(folder);
            // The empty second argument says the folder has no new place, so a shown folder that
            // went to the trash with it is left rather than followed.
            FollowCurrentFolder(folder + QLatin1Char('/'), QString());
        } catch (const SystemError& e) {
            Prompt().Message(QStringLiteral("DirSakujyo  ") + e.Description() +
                             QString::number(e.ErrorNumber()));
        } catch (const TarnivoError& e) {
            Prompt().Message(QStringLiteral("DirSakujyo  ") + e.Description());
        }
    }
    tree->ResetToDrives();
}

void FolderCommands::FolderIdou()
{
    Transfer(true);
}

void FolderCommands::FolderCopyTo()
{
    Transfer(false);
}

void FolderCommands::Transfer(bool move)
{
    FolderTree* tree = parts_.Tree();
    QTreeWidgetItem* node = TargetNode();
    if (!node)
        return;
    const QString title = move ? QStringLiteral("フォルダの移動") : QStringLiteral("フォルダのコピー");
    if (RefusedAsVolume(node,
                        move ? QStringLiteral("ドライブは移動できません。")
                             : QStringLiteral("ドライブはコピーできません。"),
                        title))
        return;
    const QString folder = WithoutSlash(tree->FolderOf(node));
    ChooserRequest request;
    request.caption = title;
    request.label1 = folder;
    request.label2 = move ? QStringLiteral("の移動先 を入力して下さい。")
                          : QStringLiteral("のコピー先 を入力して下さい。");
    request.disable = {parts_.Window()};
    const std::optional<QString> chosen = ChooseFolder(request);
    if (!chosen)
        return;
    QString destination = *chosen;
    if (!destination.endsWith(QLatin1Char('/')))
        destination += QLatin1Char('/');

    // When the operation does not start, the whole block is skipped: nothing is transferred and
    // only the tree is reset.
    LongOperation op(state_.LongOps(),
                     {Qt::BusyCursor,
                      move ? QStringLiteral("ﾌｫﾙﾀﾞ移動中．．．") : QStringLiteral("ﾌｫﾙﾀﾞｺﾋﾟｰ中．．．"), true,
                      true, false});
    if (op.Started()) {
        ProgressWindow* progress = op.ShowProgress(3, ProgressWindow::kHeightPlain);
        progress->setWindowTitle(title);
        FolderTransfer::Request what;
        what.source = folder + QLatin1Char('/');
        what.destination = destination;
        what.move = move;
        for (const Volume& v : tree->Volumes())
            what.roots.append(WithSlash(v.mountPath));
        what.catalogPath = state_.Paths().catalogPath;
        FolderTransfer::Hooks hooks;
        hooks.work = op.Hooks();
        hooks.work.status = [progress](const QString& path) { progress->Label1()->setText(path); };
        hooks.passedBy = [progress](const QString& path) { progress->AddFailedFile(path); };
        // Both stay empty when Run throws. Then no end note appears, and after a failed move
        // FollowCurrentFolder can only keep the shown folder, if it still exists, or leave it.
        QString note;
        QString target;
        try {
            const FolderTransfer::Outcome outcome = FolderTransfer::Run(what, hooks);
            note = FolderTransfer::EndNote(outcome, move, what.source);
            target = outcome.target;
        } catch (const TarnivoError& e) {
            // Ends the operation before the message waits for the user. Finish is called again
            // further down on this same path, so it has to bear repeated calls.
            op.Finish();
            Prompt().Message((move ? QStringLiteral("ﾌｫﾙﾀﾞ移動  ") : QStringLiteral("ﾌｫﾙﾀﾞｺﾋﾟｰ  ")) +
                             e.Description());
        }
        progress->setWindowTitle(QStringLiteral("進行状況"));
        op.Finish();
        if (!note.isEmpty())
            Prompt().Message(note, Prompter::Icon::Information, title);
        // A copy leaves the source where it was, so only a move can take the shown folder away.
        if (move)
            FollowCurrentFolder(what.source, target);
    }
    op.Finish();
    tree->ResetToDrives();
}

// Both folders must end in '/', or be empty for newFolder: the prefix test would otherwise take
// "/a/bc/" for a part of "/a/b". Does nothing when the shown folder lies outside oldFolder.
void FolderCommands::FollowCurrentFolder(const QString& oldFolder, const QString& newFolder)
{
    const QString current = state_.CurrentFolder();
    if (current.isEmpty() || !current.startsWith(oldFolder))
        return;
    QString shown;
    // The old place is tried first, as a failed move may have left it there. Otherwise the rest of
    // the path is carried over: with "/a/b/" now "/a/c/", a shown "/a/b/x/" keeps "x/" from
    // position 5 and becomes "/a/c/x/".
    if (QFileInfo(current).isDir())
        shown = current;
    else if (!newFolder.isEmpty() && QFileInfo(newFolder + current.mid(oldFolder.size())).isDir())
        shown = newFolder + current.mid(oldFolder.size());
    if (shown.isEmpty()) {
        state_.LeaveFolder();
        parts_.ShowListingInGrid();
        return;
    }
    try {
        state_.ListFolder(shown);
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("TreeView1  ") + e.Description());
    }
    // Runs after a failed listing too, so the grid is rebuilt from whatever the state now holds.
    parts_.ShowListingInGrid();
}

void FolderCommands::FolderNameHenkou()
{
    FolderTree* tree = parts_.Tree();
    const QString label = QStringLiteral("フォルダ名変更　");
    QTreeWidgetItem* node = TargetNode();
    if (!node) {
        Prompt().Message(label + NoNodeText());
        return;
    }
    const QString oldName = node->text(0);
    if (RefusedAsVolume(node, QStringLiteral("ドライブは名前の変更ができません。"),
                        QStringLiteral("フォルダの名前変更")))
        return;
    const QString folder = WithoutSlash(tree->FolderOf(node));
    const QString newName = AskNewName(oldName, QStringLiteral("フォルダ名変更"), folder);
    const QString parent = tree->FolderOf(node->parent());
    if (newName.isEmpty())
        return;
    // The path is built from the node's text, so that text must be the folder's real name on disk.
    // This is why each successful rename below also updates the node.
    const QString oldPath = parent + oldName;
    const QString newPath = parent + newName;
    try {
        RenamePath(oldPath, newPath, false);
    } catch (const TarnivoError& e) {
        Prompt().Message(label + e.Description());
        return;
    }
    node->setText(0, newName);
    try {
        CatalogUpkeep::CarryFolderRows(state_.Paths().catalogPath, oldPath + QLatin1Char('/'),
                                       newPath + QLatin1Char('/'));
    } catch (const TarnivoError& e) {
        // The catalog keeps the old paths: the folder goes back to its old
        // name, so the two never disagree.
        try {
            // The node's text goes back only once the disk has. If this rename throws, the node
            // keeps the new name the folder still bears, and the message reports the catalog's
            // error, not this one.
            RenamePath(newPath, oldPath, false);
            node->setText(0, oldName);
        } catch (const TarnivoError&) {
        }
        Prompt().Message(label + e.Description());
        return;
    }
    // Comes last because it looks on disk: by now the old path is gone and the new one is there to
    // be listed.
    FollowCurrentFolder(oldPath + QLatin1Char('/'), newPath + QLatin1Char('/'));
}

void FolderCommands::FileProperty()
{
    ThumbnailGrid* grid = parts_.Grid();
    if (grid->Cells().SelectedIndices().isEmpty())
        return;
    // Label25 counts cells from 1: 3 means listing[2], and 0 gives -1, which the range test below
    // turns away.
    const int i = grid->Label25() - 1;
    const FolderListing& listing = state_.Listing();
    if (i < 0 || i >= listing.Count())
        return;
    if (!properties_)
        properties_ = new PropertyForm(parts_.Tpx(), parts_.Tpy(), parts_.Window());
    // A false result discards the window. properties_ must then read as null, so that the test
    // above makes a new one on the next call.
    if (!properties_->ShowFile(listing[i], state_.CurrentFolder(), grid->ShownPicture(i)))
        delete properties_.data();
}
