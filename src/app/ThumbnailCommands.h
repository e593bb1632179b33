#pragma once

#include "catalog/CatalogLoader.h"
#include "catalog/ThumbnailPipeline.h"
#include "catalog/ThumbnailRun.h"
#include "catalog/Thumbnailer.h"

#include <QObject>
#include <QString>

class BrowserState;
class MainWindowParts;
class LongOperation;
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
    // buttons, and becomes the state's catalog load.
    ThumbnailCommands(BrowserState& state, MainWindowParts& parts);
    ~ThumbnailCommands() override;

    void ThumbSakusei();
    void ThumbSakuseiRenzoku();
    void ThumbSakuseiKobetu();

    // Fills the grid from the catalog. Throws DbError to the caller.
    void LoadThumbnailsFromCatalog();
    // Nothing read from the old catalog is served again.
    void CatalogReplaced();

    ProgressWindow* MsgForm3() const;
    CatalogThumbnails& Stored() { return stored_; }
    // The cell size the thumbnails are made for, from the grid's frame.
    ThumbnailCell CellSize() const;

    // Files made by the last run (for the benchmark's and tests' figures).
    int LastRunMade() const { return lastMade_; }

    // The run a folder's opening starts when the option asks for it: the
    // missing and stale cells, those in view first, without the progress
    // window; the stop button ends it, and a folder opened or the listing
    // changed meanwhile stops it after the file in work.
    void RunOnOpen();
    bool RunningOnOpen() const { return onOpen_ != nullptr; }

signals:
    // A run begun on opening a folder has ended (made, stopped or refused).
    void runOnOpenEnded();
    // A counted run finished a file (made or failed): cell cellDone - 1 of
    // count. Sent from inside the run, so a stop asked for here ends it after
    // this file.
    void fileDone(int cellDone, int count);

private:
    // The current folder's cells of the pick; false when the run must end
    // (the catalog cannot be written).
    // quiet: no progress window and no list of failures (a run on opening),
    // the cells in view made first.
    bool MakeCells(ThumbnailPick pick, const LongOperation* operation, bool quiet = false);
    // The current folder's missing and stale cells, while the run goes on.
    bool BuildThumbnails(const LongOperation& operation);
    void Status(const QString& text);
    bool VisitFolder(QTreeWidgetItem* item, const LongOperation& operation);

    BrowserState& state_;
    MainWindowParts& parts_;
    ThumbnailPipeline pipeline_;
    CatalogThumbnails stored_;
    int lastMade_ = 0;
    // The listing changed with the option on: a run is due after the load.
    bool runDue_ = false;
    LongOperation* onOpen_ = nullptr;
};
