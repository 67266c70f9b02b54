#pragma once

#include <QByteArray>
#include <QString>

// The dedicated servers running on this machine, from /proc.
class ProcessList {
public:
    // Whether a process runs the given program (a file name) from this game folder: its name is
    // the program's, or its executable is the program's file, and its executable or its working
    // folder lies in the game folder, canonical paths compared. A server of another folder does
    // not count, nor another user's, whose details this user cannot read.
    static bool gameProcessRuns(const QString& programName, const QString& gameFolder);

    // The part of a file name that the system keeps as a process's name.
    static QByteArray processName(const QString& fileName);
};
