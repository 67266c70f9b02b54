/*
 * Keeps one document at a fixed path, which saving, dating and removing each ask recoveryFilePath
 * for anew, so they agree on the place without sharing any state in memory.
 */
#include "settings/RecoveryFile.h"

#include "settings/AtomicFileWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString recoveryFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/morvane/recovery.mrvsrv");
}

bool saveRecoveryFile(const QByteArray& documentBytes) {
    const QString path = recoveryFilePath();
    // mkpath also succeeds when the folder is already there, so only a real failure stops the
    // save.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // Mode 0600 from the first byte: the configuration holds the rcon password.
    return writeFileAtomically(path, documentBytes, 0600, ExistingFileMode::Replace).written;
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
