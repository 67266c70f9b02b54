#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "bans/BanEntry.h"

// The bans a run shares with the other runs of one database: the entries banned there for all
// servers or for this one, as last read, and the bans this run makes or lifts, handed on to be
// written there. Any thread may ask and tell; neither waits for the database.
class SharedBanList {
public:
    virtual ~SharedBanList() = default;
    // The shared entries that apply to the run's server; auto-kick enforces them beside the
    // document's.
    virtual QList<BanEntry> sharedEntries() const = 0;
    // A ban made during the run (of the named player, if any), for every server of the database.
    virtual void banned(const BanEntry& entry, const QString& playerName) = 0;
    // A ban lifted during the run: lifted for every server too.
    virtual void unbanned(const QString& address) = 0;
    // Whether the shared entries changed since the last call: the run then polls at once, so a ban
    // made elsewhere is enforced within moments rather than at the next scheduled poll.
    virtual bool takeChanged() = 0;
    // Calls changed, on a thread of the list's, as soon as it learns that the shared entries
    // changed (a list that only learns at takeChanged never calls it); empty: no longer. changed
    // must return at once and not call back into the list.
    virtual void whenChanged(std::function<void()> changed) { (void)changed; }
};
