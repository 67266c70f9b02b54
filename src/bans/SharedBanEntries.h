#pragma once

#include <QDateTime>
#include <QMutex>

#include <memory>
#include <optional>

#include "bans/BanEntries.h"
#include "bans/BanMatcher.h"

// The ban list of a run, shared by the main thread, which bans players and edits the list, and
// the run's threads, whose auto-kick reads it after every poll and whose tick lifts the bans that
// have ended. Every change replaces the list and its matcher as a whole under the lock, so a
// reader never sees half of a change; readers get the matcher of one state and keep it as long as
// they need.
class SharedBanEntries {
public:
    SharedBanEntries();

    BanEntries get() const;
    std::shared_ptr<const BanMatcher> matcher() const;
    void set(BanEntries entries);

    // Adds a ban as BanEntries::add does.
    BanEntries::Added add(const QString& address, const QString& reason, const QDateTime& created,
                          const QString& by, std::optional<QDateTime> until);
    std::optional<BanEntry> remove(const QString& address);
    // Drops the bans that have ended by now and returns them; cheap while none is due.
    QList<BanEntry> dropExpired(const QDateTime& now);

private:
    void rebuildLocked();

    mutable QMutex mutex;
    BanEntries entries;
    std::shared_ptr<const BanMatcher> current;
    std::optional<QDateTime> nextEnd; // the earliest end among the temporary bans
};
