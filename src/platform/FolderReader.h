#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// What an entry of a folder is. A symbolic link counts as what it points to,
// which gives the one rule for links everywhere: a link to a folder is listed
// as a folder (LinkToFolder) and no walk enters it; a link to a file is that
// file.
enum class EntryKind
{
    File,         // a regular file, or a link to one
    Folder,       // a real folder
    LinkToFolder, // a link to a folder: shown as a folder, never walked into
    BrokenLink,   // a link whose target is missing or cannot be reached
    Special       // FIFO, device or socket, or a link to one: never opened as a file
};

inline bool IsFolderKind(EntryKind kind)
{
    return kind == EntryKind::Folder || kind == EntryKind::LinkToFolder;
}

// One entry of a folder, measured when it was read.
struct FolderEntry
{
    QString name;
    EntryKind kind = EntryKind::Special;
    bool link = false;       // the entry itself is a symbolic link
    qint64 size = 0;         // bytes: the target's for a link, a broken link's own
    qint64 modifiedSecs = 0; // last modification, seconds since the epoch, likewise
    quint64 device = 0;      // file system (st_dev) of the entry, or of a link's target
};

struct FolderReadOptions
{
    // Entries whose name this turns down are passed by before being measured.
    std::function<bool(const QString& name)> acceptName;
    // The same on the name's bytes as the file system holds them, asked
    // before the name is decoded: a folder of many other files costs no text.
    std::function<bool(QByteArrayView name)> acceptNameBytes;
    // Only folders and links to folders are wanted: entries that the folder
    // itself marks as anything else are passed by unmeasured.
    bool foldersOnly = false;
    // What happens to an entry that is gone when it is measured (removed
    // between reading the folder and measuring it): passed by, or the read
    // fails with the system's description.
    bool vanishedIsError = false;
};

// Every entry of folder but "." and "..", hidden ones included, in the order
// the file system gives them, each measured in the same pass (on the folder's
// descriptor, so a path is never resolved twice). Throws SystemError when the
// folder cannot be opened or read, or an entry cannot be measured.
std::vector<FolderEntry> ReadFolder(const QString& folder, const FolderReadOptions& options = {});
// The same, handing each entry to take as soon as it is measured, so that
// what was taken before a failure stays taken.
void ReadFolder(const QString& folder, const FolderReadOptions& options,
                const std::function<void(FolderEntry&& entry)>& take);

// The same, handing each entry's name undecoded, as the file system holds
// it (valid during the call only; the entry's name is left empty), for a
// caller that keeps many names in storage of its own. acceptName is not asked.
void ReadFolderBytes(const QString& folder, const FolderReadOptions& options,
                     const std::function<void(QByteArrayView name, FolderEntry&& entry)>& take);

// Reads and measures every entry of folder as ReadFolder does and keeps
// nothing: the least any listing of the folder costs. Returns the number of
// entries measured; throws SystemError as ReadFolder does.
int MeasureFolderOnly(const QString& folder);

// The entry at path, measured as ReadFolder measures one (a trailing '/' is
// ignored, so a link is looked at as a link); nothing when there is no entry
// there or it cannot be measured.
std::optional<FolderEntry> MeasureEntry(const QString& path);

// The file system (st_dev) holding folder, following links; nothing when it
// cannot be measured.
std::optional<quint64> FolderDevice(const QString& folder);

// Which file a path names: its file system and inode, both 0 when nothing is
// there. Two paths name the same file exactly when these are equal.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOfFile(const QString& path);
