/*
 * Copies, moves, deletes and renames the files behind the grid's selected cells, started by menu
 * actions or by the drop signals of BrowserState. Copies and moves go through the one FileTransfer
 * member, which leaves the main window disabled; the menu path enables it again itself. Delete and
 * rename work here directly, with cell i standing for listing entry i, so the listing must not be
 * rebuilt while a loop over the cells runs. Delete lists the folder again afterwards, while rename
 * patches the entry, the catalog row and the cell in place.
 */
#include "fileops/FileCommands.h"

#include "app/BrowserState.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/PanelBar.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogUpkeep.h"
#include "catalog/Thumbnailer.h"
#include "fileops/AskNewName.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/FileCopy.h"
#include "platform/Finally.h"
#include "platform/Prompter.h"
#include "settings/SelectDir.h"

#include <QAction>

FileCommands::FileCommands(BrowserState& state, MainWindowParts& parts)
    : QObject(parts.Window()), state_(state), parts_(parts), transfer_(state, parts)
{
    setObjectName(QStringLiteral("FileCommands"));
    Wire("FileCopyTo", &FileCommands::FileCopyTo);
    Wire("FileMoveTo", &FileCommands::FileMoveTo);
    Wire("FileSakujyo", &FileCommands::FileSakujyo);
    Wire("FileNameHenkou", &FileCommands::FileNameHenkou);
    transfer_.onReportCommand1 = [] {
        if (SelectDir* chooser = TheSelectDir(); chooser && chooser->isVisible())
            chooser->hide();
    };
    connect(&state_, &BrowserState::cellsDropped, this, &FileCommands::DropCells);
    connect(&state_, &BrowserState::filesDropped, this, &FileCommands::DropFiles);
}

FileCommands::~FileCommands() = default;

// A name the menus don't know is passed over without a message. With this as the connection's
// context, the connection ends with the object, so the lambda can't run on a dead one.
void FileCommands::Wire(const char* name, void (FileCommands::*command)())
{
    QAction* a = parts_.Menus().Action(QLatin1String(name));
    if (!a)
        return;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
}

QString FileCommands::ChooseDestination(FileTransfer::Mode mode)
{
    const bool copy = mode == FileTransfer::Mode::Copy;
    ChooserRequest request;
    request.caption = copy ? QStringLiteral("ファイルのコピー") : QStringLiteral("ファイルの移動");
    request.label2 = copy ? QStringLiteral("コピー先 ディレクトリ を入力して下さい。")
                          : QStringLiteral("移動先 ディレクトリ を入力して下さい。");
    request.disable = {parts_.Window()};
    std::optional<QString> answer = ChooseFolder(request);
    if (!answer || answer->isEmpty())
        return {};
    // FileTransfer joins folder and file name as plain text: "/a/b" must become "/a/b/", or x.jpg
    // would land at "/a/bx.jpg".
    if (!answer->endsWith(QLatin1Char('/')))
        answer->append(QLatin1Char('/'));
    return *answer;
}

void FileCommands::CopyOrMove(FileTransfer::Mode mode)
{
    if (parts_.Grid()->Cells().SelectedIndices().isEmpty())
        return;
    const QString destination = ChooseDestination(mode);
    if (!destination.isEmpty())
        transfer_.Run(mode, state_.CurrentFolder(), destination);
    // Reached after a cancelled chooser as well as after a run. The transfer disables the window
    // and leaves it so; without this line it would stay dead to input.
    parts_.Window()->setEnabled(true);
}

void FileCommands::FileCopyTo()
{
    CopyOrMove(FileTransfer::Mode::Copy);
}

void FileCommands::FileMoveTo()
{
    CopyOrMove(FileTransfer::Mode::Move);
}

// sourceFolder must be the folder now listed: Run takes the selected names from the current
// listing and puts sourceFolder in front of them.
void FileCommands::DropCells(const QString& sourceFolder, const QString& destinationFolder, bool copy)
{
    // The window stays disabled until the report window is closed.
    transfer_.Run(copy ? FileTransfer::Mode::Copy : FileTransfer::Mode::Move, sourceFolder,
                  destinationFolder);
}

void FileCommands::DropFiles(const QStringList& files, const QString& destinationFolder)
{
    // As a drop of cells: the window stays disabled until the report closes.
    transfer_.CopyOutsideFiles(files, destinationFolder);
}

