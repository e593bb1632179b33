#pragma once

#include "platform/WorkHooks.h"
#include "search/SearchCriteria.h"
#include "search/SearchResults.h"

#include <functional>

// Where a search hands its finds and asks whether to go on.
struct SearchSink
{
    std::function<void(FoundFile&& file)> take;
    // keepGoing is asked after every row or entry and before every subfolder:
    // the dialog lets the event loop run and answers SearchRunning.
    WorkHooks work;
};

// The catalog search: the rows of DirTBL joined with 画像TBL that meet every
// condition, every value bound. Throws DbError (also when the catalog cannot
// be opened).
void SearchCatalog(const QString& catalogPath, const SearchCriteria& criteria, const SearchSink& sink);

// The disk search's walk from a start folder.
struct DiskWalkSteps
{
    // A folder is searched now ("検索中 -> " + folder).
    std::function<void(const QString& folder)> folderOpened;
    // A folder and everything below it are done.
    std::function<void(const QString& folder)> folderDone;
    // Whether the walk may go into a subfolder on file system device.
    std::function<bool(const QString& folder, quint64 device)> mayEnter;
};

// SearchFolder: every file under folder (its own files before its
// subfolders', depth first) that meets the criteria. False when folder
// cannot be read.
bool SearchFolder(const QString& folder, const SearchCriteria& criteria, const SearchSink& sink,
                  const DiskWalkSteps& steps = {});
