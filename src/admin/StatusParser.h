#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "admin/PlayerRecord.h"
#include "admin/StatusParseResult.h"

// Finds the last complete answer to "status" in the console text and turns it into player records.
// Pure functions on a snapshot of the text: they never crash or read past the text, whatever it
// holds, and take time linear in its length.
//
// The servers print the same columns in layouts of their own: a name column 16 or 15 wide that a
// longer name pushes to the right, an address column that widens for every row once one client
// is on IPv6. So only number, score and ping are cut by position; the last four columns (rate,
// port, address, idle time) are the last four words of the line, and the name is what lies
// between.
class StatusParser {
public:
    // The whole reading of a console snapshot (after "status" was sent).
    static StatusParseResult parse(const QString& consoleText);

    // One player line (longer than 30 characters). The name is padded with spaces to nameWidth,
    // the width of the name column in the answer's line of dashes. A line without four words
    // after the name's start keeps its number, score and ping, with an empty name and the
    // address "IP Error"; every cut is kept inside the line.
    static PlayerRecord parsePlayerLine(QStringView line, qsizetype nameWidth);

    // The width of the name column: the dashes under its heading.
    static qsizetype nameWidth(QStringView dashLine);

    // Inserts before the first record whose score is less than or equal to the new one, so the
    // list stays highest first and a later record ties ahead of earlier ones.
    static void insertRecord(QList<PlayerRecord>& records, const PlayerRecord& record);
};