void FileCommands::FileSakujyo()
{
    ThumbnailGrid* grid = parts_.Grid();
    if (grid->Cells().SelectedIndices().isEmpty())
        return;
    PanelBar* bar = parts_.StatusBar1();
    // Set up before the question, so that cancel, failure and success all clear the cursor and the
    // status text.
    Finally atEnd([&] {
        parts_.Window()->unsetCursor();
        bar->SetText(2, QString());
    });
    if (Prompt().Question(QStringLiteral("ファイルを削除しますか？ \r\r"), Prompter::Buttons::OkCancel,
                          Prompter::Icon::Question, QStringLiteral("ファイル削除")) != Prompter::Answer::Ok)
        return;
    parts_.Window()->setCursor(Qt::BusyCursor);
    bar->SetText(2, QStringLiteral("ファイル削除中．．．"));
    const QString folder = state_.CurrentFolder();
    const FolderListing& listing = state_.Listing();
    // The smaller bound keeps i valid in both: 10 entries with 6 cells shown gives 0 to 5.
    const int count = qMin(listing.Count(), grid->ShownCellCount());
    try {
        for (int i = 0; i < count; ++i)
            if (grid->Cells().IsSelected(i))
                RemoveFile(listing.FullPath(i));
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("ﾌｧｲﾙ削除  ") + e.Description());
        return;
    }
    try {
        state_.ListFolder(folder);
        parts_.ShowListingInGrid();
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("ﾌｧｲﾙ削除  ") + e.Description());
        return;
    }
    // The deleted files' rows go with the current folder's orphan purge.
    if (QAction* purge = parts_.Menus().Action(QStringLiteral("ThumbDelete")); purge && purge->isEnabled())
        purge->trigger();
}

// The disk comes first: if that rename throws, the listing, the cell and the catalog are still as
// they were.
void FileCommands::RenameCell(int cell, const QString& folder, const QString& newName)
{
    ThumbnailGrid* grid = parts_.Grid();
    ListingEntry& entry = state_.Listing()[cell];
    const QString oldName = entry.fileName;
    // Never replaces another file, not even one made meanwhile.
    RenameIntoPlace(folder + oldName, folder + newName, false);
    // The picture served for the cell was read for the old name: the cell
    // keeps it as its own from now on.
    QImage picture = grid->Cells().HasPicture(cell) ? grid->ShownPicture(cell) : QImage();
    entry.fileName = newName;
    grid->Cells().InvalidateCaption(cell);
    grid->UpdateCell(cell);

    const QString catalogPath = state_.Paths().catalogPath;
    const QByteArray stored = catalogPath.isEmpty()
                                  ? QByteArray()
                                  : CatalogUpkeep::RenameFileRow(catalogPath, folder, oldName, newName);
    // The cell has a picture that was not read yet when the rename began, so it is decoded from
    // the bytes RenameFileRow returned.
    if (picture.isNull() && grid->Cells().HasPicture(cell) && !stored.isEmpty())
        picture = DecodeThumbnail(stored);
    if (!picture.isNull())
        grid->Cells().SetPicture(cell, picture);
}

void FileCommands::FileNameHenkou()
{
    ThumbnailGrid* grid = parts_.Grid();
    GridCells& cells = grid->Cells();
    if (cells.SelectedIndices().isEmpty())
        return;
    const QString folder = state_.CurrentFolder();
    const int count = qMin(state_.Listing().Count(), grid->ShownCellCount());
    for (int i = 0; i < count; ++i) {
        if (!cells.IsSelected(i))
            continue;
        const QString oldName = state_.Listing()[i].fileName;
        const QString newName = AskNewName(oldName, QStringLiteral("ファイル名変更"), oldName);
        // The name it has already is no change.
        if (!newName.isEmpty() && newName != oldName) {
            try {
                RenameCell(i, folder, newName);
            } catch (const TarnivoError& e) {
                Prompt().Message(QStringLiteral("Rename  ") + e.Description());
                return;
            }
        }
        // Reached also when the answer was empty or the old name. A failure returns before this
        // line: with cells 2, 5 and 7 selected and an error at 5, cell 2 is cleared while 5 and 7
        // stay selected.
        cells.Select(i, false);
    }
}
