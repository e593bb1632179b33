#include "app/ThumbnailCommands.h"

#include "app/BrowserState.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/ThumbnailStore.h"
#include "platform/Error.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

// How often a run lets the window handle its events when results are ready
// faster than that.
constexpr int kRunEventsMs = 40;

} // namespace

ThumbnailCommands::ThumbnailCommands(BrowserState& state, MainWindowParts& parts)
    : QObject(parts.Window()), state_(state), parts_(parts), stored_(parts.Grid())
{
    const auto wire = [this](const char* name, void (ThumbnailCommands::*command)()) {
        if (QAction* a = parts_.Menus().Action(QLatin1String(name))) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
        }
    };
    wire("ThumbSakusei", &ThumbnailCommands::ThumbSakusei);
    wire("ThumbSakuseiRenzoku", &ThumbnailCommands::ThumbSakuseiRenzoku);
    wire("ThumbSakuseiKobetu", &ThumbnailCommands::ThumbSakuseiKobetu);
    state_.SetCatalogLoad([this] { LoadThumbnailsFromCatalog(); });
    connect(&state_, &BrowserState::listingAboutToChange, this, [this] {
        stored_.Forget();
        // The files it was making are no longer shown.
        if (onOpen_)
            onOpen_->Stop();
    });
    connect(&state_, &BrowserState::listingChanged, this,
            [this] { runDue_ = state_.Options().thumbsOnOpen; });
    // What the last folder's thumbnails took is not held for the next one.
    connect(&state_, &BrowserState::folderChanged, this, [this] { pipeline_.GiveBackWhenIdle(); });
    connect(&state_, &BrowserState::catalogReplaced, this, &ThumbnailCommands::CatalogReplaced);
}

ThumbnailCommands::~ThumbnailCommands()
{
    state_.SetCatalogLoad({});
}

ProgressWindow* ThumbnailCommands::MsgForm3() const
{
    return state_.LongOps().Progress();
}

ThumbnailCell ThumbnailCommands::CellSize() const
{
    const GridStyle& s = parts_.Grid()->Style();
    // The screen the grid is on says how many device pixels a cell has.
    return ThumbnailCell{double(s.frameWidth), double(s.frameHeight), s.twipsPerPixelX,
                         s.twipsPerPixelY,     s.cellBackColor.rgb(), parts_.Grid()->devicePixelRatioF()};
}

void ThumbnailCommands::LoadThumbnailsFromCatalog()
{
    CatalogLoadFeedback feedback;
    feedback.progress = ProgressOnBar(parts_.ProgressBar1());
    feedback.status = [this](const QString& t) { Status(t); };
    stored_.Load(state_.Paths().catalogPath, state_.CurrentFolder(), state_.Listing(), CellSize(), feedback);
    if (std::exchange(runDue_, false))
        // Begun from the event loop, once whatever opened the folder is done.
        QTimer::singleShot(0, this, &ThumbnailCommands::RunOnOpen);
}

void ThumbnailCommands::RunOnOpen()
{
    if (!state_.Options().thumbsOnOpen || state_.Listing().IsEmpty() || state_.LongOps().Running()) {
        emit runOnOpenEnded();
        return;
    }
    // The pointer stays as it is: the user goes on browsing meanwhile.
    LongOperation op(state_.LongOps(),
                     {std::nullopt, QStringLiteral("サムネイル作成中．．．"), true, true, false, true});
    if (op.Started()) {
        onOpen_ = &op;
        MakeCells(ThumbnailPick::MissingOrStale, &op, true);
        onOpen_ = nullptr;
    }
    op.Finish();
    emit runOnOpenEnded();
}

void ThumbnailCommands::CatalogReplaced()
{
    stored_.CatalogReplaced(state_.Paths().catalogPath);
}

void ThumbnailCommands::Status(const QString& text)
{
    parts_.StatusBar1()->SetText(2, text);
}

void ThumbnailCommands::ThumbSakusei()
{
    if (state_.Listing().IsEmpty())
        return;
    LongOperation op(state_.LongOps(),
                     {Qt::BusyCursor, QStringLiteral("サムネイル作成中．．．"), true, true});
    if (!op.Started())
        return;
    op.ShowProgress(4, ProgressWindow::kHeightPlain);
    BuildThumbnails(op);
}

void ThumbnailCommands::ThumbSakuseiRenzoku()
{
    LongOperation op(state_.LongOps(),
                     {Qt::BusyCursor, QStringLiteral("連続サムネイル作成中．．．"), true, true});
    if (!op.Started())
        return;
    op.ShowProgress(4, ProgressWindow::kHeightPlain);
    try {
        FolderTree* tree = parts_.Tree();
        QTreeWidgetItem* item = tree->currentItem();
        if (!item)
            throw TarnivoError(QStringLiteral("フォルダが選択されていません。"));
        const WalkBounds bounds = tree->WalkBoundsFrom(item);
        bool more = VisitFolder(item, op);
        while (more && op.KeepGoing()) {
            // The run passes links to folders by: it never makes thumbnails through one.
            do
                item = tree->NextInWalk(item, bounds);
            while (item && tree->IsFolderLink(item));
            if (!item)
                break;
            more = VisitFolder(item, op);
            QCoreApplication::processEvents();
        }
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("ThumbSakuseiRenzoku") + e.Description());
    }
}

