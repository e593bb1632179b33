#pragma once

class BrowserState;
class MainWindowParts;
class QTreeWidgetItem;

// "画像連続表示": shows folder after folder of the tree in the grid, depth
// first from the selected node, each as a click on its node shows it, until
// the stop button or the last folder of the tree.
class ContinuousDisplay
{
public:
    ContinuousDisplay(BrowserState& state, MainWindowParts& parts) : state_(state), parts_(parts) {}
    // Links to folders are shown but not entered (FolderTree::NextInWalk).
    void Run();

private:
    void ShowNode(QTreeWidgetItem* item);
    BrowserState& state_;
    MainWindowParts& parts_;
};
