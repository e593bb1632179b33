#include "fileops/FileTransfer.h"

#include "app/BrowserState.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "catalog/CatalogUpkeep.h"
#include "catalog/ThumbnailStore.h"
#include "catalog/Thumbnailer.h"
#include "fileops/MsgForm.h"
#include "platform/Error.h"
#include "platform/FileCopy.h"
#include "platform/Prompter.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QListWidget>
#include <QtConcurrent>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Runs work on a worker thread; this thread paints meanwhile but takes no
// input, so nothing can start or close under the run. Its failure is thrown
// again here.
void OffThread(const std::function<void()>& work)
{
    QFutureWatcher<std::optional<QString>> watcher;
    QEventLoop loop;
    // Connected before setFuture, so work that ends at once cannot finish unnoticed.
    QObject::connect(&watcher, &QFutureWatcher<std::optional<QString>>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([work]() -> std::optional<QString> {
        // Failures cross the thread boundary as text: nullopt means success, and a description is
        // thrown again below as a plain TarnivoError, whatever its type was on the worker.
        try {
            work();
            return std::nullopt;
        } catch (const TarnivoError& e) {
            return e.Description();
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
    }));
    // Once the watcher reports finished, no later signal would call quit, so entering the loop
    // then would wait forever.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (const std::optional<QString> failure = watcher.result())
        throw TarnivoError(*failure);
}

} // namespace

FileTransfer::FileTransfer(BrowserState& state, MainWindowParts& parts, QObject* parent)
    : QObject(parent), state_(state), parts_(parts)
{
}

FileTransfer::~FileTransfer()
{
    // Destroying the report elsewhere sets the QPointer to null, and deleting null does nothing,
    // so it is not deleted twice.
    delete report_.data();
}

MsgForm* FileTransfer::ShowReport(Mode mode)
{
    if (!report_) {
        report_ = new MsgForm(parts_.Tpx(), parts_.Tpy(), parts_.Window());
        report_->onCommand1 = [this] {
            if (onReportCommand1)
                onReportCommand1();
        };
    }
    report_->setWindowTitle(mode == Mode::Copy ? QStringLiteral("ファイルのコピー")
                                               : QStringLiteral("ファイルの移動"));
    report_->show();
    report_->raise();
    report_->repaint();
    return report_;
}

QImage FileTransfer::ThumbnailOf(int cell, const QString& folder) const
{
    const QImage shown = parts_.Grid()->ShownPicture(cell);
    if (!shown.isNull())
        return shown;
    // Served from the catalog and not read yet: the row has it.
    try {
        auto db = CatalogDb::Open(state_.Paths().catalogPath);
        const auto dir = CatalogRows::FindDir(*db, folder);
        if (!dir)
            return {};
        const auto row = CatalogRows::FindFile(*db, *dir, state_.Listing()[cell].fileName);
        // With the scale it was made at, which the copy's row keeps.
        return row ? DecodeThumbnail(row->picture) : QImage();
    } catch (const TarnivoError&) {
        return {};
    }
}

bool FileTransfer::DropReplacedRows(const QString& folder, const QString& fileName) const
{
    try {
        auto db = CatalogDb::Open(state_.Paths().catalogPath);
        DbTransaction tx(*db);
        if (const auto dir = CatalogRows::FindDir(*db, folder)) {
            while (const auto row = CatalogRows::FindFile(*db, *dir, fileName))
                CatalogRows::DeleteRow(*db, row->fileId);
        }
        tx.Commit();
        return true;
    } catch (const TarnivoError& e) {
        Prompt().Message(RegisterErrorText(e.Description()));
        return false;
    }
}

bool FileTransfer::Run(Mode mode, const QString& sourceFolder, const QString& destinationFolder)
{
    ThumbnailGrid* grid = parts_.Grid();
    const FolderListing& listing = state_.Listing();
    std::vector<WorkItem> work;
    const int count = qMin(listing.Count(), grid->ShownCellCount());
    for (int i = 0; i < count; ++i)
        if (grid->Cells().IsSelected(i))
            work.push_back({sourceFolder + listing[i].fileName, listing[i].fileName, i});
    return Transfer(mode, sourceFolder, destinationFolder, work);
}

bool FileTransfer::CopyOutsideFiles(const QStringList& files, const QString& destinationFolder)
{
    std::vector<WorkItem> work;
    for (const QString& path : files) {
        const int slash = int(path.lastIndexOf(QLatin1Char('/')));
        if (slash < 0 || slash == path.size() - 1)
            continue;
        work.push_back({path, path.mid(slash + 1), -1});
    }
    if (work.empty())
        return true;
    const QString& first = work.front().sourcePath;
    const QString sourceFolder = first.left(first.lastIndexOf(QLatin1Char('/')) + 1);
    const bool completed = Transfer(Mode::Copy, sourceFolder, destinationFolder, work);
    // The copies belong in the grid when they went into the folder it shows.
    if (destinationFolder == state_.CurrentFolder()) {
        try {
            state_.ListFolder(destinationFolder);
            parts_.ShowListingInGrid();
        } catch (const TarnivoError& e) {
            Prompt().Message(QStringLiteral("ﾌｧｲﾙｺﾋﾟｰ  ") + e.Description());
        }
    }
    return completed;
}