bool ThumbnailCommands::VisitFolder(QTreeWidgetItem* item, const LongOperation& operation)
{
    parts_.Tree()->setCurrentItem(item);
    // The node click lists the folder, builds the grid and loads the catalog.
    parts_.NodeClick(item);
    parts_.Window()->setCursor(Qt::BusyCursor);
    return BuildThumbnails(operation);
}

bool ThumbnailCommands::BuildThumbnails(const LongOperation& operation)
{
    ProgressWindow* progress = MsgForm3();
    progress->SetPercent1(0);
    progress->setWindowTitle(state_.CurrentFolder());
    progress->update();
    progress->show();
    const bool ok = MakeCells(ThumbnailPick::MissingOrStale, &operation);
    progress->SetPercent1(0);
    progress->setWindowTitle(QStringLiteral("      "));
    progress->Label1()->clear();
    progress->update();
    return ok;
}

void ThumbnailCommands::ThumbSakuseiKobetu()
{
    LongOperation op(state_.LongOps(),
                     {Qt::BusyCursor, QStringLiteral("サムネイル作成中．．．"), false, false});
    if (!op.Started())
        return;
    MakeCells(ThumbnailPick::Selected, nullptr);
}

bool ThumbnailCommands::MakeCells(ThumbnailPick pick, const LongOperation* operation, bool quiet)
{
    lastMade_ = 0;
    if (parts_.Grid()->ShownCellCount() != state_.Listing().Count())
        return true;
    ProgressWindow* progress = MsgForm3();
    LongOperations& ops = state_.LongOps();
    ThumbnailRunFeedback feedback;
    // The selected cells are few and go to their end, unless the program ends.
    if (operation)
        feedback.work = operation->Hooks();
    else
        feedback.work.keepGoing = [&ops] { return !ops.QuitPending(); };
    if (!quiet) {
        feedback.fileStarted = [progress](const ListingEntry& file) {
            // Painted with the rest of the window while the run waits for the next
            // picture, not once more for every file.
            progress->Label1()->setText(file.fileName);
        };
        feedback.failed = [progress](const QString& path) { progress->AddFailedFile(path); };
    } else {
        ThumbnailGrid* grid = parts_.Grid();
        const int firstShown = grid->FirstVisibleCell();
        const int lastShown = grid->LastVisibleCell();
        feedback.first = [firstShown, lastShown](int cell) {
            return cell >= firstShown && cell <= lastShown;
        };
    }
    feedback.work.progress = [this, progress, quiet](qint64 done, qint64 count) {
        Status(QStringLiteral("サムネイル作成中．．．  %1 / %2").arg(done).arg(count));
        if (!quiet)
            progress->SetPercent1(double(done) / double(count) * 100.0);
        emit fileDone(int(done), int(count));
    };
    feedback.committed = [this](int cell, qint64 fileId, const QImage& picture) {
        stored_.Adopt(cell, fileId, picture);
    };
    // The window is kept answering at the pace the pipeline hands over
    // results, not painted once more for every file.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    feedback.yield = [&sinceEvents] {
        if (sinceEvents.elapsed() >= kRunEventsMs) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    };
    // Rows made before photographs were turned upright (or with the other
    // choice) are checked against their files once more.
    // The rows of pictures with a colour profile made under the other colour
    // choice are made again once, the folder then recorded as following it.
    bool recheck = false;
    bool recheckColours = false;
    if (pick == ThumbnailPick::MissingOrStale) {
        try {
            recheck = !CatalogDb::RowsFollowOrientation(state_.Paths().catalogPath);
            recheckColours =
                !CatalogDb::FolderRowsFollowColour(state_.Paths().catalogPath, state_.CurrentFolder());
        } catch (const DbError&) {
            // The run itself reports a catalog it cannot use.
        }
    }
    const QString folder = state_.CurrentFolder();
    const ThumbnailRunResult r =
        MakeCellThumbnails(state_.Paths().catalogPath, folder, state_.Listing(), parts_.Grid()->Cells(),
                           CellSize(), pick, pipeline_, feedback, recheck, recheckColours);
    lastMade_ = r.made;
    if (recheckColours && r.complete) {
        try {
            CatalogDb::RecordFolderColour(state_.Paths().catalogPath, folder);
        } catch (const DbError&) {
            // Not recorded: the next run checks the folder's files again.
        }
    }
    if (r.catalogError.isEmpty())
        return true;
    // One message for the run, however many files were still to come.
    Prompt().Message(RegisterErrorText(r.catalogError));
    return false;
}
