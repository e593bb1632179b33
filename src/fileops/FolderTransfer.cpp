/*
 * Moves or copies one folder tree into another folder. Run first refuses impossible requests, then
 * tries a single rename for a move whose target name is free; where that does not apply, Gather
 * lists the whole source and one loop works through the list. The lambdas in Run share lists of
 * the folders made and the catalog rows to carry, and both the normal ways out and the catch block
 * flush them, so a stopped or failed run still stamps its folders and passes on its rows. EndNote
 * turns the resulting counts into text.
 */
#include "fileops/FolderTransfer.h"

#include "catalog/CatalogUpkeep.h"
#include "catalog/ThumbnailStore.h"
#include "platform/Error.h"
#include "platform/FolderCopy.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"
#include "platform/WalkBounds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <utility>
#include <vector>

namespace {

// One entry of the walk, relative to the source folder.
struct Item
{
    QString relative; // no trailing '/'
    bool folder = false;
    bool link = false;
    qint64 size = 0;
};

// Gives a form to which '/' and a relative path can be added. The size test keeps the root: "/a//"
// becomes "/a", but "/" stays "/".
QString WithoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Folders before their contents, each folder's listing read whole first.
void Gather(const QString& base, const QString& relative, const WalkBounds& bounds, std::vector<Item>& out,
            const FolderTransfer::Hooks& hooks, int& passedBy)
{
    // base ends in '/' and relative is empty or ends in '/', so plain joining works: "/a/" and
    // "b/" read "/a/b/", and an entry c found there is listed as "b/c".
    const QString folder = base + relative;
    std::vector<FolderEntry> entries = ReadFolder(folder, {});
    std::vector<QString> subfolders;
    for (const FolderEntry& e : entries) {
        const QString rel = relative + e.name;
        if (e.link) {
            // A link goes as the link, whatever it points to.
            out.push_back({rel, false, true, 0});
        } else if (e.kind == EntryKind::File) {
            out.push_back({rel, false, false, e.size});
        } else if (e.kind == EntryKind::Folder && bounds.MayEnter(base + rel + QLatin1Char('/'), e.device)) {
            subfolders.push_back(rel);
        } else {
            ++passedBy;
            if (hooks.passedBy)
                hooks.passedBy(base + rel);
        }
    }
    for (const QString& rel : subfolders) {
        // The folder goes in before the recursion adds its contents. Run depends on this order:
        // going forward, a parent is made before its children; going backward, children are
        // removed before their parent.
        out.push_back({rel, true, false, 0});
        Gather(base, rel + QLatin1Char('/'), bounds, out, hooks, passedBy);
    }
}

bool Exists(const QString& path)
{
    return EntryDevice(path).has_value();
}

bool IsRealFolder(const QString& path)
{
    const std::optional<FolderEntry> e = MeasureEntry(path);
    return e && e->kind == EntryKind::Folder && !e->link;
}

// Whether folder is inner or lies inside it (by identity, not by text).
bool Within(const QString& inner, const FileIdentity& outer)
{
    // Climbs one parent at a time. For /a/b/c it tests /a/b/c, /a/b, /a and /; the parent of / is
    // / again, which ends the loop.
    QString p = WithoutSlash(inner);
    for (;;) {
        if (IdentityOfFile(p) == outer)
            return true;
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            return false;
        p = parent;
    }
}

// Asks before replacing what is at target; true to go on with the replacement.
bool MayReplace(const QString& target, bool move)
{
    const QString name = QFileInfo(target).fileName();
    return Prompt().Question(FolderTransfer::OverwriteQuestion(name, move), Prompter::Buttons::YesNo,
                             Prompter::Icon::Exclamation) == Prompter::Answer::Yes;
}

} // namespace

QString FolderTransfer::OverwriteQuestion(const QString& fileName, bool move)
{
    return fileName + QLatin1Char('\r') +
           (move ? QStringLiteral("が移動先ディレクトリに存在します。")
                 : QStringLiteral("がコピー先ディレクトリに存在します。")) +
           QLatin1Char('\r') + QStringLiteral("上書きしますか？");
}

