#pragma once

#include <QString>
#include <QStringList>

#include "bans/BanEntries.h"

// The game takes at most this many clients, bots included; the form's bots fields go no higher.
inline constexpr int maximumBots = 64;

// One server configuration, the one the settings form edits. A field that a document stores is
// named as the form control that shows it (and mostly as its key, see ConfigDocument). A slider
// setting keeps both the slider's value (what the launch reads: netPort, shown by netPortSlider)
// and the text of its field (what a document stores: netPortLabel); the form rules keep them in
// step.
// The member initialisers are the defaults of a new configuration, except the rcon password,
// which comes from the installation's own default password.
struct ServerSettings {
    // Network group
    int netPort = 12203;
    QString netPortLabel = QStringLiteral("12203");
    QString setRconPass;
    int maxPlayers = 8;
    QString maxPlayersLabel = QStringLiteral("8");
    int minPing = 0;
    QString minPingLabel = QStringLiteral("0");
    int maxPing = 0;
    QString maxPingLabel = QStringLiteral("0");
    int maxReconnect = 8;
    QString maxReconnectLabel = QStringLiteral("8");
    bool isOnlineServer = true;
    bool setGameSpy = true;
    bool showInMRVServerList = true;
    // OpenMoHAA also listens on IPv6, at the same port; the Spearhead server has no IPv6.
    bool enableIPv6 = false;
    QString onlineServer1;
    QString onlineServer2;
    QString onlineServer3;

    // Server group
    int joinTime = 0;
    QString joinTimeLabel = QStringLiteral("0");
    int respawnTime = 15;
    QString respawnTimeLabel = QStringLiteral("15");
    int spectateTime = 300;
    QString spectateTimeLabel = QStringLiteral("300");
    int kickTime = 300;
    QString kickTimeLabel = QStringLiteral("300");
    int muteMessages = 4;
    QString muteMessagesLabel = QStringLiteral("4");
    int unmuteTime = 10;
    QString unmuteTimeLabel = QStringLiteral("10");
    bool setDiffMapVersion = false;
    bool enableAutoKick = true;
    BanEntries banEntries; // the ban list (its header-only value: settings links no bans code)

    // Game group
    int fragLimit = 50;
    QString fragLimitLabel = QStringLiteral("50");
    int timeLimit = 15;
    QString timeLimitLabel = QStringLiteral("15");
    int roundLimit = 15;
    QString roundLimitLabel = QStringLiteral("15");
    int captureLimit = 10;
    QString captureLimitLabel = QStringLiteral("10");
    QString gravityLabel = QStringLiteral("800");
    QString botsLabel = QStringLiteral("0");
    bool setAllowVoting = true;
    bool setForceBalance = false;
    bool setFriendlyFire = false;
    bool setSpectateOwn = true;
    bool setAllowCheating = false;
    QString teamKillWarn = QStringLiteral("1");
    QString teamKillKick = QStringLiteral("2");
    bool dropHealthPack = true;
    bool enableRealism = true;

    // General group
    QString serverName = QStringLiteral("Linux power server");
    QString serverLocation = QStringLiteral("Earth, Universe");
    QString serverHours = QStringLiteral("weekdays 24 hours");
    QString adminName = QStringLiteral("Vellamy");
    QString adminEmail = QStringLiteral("admin@example.com");
    bool enableServMess = true;
    QString servMessTime = QStringLiteral("4");
    QString servMessWait = QStringLiteral("8");
    QString servMessText = QStringLiteral("Welcome to Linux Power server.\n"
                                          "No spawn- or typekilling!\n"
                                          "The admin is always right!\n"
                                          "Please get our maps from maps.morvane.example.\n");
    bool leadMessEnabled = true;

    // Game type (index of the pop-up item, not the server's number) and the rotation
    int gameType = 0;
    QStringList selectedMapArray;

    bool operator==(const ServerSettings&) const = default;
};
