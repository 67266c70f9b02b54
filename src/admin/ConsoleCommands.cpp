/*
 * Builds the console lines and status texts for the administrator's actions and checks input
 * before it is used. The functions keep no state and send nothing: they return lines in sending
 * order, or a result for the caller to act on. A field text has to pass consoleFieldCheck before
 * its line is sent, since consoleFieldLine does not refuse a long command. A bots text becomes a
 * number in botsFromText, then an announcement and a set line.
 */
#include "admin/ConsoleCommands.h"

#include "admin/ConsoleSafeName.h"
#include "admin/SayLine.h"
#include "settings/IntegerReading.h"

#include <algorithm>

namespace ConsoleCommands {

namespace {

// The most clients a server of this engine family takes, bots included.
constexpr int mostBots = 64;

} // namespace

QString consoleFieldLine(const QString& text) {
    if (text.startsWith(u'/'))
        return singleLine(QStringView(text).sliced(1));
    return sayLine(text);
}

ConsoleFieldCheck consoleFieldCheck(const QString& text) {
    ConsoleFieldCheck check;
    if (!text.startsWith(u'/'))
        return check;
    // Measured on the line as it would be sent, so the slash is not counted, and a command of
    // exactly longestConsoleLine passes.
    const qsizetype length = consoleLineBytes(consoleFieldLine(text));
    if (length <= longestConsoleLine)
        return check;
    check.refused = true;
    check.title = QStringLiteral("Command too long");
    check.message = QStringLiteral("The command is %1 characters long, but the server reads at most %2 "
                                   "characters of a console line and would run the rest as a command of its "
                                   "own. Nothing was sent to the server.")
                        .arg(length)
                        .arg(longestConsoleLine);
    check.complaint =
        QStringLiteral("the command is %1 characters long, more than the %2 the server reads in "
                       "one line; it was not sent.")
            .arg(length)
            .arg(longestConsoleLine);
    return check;
}

StatusText consoleFieldStatus() {
    return StatusText::action(QStringLiteral("A message was sent by the admin."));
}

QStringList mapChangeLines(const QString& mapName) {
    return {sayLine(u"---- The admin is changing the current map..."),
            QStringLiteral("map ") + consoleSafeName(mapName)};
}

StatusText mapChangeStatus() {
    return StatusText::action(QStringLiteral("Changing the current map..."));
}

bool mapChangeEnabled(int selectedIndex) {
    return selectedIndex >= 1;
}

int botsFromText(const QString& botsText) {
    const QString digits = botsText.trimmed();
    // Only ASCII digits pass, so "-3", "+5" and "1 0" give 0 here and never reach the conversion
    // below, which would accept a sign.
    if (digits.isEmpty() ||
        !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    // A run of digits too long for any integer is still "more than the most".
    bool fits = false;
    const qulonglong value = digits.toULongLong(&fits);
    // The value is compared before it is narrowed to int, so a huge one cannot wrap: "12" gives 12
    // and "900" gives 64.
    return !fits || value > qulonglong(mostBots) ? mostBots : int(value);
}

QStringList botsChangeLines(int bots, ServerEngine engine) {
    // This overload can be called with any int, so the range is enforced here too: -5 becomes 0
    // and 100 becomes 64. The players are told the same number that is set.
    const QString number = QString::number(std::clamp(bots, 0, mostBots));
    const QString setting = engine == ServerEngine::OpenMoHAA ? QStringLiteral("sv_minPlayers")
                                                              : QStringLiteral("bot_minplayers");
    return {sayLine(QStringLiteral("---- The admin has changed the number of bots to ") + number +
                    QStringLiteral("...")),
            QStringLiteral("set ") + setting + u' ' + number};
}

QStringList botsChangeLines(const QString& botsText, ServerEngine engine) {
    return botsChangeLines(botsFromText(botsText), engine);
}

StatusText botsChangeStatus() {
    return StatusText::action(QStringLiteral("Changed the amount of bots..."));
}

QString quitAnnouncement() {
    return sayLine(u"---- The admin is quitting the server...");
}

BotsCheck botsCheckNeeded(const QString& botsText, int maxPlayers) {
    BotsCheck check;
    check.botsText = botsText.isEmpty() ? QStringLiteral("0") : botsText;
    // Read by readInteger, without the cap of mostBots that botsFromText applies.
    check.bots = readInteger(check.botsText);
    check.players = maxPlayers;
    // With 20 players, 20 bots raise the alert and 19 do not; a maximum of 0 never raises it.
    check.alert = check.bots >= check.players && check.players != 0;
    if (check.alert) {
        check.title = QStringLiteral("More bots than players");
        check.message =
            QStringLiteral("The amount of bots (%1) is equal to, or bigger than the maximum amount of "
                           "players (%2). Your server will be FULL with bots and no additional players "
                           "will be able to join.")
                .arg(check.bots)
                .arg(check.players);
        check.buttons = {QStringLiteral("Zero bots"), QStringLiteral("Never mind")};
    }
    return check;
}

} // namespace ConsoleCommands
