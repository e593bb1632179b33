#pragma once

#include "platform/FolderWatch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class BrowserState;
class MainWindowParts;
class QTreeWidgetItem;

// Keeps the current folder's listing and grid, and the expanded nodes of the
// tree, true while other programs change the folders. Changes are gathered
// and applied together; a file still being written waits for its close (or
// for a quiet span) before it is listed. The folder is read again and
// compared with what is shown, so a change the program made itself, and
// showed already, makes no second update.
class LiveFolder : public QObject
{
    Q_OBJECT
public:
    LiveFolder(BrowserState& state, MainWindowParts& parts, QObject* parent = nullptr);
    ~LiveFolder() override;

    FolderWatch& Watch() { return watch_; }
    // The current folder's changes are followed.
    bool IsLive() const;
    // How often the grid was rebuilt for changes made outside.
    int GridUpdates() const { return gridUpdates_; }
    // A file written and not closed counts as complete after this long
    // without a write.
    void SetQuietSpan(int ms) { quietMs_ = ms; }

signals:
    // The grid follows changes made outside (after the rebuild).
    void gridUpdated();
    // A node's subfolders were brought up to date.
    void treeUpdated();
    // Gathered changes were looked at (whether or not anything changed, or
    // they wait for a long operation's end).
    void settled();

private:
    bool Busy() const;
    void Rewatch();
    void RewatchSoon();
    void OnChanges(const QList<FolderChange>& changes);
    void Schedule();
    void Apply();
    // False when files still being written hold the update back.
    bool ApplyFiles();
    // The expanded nodes of folder brought up to date; true when any changed.
    bool ApplyTree(const QString& folder, const QList<QTreeWidgetItem*>& items);
    QList<QTreeWidgetItem*> ExpandedNodes() const;

    BrowserState& state_;
    MainWindowParts& parts_;
    FolderWatch watch_;
    QTimer gather_;
    QElapsedTimer clock_;

    bool filesDirty_ = false;
    bool rewatchPending_ = false;
    QSet<QString> treeDirty_;
    QHash<QString, qint64> writing_;   // name → when last written, not yet closed
    QHash<quint32, QString> movedOut_; // rename cookie → old name
    QHash<QString, QString> renamed_;  // old name → new name
    QString anchor_;                   // the file kept in the first column shown
    int anchorScroll_ = -1;
    int quietMs_ = 1500;
    qint64 lastUpdateEnd_ = -1;
    qint64 lastApplyMs_ = 0;
    int gridUpdates_ = 0;
};
