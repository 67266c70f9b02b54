#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/types.h>

// Files the tests make and read: a game folder with the simulated server in it, and whole files.

// How installSimulatedServer puts the simulated server into a game folder.
struct SimulatedServerInstall {
    // The name of the server program it stands in for.
    QString program = QStringLiteral("mohaas_server");
    mode_t mode = 0755;
    // Whether the game's folder main, where the start-up script goes, is made too.
    bool mainFolder = true;
};

// The one way a test or a benchmark puts the simulated server into a game folder: makes the
// folder (and its main folder) and copies the simulated server into it under the program's name,
// replacing what is there, with the given mode. Returns whether all of it could be done.
bool installSimulatedServer(const QString& gameFolder, const SimulatedServerInstall& how = {});

// The makers' web addresses, all on the given local service.
inline void pointWebAddressesAt(const QByteArray& baseUrl) {
    qputenv("MORVANE_SERVER_LIST_URL", baseUrl);
    qputenv("MORVANE_UPDATE_URL", baseUrl + "version.plist");
    qputenv("MORVANE_WEBSITE_URL", baseUrl + "site/");
}

// The whole file, or nothing when it cannot be read.
inline QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file with content; whether it was written whole.
inline bool writeFileBytes(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}
