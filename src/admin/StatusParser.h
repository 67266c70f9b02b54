#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "admin/PlayerRecord.h"
#include "admin/StatusParseResult.h"

// Finds the last complete answer to "status" in the console text and turns it into player records.
// Pure functions on a snapshot of the text: they never crash or read past the text, whatever it
// holds, and take time linear in its length.
class StatusParser {
public:
    // The whole reading of a console snapshot (after "status" was sent).
    static StatusParseResult parse(const QString& consoleText);

    // One player line (longer than 30 characters) cut by its column positions. Lines too short for
    // the name column get an empty name; every cut is kept inside the line.
    static PlayerRecord parsePlayerLine(QStringView line);

    // Inserts before the first record whose score is less than or equal to the new one, so the
    // list stays highest first and a later record ties ahead of earlier ones.
    static void insertRecord(QList<PlayerRecord>& records, const PlayerRecord& record);
};
