#include "admin/StatusParser.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

// Shortest line that can be part of a status block; shorter non-empty lines mean the text after
// the map line is something else.
constexpr qsizetype shortestBlockLine = 31;
// Number, score and ping stand at the same places in every layout; the name starts after them.
constexpr qsizetype nameStart = 15;
// The Spearhead server's rows are 72 characters, with "bot" at 57-59 for a bot.
constexpr qsizetype botLineLength = 72;
constexpr qsizetype botMarkStart = 57;
// Wider than any name column a server prints; it bounds the padding a garbled heading can ask
// for on every row.
constexpr qsizetype widestNameColumn = 64;
// What the servers print in the ping column of a slot whose client has just left.
const QLatin1String leftClientPing("ZMBI");

// The engine's own idea of a word separator.
bool isBlank(QChar c) {
    return c.unicode() <= u' ';
}

// A piece of the line, clamped to the line so that no cut can reach past either end.
QString cut(QStringView line, qsizetype start, qsizetype length) {
    if (start < 0 || start >= line.size() || length <= 0)
        return {};
    return line.sliced(start, std::min(length, line.size() - start)).toString();
}

// The columns right of the name, taken as the last four words of the line.
struct RightColumns {
    QStringView address;
    qsizetype idleStart = 0; // where the name ends
};

std::optional<RightColumns> rightColumns(QStringView line, qsizetype nameStart) {
    // Rate, port, address, idle time: found from the end of the line.
    constexpr int count = 4;
    std::array<QStringView, count> words;
    qsizetype end = line.size();
    for (int found = 0; found < count; ++found) {
        while (end > nameStart && isBlank(line[end - 1]))
            --end;
        if (end <= nameStart)
            return std::nullopt;
        qsizetype start = end;
        while (start > nameStart && !isBlank(line[start - 1]))
            --start;
        words[found] = line.sliced(start, end - start);
        end = start;
    }
    return RightColumns{words[2], end};
}

// The address column without its port; an IPv6 address also without its brackets.
QString addressWithoutPort(QStringView column) {
    const qsizetype colon = column.lastIndexOf(u':');
    if (colon < 0)
        return QStringLiteral("IP Error");
    QStringView host = column.first(colon);
    if (host.size() >= 2 && host.front() == u'[' && host.back() == u']')
        host = host.sliced(1, host.size() - 2);
    if (host.isEmpty())
        return QStringLiteral("0.0.0.0");
    return host.toString();
}

} // namespace

qsizetype StatusParser::nameWidth(QStringView dashLine) {
    qsizetype width = 0;
    while (width < widestNameColumn && nameStart + width < dashLine.size() &&
           dashLine[nameStart + width] == u'-')
        ++width;
    return width;
}

namespace {

// How far a client number wider than its three-character column (a server with a thousand
// slots or more) pushes the rest of the line to the right.
qsizetype numberOverflow(QStringView line) {
    qsizetype end = 0;
    while (end < line.size() && line[end] == u' ')
        ++end;
    while (end < line.size() && line[end].isDigit())
        ++end;
    return std::max<qsizetype>(0, end - 3);
}

} // namespace

PlayerRecord StatusParser::parsePlayerLine(QStringView line, qsizetype width) {
    const qsizetype n = line.size();
    const qsizetype shift = numberOverflow(line);
    PlayerRecord record;
    record.number = cut(line, 0, 3 + shift);
    record.score = cut(line, 4 + shift, 5);
    record.ping = cut(line, 10 + shift, 4);
    const std::optional<RightColumns> columns = rightColumns(line, nameStart + shift);
    const bool markedBot =
        n == botLineLength + shift && line.sliced(botMarkStart + shift, 3) == QLatin1String("bot");
    if (!columns) {
        record.address = QStringLiteral("IP Error");
        if (markedBot)
            record.ping = QStringLiteral("bot");
        return record;
    }
    QStringView name = line.sliced(nameStart + shift, columns->idleStart - nameStart - shift);
    while (!name.isEmpty() && isBlank(name.back()))
        name.chop(1);
    record.name = name.toString().leftJustified(width);
    record.address = addressWithoutPort(columns->address);
    if (markedBot || columns->address == QLatin1String("bot"))
        record.ping = QStringLiteral("bot");
    return record;
}

void StatusParser::insertRecord(QList<PlayerRecord>& records, const PlayerRecord& record) {
    const int score = record.scoreValue();
    const auto place = std::find_if(records.begin(), records.end(),
                                    [score](const PlayerRecord& r) { return r.scoreValue() <= score; });
    records.insert(place, record);
}

namespace {

// The index of the last map line, or -1. The last map line wins; a "Server is not running." seen
// after it (or with no map line at all) counts only when there is no map line.
qsizetype lastMapLine(const QList<QStringView>& lines, StatusParseResult& result) {
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith(QLatin1String("map: "))) {
            result.serverState = StatusParseResult::ServerState::Running;
            return i;
        }
        if (lines[i] == QLatin1String("Server is not running."))
            result.serverState = StatusParseResult::ServerState::NotRunning;
    }
    return -1;
}

// The index of the empty line that ends the block after the map line, or -1 while the answer
// has not fully arrived or when a line too short for a block shows it is something else.
qsizetype blockEnd(const QList<QStringView>& lines, qsizetype mapIndex) {
    for (qsizetype i = mapIndex + 1; i < lines.size(); ++i) {
        const qsizetype length = lines[i].size();
        if (length == 0)
            return i;
        if (length < shortestBlockLine)
            return -1;
    }
    return -1;
}

// The player lines between the headings and the block's end, highest score first. Sorting the
// parsed lines, latest first, with a stable sort by descending score gives the same order as
// inserting them one by one, without the quadratic cost on a long block.
void readPlayerLines(const QList<QStringView>& lines, qsizetype mapIndex, qsizetype endIndex,
                     StatusParseResult& result) {
    const qsizetype width = StatusParser::nameWidth(lines[mapIndex + 2]);
    QList<std::pair<int, PlayerRecord>> parsed;
    for (qsizetype i = endIndex - 1; i >= mapIndex + 3; --i) {
        PlayerRecord record = StatusParser::parsePlayerLine(lines[i], width);
        if (record.ping == leftClientPing)
            continue;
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
}

} // namespace

StatusParseResult StatusParser::parse(const QString& consoleText) {
    StatusParseResult result;
    const QList<QStringView> lines = QStringView(consoleText).split(u'\n');
    const qsizetype mapIndex = lastMapLine(lines, result);
    if (mapIndex < 0)
        return result;
    const qsizetype endIndex = blockEnd(lines, mapIndex);
    if (endIndex < 0)
        return result;
    // A status answer always prints its two heading lines; a map line followed at once by an
    // empty line is other output (or an answer cut off after its first line), not a server
    // with nobody on it.
    if (endIndex < mapIndex + 3)
        return result;

    result.blockFound = true;
    const QList<QStringView> mapPieces = lines[mapIndex].split(u": ");
    result.map = mapPieces.size() > 1 ? mapPieces[1].toString() : QString();
    readPlayerLines(lines, mapIndex, endIndex, result);
    return result;
}
