#pragma once

#include <QString>

// The names of the processes running on this machine, from /proc.
class ProcessList {
public:
    // The file name of the game's dedicated server.
    static QString serverProcessName() { return QStringLiteral("mohaas_server"); }

    // Whether a process with exactly this name (case-sensitive, whole name) runs, whoever
    // started it. Entries that cannot be read are skipped.
    static bool gameProcessRuns(const QString& name = serverProcessName());
};
