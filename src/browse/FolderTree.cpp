/*
 * Shows the volumes as root nodes, loads subfolders into the tree on demand and turns node texts
 * back into folder paths. Root texts may carry a volume label, so path lookups go through
 * driveLetters_ and driveLabels_, two lists that FillDrives fills together under the same index. A
 * click is announced at once, while a move by key waits for keyPause_. The drag handlers share
 * dropHighlight_ for the target node and dragCopyMode_ for copy or move. The NextInWalk forms step
 * through nodes already loaded; ListSubfolders walks the folders themselves and needs no nodes.
 */
#include "browse/FolderTree.h"

#include "browse/CellDrag.h"
#include "platform/AccessibleName.h"
#include "platform/Error.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"
#include "platform/TextCompare.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <algorithm>

namespace {

constexpr int kPictureRole = Qt::UserRole + 1;
const char* const kCellsMime = "application/x-tarnivo-cells";

// The folders of one folder (links to folders included), in listing order.
std::vector<FolderEntry> ReadSubfolders(const QString& folder)
{
    FolderReadOptions options;
    options.foldersOnly = true;
    return ReadFolder(folder, options);
}

QString CleanSeparators(QString p)
{
    // One pass can leave a pair behind: "a////b" becomes "a//b" and only then "a/b".
    while (p.contains(QLatin1String("//")))
        p.replace(QLatin1String("//"), QLatin1String("/"));
    return p;
}

} // namespace

QString LabelForTree(const QString& label)
{
    if (label.isEmpty())
        return label;
    // The first character is not raised: "DATA" gives "Data", but "dATA" gives "data".
    return label.left(1) + label.mid(1).toLower();
}

QStringList SubfolderNames(const QString& folder)
{
    QStringList names;
    for (const FolderEntry& e : ReadSubfolders(folder))
        names.append(e.name);
    return names;
}

void ListSubfolders(const QString& folder, QStringList& out, const std::function<bool()>& keepGoing,
                    const WalkBounds& bounds, bool passOver)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList names;
    try {
        // The whole listing of this level first; links to folders, other
        // roots and other file systems are not walked.
        const std::vector<FolderEntry> entries = ReadSubfolders(base);
        for (const FolderEntry& e : entries) {
            // Stopping here still adds the names gathered so far to out in the loop below.
            if (!keepGoing())
                break;
            if (e.kind == EntryKind::Folder && bounds.MayEnter(base + e.name + QLatin1Char('/'), e.device))
                names.append(e.name);
            // Handlers run here, so the answer of keepGoing() can change between two entries.
            QCoreApplication::processEvents();
        }
    } catch (const TarnivoError& e) {
        if (!passOver)
            Prompt().Message(QStringLiteral("ListsbDirs  ") + e.Description());
        // Nothing of this level has reached out yet, because names are added only after the
        // listing is through. The calling level goes on with its next folder.
        return;
    }
    // A whole level goes into out before anything deeper: with b and c in a, and d in b, the order
    // is a/b/, a/c/, a/b/d/.
    for (const QString& n : names) {
        QCoreApplication::processEvents();
        out.append(base + n + QLatin1Char('/'));
    }
    for (const QString& n : names) {
        if (!keepGoing())
            break;
        ListSubfolders(base + n + QLatin1Char('/'), out, keepGoing, bounds, passOver);
        QCoreApplication::processEvents();
    }
}

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent)
{
    NameForBus(this, QStringLiteral("TreeView1"), QStringLiteral("TreeView1"));
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    // ReadChildrenOnce and AddChildSorted place the children with CompareNames; sorting by the
    // view would rearrange them and the volumes.
    setSortingEnabled(false);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // A click overtakes a pending key move; otherwise the timer would announce the current
        // node once more after it.
        keyPause_.stop();
        emit nodeClicked(item);
    });
    keyPause_.setSingleShot(true);
    keyPause_.setInterval(kKeyPauseMs);
    connect(&keyPause_, &QTimer::timeout, this, [this] {
        // The node is looked up when the pause ends, not kept from the key press, since it may
        // have changed or been removed by then.
        if (QTreeWidgetItem* item = currentItem())
            emit nodeChosenByKey(item);
    });
    // The open-folder picture is the selected node's alone.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                // Drive nodes are left out on both sides: their picture is the volume's type code,
                // which the folder pictures would overwrite.
                if (previous && !IsDriveNode(previous) && PictureOf(previous) == OpenFolderPicture)
                    SetPicture(previous, FolderPicture);
                if (current && !IsDriveNode(current))
                    SetPicture(current, OpenFolderPicture);
            });
}

