#pragma once

#include <QList>
#include <QString>

#include "admin/PlayerRecord.h"

// What one reading of the console text found.
struct StatusParseResult {
    // Which server status the console shows: a "map: " line means running (black), a line
    // "Server is not running." without any map line means not running (red), neither leaves the
    // status line as it is.
    enum class ServerState { Unchanged, Running, NotRunning };

    ServerState serverState = ServerState::Unchanged;
    // True only for a complete status block (map line, headings, player lines, empty line). When
    // false, the player list, the count text, the map and the badge must be left as they were.
    bool blockFound = false;
    // The rest below is meaningful only when blockFound is true.
    QString map;                 // the current map
    QList<PlayerRecord> records; // in list order: descending score, later line first among equals
    int players = 0;
    int bots = 0;

    // "%d player(s) and %d bot(s)", the text of noOfPlayers.
    QString countText() const;
};
