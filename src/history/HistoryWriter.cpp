/*
 * Collects history rows, chat lines, audit entries and ban changes under one mutex and writes them
 * to the database from a single thread. Callers add to the kept lists, set hasWork and wake run,
 * which takes the lists out, lets the lock go for the slow database work and puts them back in
 * front when the try failed. The store and the state of the removal belong to that thread and need
 * no lock. A successful write is followed by the removal of old rows and a fresh read of the
 * shared bans, which callers get as a copy.
 */
#include "history/HistoryWriter.h"

#include "history/HistoryStore.h"
#include "history/SharedBanListener.h"
#include "history/StoreLocation.h"
#include <algorithm>
#include <utility>

HistoryWriter::HistoryWriter(QString location, QString server, int keptDays,
                             std::function<void()> onSharedChange)
    : location(std::move(location)), server(std::move(server)), keptDays(keptDays),
      onSharedChange(std::move(onSharedChange)) {
    // The callback runs on the listener's thread and only leaves a mark; run does the reading. The
    // listener has to exist before the thread starts, because the thread looks at this pointer
    // without a lock.
    if (StoreLocation::isPostgreSqlText(this->location))
        listener = std::make_unique<SharedBanListener>(this->location, [this] {
            {
                std::lock_guard lock(mutex);
                announced = true;
            }
            wake.notify_all();
        });
    thread = std::thread([this] { run(); });
}

HistoryWriter::~HistoryWriter() {
    {
        std::lock_guard lock(mutex);
        // Both flags are needed: hasWork ends the wait in run and leads it to the write, where
        // stopping is looked at; stopping alone would not end the wait.
        stopping = true;
        hasWork = true;
    }
    wake.notify_all();
    thread.join();
    // The order matters: the thread uses the listener until it is joined, and the listener's
    // callback needs mutex and wake, which as later members would be destroyed before it.
    listener.reset();
}

QString HistoryWriter::keyOf(const HistoryRow& row) const {
    // The zero characters keep the parts apart: without them, name "ab" with address "c" and name
    // "a" with address "bc" would share a key.
    return row.server + QChar(0) + row.name + QChar(0) + row.address;
}

void HistoryWriter::keep(const QList<HistoryRow>& changes, bool older) {
    // Older changes (a write that failed) go in front, in their order.
    auto position = older ? kept.begin() : kept.end();
    for (const HistoryRow& change : changes) {
        const QString key = keyOf(change);
        HistoryRow row = change;
        if (const auto found = keptIndex.find(key); found != keptIndex.end()) {
            // A key already kept is merged into one row: 2 and 3 sessions become 5, with the
            // earliest firstSeen and the latest lastSeen. The other row is read before its erase,
            // and position first steps past it, since the erase would leave an iterator to it
            // invalid.
            const HistoryRow& other = **found;
            row.firstSeen = std::min(row.firstSeen, other.firstSeen);
            row.lastSeen = std::max(row.lastSeen, other.lastSeen);
            row.sessions += other.sessions;
            row.bestScore = std::max(row.bestScore, other.bestScore);
            // The name seen last stays.
            if (older)
                row.serverName = other.serverName;
            if (*found == position)
                ++position;
            kept.erase(*found);
            keptIndex.erase(found);
        }
        keptIndex.insert(key, kept.insert(position, row));
    }
    while (qsizetype(kept.size()) > keptLimit) {
        keptIndex.remove(keyOf(kept.front()));
        kept.pop_front();
        ++dropped;
    }
}

void HistoryWriter::keepAudit(QList<AuditEntry> entries, bool older) {
    keptAudit = older ? entries + keptAudit : keptAudit + entries;
    if (const qsizetype over = keptAudit.size() - keptLimit; over > 0) {
        keptAudit.remove(0, over);
        dropped += over;
    }
}

void HistoryWriter::keepChat(QList<ChatRow> lines, bool older) {
    keptChat = older ? lines + keptChat : keptChat + lines;
    if (const qsizetype over = keptChat.size() - keptLimit; over > 0) {
        keptChat.remove(0, over);
        dropped += over;
    }
}

