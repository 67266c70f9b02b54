#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The recovery file: where an edited configuration goes when the program is told to end (a
// signal, the session's logout) and nobody is there to answer the question about saving it. The
// next start offers it back. One file in the program's data folder, mode 0600 (a configuration
// holds the rcon password). Safe from any thread.

// $XDG_DATA_HOME/morvane/recovery.mrvsrv (~/.local/share/morvane/recovery.mrvsrv without it).
QString recoveryFilePath();

// Writes a configuration document's bytes atomically, replacing an earlier recovery file only by
// a complete new one; makes the folder when missing. Returns whether the file was written.
bool saveRecoveryFile(const QByteArray& documentBytes);

// When the recovery file was saved; empty when there is none.
std::optional<QDateTime> recoveryFileTime();

// Removes the recovery file (after it was restored or declined). True also when there was none.
bool removeRecoveryFile();
