#pragma once

#include "platform/WorkHooks.h"

#include <QString>
#include <QStringList>
#include <functional>

// The folder move and copy of the folder menu: the folder source goes into
// the folder destination, as destination/<its name>. A move within one file
// system is one rename when nothing of that name is there yet. Otherwise the
// tree is walked (links are copied as links, never followed; another volume
// or file system inside is not entered), a file already at a target path is
// replaced only after the overwrite question, and a move across file systems
// copies everything first, checks the copies and only then removes the
// originals. A failure throws TarnivoError: what is done stays done, no half
// file is left, and no original is removed whose copy is not complete.
class FolderTransfer
{
public:
    struct Request
    {
        QString source;      // ends in '/'
        QString destination; // ends in '/'
        bool move = false;
        QStringList roots; // the tree's volume roots, each ending in '/'
    };
    struct Hooks
    {
        // Before each file: keepGoing (false stops before it), the status
        // with its path, and the progress of the files done of all.
        WorkHooks work;
        std::function<void(const QString& path)> passedBy; // entries that could not go
    };
    struct Outcome
    {
        bool oneRename = false; // the whole folder went by one rename
        int files = 0;          // files (and links) copied or moved
        int declined = 0;       // clashes answered "No"
        int passedBy = 0;       // special files, folders of other file systems
        bool stopped = false;
        QString target; // destination + name + '/'
    };

    static Outcome Run(const Request& request, const Hooks& hooks);

    // The overwrite question for a clash (file name, the place, "上書きしますか？").
    static QString OverwriteQuestion(const QString& fileName, bool move);
};