void HistoryWriter::submit(const QList<HistoryRow>& changes, QList<AuditEntry> audit, const QDateTime& now,
                           QList<ChatRow> chat) {
    {
        std::lock_guard lock(mutex);
        keep(changes, false);
        keepAudit(std::move(audit), false);
        keepChat(std::move(chat), false);
        latest = now;
        hasWork = true;
    }
    wake.notify_all();
}

void HistoryWriter::addBan(HistoryStore::SharedBan ban) {
    {
        std::lock_guard lock(mutex);
        keptBans.append(std::move(ban));
        if (const qsizetype over = keptBans.size() - keptLimit; over > 0) {
            keptBans.remove(0, over);
            dropped += over;
        }
        // The ban goes out now, not with the next poll (unless the database is away).
        hasWork = true;
    }
    wake.notify_all();
}

void HistoryWriter::removeBan(const QString& address) {
    {
        std::lock_guard lock(mutex);
        keptUnbans.append(address);
        hasWork = true;
    }
    wake.notify_all();
}

bool HistoryWriter::takeChanged() {
    std::lock_guard lock(mutex);
    return std::exchange(sharedChanged, false);
}

QList<BanEntry> HistoryWriter::sharedEntries() const {
    std::lock_guard lock(mutex);
    return shared;
}

QStringList HistoryWriter::takeNotices() {
    std::lock_guard lock(mutex);
    return std::exchange(notices, {});
}

void HistoryWriter::waitUntilTried() {
    std::unique_lock lock(mutex);
    tried.wait(lock, [this] { return !hasWork && !busy; });
}

qint64 HistoryWriter::droppedCount() const {
    std::lock_guard lock(mutex);
    return dropped;
}

qsizetype HistoryWriter::keptCount() const {
    std::lock_guard lock(mutex);
    return qsizetype(kept.size()) + keptChat.size() + keptAudit.size() + keptBans.size() + keptUnbans.size();
}

QString HistoryWriter::write(const QList<HistoryRow>& changes, const QList<ChatRow>& chat,
                             const QList<AuditEntry>& audit, const QList<HistoryStore::SharedBan>& bans,
                             const QStringList& unbans) {
    // Opened on the first write and again after a failed step, which resets the store. With empty
    // lists the call does no more than this. A notice from open counts as a failure only when the
    // store is still closed afterwards.
    if (!store || !store->isOpen()) {
        store = std::make_unique<HistoryStore>(location);
        if (const QString notice = store->open(); !store->isOpen())
            return notice.isEmpty() ? store->lastError() : notice;
    }
    if (!bans.isEmpty())
        if (const QString failure = store->writeSharedBans(bans); !failure.isEmpty()) {
            store.reset();
            return failure;
        }
    if (!unbans.isEmpty())
        if (const QString failure = store->removeSharedBans(unbans); !failure.isEmpty()) {
            store.reset();
            return failure;
        }
    if (!changes.isEmpty() || !chat.isEmpty())
        if (const HistoryStore::Written written = store->write(changes, chat); !written.done) {
            store.reset();
            return written.notice;
        }
    if (!audit.isEmpty())
        if (const QString failure = store->writeAudit(audit); !failure.isEmpty()) {
            store.reset();
            return failure;
        }
    return {};
}

bool HistoryWriter::refreshSharedBans() {
    if (!store || !store->isOpen())
        return false;
    // No value means that the read failed, and shared keeps the bans last read; an empty list is a
    // proper answer and replaces them.
    std::optional<QList<BanEntry>> entries = store->sharedBanEntries(server);
    if (!entries) {
        store.reset();
        // The listener's connection has gone with the database; it is made again once this one is.
        if (listener)
            listener->drop();
        return false;
    }
    if (listener)
        listener->listen();
    bool changed = false;
    {
        std::lock_guard lock(mutex);
        changed = *entries != shared;
        sharedChanged = sharedChanged || changed;
        shared = std::move(*entries);
    }
    // Called with the lock let go: mutex is not recursive, so a callback that asks for
    // sharedEntries or takeChanged would otherwise block itself.
    if (changed && onSharedChange)
        onSharedChange();
    return true;
}

bool HistoryWriter::anythingKept() const {
    return !kept.empty() || !keptChat.isEmpty() || !keptAudit.isEmpty() || !keptBans.isEmpty() ||
           !keptUnbans.isEmpty();
}

