#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// What the properties window shows of a file and may change. Read-only is the
// owner's write permission turned off; hidden is a name beginning with '.'
// (a fact of the name, not changeable here); archive and system bits do not
// exist on these file systems.
struct FileFacts
{
    bool readOnly = false;
    bool hidden = false;
    std::optional<QDateTime> created; // birth time, when the file system records it
    QDateTime accessed;
    QDateTime modified;
};

// Reads the facts of the file at path (a link is followed). Throws
// SystemError when there is no file there or it cannot be looked at.
FileFacts FactsOfFile(const QString& path);

// Turns the owner's write permission off (readOnly) or on, keeping every
// other permission bit. Throws SystemError; nothing changes then.
void SetReadOnly(const QString& path, bool readOnly);
