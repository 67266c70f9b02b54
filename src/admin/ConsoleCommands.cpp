#include "admin/ConsoleCommands.h"

#include "admin/ConsoleSafeName.h"
#include "settings/IntegerReading.h"

namespace ConsoleCommands {

namespace {

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
           c == u'\u2029';
}

// Every line break, a CR LF pair counting as one, replaced by a single space.
QString oneLine(QStringView text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isLineBreak(c)) {
            line.append(text[i]);
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        line.append(u' ');
    }
    return line;
}

} // namespace

QString consoleFieldLine(const QString& text) {
    if (text.startsWith(u'/'))
        return oneLine(QStringView(text).sliced(1));
    return QStringLiteral("say ") + oneLine(text);
}

StatusText consoleFieldStatus() {
    return StatusText::action(QStringLiteral("A message was sent by the admin."));
}

QStringList mapChangeLines(const QString& mapName) {
    return {QStringLiteral("say ---- The admin is changing the current map..."),
            QStringLiteral("map ") + consoleSafeName(mapName)};
}

StatusText mapChangeStatus() {
    return StatusText::action(QStringLiteral("Changing the current map..."));
}

bool mapChangeEnabled(int selectedIndex) {
    return selectedIndex >= 1;
}

QStringList botsChangeLines(const QString& botsText) {
    const QString bots = consoleSafeName(botsText);
    return {QStringLiteral("say ---- The admin has changed the number of bots to ") + bots +
                QStringLiteral("..."),
            QStringLiteral("set bot_minplayers ") + bots};
}

StatusText botsChangeStatus() {
    return StatusText::action(QStringLiteral("Changed the amount of bots..."));
}

BotsCheck botsCheckNeeded(const QString& botsText, int maxPlayers) {
    BotsCheck check;
    check.botsText = botsText.isEmpty() ? QStringLiteral("0") : botsText;
    check.bots = readInteger(check.botsText);
    check.players = maxPlayers;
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
