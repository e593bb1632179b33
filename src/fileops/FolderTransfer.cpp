#include "fileops/FolderTransfer.h"

#include "platform/Error.h"
#include "platform/FolderCopy.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"
#include "platform/WalkBounds.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// One entry of the walk, relative to the source folder.
struct Item
{
    QString relative; // no trailing '/'
    bool folder = false;
    bool link = false;
    qint64 size = 0;
};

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
    const QString target =
        (destination == QLatin1String("/") ? QString() : destination) + QLatin1Char('/') + name;
    outcome.target = target + QLatin1Char('/');

    if (!IsRealFolder(source))
        throw TransferError(Exists(source) ? TransferFault::NotAFolder : TransferFault::Missing);
    const std::optional<FolderEntry> into = MeasureEntry(destination);
    if (!into || !IsFolderKind(into->kind))
        throw TransferError(into ? TransferFault::NotAFolder : TransferFault::Missing);
    const FileIdentity sourceId = IdentityOfFile(source);
    if (IdentityOfFile(target) == sourceId)
        throw TarnivoError(request.move ? QStringLiteral("移動先が移動元と同じフォルダです。")
                                        : QStringLiteral("コピー先がコピー元と同じフォルダです。"));
    if (Within(destination, sourceId))
        throw TarnivoError(request.move
                               ? QStringLiteral("移動先のフォルダは移動元のフォルダの中にあります。")
                               : QStringLiteral("コピー先のフォルダはコピー元のフォルダの中にあります。"));

    const bool targetThere = Exists(target);
    if (targetThere && !IsRealFolder(target))
        throw TransferError(TransferFault::InTheWay);
    if (request.move && !targetThere) {
        try {
            RenamePath(source, target, false);
            outcome.oneRename = true;
            outcome.files = 0;
            return outcome;
        } catch (const SystemError& e) {
            if (!IsCrossDevice(e))
                throw;
        }
    }
    const bool sameFileSystem = EntryDevice(source) == FolderDevice(destination + QLatin1Char('/'));
    const bool renameFiles = request.move && sameFileSystem;

    std::vector<Item> items;
    const WalkBounds bounds(source + QLatin1Char('/'), request.roots);
    Gather(source + QLatin1Char('/'), QString(), bounds, items, hooks, outcome.passedBy);
    int total = 0;
    for (const Item& i : items)
        total += i.folder ? 0 : 1;

    MakeFolder(target, true);
    // Files whose original goes once every copy is complete (a move across
    // file systems).
    std::vector<const Item*> copied;
    int done = 0;
    for (const Item& item : items) {
        const QString from = source + QLatin1Char('/') + item.relative;
        const QString to = target + QLatin1Char('/') + item.relative;
        if (item.folder) {
            if (Exists(to) && !IsRealFolder(to))
                throw TransferError(TransferFault::InTheWay);
            MakeFolder(to, true);
            continue;
        }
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
        if (renameFiles)
            RenamePath(from, to, replace);
        else if (item.link)
            MakeLink(LinkText(from), to, replace);
        else
            CopyFileInPlace(from, to, replace);
        if (request.move && !renameFiles)
            copied.push_back(&item);
        ++outcome.files;
        QCoreApplication::processEvents();
    }
    if (!request.move || outcome.stopped)
        return outcome;

    // The originals go only when every copy is there in full.
    for (const Item* item : copied) {
        const QString to = target + QLatin1Char('/') + item->relative;
        const std::optional<FolderEntry> copy = MeasureEntry(to);
        if (!copy || (!item->link && copy->size != item->size))
            throw TarnivoError(to + QStringLiteral(": ") +
                               TransferError(TransferFault::Incomplete).Description());
    }
    for (const Item* item : copied)
        RemoveFile(source + QLatin1Char('/') + item->relative);
    // Folders left empty go, deepest first; one still holding something
    // (a declined file, a folder of another file system) stays.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->folder)
            RemoveEmptyFolder(source + QLatin1Char('/') + it->relative);
    RemoveEmptyFolder(source);
    return outcome;
}
