#pragma once

#include <QString>

// The settings the supervision loop reads while a server runs, as they stand at that moment.
struct SupervisionSettings {
    bool enableServMess = false;
    QString servMessTime; // minutes between message cycles, read as an integer
    QString servMessWait; // seconds between the lines of a cycle, read as an integer
    QString servMessText; // the message lines, each ended by a line feed
    bool leadMessEnabled = false;
    bool enableAutoKick = false;
    bool showInMRVServerList = false;
    bool isOnlineServer = false;
    QString websiteAddress; // the makers' address inside the advertisement line
};
