/*
 * Reduces a configuration to the values that count as its content, so that two states of it
 * compare by plain equality. Both sides of a comparison pass through the same tidying and integer
 * reading, and the settings handed in are never altered.
 */
#include "settings/DocumentSnapshot.h"

#include "settings/FormRules.h"
#include "settings/IntegerReading.h"

DocumentSnapshot takeSnapshot(const ServerSettings& settings) {
    // The messages as the running server sends them: the rule that tidies them at the launch, or
    // when the field is left, changes nothing that the document means.
    ServerSettings messages;
    // checkServMessNow reads and writes no other fields, so the rest of the copy can stay at its
    // defaults.
    messages.servMessText = settings.servMessText;
    messages.servMessTime = settings.servMessTime;
    messages.servMessWait = settings.servMessWait;
    // Has to come before the timings are read: an empty interval becomes "4" here, while
    // readInteger alone would make it 0.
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
    // A slider's label is not compared, so an edit typed there counts only once it has reached the
    // slider.
    snapshot.c_maxPing = settings.maxPing;
    snapshot.c_maxPlayers = settings.maxPlayers;
    snapshot.c_maxReconnect = settings.maxReconnect;
    snapshot.c_minPing = settings.minPing;
    snapshot.c_netPort = settings.netPort;
    snapshot.c_setRconPass = settings.setRconPass;
    snapshot.c_onlineServer1 = settings.onlineServer1;
    snapshot.c_onlineServer2 = settings.onlineServer2;
    snapshot.c_onlineServer3 = settings.onlineServer3;
    snapshot.c_joinTime = settings.joinTime;
    snapshot.c_respawnTime = settings.respawnTime;
    snapshot.c_spectateTime = settings.spectateTime;
    snapshot.c_kickTime = settings.kickTime;
    snapshot.c_muteMessages = settings.muteMessages;
    snapshot.c_unmuteTime = settings.unmuteTime;
    snapshot.c_fragLimit = settings.fragLimit;
    snapshot.c_timeLimit = settings.timeLimit;
    snapshot.c_roundLimit = settings.roundLimit;
    snapshot.c_captureLimit = settings.captureLimit;
    // No slider backs these three, so an emptied field counts as 0 until setSliderBars refills it.
    snapshot.c_gravityLabel = readInteger(settings.gravityLabel);
    snapshot.c_teamKillWarn = readInteger(settings.teamKillWarn);
    snapshot.c_teamKillKick = readInteger(settings.teamKillKick);
    return snapshot;
}

bool differsFrom(const DocumentSnapshot& snapshot, const ServerSettings& settings) {
    return !(takeSnapshot(settings) == snapshot);
}
