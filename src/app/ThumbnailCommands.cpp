#include "app/ThumbnailCommands.h"

#include "app/FileSelect.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/ThumbnailStore.h"
#include "platform/Error.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace {

// Decodes asked for ahead of the cell being applied, per worker thread.
constexpr int kAheadPerThread = 4;

} // namespace

ThumbnailCommands::ThumbnailCommands(FileSelect& window)
    : QObject(&window), w_(window), msgForm3_(new ProgressWindow(window.Tpx(), window.Tpy(), &window)),
      stored_(window.Grid())
{
    msgForm3_->onStop = [this] { w_.SetRunFlag(false); };
    const auto wire = [this](const char* name, void (ThumbnailCommands::*command)()) {
        if (QAction* a = w_.Menus().Action(QLatin1String(name))) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
        }
    };
    wire("ThumbSakusei", &ThumbnailCommands::ThumbSakusei);
    wire("ThumbSakuseiRenzoku", &ThumbnailCommands::ThumbSakuseiRenzoku);
    wire("ThumbSakuseiKobetu", &ThumbnailCommands::ThumbSakuseiKobetu);
    w_.loadThumbnailsHook = [this] { LoadThumbnailsFromCatalog(); };
}

ThumbnailCommands::~ThumbnailCommands()
{
    w_.loadThumbnailsHook = nullptr;
}

ThumbnailCell ThumbnailCommands::CellSize() const
{
    const GridStyle& s = w_.Grid()->Style();
    return ThumbnailCell{double(s.frameWidth), double(s.frameHeight), s.twipsPerPixelX, s.twipsPerPixelY};
}

void ThumbnailCommands::LoadThumbnailsFromCatalog()
{
    CatalogLoadFeedback feedback;
    feedback.progressBar = w_.ProgressBar1();
    feedback.status = [this](const QString& t) { Status(t); };
    stored_.Load(w_.Paths().catalogPath, w_.CurrentFolder(), w_.Listing(), CellSize(), feedback);
}

void ThumbnailCommands::Busy(bool on)
{
    if (on)
        w_.setCursor(Qt::BusyCursor);
    else
        w_.unsetCursor();
}

void ThumbnailCommands::Status(const QString& text)
{
    w_.StatusBar1()->SetText(2, text);
}

void ThumbnailCommands::ShowProgressWindow()
{
    // Placed at the size it had, then made short with an empty list.
    msgForm3_->PlaceOnScreen(4);
    msgForm3_->show();
    msgForm3_->raise();
    msgForm3_->SetHeightTwips(ProgressWindow::kHeightPlain);
    msgForm3_->List1()->clear();
    msgForm3_->Command2()->hide();
    msgForm3_->update();
}

void ThumbnailCommands::ThumbSakusei()
{
    if (w_.Listing().IsEmpty())
        return;
    if (!w_.BeginLongOperation())
        return;
    ShowProgressWindow();
    w_.SetStopButtonRunning(true);
    Busy(true);
    Status(QStringLiteral("サムネイル作成中．．．"));
    w_.SetRunFlag(true);
    BuildThumbnails();
    w_.SetRunFlag(false);
    Busy(false);
    Status(QString());
    w_.SetStopButtonRunning(false);
    if (msgForm3_->Command2()->isHidden())
        msgForm3_->hide();
    w_.EndLongOperation();
}

void ThumbnailCommands::ThumbSakuseiRenzoku()
{
    if (!w_.BeginLongOperation())
        return;
    ShowProgressWindow();
    w_.SetStopButtonRunning(true);
    Busy(true);
    Status(QStringLiteral("連続サムネイル作成中．．．"));
    w_.SetRunFlag(true);
    try {
        QTreeWidgetItem* item = w_.Tree()->currentItem();
        if (!item)
            throw TarnivoError(QStringLiteral("フォルダが選択されていません。"));
        const WalkBounds bounds = w_.Tree()->WalkBoundsFrom(item);
        VisitFolder(item);
        while (w_.RunFlag()) {
            item = NextFolderNode(item, bounds);
            if (!item)
                break;
            VisitFolder(item);
            QCoreApplication::processEvents();
        }
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("ThumbSakuseiRenzoku") + e.Description());
    }
    Busy(false);
    Status(QString());
    w_.SetRunFlag(false);
    w_.SetStopButtonRunning(false);
    if (msgForm3_->Command2()->isHidden())
        msgForm3_->hide();
    w_.EndLongOperation();
}

void ThumbnailCommands::VisitFolder(QTreeWidgetItem* item)
{
    w_.Tree()->setCurrentItem(item);
    // The node click lists the folder, builds the grid and loads the catalog.
    w_.NodeClick(item);
    Busy(true);
    BuildThumbnails();
}

QTreeWidgetItem* ThumbnailCommands::NextFolderNode(QTreeWidgetItem* item, const WalkBounds& bounds) const
{
    // The run passes links to folders by: it never makes thumbnails through one.
    FolderTree* tree = w_.Tree();
    QTreeWidgetItem* next = tree->NextInWalk(item, bounds);
    while (next && tree->IsFolderLink(next))
        next = tree->NextInWalk(next, bounds);
    return next;
}

