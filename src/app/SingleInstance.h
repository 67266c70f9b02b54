#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Keeps the program to one instance per user and configuration folder: a second start hands the document
// paths it was given to the running instance over a local socket and ends.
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
    void acceptConnections();
    void readPaths(QLocalSocket* socket);

    QString socketName;
    QLocalServer* server = nullptr;
};
