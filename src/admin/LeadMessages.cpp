/*
 * Turns one list of records into at most two say lines, one for those who share the first score
 * and one for those who share the last. The scores are read once into a list parallel to the
 * records, and both groups are gathered by comparing with its ends. No maximum or minimum is
 * searched, so the result depends on the caller's ordering.
 */
#include "admin/LeadMessages.h"

#include <algorithm>

#include "admin/ConsoleSafeName.h"
#include "admin/SayLine.h"

namespace {

// Groups of more than three names are not announced.
constexpr int largestAnnouncedGroup = 3;

} // namespace

QStringList leadMessages(const QList<PlayerRecord>& records) {
    QStringList lines;
    if (records.isEmpty())
        return lines;
    QList<int> scores;
    scores.reserve(records.size());
    for (const PlayerRecord& record : records)
        scores.append(record.scoreValue());

    const int top = scores.first();
    // A single record also ends here, since it equals itself.
    if (std::all_of(scores.cbegin(), scores.cend(), [top](int score) { return score == top; }))
        return lines;

    QString leaders = consoleSafeName(records.first().name);
    int leaderCount = 1;
    for (qsizetype i = 1; i < records.size(); ++i) {
        if (scores.at(i) == top) {
            leaders += QStringLiteral(" & ") + consoleSafeName(records.at(i).name);
            ++leaderCount;
        }
    }
    // Both values go into one arg call, which fills the places in a single pass, so a name that
    // contains "%2" stays as it is.
    if (leaderCount == 1)
        lines.append(sayLine(
            QStringLiteral("---- %1 is in the lead with %2 kills!!").arg(leaders, QString::number(top))));
    else if (leaderCount <= largestAnnouncedGroup)
        lines.append(
            sayLine(QStringLiteral("---- %1 are leading with %2 kills.").arg(leaders, QString::number(top))));

    const qsizetype last = records.size() - 1;
    const int bottom = scores.at(last);
    // The last record is named first and its ties follow from the top: A 9, B 2, C 2 gives "C & B
    // are behind with 2 kills...".
    QString behind = consoleSafeName(records.at(last).name);
    int behindCount = 1;
    for (qsizetype i = 0; i < last; ++i) {
        if (scores.at(i) == bottom) {
            behind += QStringLiteral(" & ") + consoleSafeName(records.at(i).name);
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