QIcon FolderTree::IconFor(int picture) const
{
    const char* name = "folder";
    switch (picture) {
    case 2:
        name = "drive-removable-media";
        break;
    case 3:
        name = "drive-harddisk";
        break;
    case 4:
        name = "folder-remote";
        break;
    case 5:
        name = "drive-optical";
        break;
    case 6:
        name = "media-flash";
        break;
    case OpenFolderPicture:
        name = "folder-open";
        break;
    default:
        break;
    }
    QIcon icon = QIcon::fromTheme(QLatin1String(name));
    // When the theme lacks the name, 7 and 8 fall back to the style's folder icon and lower
    // numbers to its hard disk icon, whatever the drive type.
    if (icon.isNull())
        icon = style()->standardIcon(picture >= FolderPicture ? QStyle::SP_DirIcon : QStyle::SP_DriveHDIcon);
    return icon;
}

void FolderTree::SetPicture(QTreeWidgetItem* item, int picture)
{
    // The number is stored beside the icon because an icon cannot be turned back into a picture
    // number, and PictureOf needs it.
    item->setData(0, kPictureRole, picture);
    item->setIcon(0, IconFor(picture));
}

int FolderTree::PictureOf(const QTreeWidgetItem* item) const
{
    return item->data(0, kPictureRole).toInt();
}

