#pragma once

#include "browse/FolderListing.h"
#include "catalog/Thumbnailer.h"
#include "platform/WorkHooks.h"

#include <QImage>
#include <QString>
#include <functional>

class GridCells;
class ThumbnailPipeline;

// Which cells a run makes: the missing and stale ones (counted, with
// progress, stopping on RunFlag) or the selected ones.
enum class ThumbnailPick
{
    MissingOrStale,
    Selected
};

// What a run tells and asks while it works; every member may be empty.
struct ThumbnailRunFeedback
{
    // keepGoing is asked before each file (false ends the run after the file
    // in work); a counted run's progress follows each file, as the cell done
    // (cell + 1) of the listing's count.
    WorkHooks work;
    // A counted run: the file about to be made.
    std::function<void(const ListingEntry& file)> fileStarted;
    // A file without a thumbnail: it could not be decoded, or its row was
    // lost when the catalog could not be written.
    std::function<void(const QString& fullPath)> failed;
    // A made thumbnail whose row reached the catalog, for the picture source
    // to serve from there on.
    std::function<void(int cell, qint64 fileId, const QImage& picture)> committed;
    // After each file, so the window stays responsive.
    std::function<void()> yield;
    // The cells to make before the others (those in view); the others follow
    // in listing order. A counted run's progress then counts files done of
    // the files to make.
    std::function<bool(int cell)> first;
};

struct ThumbnailRunResult
{
    int made = 0;
    // The first failure to write the catalog; the run ended there. Empty
    // when every row was stored.
    QString catalogError;
    // The run went through every file it was to make (not stopped).
    bool complete = false;
};

// Makes and stores the thumbnails of the picked cells of listing (the files of
// folder, shown by cells). Pictures are decoded on the pipeline's workers and
// applied here in listing order; each made cell gets its picture, its picture
// size in the listing, no stale mark and no selection. A cell that no longer
// shows the file the run took (the listing changed meanwhile) is left alone,
// and a row is stored only under folder and only for a file of folder. The
// first catalog failure ends the run; the rows of the batch it lost are
// reported as failed.
//
// recheckSizes (rows made before photographs were turned upright, or with the
// other choice): a missing-or-stale run also makes again each cell whose
// recorded picture size is not the size its file shows at now, as a picture
// on its side has. recheckColours (rows made under the other colour choice):
// it also makes again each cell whose file may carry a colour profile.
ThumbnailRunResult MakeCellThumbnails(const QString& catalogPath, const QString& folder,
                                      FolderListing& listing, GridCells& cells, const ThumbnailCell& cell,
                                      ThumbnailPick pick, ThumbnailPipeline& pipeline,
                                      const ThumbnailRunFeedback& feedback, bool recheckSizes = false,
                                      bool recheckColours = false);
