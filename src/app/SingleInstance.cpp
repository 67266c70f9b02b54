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
constexpr quint32 maximumPaths = 1000;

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

// What a message received so far holds.
struct Decoded {
    enum class State { Incomplete, Complete, Refused } state = State::Incomplete;
    QStringList paths;
};

// A message is a QStringList as QDataStream writes it: the count, then each string. The count is
// read and bounded here, before any room is made for it: the stream's own list reader reserves
// what the count says, however large.
Decoded decodePaths(const QByteArray& message) {
    QDataStream in(message);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return {};
    if (count > maximumPaths)
        return {Decoded::State::Refused, {}};
    QStringList paths;
    for (quint32 i = 0; i < count; ++i) {
        QString path;
        in >> path;
        if (in.status() != QDataStream::Ok)
            return {};
        paths.append(path);
    }
    return {Decoded::State::Complete, paths};
}

// The folder of the socket when there is no runtime folder: one of the user's own in the
// temporary folder, mode 0700, so no other user can take the socket's name first or reach it.
// Empty when the name is taken by something else.
QString privateSocketFolder() {
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("morvane-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    // lstat: a link in its place could lead anywhere.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return {};
    if ((info.st_mode & 07777) != S_IRWXU && ::chmod(name.constData(), S_IRWXU) != 0)
        return {};
    return folder;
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
    const QString folder = privateSocketFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

SingleInstance::SingleInstance(const QString& socketName, QObject* parent)
    : QObject(parent),
      // A bare name lives in the temporary folder; an empty one is no socket at all, and this
      // instance then neither hands over nor listens.
      socketPath(socketName.isEmpty() || QDir::isAbsolutePath(socketName)
                     ? socketName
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
        out << paths.mid(0, maximumPaths);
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
        const Decoded decoded = decodePaths(connection.received);
        closeConnection(fd);
        if (decoded.state == Decoded::State::Complete)
            Q_EMIT pathsReceived(decoded.paths);
        return;
    }
    // A message may arrive in pieces; a complete one is taken at once, one that cannot be ours
    // is dropped at once.
    const Decoded decoded = decodePaths(connection.received);
    if (decoded.state != Decoded::State::Incomplete)
        closeConnection(fd);
    if (decoded.state == Decoded::State::Complete)
        Q_EMIT pathsReceived(decoded.paths);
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