void FolderTree::FillDrives(const QList<::Volume>& volumes)
{
    volumes_ = volumes;
    // Both lists start afresh because ResetToDrives calls this again. The nodes are not removed
    // here, so a second call without clear() would double the roots.
    driveLetters_.clear();
    driveLabels_.clear();
    for (const ::Volume& v : volumes) {
        QString letter = v.mountPath;
        // "/mnt/usb/" becomes "/mnt/usb", while a lone "/" keeps its slash and so still has a text
        // to show.
        if (letter.size() > 1 && letter.endsWith(QLatin1Char('/')))
            letter.chop(1);
        driveLetters_.append(letter);
        // Removable media are not touched at start-up.
        const QString label = v.typeCode == 2 ? QString() : LabelForTree(v.label);
        // The space and brackets belong to the stored label, so that NodeFolderPath can find and
        // remove exactly what the node text shows, such as " [Data]".
        driveLabels_.append(label.isEmpty() ? QString() : QStringLiteral(" [") + label + QLatin1Char(']'));
        auto* item = new QTreeWidgetItem(this, QStringList(driveLetters_.last() + driveLabels_.last()));
        SetPicture(item, v.typeCode);
        // The expander shows although no subfolder has been read yet; ReadChildrenOnce withdraws
        // it when the folder turns out to have none.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void FolderTree::ResetToDrives()
{
    // This must come before clear(), which deletes the nodes: dropHighlight_ would be left
    // pointing at a deleted one, and the next change of highlight would write to it.
    SetDropHighlight(nullptr);
    // FillDrives takes a reference and assigns to volumes_, so it gets a copy instead of the
    // member itself.
    const QList<::Volume> volumes = volumes_;
    clear();
    FillDrives(volumes);
}

QString FolderTree::FullPath(const QTreeWidgetItem* item)
{
    QStringList parts;
    // Climbs from the node to its root, hence the prepending. A root "/mnt/usb [Data]" with photos
    // below it gives "/mnt/usb [Data]/photos".
    for (const QTreeWidgetItem* i = item; i; i = i->parent())
        parts.prepend(i->text(0));
    return parts.join(QLatin1Char('/'));
}

QString FolderTree::NodeFolderPath(const QString& fullPath) const
{
    // The volume whose node text begins the path; the longest wins, so the
    // home folder is not taken for the root file system.
    int best = -1;
    for (int i = 0; i < driveLetters_.size(); ++i) {
        const QString head = driveLetters_[i] + driveLabels_[i];
        // The slash after head keeps "/mnt/usb2" from matching the volume "/mnt/usb".
        const bool matches = fullPath.compare(head, Qt::CaseInsensitive) == 0 ||
                             fullPath.startsWith(head + QLatin1Char('/'), Qt::CaseInsensitive);
        if (matches && (best < 0 || head.size() > (driveLetters_[best] + driveLabels_[best]).size()))
            best = i;
    }
    if (best < 0)
        return {};
    // For "/mnt/usb [Data]/photos" the label is cut out, which leaves "/mnt/usb/photos".
    QString result = fullPath;
    const QString& label = driveLabels_[best];
    if (!label.isEmpty()) {
        const qsizetype p = result.indexOf(label, 0, Qt::CaseInsensitive);
        if (p >= 0)
            result = result.left(p) + result.mid(p + label.size());
    }
    // Under the root "/" the joined text of home is "//home", which becomes "/home" here. The root
    // alone is "/" and ends up empty after the loop below.
    result = CleanSeparators(result);
    while (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString FolderTree::FolderOf(const QTreeWidgetItem* item) const
{
    return NodeFolderPath(FullPath(item)) + QLatin1Char('/');
}

void FolderTree::ReadChildrenOnce(QTreeWidgetItem* item)
{
    // Having children is the only sign that a node was read, so a folder without subfolders is
    // read again at each call.
    if (item->childCount() > 0)
        return;
    // If this throws, the node has not been touched yet and can be read again later.
    QStringList names = SubfolderNames(FolderOf(item));
    // Names that compare equal keep their listing order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return CompareNames(a, b) < 0; });
    QList<QTreeWidgetItem*> children;
    for (const QString& n : names) {
        auto* child = new QTreeWidgetItem(QStringList(n));
        SetPicture(child, FolderPicture);
        children.append(child);
    }
    item->addChildren(children);
    // With this policy the expander returns by itself once AddChildSorted puts a child in.
    if (children.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* FolderTree::AddChildSorted(QTreeWidgetItem* parent, const QString& name)
{
    int at = 0;
    // Relies on the children being in CompareNames order already. A name equal to existing ones
    // goes after them.
    while (at < parent->childCount() && CompareNames(parent->child(at)->text(0), name) <= 0)
        ++at;
    auto* child = new QTreeWidgetItem(QStringList(name));
    SetPicture(child, FolderPicture);
    parent->insertChild(at, child);
    return child;
}

void FolderTree::SetDropHighlight(QTreeWidgetItem* item)
{
    if (dropHighlight_ == item)
        return;
    if (dropHighlight_) {
        // An empty brush hands the colours back to the view's defaults.
        dropHighlight_->setBackground(0, QBrush());
        dropHighlight_->setForeground(0, QBrush());
    }
    dropHighlight_ = item;
    if (item) {
        item->setBackground(0, palette().highlight());
        item->setForeground(0, palette().highlightedText());
    }
}

QTreeWidgetItem* FolderTree::NextInWalk(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    // The child count is tested first, so IsFolderLink, which measures the entry anew, is asked
    // only where there are children to skip.
    if (item->childCount() > 0 && !IsFolderLink(item))
        return item->child(0);
    // Climbs until some level has a next sibling; at the top level that is the next volume. Past
    // the last node the result is null.
    for (QTreeWidgetItem* i = item; i; i = i->parent()) {
        QTreeWidgetItem* parent = i->parent();
        const int index = parent ? parent->indexOfChild(i) : indexOfTopLevelItem(i);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        if (index + 1 < count)
            return parent ? parent->child(index + 1) : topLevelItem(index + 1);
    }
    return nullptr;
}

namespace {

// The next sibling of item, or of its nearest ancestor that has one, below
// top: never top's own siblings.
QTreeWidgetItem* NextPast(QTreeWidgetItem* item, const QTreeWidgetItem* top)
{
    // With a (holding a1) and b under top: from a1 the climb to a finds b, and from b it reaches
    // top and gives null.
    for (QTreeWidgetItem* i = item; i && i != top; i = i->parent()) {
        QTreeWidgetItem* parent = i->parent();
        if (!parent)
            break;
        const int index = parent->indexOfChild(i);
        if (index + 1 < parent->childCount())
            return parent->child(index + 1);
    }
    return nullptr;
}

} // namespace

QTreeWidgetItem* FolderTree::NextInWalk(QTreeWidgetItem* item, const WalkBounds& bounds) const
{
    if (!item)
        return nullptr;
    // For a root node top is the item itself, so without children to enter NextPast ends the walk
    // at once.
    const QTreeWidgetItem* top = item;
    while (top->parent())
        top = top->parent();
    QTreeWidgetItem* next =
        item->childCount() > 0 && !IsFolderLink(item) ? item->child(0) : NextPast(item, top);
    // A node the walk may not enter is passed by with everything under it.
    while (next && !bounds.MayEnter(FolderOf(next)))
        next = NextPast(next, top);
    return next;
}

WalkBounds FolderTree::WalkBoundsFrom(const QTreeWidgetItem* start, WalkBounds::DeviceLookup deviceOf) const
{
    QStringList roots;
    for (const ::Volume& v : volumes_)
        roots.append(v.mountPath);
    // Without a start node the bounds get an empty start path.
    return WalkBounds(start ? FolderOf(start) : QString(), roots, std::move(deviceOf));
}

bool FolderTree::IsFolderLink(const QTreeWidgetItem* item) const
{
    if (!item || IsDriveNode(item))
        return false;
    // Measured at each call, as the node stores nothing about links. An entry that cannot be
    // measured counts as no link.
    const std::optional<FolderEntry> entry = MeasureEntry(FolderOf(item));
    return entry && entry->link;
}

void FolderTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        SetDropHighlight(itemAt(event->position().toPoint()));
        // The highlight lasts only for this emit: a handler must read DropHighlight() before it
        // returns, and a queued one would find null. The base class is not called, so the current
        // node stays.
        emit folderMenuRequested(event->globalPosition().toPoint());
        SetDropHighlight(nullptr);
        return;
    }
    SetDropHighlight(nullptr);
    QTreeWidget::mousePressEvent(event);
}

void FolderTree::UpdateDragMode(Qt::KeyboardModifiers mods)
{
    // Only Shift by itself means copy. Shift with Ctrl or Alt means move, as does no key; other
    // modifiers, such as the keypad's, are masked out.
    dragCopyMode_ = (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier;
}

// A Shift key event may or may not count Shift in its own modifiers, by
// platform; the key itself says which way it went.
static Qt::KeyboardModifiers ModifiersAfter(const QKeyEvent* event)
{
    Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() == Qt::Key_Shift)
        mods.setFlag(Qt::ShiftModifier, event->type() == QEvent::KeyPress);
    return mods;
}

bool FolderTree::ReadChildrenShown(QTreeWidgetItem* item)
{
    try {
        ReadChildrenOnce(item);
        // True says only that reading did not fail. The folder may still be empty, so
        // keyPressEvent tests childCount() too.
        return true;
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("TreeView1  ") + e.Description());
        return false;
    }
}

void FolderTree::keyPressEvent(QKeyEvent* event)
{
    UpdateDragMode(ModifiersAfter(event));
    QTreeWidgetItem* before = currentItem();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && before) {
        // Without this a pause still running from an arrow key would announce the node a second
        // time.
        keyPause_.stop();
        event->accept();
        emit nodeChosenByKey(before);
        return;
    }
    // Right opens a node whose subfolders were never read, as a click would.
    if (event->key() == Qt::Key_Right && before && !before->isExpanded() && before->childCount() == 0) {
        event->accept();
        // An unreadable folder has already shown its message, and an empty one has nothing to
        // expand; both stay closed.
        if (ReadChildrenShown(before) && before->childCount() > 0)
            before->setExpanded(true);
        return;
    }
    QTreeWidget::keyPressEvent(event);
    // Starting a running timer begins the pause anew, so stepping quickly through five nodes
    // announces only the last. Keys that leave the current node alone start nothing.
    if (currentItem() && currentItem() != before)
        keyPause_.start();
}

void FolderTree::keyReleaseEvent(QKeyEvent* event)
{
    UpdateDragMode(ModifiersAfter(event));
    QTreeWidget::keyReleaseEvent(event);
}

namespace {

// Files of another program, which are copied whatever the keys say.
bool IsOutsideFileDrag(const QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // A drag with the cells format counts as the program's own even if it carries URLs as well.
    if (mime->hasFormat(QLatin1String(kCellsMime)) || !mime->hasUrls() ||
        !(event->possibleActions() & Qt::CopyAction))
        return false;
    // Asked at every move of the drag: the files are looked at on the drop.
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}

} // namespace

void FolderTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsOutsideFileDrag(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (!event->mimeData()->hasFormat(QLatin1String(kCellsMime))) {
        event->ignore();
        return;
    }
    // Each drag of cells begins as a move; dragMoveEvent then follows the keys held.
    dragCopyMode_ = false;
    // Key events go to the widget with the focus, and the key handlers here keep dragCopyMode_ up
    // to date.
    setFocus();
    event->accept();
}

void FolderTree::dragMoveEvent(QDragMoveEvent* event)
{
    // Files from another program are copied; the program's own cells are
    // moved or copied as the keys held say.
    const bool outside = IsOutsideFileDrag(event);
    if (!outside && !event->mimeData()->hasFormat(QLatin1String(kCellsMime))) {
        event->ignore();
        return;
    }
    if (!outside)
        UpdateDragMode(event->modifiers());
    QTreeWidgetItem* item = HighlightDropTarget(event);
    // HighlightDropTarget has already ignored the event when there is no node.
    if (!item)
        return;
    event->setDropAction(outside || dragCopyMode_ ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

QTreeWidgetItem* FolderTree::HighlightDropTarget(QDropEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    SetDropHighlight(item);
    if (!item)
        event->ignore();
    return item;
}

void FolderTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetDropHighlight(nullptr);
    QTreeWidget::dragLeaveEvent(event);
}

void FolderTree::dropEvent(QDropEvent* event)
{
    if (IsOutsideFileDrag(event)) {
        QTreeWidgetItem* item = HighlightDropTarget(event);
        if (!item)
            return;
        const QStringList files = DroppedLocalFiles(event->mimeData());
        // One local URL was enough to accept the drag, but only now are the files gathered, and
        // none may be left.
        if (files.isEmpty()) {
            SetDropHighlight(nullptr);
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        emit filesDropped(item, files);
        return;
    }
    // Cells go to the node last highlighted by dragMoveEvent, the one the user saw marked, not to
    // a node looked up again.
    QTreeWidgetItem* item = dropHighlight_;
    if (!item || !event->mimeData()->hasFormat(QLatin1String(kCellsMime))) {
        SetDropHighlight(nullptr);
        event->ignore();
        return;
    }
    // The keys may have changed since the last move of the drag, so they are read once more.
    UpdateDragMode(event->modifiers());
    const bool copy = dragCopyMode_;
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    // The highlight stays on after an accepted drop, so a handler can still read it; the next
    // mouse press, among others, clears it.
    emit cellsDropped(item, copy);
}
