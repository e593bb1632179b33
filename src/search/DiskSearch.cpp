/*
 * Walks a folder tree and hands the sink the files that pass the name, size and date tests,
 * cheapest first, so a file is measured only once its name fits.
 */
#include "platform/LocalTime.h"
#include "platform/NamePattern.h"
#include "platform/TreeWalk.h"
#include "search/Searches.h"

#include <optional>

bool SearchFolder(const QString& folder, const SearchCriteria& c, const SearchSink& sink,
                  const DiskWalkSteps& steps)
{
    RefreshLocalTimeZone();
    const std::optional<NamePattern> pattern =
        c.byName ? std::optional<NamePattern>(c.pattern) : std::nullopt;
    TreeWalkSteps walk;
    walk.mayEnter = steps.mayEnter;
    walk.folderOpened = steps.folderOpened;
    walk.folderDone = steps.folderDone;
    walk.keepGoing = sink.work.keepGoing;
    walk.file = [&](const QString& in, const WalkFile& file) {
        if (pattern && !pattern->Matches(file.Name()))
            return;
        qint64 size = 0, secs = 0;
        // A file that can't be measured is passed over; the return leaves this callback, not the
        // walk.
        if (!file.Measure(size, secs))
            return;
        if (c.bySize && (double(size) < c.lower || size > c.upper))
            return;
        // Dates are converted only for files that passed the other tests.
        const QDateTime local = LocalDateTime(secs);
        // The bounds are wall-clock seconds, so the zone's offset is added: 1000 at UTC+9 becomes
        // 33400.
        const WallSeconds wall = secs + local.offsetFromUtc();
        if (c.byDate && (wall > c.end || wall < c.start))
            return;
        sink.take(FoundFile{file.Name(), in, size, wall});
    };
    return WalkTree(folder, walk);
}
