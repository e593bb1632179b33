/*
 * Passes a second start's arguments to the running program over a local socket. A message is a
 * 4-byte big-endian length followed by a QDataStream payload of a magic word and the argument
 * list; the answer is the single byte "1". Send connects, writes and waits for that byte, while on
 * the other side Listen, Accept and Read take the message in and emit it. Both ends must agree on
 * the framing and the stream version.
 */
#include "platform/InstanceChannel.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "TARNIVO-OPEN-1";
// A file manager may hand over thousands of names, never this much.
constexpr quint32 kMaxPayload = 64u << 20;

QByteArray Encode(const QStringList& arguments)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << QByteArray(kMagic) << arguments;
    // The length counts the payload alone, not these four bytes.
    QByteArray framed(4, '\0');
    qToBigEndian(quint32(payload.size()), framed.data());
    return framed + payload;
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::SocketPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/Tarnivo-%1").arg(getuid());
    return dir + QStringLiteral("/Tarnivo.socket");
}

bool InstanceChannel::SameUser(const QLocalSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
    // The kernel fills this in for the connected peer, so the peer's own word is not needed.
    struct ucred cred = {};
    socklen_t length = sizeof cred;
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == getuid();
}

bool InstanceChannel::Listen()
{
    const QString path = SocketPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    delete server_;
    server_ = new QLocalServer(this);
    // Has to be set before listen, which creates the socket file with these rights.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder gets here: a socket file there is a dead run's.
    QLocalServer::removeServer(path);
    if (!server_->listen(path))
        return false;
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::Accept);
    return true;
}

void InstanceChannel::Accept()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        // Data that came before the connection to readyRead above would otherwise wait for a
        // signal that may not come.
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void InstanceChannel::Read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    char head[4];
    // Only peeked at: until the message is complete the length stays in the socket, and each
    // readyRead starts over from it. A size of 100 waits for 104 bytes.
    socket->peek(head, 4);
    const quint32 size = qFromBigEndian<quint32>(head);
    if (size > kMaxPayload) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(size) + 4)
        return;
    socket->read(4);
    const QByteArray payload = socket->read(size);
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray magic;
    QStringList arguments;
    in >> magic >> arguments;
    if (in.status() != QDataStream::Ok || magic != kMagic) {
        socket->abort();
        return;
    }
    // The sender may end now: its arguments are here.
    socket->write("1");
    // Pushes the answer out before the receivers of the signal run, however long they take.
    socket->flush();
    emit argumentsReceived(arguments);
}

bool InstanceChannel::Send(const QStringList& arguments, int timeoutMs)
{
    QLocalSocket socket;
    // The running program holds the lock a moment before it listens.
    QElapsedTimer waited;
    // The timeout bounds each wait on its own, so the whole call can last longer than timeoutMs.
    waited.start();
    for (;;) {
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(timeoutMs))
            break;
        if (waited.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
    // Only to a program of this user.
    if (!SameUser(socket))
        return false;
    socket.write(Encode(arguments));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    // Success means the other side has read and accepted the list, not merely that it was sent.
    return socket.read(1) == "1";
}
