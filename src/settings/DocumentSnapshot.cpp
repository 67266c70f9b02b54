#include "settings/DocumentSnapshot.h"

#include "settings/FormRules.h"
#include "settings/IntegerReading.h"

DocumentSnapshot takeSnapshot(const ServerSettings& settings) {
    // The messages as the running server sends them: the rule that tidies them at the launch, or
    // when the field is left, changes nothing that the document means.
    ServerSettings messages;
    messages.servMessText = settings.servMessText;
    messages.servMessTime = settings.servMessTime;
    messages.servMessWait = settings.servMessWait;
    checkServMessNow(messages);
    DocumentSnapshot snapshot;
    snapshot.c_serverName = settings.serverName;
    snapshot.c_serverLocation = settings.serverLocation;
    snapshot.c_serverHours = settings.serverHours;
    snapshot.c_adminName = settings.adminName;
    snapshot.c_adminEmail = settings.adminEmail;
    snapshot.c_servMessText = messages.servMessText;
    snapshot.c_servMessTime = readInteger(messages.servMessTime);
    snapshot.c_servMessWait = readInteger(messages.servMessWait);
    snapshot.c_setMaxPing = settings.setMaxPing;
    snapshot.c_setMaxPlayers = settings.setMaxPlayers;
    snapshot.c_setMaxReconnect = settings.setMaxReconnect;
    snapshot.c_setMinPing = settings.setMinPing;
    snapshot.c_setNetPort = settings.setNetPort;
    snapshot.c_setRconPass = settings.setRconPass;
    snapshot.c_onlineServer1 = settings.onlineServer1;
    snapshot.c_onlineServer2 = settings.onlineServer2;
    snapshot.c_onlineServer3 = settings.onlineServer3;
    snapshot.c_setJoinTime = settings.setJoinTime;
    snapshot.c_setRespawnTime = settings.setRespawnTime;
    snapshot.c_setSpectateTime = settings.setSpectateTime;
    snapshot.c_setKickTime = settings.setKickTime;
    snapshot.c_setMuteMessages = settings.setMuteMessages;
    snapshot.c_setUnmuteTime = settings.setUnmuteTime;
    snapshot.c_setFragLimit = settings.setFragLimit;
    snapshot.c_setTimeLimit = settings.setTimeLimit;
    snapshot.c_setRoundLimit = settings.setRoundLimit;
    snapshot.c_setCaptureLimit = settings.setCaptureLimit;
    snapshot.c_gravityLabel = readInteger(settings.gravityLabel);
    snapshot.c_teamKillWarn = readInteger(settings.teamKillWarn);
    snapshot.c_teamKillKick = readInteger(settings.teamKillKick);
    return snapshot;
}

bool differsFrom(const DocumentSnapshot& snapshot, const ServerSettings& settings) {
    return !(takeSnapshot(settings) == snapshot);
}
