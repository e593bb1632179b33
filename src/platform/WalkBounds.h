#pragma once

#include "platform/FolderReader.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Where a recursive walk (continuous display and runs, subfolder gathering,
// disk search, folder copy) may go. It stays on the volume it began on: it
// never enters a folder that is another root of the tree (another volume,
// the home folder) or that lies on another mounted file system than the
// folder it started in. Links to folders are the walk's own business: it
// never enters one (see EntryKind).
class WalkBounds
{
public:
    // The file system of a folder, following links; nothing when it cannot be
    // measured. Tests put their own mount table here.
    using DeviceLookup = std::function<std::optional<quint64>(const QString& folder)>;

    // startFolder and roots (the tree's roots' mount paths) end in '/'.
    WalkBounds(const QString& startFolder, const QStringList& roots, DeviceLookup deviceOf = FolderDevice);

    const QString& StartFolder() const { return start_; }

    // Whether the walk may enter folder, measuring it. A folder that cannot
    // be measured is let in: visiting it reports why it cannot be read.
    bool MayEnter(const QString& folder) const;
    // The same for a folder whose file system is known already (from ReadFolder).
    bool MayEnter(const QString& folder, quint64 device) const;

private:
    bool IsOtherRoot(const QString& folder) const;

    QString start_;
    QStringList roots_;
    DeviceLookup deviceOf_;
    std::optional<quint64> device_;
};
