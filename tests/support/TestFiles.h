#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Files the tests make and read: a game folder with the simulated server in it, and whole files.

// Makes gameFolder with its main folder and copies the simulated server into it under the name
// of the server program, mode 0755. Returns whether all of it could be done.
inline bool installSimulatedServer(const QString& gameFolder,
                                   const QString& program = QStringLiteral("mohaas_server")) {
    const QString server = gameFolder + u'/' + program;
    QFile::remove(server);
    return QDir().mkpath(gameFolder + QStringLiteral("/main")) &&
           QFile::copy(QStringLiteral(MORVANE_SIMSERVER), server) &&
           QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
}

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