void HistoryWriter::removeOld(const QDateTime& time) {
    // The first valid time starts a pass, the next one starts 24 hours of the run's time later at
    // the earliest. In between, removing carries an unfinished pass over to the next successful
    // write. With keptDays at 90, a step on 2026-12-18 has 2026-09-19 as its limit.
    if (time.isValid() && (!lastRemoval.isValid() || lastRemoval.secsTo(time) >= 24 * 60 * 60)) {
        lastRemoval = time;
        removing = true;
    }
    if (removing && store) {
        int removed = 0;
        removing = store->removeStep(time.addDays(-keptDays), removed);
    }
}

void HistoryWriter::writeKept(std::unique_lock<std::mutex>& lock) {
    // hasWork is already false when the lock is let go below, so busy is what keeps waitUntilTried
    // from returning in the middle of the write.
    busy = true;
    const QList<HistoryRow> changes(kept.begin(), kept.end());
    const QList<ChatRow> chat = std::exchange(keptChat, {});
    const QList<AuditEntry> audit = std::exchange(keptAudit, {});
    const QList<HistoryStore::SharedBan> bans = std::exchange(keptBans, {});
    const QStringList unbans = std::exchange(keptUnbans, {});
    kept.clear();
    keptIndex.clear();
    // Copied while the lock is held, since a submit during the write may move latest on.
    const QDateTime startedAt = latest;
    lock.unlock();
    const QString failure = write(changes, chat, audit, bans, unbans);
    if (!failure.isEmpty() && listener)
        listener->drop();
    // What was written stays written; a connection lost before the bans were read again is
    // found by the next write.
    if (failure.isEmpty()) {
        removeOld(startedAt);
        refreshSharedBans();
    }
    lock.lock();
    busy = false;
    if (failure.isEmpty()) {
        // Only drops not yet accounted for are told: with 12 dropped in total and droppedSaid at
        // 5, the notice says 7.
        if (down)
            notices.append(QStringLiteral("The database is back: %1 kept writes were written, %2 "
                                          "dropped.")
                               .arg(changes.size() + chat.size() + audit.size() + bans.size() + unbans.size())
                               .arg(dropped - droppedSaid));
        droppedSaid = dropped;
        down = false;
        pause = firstPause;
        retryAt = {};
        return;
    }
    keep(changes, true);
    keepChat(chat, true);
    keepAudit(audit, true);
    keptBans = bans + keptBans;
    keptUnbans = unbans + keptUnbans;
    if (!down)
        notices.append(failure + QStringLiteral(" The run goes on and keeps up to %1 writes in "
                                                "memory (the oldest are dropped first) until the "
                                                "database is back.")
                                     .arg(keptLimit));
    down = true;
    // The pauses run 1, 2, 4, 8, 16, 32 and then 60 seconds, as 64 is cut to longestPause. Before
    // the first submit startedAt is invalid, and so is retryAt, which run takes as due at once.
    retryAt = startedAt.addSecs(pause.count());
    pause = std::min(pause * 2, longestPause);
}

void HistoryWriter::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        // Between writes, the shared bans are read again now and then while the database is there,
        // and at once when it announces a change of them.
        const bool woken = wake.wait_for(lock, sharedBansRefresh, [this] { return hasWork || announced; });
        // Cleared under the lock before the read, so an announcement that arrives during the read
        // leads to another one.
        announced = false;
        if (!woken || !hasWork) {
            if (down || !store)
                continue;
            busy = true;
            lock.unlock();
            // A lost connection is found by the next write, which says so.
            refreshSharedBans();
            lock.lock();
            busy = false;
            continue;
        }
        // Cleared before the write, so work handed over while the lock is free sets it again and
        // the next wait returns at once.
        hasWork = false;
        // While the database is away, a write is tried again only once its pause is over (the end
        // of the run tries once more).
        const bool due = !down || stopping || !retryAt.isValid() || latest >= retryAt;
        // A store not yet open is reason enough for a try with nothing kept, because the shared
        // bans can be read only through an open one.
        if (due && (anythingKept() || !store))
            writeKept(lock);
        const bool end = stopping;
        tried.notify_all();
        if (end)
            break;
    }
}
