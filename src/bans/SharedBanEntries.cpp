/*
 * One mutex guards three members that must agree: the entries, the matcher built from them and the
 * earliest end. Each public method takes the lock itself, and a change calls rebuildLocked()
 * before letting go of it. rebuildLocked() takes no lock, since the mutex is not recursive and a
 * second lock in the same thread would hang.
 */
#include "bans/SharedBanEntries.h"

#include <QMutexLocker>

SharedBanEntries::SharedBanEntries() : current(std::make_shared<BanMatcher>()) {}

BanEntries SharedBanEntries::get() const {
    const QMutexLocker lock(&mutex);
    return entries;
}

std::shared_ptr<const BanMatcher> SharedBanEntries::matcher() const {
    const QMutexLocker lock(&mutex);
    return current;
}

void SharedBanEntries::set(BanEntries newEntries) {
    const QMutexLocker lock(&mutex);
    entries = std::move(newEntries);
    rebuildLocked();
}

BanEntries::Added SharedBanEntries::add(const QString& address, const QString& reason,
                                        const QDateTime& created, const QString& by,
                                        std::optional<QDateTime> until) {
    const QMutexLocker lock(&mutex);
    BanEntries::Added added = entries.add(address, reason, created, by, until);
    if (added.result == BanEntries::AddResult::Added)
        rebuildLocked();
    return added;
}

std::optional<BanEntry> SharedBanEntries::remove(const QString& address) {
    const QMutexLocker lock(&mutex);
    std::optional<BanEntry> removed = entries.remove(address);
    if (removed)
        rebuildLocked();
    return removed;
}

QList<BanEntry> SharedBanEntries::dropExpired(const QDateTime& now) {
    const QMutexLocker lock(&mutex);
    // An end equal to now is due: with nextEnd at 12:00, a call at 11:59 returns here and one at
    // 12:00 goes on.
    if (!nextEnd || *nextEnd > now)
        return {};
    QList<BanEntry> expired = entries.dropExpired(now);
    rebuildLocked();
    return expired;
}

void SharedBanEntries::rebuildLocked() {
    // A new matcher, not a change to the old one, which a reader may still be using without the
    // lock.
    current = std::make_shared<BanMatcher>(entries);
    nextEnd.reset();
    for (const BanEntry& entry : entries)
        if (entry.until && (!nextEnd || *entry.until < *nextEnd))
            nextEnd = *entry.until;
}
