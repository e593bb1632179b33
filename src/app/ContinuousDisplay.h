#pragma once

class FileSelect;
class FolderTree;
class QTreeWidgetItem;

// "画像連続表示": shows folder after folder of the tree in the grid, depth
// first from the selected node, each as a click on its node shows it, until
// the stop button or the last folder of the tree.
class ContinuousDisplay
{
public:
    explicit ContinuousDisplay(FileSelect& window) : window_(window) {}
    void Run();

    // The next node of the walk: the first child, else the next sibling of
    // the node or of its nearest ancestor that has one; null after the last.
    // A node that is a link to a folder is shown but not entered, so the walk
    // cannot loop.
    static QTreeWidgetItem* NextFolderNode(const FolderTree& tree, QTreeWidgetItem* item);

private:
    void ShowNode(QTreeWidgetItem* item);
    FileSelect& window_;
};
