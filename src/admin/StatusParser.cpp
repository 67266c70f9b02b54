#include "admin/StatusParser.h"

#include <algorithm>
#include <utility>

#include "settings/IntegerReading.h"

namespace {

// Shortest line that can be part of a status block; shorter non-empty lines mean the text after
// the map line is something else.
constexpr qsizetype shortestBlockLine = 31;
// Positions of the status answer's columns.
constexpr qsizetype nameStart = 15;
constexpr qsizetype columnsAfterName = 56;
constexpr qsizetype botLineLength = 72;
constexpr qsizetype botMarkStart = 57;

// A piece of the line, clamped to the line so that no cut can reach past either end.
QString cut(QStringView line, qsizetype start, qsizetype length) {
    if (start < 0 || start >= line.size() || length <= 0)
        return {};
    return line.sliced(start, std::min(length, line.size() - start)).toString();
}

QString addressOf(QStringView line) {
    const qsizetype n = line.size();
    qsizetype colon = -1;
    for (qsizetype i = n - 1; i >= nameStart; --i) {
        if (line[i] == u':') {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return QStringLiteral("IP Error");
    for (qsizetype i = colon - 1; i >= nameStart; --i) {
        if (line[i] == u' ')
            return line.sliced(i + 1, colon - i - 1).toString();
    }
    return QStringLiteral("0.0.0.0");
}

} // namespace

PlayerRecord StatusParser::parsePlayerLine(QStringView line) {
    const qsizetype n = line.size();
    PlayerRecord record;
    record.number = cut(line, 0, 3);
    const bool bot = n == botLineLength && line.sliced(botMarkStart, 3) == QLatin1String("bot");
    record.ping = bot ? QStringLiteral("bot") : cut(line, 10, 4);
    record.score = cut(line, 4, 5);
    record.name = cut(line, nameStart, n - columnsAfterName);
    record.address = addressOf(line);
    return record;
}

void StatusParser::insertRecord(QList<PlayerRecord>& records, const PlayerRecord& record) {
    const int score = record.scoreValue();
    const auto place = std::find_if(records.begin(), records.end(),
                                    [score](const PlayerRecord& r) { return r.scoreValue() <= score; });
    records.insert(place, record);
}

StatusParseResult StatusParser::parse(const QString& consoleText) {
    StatusParseResult result;
    const QList<QStringView> lines = QStringView(consoleText).split(u'\n');

    // The last map line wins; a "Server is not running." seen after it (or with no map line at
    // all) counts only when there is no map line.
    qsizetype mapIndex = -1;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith(QLatin1String("map: "))) {
            mapIndex = i;
            result.serverState = StatusParseResult::ServerState::Running;
            break;
        }
        if (lines[i] == QLatin1String("Server is not running."))
            result.serverState = StatusParseResult::ServerState::NotRunning;
    }
    if (mapIndex < 0)
        return result;

    qsizetype endIndex = -1;
    for (qsizetype i = mapIndex + 1; i < lines.size(); ++i) {
        const qsizetype length = lines[i].size();
        if (length == 0) {
            endIndex = i;
            break;
        }
        if (length < shortestBlockLine)
            return result;
    }
    if (endIndex < 0)
        return result; // the answer has not fully arrived yet
    // A status answer always prints its two heading lines; a map line followed at once by an
    // empty line is other output (or an answer cut off after its first line), not a server
    // with nobody on it.
    if (endIndex < mapIndex + 3)
        return result;

    result.blockFound = true;
    const QList<QStringView> mapPieces = lines[mapIndex].split(u": ");
    result.map = mapPieces.size() > 1 ? mapPieces[1].toString() : QString();

    // Sorting the parsed lines, latest first, with a stable sort by descending score gives the
    // same order as inserting them one by one, without the quadratic cost on a long block.
    QList<std::pair<int, PlayerRecord>> parsed;
    for (qsizetype i = endIndex - 1; i >= mapIndex + 3; --i) {
        PlayerRecord record = parsePlayerLine(lines[i]);
        const int score = record.scoreValue();
        parsed.append({score, std::move(record)});
    }
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    result.records.reserve(parsed.size());
    for (auto& entry : parsed) {
        if (entry.second.isBot())
            ++result.bots;
        else
            ++result.players;
        result.records.append(std::move(entry.second));
    }
    return result;
}
