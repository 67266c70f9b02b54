/*
 * Builds the argument list in a fixed order: the engine's own setting, then script and port, then
 * the online setting.
 */
#include "server/LaunchArguments.h"

QStringList launchArguments(ServerEngine engine, int netPort, bool isOnlineServer) {
    QStringList arguments;
    if (engine == ServerEngine::OpenMoHAA)
        arguments << QStringLiteral("+set") << QStringLiteral("com_target_game") << QStringLiteral("1");
    // Port 12203 ends this part with "+set net_port 12203".
    arguments << QStringLiteral("+exec") << QStringLiteral("mrvsrv.cfg") << QStringLiteral("+set")
              << QStringLiteral("net_port") << QString::number(netPort);
    if (isOnlineServer)
        arguments << QStringLiteral("+set") << QStringLiteral("dedicated") << QStringLiteral("2");
    return arguments;
}
