#pragma once

#include <QString>
#include <QStringList>

// Opens a file with the program the desktop associates with it (xdg-open via
// QDesktopServices; never a shell command line). Tests install a recording one.
class FileOpener
{
public:
    virtual ~FileOpener() = default;
    // The result is not looked at by callers; a missing handler shows nothing.
    virtual void Open(const QString& path) = 0;
};

class RecordingFileOpener : public FileOpener
{
public:
    void Open(const QString& path) override { opened.append(path); }
    QStringList opened;
};

FileOpener& Opener();
void SetFileOpener(FileOpener* opener);
