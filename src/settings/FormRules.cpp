#include "settings/FormRules.h"

#include "settings/IntegerReading.h"

#include <QStringList>

#include <algorithm>

namespace {

// Member pointers let the same entry address a field both in the live configuration and in a
// default one.
struct NumericField {
    QString ServerSettings::*text;
    int ServerSettings::*slider; // null for a field without a slider
};

// In the order the form refills them; their texts when empty are the defaults of a new
// configuration.
constexpr NumericField numericFields[] = {
    {&ServerSettings::maxPingLabel, &ServerSettings::maxPing},
    {&ServerSettings::maxPlayersLabel, &ServerSettings::maxPlayers},
    {&ServerSettings::maxReconnectLabel, &ServerSettings::maxReconnect},
    {&ServerSettings::minPingLabel, &ServerSettings::minPing},
    {&ServerSettings::netPortLabel, &ServerSettings::netPort},
    {&ServerSettings::joinTimeLabel, &ServerSettings::joinTime},
    {&ServerSettings::respawnTimeLabel, &ServerSettings::respawnTime},
    {&ServerSettings::spectateTimeLabel, &ServerSettings::spectateTime},
    {&ServerSettings::kickTimeLabel, &ServerSettings::kickTime},
    {&ServerSettings::muteMessagesLabel, &ServerSettings::muteMessages},
    {&ServerSettings::unmuteTimeLabel, &ServerSettings::unmuteTime},
    {&ServerSettings::fragLimitLabel, &ServerSettings::fragLimit},
    {&ServerSettings::timeLimitLabel, &ServerSettings::timeLimit},
    {&ServerSettings::roundLimitLabel, &ServerSettings::roundLimit},
    {&ServerSettings::captureLimitLabel, &ServerSettings::captureLimit},
    {&ServerSettings::teamKillWarn, nullptr},
    {&ServerSettings::teamKillKick, nullptr},
    {&ServerSettings::gravityLabel, nullptr},
};

using S = ServerSettings;

// A number's text needs at most eleven characters: "-2147483648".
constexpr int numberTextLength = 11;

// The server name: the engine's MAX_HOSTNAME_LENGTH of 80 bytes with its terminating NUL, which
// game clients keep of a server's name. The contact texts go with it into the server's info
// string (1,350 bytes at most in OpenMoHAA, shared with every other server setting and the
// rotation), so they are kept short. A client types "rcon <password> <command>" on a console
// line of 255 bytes, so the password leaves room for the command. A master server's address is a
// console variable, which the engine cuts at MAX_CVAR_VALUE_STRING (256 with the NUL). The timed
// messages are many lines, each sent as its own "say"; together they stay within the engine's
// MAX_STRING_CHARS of 2,048 with its NUL.
constexpr TextFieldLimit limitTable[] = {
    {&S::serverName, "server name", 79},
    {&S::serverLocation, "server location", 64},
    {&S::serverHours, "server hours", 64},
    {&S::adminName, "admin name", 64},
    {&S::adminEmail, "admin e-mail", 64},
    {&S::setRconPass, "rcon password", 64},
    {&S::onlineServer1, "master server 1", 255},
    {&S::onlineServer2, "master server 2", 255},
    {&S::onlineServer3, "master server 3", 255},
    {&S::servMessText, "server messages", 2047},
    {&S::servMessTime, "message interval", numberTextLength},
    {&S::servMessWait, "message wait", numberTextLength},
    {&S::netPortLabel, "port", numberTextLength},
    {&S::maxPlayersLabel, "maximum players", numberTextLength},
    {&S::minPingLabel, "minimum ping", numberTextLength},
    {&S::maxPingLabel, "maximum ping", numberTextLength},
    {&S::maxReconnectLabel, "reconnect limit", numberTextLength},
    {&S::joinTimeLabel, "join time", numberTextLength},
    {&S::respawnTimeLabel, "respawn time", numberTextLength},
    {&S::spectateTimeLabel, "spectate time", numberTextLength},
    {&S::kickTimeLabel, "kick time", numberTextLength},
    {&S::muteMessagesLabel, "mute messages", numberTextLength},
    {&S::unmuteTimeLabel, "unmute time", numberTextLength},
    {&S::fragLimitLabel, "frag limit", numberTextLength},
    {&S::timeLimitLabel, "time limit", numberTextLength},
    {&S::roundLimitLabel, "round limit", numberTextLength},
    {&S::captureLimitLabel, "capture limit", numberTextLength},
    {&S::gravityLabel, "gravity", numberTextLength},
    {&S::botsLabel, "bots", numberTextLength},
    {&S::teamKillWarn, "team kill warning", numberTextLength},
    {&S::teamKillKick, "team kill kick", numberTextLength},
    {&S::chatFilterWords, "word filter", 8191},
    {&S::chatFilterStrikes, "word filter strikes", numberTextLength},
    {&S::chatFilterWarning, "word filter warning", 200},
};

// The most any text field takes when the table does not name it.
constexpr int otherFieldLength = 255;

void removeQueryMarks(QString& text) {
    text.remove(u'?');
    text.remove(u'&');
}

} // namespace

