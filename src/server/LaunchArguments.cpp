/*
 * Builds the server's command line as separate arguments, in a fixed order: the game choice for
 * OpenMoHAA, the config file, the port, the network settings for OpenMoHAA, then the dedicated
 * mode of an online server.
 */
#include "server/LaunchArguments.h"

namespace {

// The engine's net_enabled bits (OpenMoHAA's code/qcommon/qcommon.h).
constexpr int netEnableV4 = 0x01;
constexpr int netEnableV6 = 0x02;

} // namespace

QStringList launchArguments(ServerEngine engine, int netPort, bool isOnlineServer, bool ipv6) {
    const bool openMohaa = engine == ServerEngine::OpenMoHAA;
    QStringList arguments;
    if (openMohaa)
        arguments << QStringLiteral("+set") << QStringLiteral("com_target_game") << QStringLiteral("1");
    arguments << QStringLiteral("+exec") << QStringLiteral("mrvsrv.cfg") << QStringLiteral("+set")
              << QStringLiteral("net_port") << QString::number(netPort);
    if (openMohaa) {
        // Passed without IPv6 too, so the bits are set either way: 1 for IPv4 alone, 1 | 2 = 3 for
        // both, which then share one port number.
        arguments << QStringLiteral("+set") << QStringLiteral("net_enabled")
                  << QString::number(ipv6 ? netEnableV4 | netEnableV6 : netEnableV4);
        if (ipv6)
            arguments << QStringLiteral("+set") << QStringLiteral("net_port6") << QString::number(netPort);
    }
    if (isOnlineServer)
        arguments << QStringLiteral("+set") << QStringLiteral("dedicated") << QStringLiteral("2");
    return arguments;
}
