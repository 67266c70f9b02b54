/*
 * Resets a configuration group by group, and creates the random password that a new installation
 * starts with. Each group function builds a fresh ServerSettings and copies its own fields from it
 * through member pointers, leaving the other groups' fields as they were. newConfiguration runs
 * all four on one record. The rcon password is the exception: it is handed in by the caller, not
 * copied from the fresh record.
 */
#include "settings/SettingsDefaults.h"

#include <QRandomGenerator>

#include <iterator>

namespace {

// The member initialisers of the record are the defaults; each group copies its own fields from a
// fresh record, so the defaults are written down in one place only.
template <typename T>
void reset(ServerSettings& settings, const ServerSettings& defaults, T ServerSettings::*field) {
    // The member pointer picks the same field in both records, and T follows from it, so numbers,
    // switches and texts all go through this one line.
    settings.*field = defaults.*field;
}

// Expands to one reset for each field named, in order, whatever their types. A field missing from
// a group's call keeps its old value and the compiler does not notice, so a new setting must be
// added there too, a slider with both its value and its label.
template <typename... T>
void resetAll(ServerSettings& settings, const ServerSettings& defaults, T ServerSettings::*... fields) {
    (reset(settings, defaults, fields), ...);
}

} // namespace

void netWorkDefaults(ServerSettings& settings, const QString& defaultRconPassword) {
    const ServerSettings defaults;
    resetAll(settings, defaults, &ServerSettings::netPort, &ServerSettings::netPortLabel);
    // The fresh record's password is an empty string, so copying it like the other fields would
    // leave the server without one.
    settings.setRconPass = defaultRconPassword;
    resetAll(settings, defaults, &ServerSettings::maxPlayers, &ServerSettings::maxPlayersLabel,
             &ServerSettings::minPing, &ServerSettings::minPingLabel, &ServerSettings::maxPing,
             &ServerSettings::maxPingLabel, &ServerSettings::maxReconnect, &ServerSettings::maxReconnectLabel,
             &ServerSettings::isOnlineServer, &ServerSettings::setGameSpy,
             &ServerSettings::showInMRVServerList, &ServerSettings::enableIPv6);
    settings.onlineServer1.clear();
    settings.onlineServer2.clear();
    settings.onlineServer3.clear();
}

void serverDefaults(ServerSettings& settings) {
    const ServerSettings defaults;
    resetAll(settings, defaults, &ServerSettings::joinTime, &ServerSettings::joinTimeLabel,
             &ServerSettings::respawnTime, &ServerSettings::respawnTimeLabel, &ServerSettings::spectateTime,
             &ServerSettings::spectateTimeLabel, &ServerSettings::kickTime, &ServerSettings::kickTimeLabel,
             &ServerSettings::muteMessages, &ServerSettings::muteMessagesLabel, &ServerSettings::unmuteTime,
             &ServerSettings::unmuteTimeLabel, &ServerSettings::setDiffMapVersion,
             &ServerSettings::enableAutoKick);
    settings.banEntries = BanEntries();
}

void gameDefaults(ServerSettings& settings) {
    const ServerSettings defaults;
    // Gravity and bots are stored as text only, so unlike the sliders they have no number to reset
    // beside the label.
    resetAll(settings, defaults, &ServerSettings::fragLimit, &ServerSettings::fragLimitLabel,
             &ServerSettings::timeLimit, &ServerSettings::timeLimitLabel, &ServerSettings::roundLimit,
             &ServerSettings::roundLimitLabel, &ServerSettings::captureLimit,
             &ServerSettings::captureLimitLabel, &ServerSettings::gravityLabel, &ServerSettings::botsLabel,
             &ServerSettings::setAllowVoting, &ServerSettings::setForceBalance,
             &ServerSettings::setFriendlyFire, &ServerSettings::setSpectateOwn,
             &ServerSettings::setAllowCheating, &ServerSettings::teamKillWarn, &ServerSettings::teamKillKick,
             &ServerSettings::dropHealthPack, &ServerSettings::enableRealism);
}

void generalDefaults(ServerSettings& settings) {
    const ServerSettings defaults;
    resetAll(settings, defaults, &ServerSettings::serverName, &ServerSettings::serverLocation,
             &ServerSettings::serverHours, &ServerSettings::adminName, &ServerSettings::adminEmail,
             &ServerSettings::enableServMess, &ServerSettings::servMessTime, &ServerSettings::servMessWait,
             &ServerSettings::servMessText, &ServerSettings::leadMessEnabled);
}

ServerSettings newConfiguration(const QString& defaultRconPassword) {
    ServerSettings settings;
    // These two belong to none of the four groups, so they are set here. The groups share no field
    // either, so their order does not change the result.
    settings.gameType = 0;
    settings.selectedMapArray.clear();
    netWorkDefaults(settings, defaultRconPassword);
    serverDefaults(settings);
    gameDefaults(settings);
    generalDefaults(settings);
    return settings;
}

QString generateDefaultRconPassword() {
    static constexpr char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // std::size counts the terminating zero too: 63 - 1 leaves 62 characters, and bounded(62)
    // gives 0 to 61, so the zero is never drawn. Sixteen such draws make about 95 bits of
    // randomness.
    constexpr int alphabetSize = static_cast<int>(std::size(alphabet)) - 1;
    constexpr int length = 16;
    // Qt owns this shared generator, so it must not be deleted.
    QRandomGenerator* source = QRandomGenerator::system();
    QString password;
    password.reserve(length);
    for (int i = 0; i < length; ++i)
        password.append(QChar(alphabet[source->bounded(alphabetSize)]));
    return password;
}