void setSliderBars(ServerSettings& settings) {
    // A freshly built configuration supplies the default texts, so they are not repeated here.
    const ServerSettings defaults;
    for (const NumericField& field : numericFields) {
        QString& text = settings.*field.text;
        if (text.isEmpty())
            text = defaults.*field.text;
        // Must follow the refill: an empty text would read as 0 and set the slider to that instead
        // of the default.
        if (field.slider)
            settings.*field.slider = readInteger(text);
    }
}

void checkGeneralFields(ServerSettings& settings) {
    removeQueryMarks(settings.serverName);
    removeQueryMarks(settings.serverLocation);
    removeQueryMarks(settings.adminName);
}

bool rconPasswordTooShort(const QString& password) {
    return password.size() <= 6;
}

QString emptyServerMessagesPlaceholder() {
    return QStringLiteral("Please enter messages here or disable server messages!");
}

QString tidyServerMessages(const QString& text) {
    const QString source = text.isEmpty() ? emptyServerMessagesPlaceholder() : text;
    QString result;
    const QStringList lines = source.split(u'\n', Qt::SkipEmptyParts);
    for (QString line : lines) {
        line.replace(QChar(0x20AC), QStringLiteral("EUR"));
        line.replace(QChar(0x00A3), QStringLiteral("GBP"));
        line.replace(QChar(0x00A9), QStringLiteral("(C)"));
        line.replace(QChar(0x00AE), QStringLiteral("(R)"));
        line.replace(QChar(0x2122), QStringLiteral("(TM)"));
        result += line;
        result += u'\n';
    }
    return result;
}

// Only an empty timing is refilled; "0" or letters stay as typed. The messages are replaced by
// their tidied form, so the administrator's original text is not kept.
void checkServMessNow(ServerSettings& settings) {
    if (settings.servMessTime.isEmpty())
        settings.servMessTime = QStringLiteral("4");
    if (settings.servMessWait.isEmpty())
        settings.servMessWait = QStringLiteral("8");
    settings.servMessText = tidyServerMessages(settings.servMessText);
}

std::span<const TextFieldLimit> textFieldLimits() {
    return limitTable;
}

int maximumLengthOf(QString ServerSettings::*field) {
    for (const TextFieldLimit& limit : limitTable)
        if (limit.field == field)
            return limit.maximumLength;
    return otherFieldLength;
}

QString cutToLength(const QString& text, int maximumLength) {
    if (text.size() <= maximumLength)
        return text;
    qsizetype length = std::max(maximumLength, 0);
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.first(length);
}

QString documentValueCutLine(const TextFieldLimit& limit) {
    return QStringLiteral("The %1 in the document was longer than %2 characters: it has been cut to %2.")
        .arg(QString::fromLatin1(limit.title))
        .arg(limit.maximumLength);
}