FolderTransfer::Outcome FolderTransfer::Run(const Request& request, const Hooks& hooks)
{
    Outcome outcome;
    const QString source = WithoutSlash(request.source);
    const QString destination = WithoutSlash(request.destination);
    const QString name = QFileInfo(source).fileName();
    // The root is the one path that still ends in a slash here; emptying it gives "/name" rather
    // than "//name".
    const QString target =
        (destination == QLatin1String("/") ? QString() : destination) + QLatin1Char('/') + name;
    outcome.target = target + QLatin1Char('/');
    const bool cataloguing = request.move && !request.catalogPath.isEmpty();

    if (!IsRealFolder(source))
        throw TransferError(Exists(source) ? TransferFault::NotAFolder : TransferFault::Missing);
    const std::optional<FolderEntry> into = MeasureEntry(destination);
    if (!into || !IsFolderKind(into->kind))
        throw TransferError(into ? TransferFault::NotAFolder : TransferFault::Missing);
    const FileIdentity sourceId = IdentityOfFile(source);
    if (IdentityOfFile(target) == sourceId)
        throw TarnivoError(request.move ? QStringLiteral("移動先が移動元と同じフォルダです。")
                                        : QStringLiteral("コピー先がコピー元と同じフォルダです。"));
    // By the real path: a link into the source must not lead the copy into
    // it, past a walk up the link's own parents.
    const QString realDestination = QFileInfo(destination).canonicalFilePath();
    if (Within(realDestination.isEmpty() ? destination : realDestination, sourceId))
        throw TarnivoError(request.move
                               ? QStringLiteral("移動先のフォルダは移動元のフォルダの中にあります。")
                               : QStringLiteral("コピー先のフォルダはコピー元のフォルダの中にあります。"));

    const bool targetThere = Exists(target);
    // A real folder of that name is no obstacle: the single rename is skipped and the items are
    // merged into it one by one. A file or a link of that name ends the run before anything has
    // changed.
    if (targetThere && !IsRealFolder(target))
        throw TransferError(TransferFault::InTheWay);
    bool crossDevice = false;
    if (request.move && !targetThere) {
        try {
            RenamePath(source, target, false);
        } catch (const SystemError& e) {
            if (!IsCrossDevice(e))
                throw;
            // Another file system, or another mount of the same one.
            crossDevice = true;
        }
        if (!crossDevice) {
            outcome.oneRename = true;
            outcome.files = 0;
            if (cataloguing) {
                try {
                    CatalogUpkeep::CarryFolderRows(request.catalogPath, source + QLatin1Char('/'),
                                                   outcome.target);
                } catch (const TarnivoError&) {
                    // The catalog keeps the old paths: so does the folder.
                    try {
                        // A failure on the way back is swallowed, so that the bare throw below
                        // still reports the catalog's error, which was the cause.
                        RenamePath(target, source, false);
                    } catch (const TarnivoError&) {
                    }
                    throw;
                }
            }
            return outcome;
        }
    }
    // A refused rename has already settled the question. Otherwise, as when merging into an
    // existing target, the devices decide whether files can be renamed one by one.
    const bool sameFileSystem =
        !crossDevice && EntryDevice(source) == FolderDevice(destination + QLatin1Char('/'));
    bool renameFiles = request.move && sameFileSystem;

    std::vector<Item> items;
    const WalkBounds bounds(source + QLatin1Char('/'), request.roots);
    // The list is complete before the first folder is made or file moved, so the run's own changes
    // cannot alter what it walks.
    Gather(source + QLatin1Char('/'), QString(), bounds, items, hooks, outcome.passedBy);
    int total = 0;
    for (const Item& i : items)
        total += i.folder ? 0 : 1;

    // The folders this run made, with the stamps of their sources: each is
    // private while it fills and gets its source's mode and times at the end,
    // deepest first (a read-only folder only once its contents are in).
    std::vector<std::pair<QString, FolderStamp>> made;
    auto makeFolder = [&](const QString& from, const QString& to) {
        // The stamp is read before the contents leave, because taking files out of a folder
        // changes its modification time. A folder that was already at the target is not recorded
        // and so keeps its own mode and times.
        const FolderStamp stamp = StampOf(from);
        if (MakePrivateFolder(to))
            made.emplace_back(to, stamp);
    };
    auto stampFolders = [&] {
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            try {
                ApplyStamp(it->first, it->second, request.move);
            } catch (const TarnivoError&) {
                // A file system without modes or times (FAT) keeps its own.
            }
        }
        // Emptied so that a failure after the first stamping, for instance in the check of the
        // copies, does not stamp again from the catch block.
        made.clear();
    };
    // The rows to carry along with the files; index into it by item.
    std::vector<CatalogUpkeep::FileRowCarry> carries;
    std::vector<std::pair<const Item*, size_t>> copied; // with its carry, or npos
    auto carryRows = [&] {
        if (!cataloguing || carries.empty())
            return;
        try {
            CatalogUpkeep::CarryFileRows(request.catalogPath, carries);
        } catch (const TarnivoError& e) {
            // The files are already in their new place, so a catalog failure is shown to the user
            // but does not make the transfer fail.
            Prompt().Message(RegisterErrorText(e.Description()));
        }
        carries.clear();
    };
    auto carryOf = [&](const Item& item, bool keepSource) {
        // Splits the path at its last slash. With source /p/a, target /q/a/ and item "b/x.jpg",
        // the row goes from folder /p/a/b/ to /q/a/b/ with file name x.jpg. An item directly in
        // the source has no slash, so sub is empty.
        const QString rel = item.relative;
        const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
        const QString sub = slash < 0 ? QString() : rel.left(slash + 1);
        const QString file = slash < 0 ? rel : rel.mid(slash + 1);
        carries.push_back({source + QLatin1Char('/') + sub, outcome.target + sub, file, keepSource});
        // An index is handed out, not a pointer, because carries may reallocate as it grows.
        return carries.size() - 1;
    };

    try {
        makeFolder(source, target);
        int done = 0;
        for (const Item& item : items) {
            const QString from = source + QLatin1Char('/') + item.relative;
            const QString to = target + QLatin1Char('/') + item.relative;
            if (item.folder) {
                if (Exists(to) && !IsRealFolder(to))
                    throw TransferError(TransferFault::InTheWay);
                makeFolder(from, to);
                continue;
            }
            // Asked before files and links, not before folders; a stop requested during one file
            // takes effect at the next.
            if (!hooks.work.KeepGoing()) {
                outcome.stopped = true;
                break;
            }
            hooks.work.Status(from);
            hooks.work.Progress(done, total);
            ++done;
            bool replace = false;
            if (Exists(to)) {
                if (IsRealFolder(to))
                    throw TransferError(TransferFault::IsAFolder);
                if (!MayReplace(to, request.move)) {
                    ++outcome.declined;
                    continue;
                }
                replace = true;
            }
            bool renamed = false;
            if (renameFiles) {
                try {
                    RenamePath(from, to, replace);
                    renamed = true;
                } catch (const SystemError& e) {
                    if (!IsCrossDevice(e))
                        throw;
                    // Two mounts of one file system: copy, then delete.
                    renameFiles = false;
                }
            }
            if (!renamed) {
                if (item.link)
                    MakeLink(LinkText(from), to, replace);
                else
                    CopyFileInPlace(from, to, replace, request.move);
            }
            if (renamed) {
                ++outcome.moved;
                if (cataloguing)
                    carryOf(item, false);
            } else if (request.move) {
                // The original is still there, so its row is noted with keepSource set; the
                // removal loop below clears the flag.
                copied.emplace_back(&item, cataloguing ? carryOf(item, true) : size_t(-1));
            }
            // Counts renames and copies alike, while moved grows only once the original is gone;
            // EndNote relies on the difference.
            ++outcome.files;
            QCoreApplication::processEvents();
        }
        stampFolders();
        // A stopped move leaves here before any removal: files copied so far exist in both places,
        // and their rows are kept for both.
        if (!request.move || outcome.stopped) {
            carryRows();
            return outcome;
        }

        // The originals go only when every copy is there in full.
        for (const auto& [item, carry] : copied) {
            const QString to = target + QLatin1Char('/') + item->relative;
            const std::optional<FolderEntry> copy = MeasureEntry(to);
            // The size is compared with the one seen in the walk. A link was listed with size 0,
            // so for it only presence counts. One bad copy throws before the first removal.
            if (!copy || (!item->link && copy->size != item->size))
                throw TarnivoError(to + QStringLiteral(": ") +
                                   TransferError(TransferFault::Incomplete).Description());
        }
        for (const auto& [item, carry] : copied) {
            RemoveFile(source + QLatin1Char('/') + item->relative);
            // Count and flag are updated file by file, so if a later removal throws, the catch
            // block still carries the right rows for the originals already gone.
            ++outcome.moved;
            // The original is gone: its row goes with the copy.
            if (carry != size_t(-1))
                carries[carry].keepSource = false;
        }
    } catch (...) {
        stampFolders();
        carryRows();
        throw;
    }
    carryRows();
    // Folders left empty go, deepest first; one still holding something
    // (a declined file, a folder of another file system) stays.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->folder)
            RemoveEmptyFolder(source + QLatin1Char('/') + it->relative);
    RemoveEmptyFolder(source);
    return outcome;
}

