/*
 * Formats the two counts, such as "3 player(s) and 2 bot(s)".
 */
#include "admin/StatusParseResult.h"

QString StatusParseResult::countText() const {
    return QStringLiteral("%1 player(s) and %2 bot(s)").arg(players).arg(bots);
}
