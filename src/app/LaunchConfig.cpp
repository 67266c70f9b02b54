/*
 * Turns a loaded document into corrected settings, writes the start-up script from such settings,
 * and builds the configuration that a ServerRun starts with. The three functions keep no state
 * between calls. The settings returned by the first can go to the other two, which both work on
 * the same game folder.
 */
#include "app/LaunchConfig.h"

#include "admin/ConsoleCommands.h"
#include "bans/BanList.h"
#include "maps/GameTypes.h"
#include "maps/MapDiscovery.h"
#include "online/WebAddresses.h"
#include "server/ServerScript.h"
#include "settings/ConfigDocument.h"
#include "settings/FormRules.h"
#include "settings/SettingsDefaults.h"
#include "settings/SliderRanges.h"

ServerSettings launchSettingsOf(const LoadedDocument& document, const QString& defaultRconPassword) {
    ServerSettings settings = newConfiguration(defaultRconPassword);
    // The document goes over a complete new configuration, and the corrections come after it so
    // that they act on the document's values too.
    applyDocument(document, settings, gameTypeCount());
    keepSlidersInRange(settings);
    checkServMessNow(settings);
    settings.botsLabel =
        ConsoleCommands::botsCheckNeeded(settings.botsLabel, settings.setMaxPlayers).botsText;
    return settings;
}

bool writeLaunchScript(const QString& gameFolder, const ServerSettings& settings) {
    return ServerScript::write(gameFolder, settings, gameTypeTag(settings.gameType),
                               joinMapList(settings.selectedMapArray));
}

ServerRun::Config launchConfig(const QString& gameFolder, const QString& programFileName,
                               const ServerSettings& settings, const QString& serverId) {
    ServerRun::Config config;
    config.gameFolder = gameFolder;
    // The folder comes without a trailing slash: /games/a and prog give /games/a/prog.
    config.executable = gameFolder + u'/' + programFileName;
    config.arguments = QStringList{QStringLiteral("+exec mrvsrv.cfg"),
                                   QStringLiteral("+set net_port %1").arg(settings.setNetPort)};
    if (settings.isOnlineServer)
        config.arguments.append(QStringLiteral("+set dedicated 2"));
    config.settings = settings;
    config.serverId = serverId;
    config.websiteAddress = websiteUrl().toString();
    config.bannedListString = banListString(settings.banListArray);
    return config;
}
