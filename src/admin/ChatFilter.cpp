/*
 * Turns the administrator's word list into one regular expression and decides for each player
 * event whether to do nothing, warn or kick. configure reads the settings and rebuilds the
 * expression when the words change; until it has run, the filter is off. judge tests chat text and
 * names with matches and returns a Verdict for the caller to carry out. Strikes last until a map
 * load, and a slot's kicked name until its player leaves.
 */
#include "admin/ChatFilter.h"

#include "admin/SayLine.h"
#include "settings/IntegerReading.h"
#include "settings/ServerSettings.h"

#include <QStringList>

namespace {

// One word or phrase: the text between the stars escaped, each star any letters of a word, each
// run of blanks any blanks, and no letter or digit right before or after.
QString wordPattern(QStringView word) {
    QString pattern;
    QString piece;
    const auto flush = [&] {
        pattern += QRegularExpression::escape(piece);
        piece.clear();
    };
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c == u'*') {
            flush();
            pattern += QStringLiteral("\\w*");
        } else if (c.isSpace()) {
            flush();
            while (i + 1 < word.size() && word[i + 1].isSpace())
                ++i;
            pattern += QStringLiteral("\\s+");
        } else {
            piece += c;
        }
    }
    flush();
    // The lookarounds, unlike \b, also hold for an entry that begins or ends in punctuation. "bad*
    // word" becomes (?<!\w)bad\w*\s+word(?!\w), which finds "badly word" but not "badly words".
    return QStringLiteral("(?<!\\w)") + pattern + QStringLiteral("(?!\\w)");
}

} // namespace

QString ChatFilter::patternOf(const QString& words) {
    QStringList alternatives;
    for (const QString& line : words.split(u'\n')) {
        const QString word = line.trimmed();
        // A word of stars only would match every line.
        if (word.isEmpty() || QString(word).remove(u'*').trimmed().isEmpty())
            continue;
        alternatives.append(wordPattern(word));
    }
    if (alternatives.isEmpty())
        return {};
    return QStringLiteral("(?:") + alternatives.join(QStringLiteral(")|(?:")) + u')';
}

void ChatFilter::configure(const ServerSettings& settings) {
    on = settings.chatFilterEnabled;
    strikeLimit = std::max(1, readInteger(settings.chatFilterStrikes));
    warning = settings.chatFilterWarning.trimmed().isEmpty() ? defaultWarning() : settings.chatFilterWarning;
    // The switch, limit and warning above take effect even when the words, and so the expression,
    // stay as they are.
    if (settings.chatFilterWords == words && (expression.isValid() || words.isEmpty()))
        return;
    words = settings.chatFilterWords;
    const QString pattern = patternOf(words);
    expression = pattern.isEmpty()
                     ? QRegularExpression()
                     : QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                       QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isEmpty())
        expression.optimize();
}

bool ChatFilter::matches(QStringView text) const {
    // An empty pattern would match every text, so a list without words is turned away here.
    if (expression.pattern().isEmpty() || !expression.isValid())
        return false;
    return expression.match(text.toString()).hasMatch();
}

QString ChatFilter::tellLine(int client, QStringView text) {
    // The say line's cleaning, on a line that begins "tell <n> " instead of "say ".
    const QString prefix = QStringLiteral("tell %1 ").arg(client);
    const QString said = sayLines(text).constFirst();
    QString line = prefix + said.sliced(4);
    // The "tell" prefix is longer than "say ", so a text that fitted there can be too long here.
    // The cut takes the closing quote with it, and one is put back.
    if (consoleLineBytes(line) > longestConsoleLine) {
        line.truncate(longestConsoleLine - 1);
        line += u'"';
    }
    return line;
}

ChatFilter::Verdict ChatFilter::judge(const PlayerEvent& event) {
    using Kind = PlayerEvent::Kind;
    Verdict verdict;
    // Map loads and departures are handled before the check of on, so both tables stay current
    // while the filter is off.
    if (event.kind == Kind::MapLoaded) {
        strikes.clear();
        return verdict;
    }
    if (event.kind == Kind::Left) {
        nameKicked.remove(event.client);
        return verdict;
    }
    if (!on)
        return verdict;
    const QString who =
        QStringLiteral("%1 (slot %2, %3)").arg(event.name, QString::number(event.client), event.address);
    if (event.kind == Kind::Chat) {
        if (!matches(event.text))
            return verdict;
        verdict.strikes = ++strikes[event.address];
        // With a limit of 3, two matches warn and the third kicks. The kick does not reset the
        // count, so the same address is kicked again at its next match in this map.
        if (verdict.strikes >= strikeLimit) {
            verdict.act = Verdict::Act::Kick;
            verdict.consoleLine =
                QStringLiteral("The word filter kicks %1 for language: strike %2 of %3 in this "
                               "map, \"%4\".")
                    .arg(who, QString::number(verdict.strikes), QString::number(strikeLimit), event.text);
            return verdict;
        }
        verdict.act = Verdict::Act::Warn;
        verdict.tellLine = tellLine(event.client, warning);
        verdict.consoleLine =
            QStringLiteral("The word filter warns %1: strike %2 of %3 in this map, \"%4\".")
                .arg(who, QString::number(verdict.strikes), QString::number(strikeLimit), event.text);
        return verdict;
    }
    // Every other kind of event tests the name. A slot is kicked once for a given name, but a
    // change to another matching name is kicked anew.
    if (!matches(event.name) || nameKicked.value(event.client, QString()) == event.name)
        return verdict;
    nameKicked.insert(event.client, event.name);
    verdict.act = Verdict::Act::Kick;
    verdict.consoleLine = QStringLiteral("The word filter kicks %1 for language: the name.").arg(who);
    return verdict;
}
