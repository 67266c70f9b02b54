#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "server/ServerEngine.h"

// The game folder's dedicated server program: a file name inside the game folder, and the engine
// that runs it.
struct ServerProgram {
    // The game's own dedicated server.
    static QString defaultFileName() { return QStringLiteral("mohaas_server"); }
    // Every OpenMoHAA dedicated server's file name begins so ("omohaaded", "omohaaded.x86_64").
    static QString openMohaaPrefix() { return QStringLiteral("omohaaded"); }

    QString fileName = defaultFileName();
    ServerEngine engine = ServerEngine::Spearhead;

    bool operator==(const ServerProgram&) const = default;
};

// A name that stays inside the game folder: not empty, no "/" and no "..", no NUL.
bool isServerProgramName(const QString& name);

// The server programs in the folder, for the administrator to choose from: the game's server and
// OpenMoHAA's whatever their mode (the folder check reports a wrong one), and every other
// executable regular file. The two kinds of server first, then the rest, each sorted by name.
QStringList serverProgramsIn(const QString& gameFolder);

// The program to take when none was chosen: the game's server, unless the folder holds no
// mohaas_server but an OpenMoHAA server ("omohaaded" itself before the others).
QString defaultServerProgramFor(const QString& gameFolder);

// OpenMoHAA for a program whose file name begins with "omohaaded", or a symbolic link to one;
// the Spearhead server for any other.
ServerEngine engineOfProgram(const QString& programPath);

// The program the folder's launch uses: the chosen name (or the folder's default), run by the
// chosen engine (or the one its name tells).
ServerProgram resolveServerProgram(const QString& gameFolder, const std::optional<QString>& chosenName,
                                   std::optional<ServerEngine> chosenEngine);
