#pragma once

#include <QString>

#include <optional>

#include "server/ServerProgram.h"

// What the game folder holds for the dedicated server: decided on the file system alone, so the
// controller only turns the answer into controls and alerts.
enum class ExecutableState {
    Missing,       // nothing (or no regular file) at <folder>/<program>
    NotExecutable, // a file whose permission bits are anything but exactly 0755
    Ready,         // a file with mode 0755, a symbolic link followed
};

// The checks of the folder's server program, by default the game's own mohaas_server.
class GameFolderCheck {
public:
    static QString executablePath(const QString& gameFolder,
                                  const QString& program = ServerProgram::defaultFileName());
    static ExecutableState check(const QString& gameFolder,
                                 const QString& program = ServerProgram::defaultFileName());

    // Sets the executable's mode to 0755, leaving owner, group and dates alone, and answers
    // whether the current user can now run it.
    static bool repair(const QString& gameFolder, const QString& program = ServerProgram::defaultFileName());

    // Why the start-up script cannot go into the game folder: its main is missing, not a
    // folder, or a symbolic link (which would take the script, with the rcon password, and its
    // deletion somewhere else). None when main is a real folder inside the game folder.
    static std::optional<QString> scriptFolderProblem(const QString& gameFolder);

    // One warning line when the game folder or its main can be written by other users, who could
    // then change what the server runs; empty otherwise.
    static QString writableByOthersWarning(const QString& gameFolder);
};
