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
// originals. A rename refused with EXDEV (two mounts of one file system, a
// bind mount) is a move across file systems. A failure throws TarnivoError:
// what is done stays done, no half file is left, and no original is removed
// whose copy is not complete.
//
// The "never into itself" guard looks at the destination's real path, links
// resolved. Each folder the run makes gets its source folder's mode and
// times (and, in a move, its owner where the process may): it is made open
// to its owner alone, and the modes and times are set once its contents are
// in, deepest first, also when the run stops or fails.
//
// With a catalog path, a move carries the catalog: one rename carries the
// folder's rows and every row below it in one transaction (and is undone
// when the catalog refuses, so the two never disagree); a file moved by
// itself takes its row along; a file copied whose original stays (a move
// across file systems that was stopped) gets a copy of its row, as a file
// copy does. A copy registers nothing: a copied folder has no catalog rows.
class FolderTransfer
{
public:
    struct Request
    {
        QString source;      // ends in '/'
        QString destination; // ends in '/'
        bool move = false;
        QStringList roots;   // the tree's volume roots, each ending in '/'
        QString catalogPath; // empty: the catalog is not touched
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
        int moved = 0;          // of those, moved: no longer at the source
        int declined = 0;       // clashes answered "No"
        int passedBy = 0;       // special files, folders of other file systems
        bool stopped = false;
        QString target; // destination + name + '/'
    };

    static Outcome Run(const Request& request, const Hooks& hooks);

    // What the user is told after a run that was stopped or that left some
    // items where they were (declined or passed by): how many files were
    // done, and where they and the others are. Empty when there is nothing
    // to tell (a run that went through whole, one rename).
    static QString EndNote(const Outcome& outcome, bool move, const QString& source);

    // The overwrite question for a clash (file name, the place, "上書きしますか？").
    static QString OverwriteQuestion(const QString& fileName, bool move);
};
