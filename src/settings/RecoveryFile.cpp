#include "settings/RecoveryFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString recoveryFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/morvane/recovery.mrvsrv");
}

bool saveRecoveryFile(const QByteArray& documentBytes) {
    const QString path = recoveryFilePath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before the first byte, so the password is never readable by others, not even for a moment.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(documentBytes) != documentBytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QDateTime> recoveryFileTime() {
    const QFileInfo info(recoveryFilePath());
    if (!info.isFile())
        return std::nullopt;
    return info.lastModified();
}

bool removeRecoveryFile() {
    const QString path = recoveryFilePath();
    return !QFileInfo::exists(path) || QFile::remove(path);
}
