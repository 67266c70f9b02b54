#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "admin/PlayerRecord.h"

// The live administration tests, several test classes in one executable.
int runStatusParserTests(int argc, char** argv);
int runPlayerListTests(int argc, char** argv);
int runLeadMessageTests(int argc, char** argv);
int runAdminCommandTests(int argc, char** argv);
int runBadgeTests(int argc, char** argv);
int runSimulatedServerTests(int argc, char** argv);

// Each record as its five fields between bars, exactly as held, so a padding or a cut shows.
inline QStringList rendered(const QList<PlayerRecord>& records) {
    QStringList rows;
    for (const PlayerRecord& r : records)
        rows.append(QStringLiteral("|%1|%2|%3|%4|%5|").arg(r.number, r.ping, r.score, r.name, r.address));
    return rows;
}
