/*
 * Turns one poll into at most two chat lines, one for the top score and one for the bottom score.
 * Kicked rows are dropped first, then the scores are read once into a list parallel to the
 * remaining records, so one index serves both. The two groups are taken from the ends of the list,
 * which therefore has to arrive sorted by score.
 */
#include "admin/LeadMessages.h"

#include <algorithm>

#include "admin/ConsoleSafeName.h"
#include "admin/KickCommands.h"
#include "admin/SayLine.h"

namespace {

// Groups of more than three names are not announced.
constexpr int largestAnnouncedGroup = 3;

} // namespace

QStringList leadMessages(const QList<PlayerRecord>& polled) {
    QStringList lines;
    // A row kicked in this poll holds a marker in place of its name, and its player is gone.
    QList<PlayerRecord> records;
    records.reserve(polled.size());
    for (const PlayerRecord& record : polled)
        if (record.name != KickCommands::kickedMarker && record.name != KickCommands::autoKickedMarker)
            records.append(record);
    // Below this point the list has a first and a last element, which the code reads without
    // further checks.
    if (records.isEmpty())
        return lines;
    QList<int> scores;
    scores.reserve(records.size());
    for (const PlayerRecord& record : records)
        scores.append(record.scoreValue());

    const int top = scores.first();
    // This also covers a single remaining player, who would otherwise be announced as both leading
    // and last.
    if (std::all_of(scores.cbegin(), scores.cend(), [top](int score) { return score == top; }))
        return lines;

    QString leaders = consoleSafeName(records.first().plainName());
    int leaderCount = 1;
    for (qsizetype i = 1; i < records.size(); ++i) {
        if (scores.at(i) == top) {
            leaders += QStringLiteral(" & ") + consoleSafeName(records.at(i).plainName());
            ++leaderCount;
        }
    }
    // A group that is too large only loses its own line: with scores 9, 9, 9, 9, 2 the leaders go
    // unannounced, but the last player is still named.
    if (leaderCount == 1)
        lines.append(sayLine(
            QStringLiteral("---- %1 is in the lead with %2 kills!!").arg(leaders, QString::number(top))));
    else if (leaderCount <= largestAnnouncedGroup)
        lines.append(
            sayLine(QStringLiteral("---- %1 are leading with %2 kills.").arg(leaders, QString::number(top))));

    const qsizetype last = records.size() - 1;
    const int bottom = scores.at(last);
    // The last row is named first and those tied with it follow in list order: players A, B and C
    // with 9, 2 and 2 give "C & B are behind with 2 kills...".
    QString behind = consoleSafeName(records.at(last).plainName());
    int behindCount = 1;
    for (qsizetype i = 0; i < last; ++i) {
        if (scores.at(i) == bottom) {
            behind += QStringLiteral(" & ") + consoleSafeName(records.at(i).plainName());
            ++behindCount;
        }
    }
    if (behindCount == 1)
        lines.append(
            sayLine(QStringLiteral("---- %1 is last with %2 kills...").arg(behind, QString::number(bottom))));
    else if (behindCount <= largestAnnouncedGroup)
        lines.append(sayLine(
            QStringLiteral("---- %1 are behind with %2 kills...").arg(behind, QString::number(bottom))));
    return lines;
}
