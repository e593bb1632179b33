#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QSocketNotifier;

// What happened to one name in a watched folder, as the system told it.
struct FolderChange
{
    enum Kind
    {
        Created,    // made (a file may still be being written)
        Written,    // written to, not yet closed
        Closed,     // closed after writing: complete
        Changed,    // its facts changed (attributes, a touch)
        Deleted,    // removed
        MovedOut,   // renamed away from this name (cookie pairs it with MovedIn)
        MovedIn,    // renamed to this name, complete
        FolderGone, // the watched folder itself was removed or moved
        Overflow,   // the system dropped changes: read the folder again
    };
    QString folder; // the watched folder, ending in '/'
    QString name;   // empty for FolderGone and Overflow
    Kind kind = Created;
    bool isFolder = false;
    quint32 cookie = 0;
};

// The folders whose changes the program follows, through inotify. Only the
// folders asked for are watched. When the system's limit of watches is
// reached (or the program's own bound, 4096 unless set), the rest go unwatched: one line on
// standard error, and the program goes on. A folder on a file system that
// gives no change notices (network and virtual file systems) is not watched.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    // Watches exactly these folders (each ending in '/'), keeping the watches
    // that stay and letting go of the others.
    void SetFolders(const QStringList& folders);
    // Whether changes in folder are followed now.
    bool IsWatched(const QString& folder) const;
    int WatchCount() const { return int(watches_.size()); }
    // A bound below the system's own, so the limit can be met on purpose.
    void SetMaxWatches(int count) { maxWatches_ = count; }
    // The standard error line was written (the limit was met once).
    bool LimitReported() const { return limitReported_; }

    // Whether the file system under path tells of changes made by others.
    static bool GivesChangeNotices(const QString& path);

signals:
    // Changes read in one go, in the order they happened.
    void changed(const QList<FolderChange>& changes);

private:
    void ReadEvents();
    bool Add(const QString& folder);
    void ReportLimit(const QString& folder);

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QHash<int, QString> watches_;     // descriptor → folder
    QHash<QString, int> descriptors_; // folder → descriptor
    QHash<int, int> uses_;            // descriptor → folders it serves
    // Each watch costs the kernel's memory: a walk that opened thousands of
    // nodes does not take thousands more.
    int maxWatches_ = 4096;
    bool limitReported_ = false;
};
Q_DECLARE_METATYPE(FolderChange)
