#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include "settings/ServerSettings.h"

// The recovery file: where an edited configuration goes when the program is told to end (a
// signal, the session's logout) and nobody is there to answer the question about saving it. The
// next start offers it back. One file in the program's data folder, mode 0600 (a configuration
// holds the rcon password). Safe from any thread.

// $XDG_DATA_HOME/morvane/recovery.mrvsrv (~/.local/share/morvane/recovery.mrvsrv without it).
QString recoveryFilePath();

// Writes a configuration document's bytes atomically, replacing an earlier recovery file only by
// a complete new one; makes the folder when missing. Returns whether the file was written.
bool saveRecoveryFile(const QByteArray& documentBytes);

// How keeping a configuration in the recovery file went.
enum class RecoverySave {
    Saved,
    // The document would be larger than the document reader accepts (maximumDocumentSize, or a tree
    // beyond the reader's limits): it could never be restored, so nothing is written.
    TooLarge,
    Failed,
};

// Keeps an edited configuration as a document that the next start offers back, with the path of
// the document it was loaded from or saved to (empty for an untitled one), so that the restored
// copy is saved there again. The path is one more key of the document's dictionary, which readers
// of documents pass over; a recovery file without it restores as untitled.
RecoverySave saveRecoveryConfiguration(const ServerSettings& settings, const QString& ownVersion,
                                       const QString& documentPath);

// The path of the document that the recovery file is an edited copy of; empty for an untitled
// configuration, a file kept before the path was, or no recovery file at all.
QString recoveryDocumentPath();

// When the recovery file was saved; empty when there is none.
std::optional<QDateTime> recoveryFileTime();

// Removes the recovery file (after it was restored or declined). True also when there was none.
bool removeRecoveryFile();
