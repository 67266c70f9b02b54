#pragma once

#include <QString>
#include <QStringList>

#include "server/ServerProgram.h"
#include "server/ServerRun.h"
#include "settings/LoadedDocument.h"
#include "settings/ServerSettings.h"

// What a launch makes of a configuration, in one place for the settings window and the run
// without a desktop, so that both start the same server from the same document.

// The settings a document gives a launch: a new configuration with the installation's rcon
// password, the document's values copied over it as the settings window loads them, the sliders
// kept in their ranges, and the timed messages and the bots tidied as the launch tidies them.
// The console lines of the document's values that were cut to their fields' limits go into
// cutLines when given.
ServerSettings launchSettingsOf(const LoadedDocument& document, const QString& defaultRconPassword,
                                QStringList* cutLines = nullptr);

// The rotation a start-up script starts: the server's tag of the game type and the maps joined as
// the rotation editor publishes them.
struct LaunchRotation {
    int gameTypeTag = 0;
    QString mapRotation;
};
// The rotation of a configuration: its game type and its selected maps.
LaunchRotation rotationOf(const ServerSettings& settings);

// The console lines of what the start-up script had to cut or leave out to keep its lines short
// (ServerScript::text), for the same script as the one writeLaunchScript writes.
QStringList launchScriptNotes(ServerEngine engine, const ServerSettings& settings,
                              const LaunchRotation& rotation);

// The start-up script of a launch. Returns whether it was written.
bool writeLaunchScript(const QString& gameFolder, ServerEngine engine, const ServerSettings& settings,
                       const LaunchRotation& rotation);

// The run of the game folder's server program with its engine's launch arguments. The ban list
// that auto-kick uses is the configuration's.
ServerRun::Config launchConfig(const QString& gameFolder, const ServerProgram& program,
                               const ServerSettings& settings, const QString& serverId);
