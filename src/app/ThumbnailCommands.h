#pragma once

#include "catalog/CatalogLoader.h"
#include "catalog/ThumbnailPipeline.h"
#include "catalog/Thumbnailer.h"

#include <QObject>
#include <QString>

class FileSelect;
class ProgressWindow;
class QTreeWidgetItem;
class WalkBounds;

// The thumbnail commands of the main window: the current folder
// ("ThumbSakusei", btnThumbSakusei), the continuous run through the tree
// ("ThumbSakuseiRenzoku", btnThumbSakuseiRenzoku) and the selected cells
// ("ThumbSakuseiKobetu"), with the progress window MsgForm3; and the catalog
// load that the window runs after every rebuild of the grid.
//
// Pictures are decoded on worker threads while this thread applies the
// results in listing order and keeps the event loop running, so the stop
// button and "中断" work; a stop ends the run after the file in work. A run
// stores rows only under the folder it started on, each with the name, date
// and size of the file whose picture it holds.
class ThumbnailCommands : public QObject
{
    Q_OBJECT
public:
    // Connects and enables the three menu actions and the two toolbar
    // buttons, and sets the window's loadThumbnailsHook.
    explicit ThumbnailCommands(FileSelect& window);
    ~ThumbnailCommands() override;

    void ThumbSakusei();
    void ThumbSakuseiRenzoku();
    void ThumbSakuseiKobetu();

    // The current folder's missing and stale cells, while RunFlag is True.
    // The caller raises RunFlag and places the progress window.
    void BuildThumbnails();

    // Fills the grid from the catalog. Throws DbError to the caller.
    void LoadThumbnailsFromCatalog();

    ProgressWindow* MsgForm3() const { return msgForm3_; }
    CatalogThumbnails& Stored() { return stored_; }
    // The cell size the thumbnails are made for, from the grid's frame.
    ThumbnailCell CellSize() const;

    // Files made by the last run (for the benchmark's and tests' figures).
    int LastRunMade() const { return lastMade_; }

private:
    enum class Pick
    {
        MissingOrStale,
        Selected
    };
    void MakeCells(Pick pick);
    void ShowProgressWindow();
    void Busy(bool on);
    void Status(const QString& text);
    void VisitFolder(QTreeWidgetItem* item);
    QTreeWidgetItem* NextFolderNode(QTreeWidgetItem* item, const WalkBounds& bounds) const;

    FileSelect& w_;
    ProgressWindow* msgForm3_;
    ThumbnailPipeline pipeline_;
    CatalogThumbnails stored_;
    int lastMade_ = 0;
};
