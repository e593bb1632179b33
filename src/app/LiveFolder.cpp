#include "app/LiveFolder.h"

#include "app/BrowserState.h"
#include "app/LongOperation.h"
#include "app/MainWindowParts.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "codecs/FileKind.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// A change that arrives alone is shown this soon; during a burst the
// updates are spaced further apart, so the grid is laid out a few times, not
// once per file, and is still up to date within a second of the last one.
constexpr int kGatherMs = 120;
constexpr int kBurstGatherMs = 600;

bool Within(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor)
{
    for (; node; node = node->parent()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

} // namespace

LiveFolder::LiveFolder(BrowserState& state, MainWindowParts& parts, QObject* parent)
    : QObject(parent), state_(state), parts_(parts), watch_(this)
{
    clock_.start();
    gather_.setSingleShot(true);
    connect(&gather_, &QTimer::timeout, this, &LiveFolder::Apply);
    connect(&watch_, &FolderWatch::changed, this, &LiveFolder::OnChanges);
    connect(&state_, &BrowserState::folderChanged, this, [this] {
        // What was gathered for the last folder means nothing here.
        writing_.clear();
        movedOut_.clear();
        renamed_.clear();
        anchor_.clear();
        filesDirty_ = false;
        RewatchSoon();
    });
    if (FolderTree* tree = parts_.Tree()) {
        connect(tree, &QTreeWidget::itemExpanded, this, [this, tree](QTreeWidgetItem* item) {
            RewatchSoon();
            // Children read before the node was folded may be out of date.
            if (item->childCount() > 0 && !Busy()) {
                treeDirty_.insert(tree->FolderOf(item));
                Schedule();
            }
        });
        connect(tree, &QTreeWidget::itemCollapsed, this, &LiveFolder::RewatchSoon);
    }
    if (state_.HasLongOperations()) {
        // Nothing is changed under a running operation; it is caught up after.
        connect(&state_.LongOps(), &LongOperations::finished, this, [this] {
            if (std::exchange(rewatchPending_, false))
                Rewatch();
            if (filesDirty_ || !treeDirty_.isEmpty())
                Schedule();
        });
    }
    Rewatch();
}

LiveFolder::~LiveFolder() = default;

bool LiveFolder::IsLive() const
{
    return !state_.CurrentFolder().isEmpty() && watch_.IsWatched(state_.CurrentFolder());
}

QList<QTreeWidgetItem*> LiveFolder::ExpandedNodes() const
{
    QList<QTreeWidgetItem*> out;
    FolderTree* tree = parts_.Tree();
    if (!tree)
        return out;
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pending.append(tree->topLevelItem(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeLast();
        if (!item->isExpanded())
            continue;
        out.append(item);
        for (int i = 0; i < item->childCount(); ++i)
            pending.append(item->child(i));
    }
    return out;
}

bool LiveFolder::Busy() const
{
    return state_.HasLongOperations() && state_.LongOps().Running();
}

void LiveFolder::RewatchSoon()
{
    // A walk opens folder after folder: the watches follow once, at its end.
    if (Busy())
        rewatchPending_ = true;
    else
        Rewatch();
}

void LiveFolder::Rewatch()
{
    QStringList folders;
    if (!state_.CurrentFolder().isEmpty())
        folders.append(state_.CurrentFolder());
    if (FolderTree* tree = parts_.Tree()) {
        for (QTreeWidgetItem* item : ExpandedNodes())
            folders.append(tree->FolderOf(item));
    }
    folders.removeDuplicates();
    watch_.SetFolders(folders);
}

void LiveFolder::OnChanges(const QList<FolderChange>& changes)
{
    const QString& current = state_.CurrentFolder();
    const qint64 now = clock_.elapsed();
    for (const FolderChange& c : changes) {
        if (c.kind == FolderChange::Overflow) {
            filesDirty_ = true;
            if (FolderTree* tree = parts_.Tree()) {
                for (QTreeWidgetItem* item : ExpandedNodes())
                    treeDirty_.insert(tree->FolderOf(item));
            }
            continue;
        }
        if (c.kind == FolderChange::FolderGone) {
            if (c.folder == current)
                filesDirty_ = true;
            continue;
        }
        if (c.isFolder) {
            if (c.kind == FolderChange::Created || c.kind == FolderChange::Deleted ||
                c.kind == FolderChange::MovedIn || c.kind == FolderChange::MovedOut)
                treeDirty_.insert(c.folder);
            continue;
        }
        if (c.folder != current || PictureKindOf(c.name) == 0)
            continue;
        // More writes to a file already being written change nothing shown:
        // the look after the quiet span is due anyway.
        if (c.kind != FolderChange::Written || !writing_.contains(c.name))
            filesDirty_ = true;
        switch (c.kind) {
        case FolderChange::Created:
        case FolderChange::Written:
            writing_.insert(c.name, now);
            break;
        case FolderChange::Closed:
        case FolderChange::Deleted:
            writing_.remove(c.name);
            break;
        case FolderChange::MovedOut:
            writing_.remove(c.name);
            movedOut_.insert(c.cookie, c.name);
            break;
        case FolderChange::MovedIn:
            writing_.remove(c.name);
            if (const QString old = movedOut_.take(c.cookie); !old.isEmpty())
                renamed_.insert(old, c.name);
            break;
        default:
            break;
        }
    }
    if (filesDirty_ || !treeDirty_.isEmpty())
        Schedule();
}

void LiveFolder::Schedule()
{
    const qint64 now = clock_.elapsed();
    const bool burst = lastUpdateEnd_ >= 0 && now - lastUpdateEnd_ < 1000;
    const int wait =
        burst ? int(std::clamp<qint64>(3 * lastApplyMs_ + 200, kGatherMs, kBurstGatherMs)) : kGatherMs;
    // A look due later (a file still being written) is brought forward.
    if (!gather_.isActive() || gather_.remainingTime() > wait)
        gather_.start(wait);
}

void LiveFolder::Apply()
{
    if (Busy()) {
        emit settled(); // caught up when the operation has finished
        return;
    }
    const QSet<QString> tree = std::exchange(treeDirty_, {});
    if (!tree.isEmpty() && parts_.Tree()) {
        QHash<QString, QList<QTreeWidgetItem*>> nodes;
        for (QTreeWidgetItem* item : ExpandedNodes()) {
            if (const QString f = parts_.Tree()->FolderOf(item); tree.contains(f))
                nodes[f].append(item);
        }
        bool changed = false;
        for (auto it = nodes.cbegin(); it != nodes.cend(); ++it)
            changed = ApplyTree(it.key(), it.value()) || changed;
        if (changed)
            emit treeUpdated();
    }
    if (!tree.isEmpty())
        Rewatch();
    if (filesDirty_) {
        filesDirty_ = false;
        if (!ApplyFiles()) {
            // Files still being written: looked at again after the quiet span.
            filesDirty_ = true;
            gather_.start(quietMs_ / 2 + 1);
        }
    }
    movedOut_.clear();
    emit settled();
}

bool LiveFolder::ApplyFiles()
{
    const QString folder = state_.CurrentFolder();
    if (folder.isEmpty())
        return true;
    ThumbnailGrid* grid = parts_.Grid();
    const qint64 started = clock_.elapsed();
    FolderListing fresh;
    try {
        ListFolderFiles(fresh, folder);
    } catch (const TarnivoError&) {
        if (QFileInfo(folder).isDir())
            return false; // a file went while it was read: again shortly
        // The folder itself went: nothing of it is shown any more.
        state_.LeaveFolder();
        parts_.ShowListingInGrid();
        ++gridUpdates_;
        emit gridUpdated();
        return true;
    }

    const FolderListing& shown = state_.Listing();
    QHash<QString, int> shownAt;
    shownAt.reserve(shown.Count());
    for (int i = 0; i < shown.Count(); ++i)
        shownAt.insert(shown[i].fileName, i);

    // A file still being written keeps what was shown of it, or waits to be
    // listed: its half is never read as a picture.
    const qint64 now = clock_.elapsed();
    bool waiting = false;
    for (auto it = writing_.begin(); it != writing_.end();) {
        if (now - it.value() >= quietMs_)
            it = writing_.erase(it);
        else
            ++it;
    }
    bool same = fresh.entries.size() == size_t(shown.Count());
    if (!writing_.isEmpty()) {
        std::vector<ListingEntry> kept;
        kept.reserve(fresh.entries.size());
        for (ListingEntry& e : fresh.entries) {
            if (!writing_.contains(e.fileName)) {
                kept.push_back(std::move(e));
                continue;
            }
            waiting = true;
            if (const auto at = shownAt.constFind(e.fileName); at != shownAt.constEnd())
                kept.push_back(shown[at.value()]);
        }
        fresh.entries.swap(kept);
        same = fresh.entries.size() == size_t(shown.Count());
    }
    for (size_t i = 0; same && i < fresh.entries.size(); ++i) {
        const ListingEntry& e = fresh.entries[i];
        const auto at = shownAt.constFind(e.fileName);
        same = at != shownAt.constEnd() && shown[at.value()].size == e.size &&
               shown[at.value()].dateSecs == e.dateSecs;
    }
    if (same) {
        renamed_.clear();
        return !waiting;
    }

    // Where the user is, by file: the selection, the current cell, the last
    // Ctrl/Shift click and the first column shown.
    const auto follow = [this](const QString& name) { return renamed_.value(name, name); };
    QSet<QString> selected;
    for (const int i : grid->Cells().SelectedIndices())
        selected.insert(follow(shown[i].fileName));
    const auto nameAt = [&](int label) {
        return label > 0 && label <= shown.Count() ? follow(shown[label - 1].fileName) : QString();
    };
    const QString current = nameAt(grid->Label25());
    const QString lastClicked = nameAt(grid->Label26());
    const int rows = std::max(1, grid->Layout().rows);
    QStringList firstShown;
    // The file the last update kept in view, while the user has not paged
    // since: a column that fills with new files must not drift.
    if (grid->ScrollValue() == anchorScroll_ && shownAt.contains(anchor_))
        firstShown.append(follow(anchor_));
    for (int i = grid->ScrollValue() * rows; i < shown.Count() && firstShown.size() < 4 * rows; ++i)
        firstShown.append(follow(shown[i].fileName));
    renamed_.clear();

    state_.TakeListing(fresh);
    parts_.ShowListingInGrid();

    const FolderListing& now_ = state_.Listing();
    QHash<QString, int> at;
    at.reserve(now_.Count());
    for (int i = 0; i < now_.Count(); ++i)
        at.insert(now_[i].fileName, i);
    GridCells& cells = grid->Cells();
    bool anySelected = false;
    for (const QString& name : std::as_const(selected)) {
        if (const auto i = at.constFind(name); i != at.constEnd())
            anySelected = cells.SetSelectedQuietly(i.value(), true) || anySelected;
    }
    if (anySelected)
        cells.NotifySelection();
    grid->SetLabel25(current.isEmpty() ? 0 : at.value(current, -1) + 1);
    grid->SetLabel26(lastClicked.isEmpty() ? 0 : at.value(lastClicked, -1) + 1);
    anchor_.clear();
    for (const QString& name : std::as_const(firstShown)) {
        if (const auto i = at.constFind(name); i != at.constEnd()) {
            grid->SetScrollValue(i.value() / std::max(1, grid->Layout().rows));
            anchor_ = name;
            break;
        }
    }
    anchorScroll_ = grid->ScrollValue();
    emit state_.listingFollowed();
    ++gridUpdates_;
    lastUpdateEnd_ = clock_.elapsed();
    lastApplyMs_ = lastUpdateEnd_ - started;
    emit gridUpdated();
    return !waiting;
}

bool LiveFolder::ApplyTree(const QString& folder, const QList<QTreeWidgetItem*>& items)
{
    FolderTree* tree = parts_.Tree();
    QStringList names;
    try {
        names = SubfolderNames(folder);
    } catch (const TarnivoError&) {
        return false; // the folder went: its parent's change removes the node
    }
    const QSet<QString> wanted(names.begin(), names.end());
    bool changed = false;
    for (QTreeWidgetItem* item : items) {
        QSet<QString> present;
        for (int i = item->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = item->child(i);
            if (wanted.contains(child->text(0))) {
                present.insert(child->text(0));
                continue;
            }
            // The selection stays in the tree: on the parent when it was below.
            if (Within(tree->currentItem(), child))
                tree->setCurrentItem(item);
            if (Within(tree->DropHighlight(), child))
                tree->SetDropHighlight(nullptr);
            delete item->takeChild(i);
            changed = true;
        }
        for (const QString& n : names) {
            if (!present.contains(n)) {
                tree->AddChildSorted(item, n);
                changed = true;
            }
        }
        item->setChildIndicatorPolicy(item->childCount() > 0
                                          ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    return changed;
}
