#pragma once

#include "settings/ServerSettings.h"

#include <QString>

// The 30 settings whose changes the change tracking finds by comparison rather than through an
// action, taken when a configuration is made new, loaded or saved. Numbers are kept as the launch
// would read them (a slider's value, a field's integer reading), so "08" typed over "8" is no edit
// while a change of capitals in a text is. The server messages are kept as the launch sends them,
// so an empty line more or less, or the line feed at the end, is no edit either.
struct DocumentSnapshot {
    QString c_serverName;
    QString c_serverLocation;
    QString c_serverHours;
    QString c_adminName;
    QString c_adminEmail;
    QString c_servMessText;
    int c_servMessTime = 0;
    int c_servMessWait = 0;
    int c_maxPing = 0;
    int c_maxPlayers = 0;
    int c_maxReconnect = 0;
    int c_minPing = 0;
    int c_netPort = 0;
    QString c_setRconPass;
    QString c_onlineServer1;
    QString c_onlineServer2;
    QString c_onlineServer3;
    int c_joinTime = 0;
    int c_respawnTime = 0;
    int c_spectateTime = 0;
    int c_kickTime = 0;
    int c_muteMessages = 0;
    int c_unmuteTime = 0;
    int c_fragLimit = 0;
    int c_timeLimit = 0;
    int c_roundLimit = 0;
    int c_captureLimit = 0;
    int c_gravityLabel = 0;
    int c_teamKillWarn = 0;
    int c_teamKillKick = 0;

    bool operator==(const DocumentSnapshot&) const = default;
};

DocumentSnapshot takeSnapshot(const ServerSettings& settings);

// Whether the configuration differs from the snapshot in one of its 30 settings. Only ever a reason
// to mark the configuration edited, never to clear the mark.
bool differsFrom(const DocumentSnapshot& snapshot, const ServerSettings& settings);
