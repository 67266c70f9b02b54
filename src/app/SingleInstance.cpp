#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

QString SingleInstance::defaultSocketName() {
    // One instance per user and per configuration folder: a demo run with preferences of its own
    // must not hand its documents to the user's everyday instance.
    const QByteArray configFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8();
    const QString configTag = QString::fromLatin1(
        QCryptographicHash::hash(configFolder, QCryptographicHash::Sha1).toHex().left(12));
    const QString name = QStringLiteral("morvane-%1-%2").arg(::getuid()).arg(configTag);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(name);
    return name;
}

SingleInstance::SingleInstance(const QString& socketName, QObject* parent)
    : QObject(parent), socketName(socketName) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const QStringList& paths, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << paths;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen() {
    if (server)
        return server->isListening();
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    if (server->listen(socketName))
        return true;
    // Nobody answered handOver, so a socket file still there belongs to an instance that is gone.
    QLocalServer::removeServer(socketName);
    return server->listen(socketName);
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readPaths(socket); });
        if (socket->bytesAvailable() > 0)
            readPaths(socket);
    }
}

void SingleInstance::readPaths(QLocalSocket* socket) {
    QDataStream in(socket);
    in.startTransaction();
    QStringList paths;
    in >> paths;
    // The message may arrive in pieces; wait for the rest.
    if (!in.commitTransaction())
        return;
    Q_EMIT pathsReceived(paths);
}
