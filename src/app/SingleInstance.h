#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QSocketNotifier;

// Keeps the program to one instance per user and configuration folder: a second start hands the document
// paths it was given to the running instance over a local socket and ends.
//
// The socket is a plain Unix domain socket watched by the event loop, so the windows do not load a
// network library for it. Both ends check that the other runs as the same user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The user's own socket for the current configuration folder, in the runtime folder when
    // there is one.
    static QString defaultSocketName();

    explicit SingleInstance(const QString& socketName = defaultSocketName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Sends the paths to a running instance. True when one took them; the caller then ends.
    bool handOver(const QStringList& paths, int timeoutMs = 3000) const;

    // Starts answering later starts; a socket left behind by a crashed instance is replaced.
    bool listen();

Q_SIGNALS:
    void pathsReceived(const QStringList& paths);

private:
    struct Connection;

    void acceptConnections();
    void readFrom(int fd);
    void closeConnection(int fd);

    QString socketPath;
    int listenFd = -1;
    QSocketNotifier* listenNotifier = nullptr;
    std::map<int, std::unique_ptr<Connection>> connections;
};
