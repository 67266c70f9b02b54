#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A hand-over is a handful of paths; anything much larger is not one of ours.
constexpr qsizetype maximumMessageBytes = 1 << 20;

std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || std::size_t(encoded.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    return address;
}

int newSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Only an instance of the same user may take or hand over documents.
bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

// Waits for fd to be ready for events, within the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (result > 0)
            return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

bool connectWithin(int fd, const sockaddr_un& address, const QDeadlineTimer& deadline) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EAGAIN)
        return false;
    if (!waitFor(fd, POLLOUT, deadline))
        return false;
    int error = 0;
    socklen_t length = sizeof(error);
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool writeAllWithin(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + written, std::size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The paths of a complete message, or nothing while more is to come (or it is not one).
std::optional<QStringList> decodePaths(const QByteArray& message) {
    QDataStream in(message);
    QStringList paths;
    in >> paths;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return paths;
}

} // namespace

struct SingleInstance::Connection {
    QSocketNotifier* notifier = nullptr;
    QByteArray received;
};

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
    : QObject(parent),
      // A bare name lives in the temporary folder, where local sockets are kept without a runtime folder.
      socketPath(QDir::isAbsolutePath(socketName) ? socketName
                                                  : QDir(QDir::tempPath()).filePath(socketName)) {}

SingleInstance::~SingleInstance() {
    for (const auto& [fd, connection] : connections)
        ::close(fd);
    if (listenFd >= 0) {
        delete listenNotifier;
        ::close(listenFd);
        ::unlink(QFile::encodeName(socketPath).constData());
    }
}

bool SingleInstance::handOver(const QStringList& paths, int timeoutMs) const {
    const std::optional<sockaddr_un> address = socketAddress(socketPath);
    const int fd = address ? newSocket() : -1;
    if (fd < 0)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << paths;
    }
    bool delivered =
        connectWithin(fd, *address, deadline) && peerIsThisUser(fd) && writeAllWithin(fd, message, deadline);
    if (delivered) {
        // The instance closes its end once it has read the whole message.
        ::shutdown(fd, SHUT_WR);
        char byte = 0;
        while (waitFor(fd, POLLIN, deadline)) {
            const ssize_t n = ::recv(fd, &byte, 1, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                break;
        }
    }
    ::close(fd);
    return delivered;
}

bool SingleInstance::listen() {
    if (listenFd >= 0)
        return true;
    const std::optional<sockaddr_un> address = socketAddress(socketPath);
    const int fd = address ? newSocket() : -1;
    if (fd < 0)
        return false;
    // Readable and writable by this user alone, from the moment it exists.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const auto bindTo = [&] {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    };
    bool bound = bindTo();
    if (!bound && errno == EADDRINUSE) {
        // Nobody answered handOver, so a file still there belongs to an instance that is gone.
        ::unlink(address->sun_path);
        bound = bindTo();
    }
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    listenFd = fd;
    listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        connections.emplace(fd, std::move(connection));
    }
}

void SingleInstance::readFrom(int fd) {
    const auto found = connections.find(fd);
    if (found == connections.end())
        return;
    Connection& connection = *found->second;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            connection.received.append(buffer, n);
            if (connection.received.size() > maximumMessageBytes) {
                closeConnection(fd);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // The sender has said all it will: the message is whole, or it is nothing.
        const std::optional<QStringList> paths = decodePaths(connection.received);
        closeConnection(fd);
        if (paths)
            Q_EMIT pathsReceived(*paths);
        return;
    }
    // A message may arrive in pieces; a complete one is taken at once.
    if (const std::optional<QStringList> paths = decodePaths(connection.received)) {
        closeConnection(fd);
        Q_EMIT pathsReceived(*paths);
    }
}

void SingleInstance::closeConnection(int fd) {
    const auto found = connections.find(fd);
    if (found == connections.end())
        return;
    // Called from the notifier's own signal, so it goes once that has returned.
    found->second->notifier->setEnabled(false);
    found->second->notifier->deleteLater();
    connections.erase(found);
    ::close(fd);
}
