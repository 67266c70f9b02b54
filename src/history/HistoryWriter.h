#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "history/HistoryRow.h"
#include "history/HistoryStore.h"
#include "server/AuditLog.h"

class SharedBanListener;

// The writes of one run into a database that lives elsewhere (PostgreSQL): a thread of its own
// holds the connection, so a poll or a window never waits for the network or for a database that
// has gone away.
//
// What cannot be written is kept, at most keptLimit history writes (a name and address of one
// server, merged over the polls), as many chat lines and as many audit entries; beyond that the oldest are
// dropped and counted. The database's loss is said once (takeNotices), and it is tried again after pauses
// that grow from one second to a minute, reckoned on the times the run gives with its writes, so a test's
// virtual clock drives them. When it is back, what was kept is written and that is said too.
//
// The writer also keeps the run's view of the shared bans: a ban made in the run is written at once,
// and the addresses banned for every server or for the run's are read again after each write and
// twice a second in between, so the run learns of a ban made by another run within a second. In
// PostgreSQL they are read again at once when the database announces a change (SharedBanListener),
// so the wait is rather the time of one read; onSharedChange is then called, on the writer's thread.
class HistoryWriter {
public:
    static constexpr qsizetype keptLimit = 10000;
    static constexpr std::chrono::seconds firstPause{1};
    static constexpr std::chrono::seconds longestPause{60};
    // How often the shared bans are read again while nothing is written.
    static constexpr std::chrono::milliseconds sharedBansRefresh{500};

    // server: the run's address and port, whose shared bans are read; rows last seen more than
    // keptDays before the run's time are removed, a step after each write, in a pass a day.
    explicit HistoryWriter(QString location, QString server = {}, int keptDays = 90,
                           std::function<void()> onSharedChange = {});
    // Writes what it can in one last try, then ends the thread.
    ~HistoryWriter();

    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Hands over one poll's changes (and the audit entries and chat lines since the last call) at
    // the time now; returns at once.
    void submit(const QList<HistoryRow>& changes, QList<AuditEntry> audit, const QDateTime& now,
                QList<ChatRow> chat = {});
    // A ban made or lifted during the run: written at once (or kept with the rest).
    void addBan(HistoryStore::SharedBan ban);
    void removeBan(const QString& address);
    // The shared bans that apply to the run's server, as last read.
    QList<BanEntry> sharedEntries() const;
    // Whether they changed since the last call.
    bool takeChanged();
    // The lines for the console since the last call, oldest first.
    QStringList takeNotices();
    // Returns when everything handed over so far has been tried once (for tests and the run's end).
    void waitUntilTried();
    qint64 droppedCount() const;
    qsizetype keptCount() const;

private:
    void run();
    // Under the lock: the changes put back in front of what came meanwhile, then the bound kept.
    void keep(const QList<HistoryRow>& changes, bool older);
    void keepAudit(QList<AuditEntry> entries, bool older);
    void keepChat(QList<ChatRow> lines, bool older);
    // Under the lock: whether anything waits to be written.
    bool anythingKept() const;
    // On the thread, the lock let go: one try at what was kept; the lock held again after it.
    void writeKept(std::unique_lock<std::mutex>& lock);
    // On the thread, after a write: one step of the removal of old rows.
    void removeOld(const QDateTime& time);
    QString keyOf(const HistoryRow& row) const;
    // On the thread: opens the store if need be and writes; an empty text when all was written.
    QString write(const QList<HistoryRow>& changes, const QList<ChatRow>& chat,
                  const QList<AuditEntry>& audit, const QList<HistoryStore::SharedBan>& bans,
                  const QStringList& unbans);
    // On the thread, after a write: the shared bans read again; false when the database failed.
    bool refreshSharedBans();

    QString location;
    QString server;
    int keptDays;
    // On the thread: when the last removal pass began, and whether it is under way.
    QDateTime lastRemoval;
    bool removing = false;
    std::unique_ptr<HistoryStore> store;
    std::function<void()> onSharedChange;
    // Null for a store that announces nothing (SQLite).
    std::unique_ptr<SharedBanListener> listener;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable tried;
    std::list<HistoryRow> kept;
    QHash<QString, std::list<HistoryRow>::iterator> keptIndex;
    QList<AuditEntry> keptAudit;
    QList<ChatRow> keptChat;
    QList<HistoryStore::SharedBan> keptBans;
    QStringList keptUnbans;
    QList<BanEntry> shared;
    bool sharedChanged = false;
    QStringList notices;
    qint64 dropped = 0;
    qint64 droppedSaid = 0;
    bool hasWork = false;
    // The database announced a change of the shared bans.
    bool announced = false;
    bool busy = false;
    bool stopping = false;
    bool down = false;
    QDateTime latest;
    QDateTime retryAt;
    std::chrono::seconds pause = firstPause;
    std::thread thread;
};
