#include "settings/FormRules.h"

#include "settings/IntegerReading.h"

#include <QStringList>

namespace {

struct NumericField {
    QString ServerSettings::*text;
    int ServerSettings::*slider; // null for a field without a slider
};

// In the order the form refills them; their texts when empty are the defaults of a new
// configuration.
constexpr NumericField numericFields[] = {
    {&ServerSettings::maxPingLabel, &ServerSettings::setMaxPing},
    {&ServerSettings::maxPlayersLabel, &ServerSettings::setMaxPlayers},
    {&ServerSettings::maxReconnectLabel, &ServerSettings::setMaxReconnect},
    {&ServerSettings::minPingLabel, &ServerSettings::setMinPing},
    {&ServerSettings::netPortLabel, &ServerSettings::setNetPort},
    {&ServerSettings::joinTimeLabel, &ServerSettings::setJoinTime},
    {&ServerSettings::respwanTimeLabel, &ServerSettings::setRespawnTime},
    {&ServerSettings::spectateTimeLabel, &ServerSettings::setSpectateTime},
    {&ServerSettings::kickTimeLabel, &ServerSettings::setKickTime},
    {&ServerSettings::muteMessagesLabel, &ServerSettings::setMuteMessages},
    {&ServerSettings::unmuteTimeLabel, &ServerSettings::setUnmuteTime},
    {&ServerSettings::fragLimitLabel, &ServerSettings::setFragLimit},
    {&ServerSettings::timeLimitLabel, &ServerSettings::setTimeLimit},
    {&ServerSettings::roundLimitLabel, &ServerSettings::setRoundLimit},
    {&ServerSettings::captureLimitLabel, &ServerSettings::setCaptureLimit},
    {&ServerSettings::teamKillWarn, nullptr},
    {&ServerSettings::teamKillKick, nullptr},
    {&ServerSettings::gravityLabel, nullptr},
};

void removeQueryMarks(QString& text) {
    text.remove(u'?');
    text.remove(u'&');
}

} // namespace

void setSliderBars(ServerSettings& settings) {
    const ServerSettings defaults;
    for (const NumericField& field : numericFields) {
        QString& text = settings.*field.text;
        if (text.isEmpty())
            text = defaults.*field.text;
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

void checkServMessNow(ServerSettings& settings) {
    if (settings.servMessTime.isEmpty())
        settings.servMessTime = QStringLiteral("4");
    if (settings.servMessWait.isEmpty())
        settings.servMessWait = QStringLiteral("8");
    settings.servMessText = tidyServerMessages(settings.servMessText);
}
