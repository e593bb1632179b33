/*
 * Brings paths from outside into the main window as a current folder and a selection.
 * OpenPathsWhenIdle calls OpenPaths at once or after the running long operation; OpenPaths finds
 * the tree node with RevealFolder, clicks it so that the window lists the folder, and only then
 * matches the paths against the new listing. Folder paths are compared as text ending in '/'.
 */
#include "app/OpenPaths.h"

#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "codecs/FileKind.h"
#include "platform/Error.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>

// Empty arguments are dropped. With the working folder "/home/u", "a/../b.png" becomes
// "/home/u/b.png"; an absolute path ignores the working folder.
QStringList AbsolutePaths(const QStringList& arguments, const QString& workingFolder)
{
    QStringList out;
    const QDir base(workingFolder);
    for (const QString& a : arguments) {
        if (a.isEmpty())
            continue;
        // A file manager may hand a file:// address.
        QString path = a.startsWith(QLatin1String("file://")) ? QUrl(a).toLocalFile() : a;
        out.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }
    return out;
}

QTreeWidgetItem* RevealFolder(FileSelect& window, const QString& folder)
{
    FolderTree* tree = window.Tree();
    // The root that holds the folder deepest (the home folder before "/").
    QTreeWidgetItem* root = nullptr;
    QString rootFolder;
    // The longest matching prefix wins: for "/home/u/pics/", the root "/home/u/" beats "/".
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const QString f = tree->FolderOf(item);
        if (folder.startsWith(f) && f.size() > rootFolder.size()) {
            root = item;
            rootFolder = f;
        }
    }
    if (!root)
        return nullptr;
    QTreeWidgetItem* node = root;
    // "/home/u/a/b/" under the root "/home/u/" leaves the steps "a" and "b". The root's own folder
    // leaves none, and the root is returned.
    const QStringList steps = folder.mid(rootFolder.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        try {
            tree->ReadChildrenOnce(node);
        } catch (const TarnivoError&) {
            return nullptr;
        }
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i) {
            if (node->child(i)->text(0) == step)
                next = node->child(i);
        }
        // Made after the node was read: its children are read anew.
        if (!next && QFileInfo(tree->FolderOf(node) + step).isDir())
            next = tree->AddChildSorted(node, step);
        if (!next)
            return nullptr;
        // Expands the parent just passed, never the node that is returned.
        node->setExpanded(true);
        node = next;
    }
    return node;
}

void OpenPaths(FileSelect& window, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QFileInfo first(paths.first());
    if (!first.exists()) {
        Prompt().Message(QStringLiteral("ﾌｫﾙﾀﾞが存在しません。"), Prompter::Icon::None, QString());
        return;
    }
    const bool isFolder = first.isDir();
    // cleanPath drops a trailing slash except on "/" itself, hence the test before adding one. The
    // slash is needed for the prefix match in RevealFolder and the comparison with each file's
    // folder below.
    QString folder = QDir::cleanPath(isFolder ? first.absoluteFilePath() : first.absolutePath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QTreeWidgetItem* node = RevealFolder(window, folder);
    if (!node) {
        Prompt().Message(QStringLiteral("ﾌｫﾙﾀﾞが存在しません。"), Prompter::Icon::None, QString());
        return;
    }
    // The click expands the node; one expanded already would fold.
    node->setExpanded(false);
    window.ShowGridPanel();
    window.NodeClick(node);
    window.Tree()->scrollToItem(node);
    if (isFolder)
        return;

    // Read only after NodeClick, which lists the new folder; earlier, the indexes would belong to
    // the previous one.
    const FolderListing& listing = window.State().Listing();
    QHash<QString, int> at;
    for (int i = 0; i < listing.Count(); ++i)
        at.insert(listing[i].fileName, i);
    ThumbnailGrid* grid = window.Grid();
    GridCells& cells = grid->Cells();
    int current = -1;
    int files = 0;
    for (const QString& p : paths) {
        const QFileInfo f(p);
        QString in = QDir::cleanPath(f.absolutePath());
        if (!in.endsWith(QLatin1Char('/')))
            in += QLatin1Char('/');
        if (in != folder || f.isDir())
            continue;
        // Counted before the lookup, so a file the grid does not list still counts: a picture
        // given with an unlisted text file makes 2, and the viewer stays closed.
        ++files;
        const auto i = at.constFind(f.fileName());
        if (i == at.constEnd())
            continue;
        // Selected quietly, so that many files cause one notification after the loop.
        cells.SetSelectedQuietly(i.value(), true);
        if (current < 0)
            current = i.value();
    }
    if (current < 0)
        return;
    cells.NotifySelection();
    grid->SetLabel25(current + 1);
    grid->SetLabel26(0);
    // At least 1, as it divides below. With 4 rows, cell 10 scrolls to 10 / 4 = 2.
    const int rows = std::max(1, grid->Layout().rows);
    if (current < grid->FirstVisibleCell() || current > grid->LastVisibleCell())
        grid->SetScrollValue(current / rows);
    if (files == 1 && PictureFormatOf(listing[current].fileName) != PictureFormat::None)
        window.OpenCell(current);
}

void OpenPathsWhenIdle(FileSelect& window, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    LongOperations& operations = window.State().LongOps();
    if (!operations.Running()) {
        OpenPaths(window, paths);
        return;
    }
    // On finishing, the check runs again, since another operation may have started by then. The
    // window as context object drops the connection if it is destroyed first, and the paths are
    // captured by copy.
    QObject::connect(
        &operations, &LongOperations::finished, &window,
        [&window, paths] { OpenPathsWhenIdle(window, paths); }, Qt::SingleShotConnection);
}
