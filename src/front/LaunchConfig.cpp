/*
 * Turns a loaded document into the settings of a launch, and those settings into what the launch
 * needs: the rotation, the server script with its notes, and the run's configuration. The script
 * and its notes take the same LaunchRotation, so both describe the same maps.
 */
#include "front/LaunchConfig.h"

#include "admin/ConsoleCommands.h"
#include "maps/GameTypes.h"
#include "maps/MapDiscovery.h"
#include "online/WebAddresses.h"
#include "server/LaunchArguments.h"
#include "server/ServerScript.h"
#include "settings/ConfigDocument.h"
#include "settings/FormRules.h"
#include "settings/SettingsDefaults.h"
#include "settings/SliderRanges.h"

ServerSettings launchSettingsOf(const LoadedDocument& document, const QString& defaultRconPassword,
                                QStringList* cutLines) {
    // Defaults come first and the document is laid over them, so a setting it lacks keeps its
    // default.
    ServerSettings settings = newConfiguration(defaultRconPassword);
    const QStringList cuts = applyDocument(document, settings, gameTypeCount());
    if (cutLines)
        *cutLines = cuts;
    // The corrections follow the document, whose values may be out of range. The bots check comes
    // last because it depends on maxPlayers.
    keepSlidersInRange(settings);
    checkServMessNow(settings);
    settings.botsLabel = ConsoleCommands::botsCheckNeeded(settings.botsLabel, settings.maxPlayers).botsText;
    return settings;
}

LaunchRotation rotationOf(const ServerSettings& settings) {
    return {gameTypeTag(settings.gameType), joinMapList(settings.selectedMapArray)};
}

bool writeLaunchScript(const QString& gameFolder, ServerEngine engine, const ServerSettings& settings,
                       const LaunchRotation& rotation) {
    return ServerScript::write(gameFolder, engine, settings, rotation.gameTypeTag, rotation.mapRotation);
}

QStringList launchScriptNotes(ServerEngine engine, const ServerSettings& settings,
                              const LaunchRotation& rotation) {
    QStringList notes;
    // Called only for the notes it collects; the returned script text is dropped and this function
    // writes no file.
    ServerScript::text(engine, settings, rotation.gameTypeTag, rotation.mapRotation, &notes);
    return notes;
}

ServerRun::Config launchConfig(const QString& gameFolder, const ServerProgram& program,
                               const ServerSettings& settings, const QString& serverId) {
    ServerRun::Config config;
    config.gameFolder = gameFolder;
    config.executable = gameFolder + u'/' + program.fileName;
    config.arguments =
        launchArguments(program.engine, settings.netPort, settings.isOnlineServer, settings.enableIPv6);
    config.engine = program.engine;
    config.settings = settings;
    config.serverId = serverId;
    config.websiteAddress = websiteUrl().toString();
    config.banEntries = settings.banEntries;
    return config;
}