bool FileTransfer::Transfer(Mode mode, const QString& sourceFolder, const QString& destinationFolder,
                            const std::vector<WorkItem>& work)
{
    const bool move = mode == Mode::Move;
    const QString label = move ? QStringLiteral("ﾌｧｲﾙ移動  ") : QStringLiteral("ﾌｧｲﾙｺﾋﾟｰ  ");
    const QString clash = move ? QStringLiteral("が移動先ディレクトリに存在します。")
                               : QStringLiteral("がコピー先ディレクトリに存在します。");

    MsgForm* report = ShowReport(mode);
    parts_.Window()->setEnabled(false);
    // A report still open from the last run starts over: its "完了！" and
    // its names belonged to that run.
    report->Label2()->hide();
    report->List1()->clear();
    report->List2()->clear();
    report->Label4()->setText(sourceFolder);
    report->Label5()->setText(destinationFolder);

    ThumbnailGrid* grid = parts_.Grid();
    const FolderListing& listing = state_.Listing();
    for (const WorkItem& item : work)
        report->List1()->addItem(item.fileName);
    report->List1()->repaint();
    const QString catalogPath = state_.Paths().catalogPath;
    // The copies' rows go through one writer for the run, committed in
    // batches: a commit per file would wait for the disk each time. The
    // first catalog failure is shown once; the files go on being copied.
    std::unique_ptr<ThumbnailStore> store;
    bool registering = !catalogPath.isEmpty();
    auto registerCopy = [&](const ListingEntry& entry, const QImage& thumbnail) {
        if (!registering || thumbnail.isNull())
            return;
        try {
            if (!store)
                store = std::make_unique<ThumbnailStore>(catalogPath, destinationFolder);
            store->Store(entry, EncodeThumbnail(thumbnail), QSize(entry.picWidth, entry.picHeight));
        } catch (const TarnivoError& e) {
            registering = false;
            Prompt().Message(RegisterErrorText(e.Description()));
        }
    };
    auto commitCopies = [&] {
        if (!store || !registering)
            return;
        try {
            store->Commit();
        } catch (const TarnivoError& e) {
            registering = false;
            Prompt().Message(RegisterErrorText(e.Description()));
        }
        store.reset();
    };
    report->SetRunning(true);
    bool completed = true;
    for (size_t k = 0; k < work.size(); ++k) {
        const WorkItem& item = work[k];
        const bool fromGrid = item.cell >= 0;
        const ListingEntry entry = fromGrid ? listing[item.cell] : ListingEntry();
        report->List1()->setCurrentRow(int(k));
        const QString& sourcePath = item.sourcePath;
        const QString targetPath = destinationFolder + item.fileName;
        const bool hasThumbnail = fromGrid && grid->Cells().HasPicture(item.cell);
        bool replacing = false;
        QImage thumbnail;
        try {
            // Whatever the file system finds at the name: on a case-blind one
            // that includes the name in another letter case.
            if (KindAtPath(targetPath) == PathKind::File) {
                if (Prompt().Question(
                        item.fileName + QStringLiteral("\r") + clash + QStringLiteral("\r上書きしますか？"),
                        Prompter::Buttons::YesNo, Prompter::Icon::Exclamation) != Prompter::Answer::Yes)
                    continue;
                replacing = true;
            }
            if (!move && hasThumbnail)
                thumbnail = ThumbnailOf(item.cell, sourceFolder);
            OffThread([&] {
                if (move)
                    MoveFileTo(sourcePath, targetPath);
                else
                    CopyFileTo(sourcePath, targetPath);
            });
        } catch (const TarnivoError& e) {
            report->SetRunning(false);
            // What was copied before keeps its rows.
            commitCopies();
            Prompt().Message(label + e.Description());
            completed = false;
            break;
        }
        if (move)
            report->MarkMoved(int(k));
        report->AddDone(item.fileName);
        report->repaint();
        if (!fromGrid) {
            // A file of another program keeps the row its own folder has, as
            // a copied cell does; a file without one leaves no row of the
            // file it replaced.
            commitCopies();
            if (registering) {
                const QString fromFolder = sourcePath.left(sourcePath.size() - item.fileName.size());
                try {
                    if (CatalogUpkeep::CarryFileRows(
                            catalogPath, {{fromFolder, destinationFolder, item.fileName, true}}) == 0 &&
                        replacing && !DropReplacedRows(destinationFolder, item.fileName))
                        registering = false;
                } catch (const TarnivoError& e) {
                    registering = false;
                    Prompt().Message(RegisterErrorText(e.Description()));
                }
            }
            continue;
        }
        if (!hasThumbnail)
            continue;
        parts_.Window()->setCursor(Qt::WaitCursor);
        if (!move && grid->Cells().IsStale(item.cell)) {
            // The row describes the file as it was: the copy gets it as it
            // is (its old date and size), so it shows stale there too.
            commitCopies();
            if (registering) {
                try {
                    CatalogUpkeep::CarryFileRows(catalogPath,
                                                 {{sourceFolder, destinationFolder, item.fileName, true}});
                } catch (const TarnivoError& e) {
                    registering = false;
                    Prompt().Message(RegisterErrorText(e.Description()));
                }
            }
        } else if (!move) {
            registerCopy(entry, thumbnail);
        } else if (!replacing || DropReplacedRows(destinationFolder, item.fileName)) {
            CatalogUpkeep::RelinkThumbnail(catalogPath, item.fileName, destinationFolder, sourceFolder);
        }
        parts_.Window()->unsetCursor();
    }
    commitCopies();
    report->SetRunning(false);
    if (completed) {
        report->Label2()->show();
        if (move) {
            try {
                state_.ListFolder(sourceFolder);
                parts_.ShowListingInGrid();
            } catch (const TarnivoError& e) {
                Prompt().Message(label + e.Description());
            }
        }
    }
    parts_.Tree()->SetDropHighlight(nullptr);
    return completed;
}
