#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The channel by which a second start hands its arguments to the running
// program: a local socket in the user's runtime folder (which only the user
// may enter), made owner-only, and every peer's user checked on both ends
// (SO_PEERCRED): what another user sends is never read.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Listens; call only while holding the single-instance lock, so a socket
    // left by a crashed run may be replaced. False when it cannot.
    bool Listen();
    // Hands arguments to the running program and waits until it has them.
    // False when none answered in time.
    static bool Send(const QStringList& arguments, int timeoutMs = 5000);
    // The socket's path.
    static QString SocketPath();
    // The peer on the socket's other end runs as this process's user.
    static bool SameUser(const QLocalSocket& socket);

signals:
    // A second start's arguments (absolute paths as it resolved them).
    void argumentsReceived(const QStringList& arguments);

private:
    void Accept();
    void Read(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
};
