#pragma once

#include <QDateTime>
#include <QString>

// One admin action as the audit keeps it: who did what to whom, why and when.
struct AuditEntry {
    // "kick", "ban", "unban", "map", "bots", "console command", "remote command".
    QString action;
    // The player (name and address), the map, the bot count or the command line.
    QString target;
    QString reason = {};
    // The administrator's name and the machine the action came from; empty: this machine's user and
    // host name.
    QString admin = {};
    QString machine = {};
    // The server's address and port; empty: the run's.
    QString server = {};
    // Empty: now.
    QDateTime when = {};
};

// Where a run's admin actions are written down. Any thread may record; the entry is kept and
// written by the log's own means, so recording never waits for a database.
class AuditLog {
public:
    virtual ~AuditLog() = default;
    virtual void record(AuditEntry entry) = 0;

    // The name of the user this program runs as, and of this machine: who did an action typed here.
    static QString localAdmin();
    static QString localMachine();
};
