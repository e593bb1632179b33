#pragma once

#include <QByteArray>
#include <QString>

// An advisory lock on a file (flock), held while the object lives. The
// system lets go of it when the process ends, however it ends, so a lock
// left by a killed process never blocks anyone.
class FileLock
{
public:
    enum class Open
    {
        Existing, // the file must be there already
        Create,   // made when missing
    };
    FileLock(const QString& path, Open open);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the file could not be opened or another holds its lock.
    bool Held() const { return fd_ >= 0; }
    // Replaces the file's content and syncs it and its folder to disk.
    // Throws TarnivoError with the system's description.
    void Write(const QByteArray& content);
    // The file's content; empty when it cannot be read.
    QByteArray Read() const;

private:
    QString path_;
    int fd_ = -1;
};
