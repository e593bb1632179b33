#pragma once

#include "platform/Volumes.h"
#include "platform/WalkBounds.h"

#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

// The folder tree TreeView1: one root node per volume, folder nodes added the
// first time a node is clicked. Node texts joined by '/' give a node's full
// path; NodeFolderPath turns that into a real folder path.
class FolderTree : public QTreeWidget
{
    Q_OBJECT
public:
    // Pictures of the nodes, by index: 2..6 volume type codes, 7 folder,
    // 8 the selected folder node (the current item; only that one).
    enum Picture
    {
        FolderPicture = 7,
        OpenFolderPicture = 8
    };

    explicit FolderTree(QWidget* parent = nullptr);

    // Fills the roots with the volumes (once, at start-up).
    void FillDrives(const QList<Volume>& volumes);
    const QList<Volume>& Volumes() const { return volumes_; }
    const QStringList& DriveLetters() const { return driveLetters_; }
    const QStringList& DriveLabels() const { return driveLabels_; }
    // Removes every node and adds the volume roots again, collapsed, with
    // the labels read at start-up.
    void ResetToDrives();

    // Texts from the root down joined by '/'.
    static QString FullPath(const QTreeWidgetItem* item);
    // The folder path without a trailing '/' ("" for the root file system);
    // empty when no volume matches.
    QString NodeFolderPath(const QString& fullPath) const;
    // NodeFolderPath(FullPath(item)) + '/'.
    QString FolderOf(const QTreeWidgetItem* item) const;

    bool IsDriveNode(const QTreeWidgetItem* item) const { return item && !item->parent(); }
    // Reads the folder's subfolders into the node, sorted, unless it has
    // children already. Throws TarnivoError when the folder cannot be read.
    void ReadChildrenOnce(QTreeWidgetItem* item);
    // Adds one child in sorted place (folder commands).
    QTreeWidgetItem* AddChildSorted(QTreeWidgetItem* parent, const QString& name);

    void SetPicture(QTreeWidgetItem* item, int picture);
    int PictureOf(const QTreeWidgetItem* item) const;

    // The drop-highlighted node (right-click menu, drag over); null when none.
    QTreeWidgetItem* DropHighlight() const { return dropHighlight_; }
    void SetDropHighlight(QTreeWidgetItem* item);
    // The node under a drag, highlighted; none ignores the event.
    QTreeWidgetItem* HighlightDropTarget(QDropEvent* event);

    // Pre-order successor over the whole tree: first child, else next
    // sibling, else the next sibling of the nearest ancestor that has one.
    // A link to a folder is a step, but its children are not: no walk
    // follows a link. The walks themselves use the bounded form below.
    QTreeWidgetItem* NextInWalk(QTreeWidgetItem* item) const;
    // The next node of a walk in the same order that stays on its volume:
    // it never goes past the root node that item lies under, and a node
    // that bounds do not let in is passed by with everything under it.
    QTreeWidgetItem* NextInWalk(QTreeWidgetItem* item, const WalkBounds& bounds) const;
    // The bounds of a walk that starts at start: the volumes' mount paths
    // are the roots no walk enters.
    WalkBounds WalkBoundsFrom(const QTreeWidgetItem* start,
                              WalkBounds::DeviceLookup deviceOf = FolderDevice) const;
    // A folder node that is a symbolic link to a folder.
    bool IsFolderLink(const QTreeWidgetItem* item) const;

signals:
    void nodeClicked(QTreeWidgetItem* item);
    // A right-click; the handler pops the folder menu with the highlight set.
    void folderMenuRequested(QPoint globalPos);
    // Cells dropped on the highlighted node.
    void cellsDropped(QTreeWidgetItem* item, bool copy);
    // Files of another program dropped on a node: copied there.
    void filesDropped(QTreeWidgetItem* item, const QStringList& files);
    // The keys made item the current node and it is to be shown: after a
    // short pause (so that stepping through the tree reads no folder on the
    // way), or at once with Enter.
    void nodeChosenByKey(QTreeWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QIcon IconFor(int picture) const;
    void UpdateDragMode(Qt::KeyboardModifiers mods);
    // The node's subfolders, read once as a click reads them ("TreeView1  "
    // and the description when they cannot be).
    bool ReadChildrenShown(QTreeWidgetItem* item);

    QList<::Volume> volumes_;
    QStringList driveLetters_;
    QStringList driveLabels_;
    QTreeWidgetItem* dropHighlight_ = nullptr;
    bool dragCopyMode_ = false;
    QTimer keyPause_;

public:
    bool DragCopyMode() const { return dragCopyMode_; }
    // The pause between a key's move and the folder shown, in milliseconds.
    static constexpr int kKeyPauseMs = 400;
    bool KeyPausePending() const { return keyPause_.isActive(); }
};

// The volume label as the tree shows it: first character as read, the rest
// in lower case.
QString LabelForTree(const QString& label);

// Every subfolder of folder (ending in '/') at every depth, each ending in
// '/'. Reads each folder's listing to its end before entering a subfolder,
// never follows a link to a folder, takes in no folder that bounds keep out
// (another root, another file system), yields to the event loop per entry
// and stops when keepGoing() turns false. A folder that cannot be read shows
// "ListsbDirs  " and the description, and only that level ends; with
// passOver it is passed over without a word (a walk that goes on with the
// folders it can read, as the disk search does).
void ListSubfolders(const QString& folder, QStringList& out, const std::function<bool()>& keepGoing,
                    const WalkBounds& bounds, bool passOver = false);

// The names of the subfolders of folder in listing order (hidden ones and
// links to folders included). Throws TarnivoError.
QStringList SubfolderNames(const QString& folder);