void ThumbnailCommands::BuildThumbnails()
{
    msgForm3_->SetPercent1(0);
    msgForm3_->setWindowTitle(w_.CurrentFolder());
    msgForm3_->update();
    msgForm3_->show();
    MakeCells(Pick::MissingOrStale);
    msgForm3_->SetPercent1(0);
    msgForm3_->setWindowTitle(QStringLiteral("      "));
    msgForm3_->Label1()->clear();
    msgForm3_->update();
}

void ThumbnailCommands::ThumbSakuseiKobetu()
{
    if (!w_.BeginLongOperation())
        return;
    Busy(true);
    Status(QStringLiteral("サムネイル作成中．．．"));
    MakeCells(Pick::Selected);
    Busy(false);
    Status(QString());
    w_.EndLongOperation();
}

void ThumbnailCommands::MakeCells(Pick pick)
{
    lastMade_ = 0;
    FolderListing& listing = w_.Listing();
    ThumbnailGrid& grid = *w_.Grid();
    // Everything the rows are made of is taken now: the folder, and each
    // file's path, name, date and size as listed.
    const QString folder = w_.CurrentFolder();
    const std::vector<ListingEntry> files = listing.entries;
    const int n = int(files.size());
    const ThumbnailCell cell = CellSize();
    if (n == 0 || grid.ShownCellCount() != n)
        return;

    std::vector<int> todo;
    for (int i = 0; i < n; ++i) {
        // A file of another folder is never stored under this one.
        if (files[size_t(i)].fullPath != folder + files[size_t(i)].fileName)
            continue;
        const bool wanted =
            pick == Pick::Selected ? grid.IsSelected(i) : (grid.IsFrameStale(i) || !grid.HasPicture(i));
        if (wanted)
            todo.push_back(i);
    }
    if (todo.empty())
        return;

    // The cell still shows the file the run decoded.
    const auto sameCell = [&](int i) {
        return i < listing.Count() && grid.ShownCellCount() == listing.Count() &&
               listing[i].fullPath == files[size_t(i)].fullPath;
    };

    ThumbnailStore store(w_.Paths().catalogPath, folder);
    // Once a batch is in the catalog its cells are served from there, so a
    // run over a large folder holds only a batch of pictures and the cache.
    struct Pending
    {
        int cell;
        qint64 fileId;
    };
    std::vector<Pending> pending;
    store.onCommitted = [&] {
        for (const Pending& p : pending)
            if (sameCell(p.cell) && !grid.StoredPicture(p.cell).isNull())
                stored_.Adopt(p.cell, p.fileId, grid.StoredPicture(p.cell));
        pending.clear();
    };
    pipeline_.Cancel();
    const int ahead = std::max(2, pipeline_.ThreadCount() * kAheadPerThread);
    size_t requested = 0;
    const auto requestAhead = [&](size_t from) {
        requested = std::max(requested, from);
        while (requested < todo.size() && requested < from + size_t(ahead)) {
            const int i = todo[requested++];
            if (PictureKindOf(files[size_t(i)].fileName) == 1)
                pipeline_.Request(i, files[size_t(i)].fullPath, cell);
        }
    };

    const bool counted = pick == Pick::MissingOrStale;
    for (size_t k = 0; k < todo.size(); ++k) {
        if (counted && !w_.RunFlag())
            break;
        const int i = todo[k];
        const ListingEntry& file = files[size_t(i)];
        requestAhead(k);
        if (counted) {
            msgForm3_->Label1()->setText(file.fileName);
            msgForm3_->Label1()->repaint();
        }

        ThumbnailPipeline::Result r;
        if (PictureKindOf(file.fileName) == 1) {
            if (!pipeline_.Wait(i))
                break; // the program is ending
            r = pipeline_.Take(i);
        } else {
            r.made = MakeThumbnail(file.fullPath, cell);
            if (r.made.ok)
                r.png = EncodeThumbnail(r.made.thumbnail);
        }
        const bool made = r.made.ok && !r.png.isEmpty();

        if (sameCell(i)) {
            if (made) {
                grid.SetCellPicture(i, r.made.thumbnail);
                listing[i].picWidth = r.made.pictureSize.width();
                listing[i].picHeight = r.made.pictureSize.height();
            } else {
                // A picture that cannot be decoded leaves its cell empty.
                grid.ClearCellPicture(i);
                listing[i].picWidth = 0;
                listing[i].picHeight = 0;
            }
            grid.SetFrameStale(i, false);
            grid.Select(i, false);
            if (counted)
                grid.RefreshCaption(i);
        }
        if (!made)
            msgForm3_->AddFailedFile(file.fullPath);
        if (counted) {
            Status(QStringLiteral("サムネイル作成中．．．  %1 / %2").arg(i + 1).arg(n));
            msgForm3_->SetPercent1(double(i + 1) / n * 100.0);
        }
        if (made) {
            ++lastMade_;
            try {
                const qint64 id = store.Store(file, r.png, r.made.pictureSize);
                if (sameCell(i))
                    pending.push_back({i, id});
            } catch (const DbError& e) {
                Prompt().Message(RegisterErrorText(e.Description()));
            }
        }
        QCoreApplication::processEvents();
    }
    pipeline_.Cancel();
    try {
        store.Commit();
    } catch (const DbError& e) {
        Prompt().Message(RegisterErrorText(e.Description()));
    }
    store.onCommitted = nullptr;
}