QString FolderTransfer::EndNote(const Outcome& outcome, bool move, const QString& source)
{
    if (outcome.oneRename || (!outcome.stopped && outcome.declined == 0 && outcome.passedBy == 0))
        return {};
    const QString from = source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
    QStringList lines;
    if (outcome.stopped)
        lines << (move ? QStringLiteral("フォルダの移動を中止しました。")
                       : QStringLiteral("フォルダのコピーを中止しました。"));
    else
        lines << (move ? QStringLiteral("フォルダの移動を終えました。")
                       : QStringLiteral("フォルダのコピーを終えました。"));
    // Copies whose originals remain. A stopped move with files 5 and moved 3 reports 3 moved and 2
    // copied; with moved 0 it reports only the 5 copies.
    const int copiedOnly = outcome.files - outcome.moved;
    if (move) {
        if (outcome.moved > 0 || copiedOnly == 0)
            lines << QStringLiteral("%1 個のファイルを %2 へ移動しました。")
                         .arg(outcome.moved)
                         .arg(outcome.target);
        // A move across file systems that stopped before any original went.
        const bool allLeft = outcome.moved == 0;
        // The count goes in first and both paths in a single arg call, so that a percent sequence
        // inside a path is not taken for a placeholder.
        if (copiedOnly > 0)
            lines << (allLeft
                          ? QStringLiteral("%1 個のファイルを %2 へコピーしました。元のファイルはすべて %3 "
                                           "に残っています。")
                          : QStringLiteral("%1 個のファイルを %2 へコピーしました。元のファイルは %3 "
                                           "に残っています。"))
                         .arg(copiedOnly)
                         .arg(outcome.target, from);
        if (outcome.stopped && !(allLeft && copiedOnly > 0))
            lines << QStringLiteral("まだ移動していないファイルは %1 に残っています。").arg(from);
    } else {
        lines << QStringLiteral("%1 個のファイルを %2 へコピーしました。")
                     .arg(outcome.files)
                     .arg(outcome.target);
    }
    if (outcome.declined > 0)
        lines << (move ? QStringLiteral("%1 個のファイルは上書きせず、%2 に残しました。")
                             .arg(outcome.declined)
                             .arg(from)
                       : QStringLiteral("%1 個のファイルは上書きしませんでした。").arg(outcome.declined));
    if (outcome.passedBy > 0)
        lines << (move ? QStringLiteral("%1 個の項目 (特殊なファイル、別のファイルシステムのフォルダ) "
                                        "は移動できず、%2 に残しました。")
                             .arg(outcome.passedBy)
                             .arg(from)
                       : QStringLiteral("%1 個の項目 (特殊なファイル、別のファイルシステムのフォルダ) "
                                        "はコピーできませんでした。")
                             .arg(outcome.passedBy));
    return lines.join(QLatin1Char('\r'));
}
