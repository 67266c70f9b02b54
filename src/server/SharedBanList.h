#pragma once

#include <QSet>
#include <QString>

#include "admin/PlayerRecord.h"

// The bans a run shares with the other runs of one database: the addresses banned there for all
// servers or for this one, as last read, and the bans this run makes, handed on to be written
// there. Any thread may ask and tell; neither waits for the database.
class SharedBanList {
public:
    virtual ~SharedBanList() = default;
    // The shared addresses that apply to the run's server; auto-kick enforces them beside the
    // document's.
    virtual QSet<QString> sharedAddresses() const = 0;
    // A ban made during the run, for every server of the database.
    virtual void banned(const PlayerRecord& record) = 0;
};
