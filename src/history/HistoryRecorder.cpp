#include "history/HistoryRecorder.h"

#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

#include <QHash>

namespace {

bool hasRealAddress(const PlayerRecord& record) {
    const QString address = record.address.trimmed();
    return !address.isEmpty() && address != QLatin1String("IP Error") && address != QLatin1String("0.0.0.0");
}

} // namespace

QList<HistorySighting> historySightings(const QList<PlayerRecord>& records,
                                        const QSet<std::pair<QString, QString>>& previous) {
    QList<HistorySighting> sightings;
    QHash<std::pair<QString, QString>, qsizetype> seen;
    for (const PlayerRecord& record : records) {
        const QString name = record.name.trimmed();
        if (record.isBot() || name.isEmpty() || !hasRealAddress(record))
            continue;
        const std::pair<QString, QString> key{name, record.address.trimmed()};
        if (const auto found = seen.constFind(key); found != seen.cend()) {
            HistorySighting& earlier = sightings[*found];
            earlier.score = std::max(earlier.score, record.scoreValue());
            continue;
        }
        seen.insert(key, sightings.size());
        sightings.append({key.first, key.second, record.scoreValue(), !previous.contains(key)});
    }
    return sightings;
}

HistoryRecorder::HistoryRecorder(Options options) : options(std::move(options)) {}

HistoryRecorder::~HistoryRecorder() {
    runEnding();
}

void HistoryRecorder::serverIs(const QString& address, const QString& name) {
    options.server = address;
    options.serverName = name;
}

void HistoryRecorder::record(AuditEntry entry) {
    if (entry.admin.isEmpty())
        entry.admin = localAdmin();
    if (entry.machine.isEmpty())
        entry.machine = localMachine();
    if (!entry.when.isValid())
        entry.when = now();
    std::lock_guard lock(auditMutex);
    if (entry.server.isEmpty())
        entry.server = options.server;
    if (audit.size() < HistoryWriter::keptLimit)
        audit.append(std::move(entry));
}

void HistoryRecorder::waitForWrites() {
    std::lock_guard lock(writerMutex);
    if (writer)
        writer->waitUntilTried();
}

bool HistoryRecorder::isShared() const {
    return StoreLocation::isPostgreSqlText(options.path);
}

HistoryWriter& HistoryRecorder::sharedWriter() {
    if (!writer)
        writer = std::make_unique<HistoryWriter>(options.path, options.server, options.keptDays);
    return *writer;
}

QList<BanEntry> HistoryRecorder::sharedEntries() const {
    std::lock_guard lock(writerMutex);
    return writer ? writer->sharedEntries() : QList<BanEntry>();
}

void HistoryRecorder::banned(const BanEntry& entry, const QString& playerName) {
    if (!isShared())
        return;
    std::lock_guard lock(writerMutex);
    sharedWriter().addBan({entry, QString(), playerName.trimmed()});
}

bool HistoryRecorder::takeChanged() {
    std::lock_guard lock(writerMutex);
    return writer && writer->takeChanged();
}

void HistoryRecorder::unbanned(const QString& address) {
    if (!isShared())
        return;
    std::lock_guard lock(writerMutex);
    sharedWriter().removeBan(address);
}

QList<AuditEntry> HistoryRecorder::takeAudit() {
    std::lock_guard lock(auditMutex);
    return std::exchange(audit, {});
}

QString HistoryRecorder::recordIntoWriter(const QList<HistorySighting>& sightings, const QDateTime& time) {
    std::lock_guard lock(writerMutex);
    HistoryWriter& writer = sharedWriter();
    const QDateTime second = QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
    QList<HistoryRow> changes;
    changes.reserve(sightings.size());
    for (const HistorySighting& sighting : sightings)
        changes.append({sighting.name, sighting.address, second, second, sighting.newSession ? 1 : 0,
                        sighting.score, options.server, options.serverName});
    // What the writer found since the last poll is said now, on the run's thread.
    const QStringList notices = writer.takeNotices();
    writer.submit(changes, takeAudit(), time);
    return notices.join(u'\n');
}

QDateTime HistoryRecorder::now() const {
    return options.now ? options.now() : QDateTime::currentDateTimeUtc();
}

namespace {

QString joined(const QString& first, const QString& second) {
    return first.isEmpty() ? second : second.isEmpty() ? first : first + u'\n' + second;
}

} // namespace

QString HistoryRecorder::recordPoll(const QList<PlayerRecord>& records) {
    if (unusable)
        return {};
    const QDateTime time = now();
    const QList<HistorySighting> sightings = historySightings(records, previous);
    previous.clear();
    for (const HistorySighting& sighting : sightings)
        previous.insert({sighting.name, sighting.address});
    if (isShared())
        return recordIntoWriter(sightings, time);
    QString notice = keep(sightings, time);
    HistoryStore* opened = openedStore(notice);
    if (!opened)
        return notice;
    const HistoryStore::Written written = opened->write(pending);
    if (!written.done) {
        notice = joined(notice, sayOnce(opened->lastFault(), written.notice));
        // A store whose damage could not be set aside is tried afresh at the next poll.
        if (!opened->isOpen())
            store.reset();
        return notice;
    }
    pending.clear();
    pendingIndex.clear();
    pendingLimitSaid = false;
    saidFault = HistoryStore::Fault::None;
    if (const QList<AuditEntry> actions = takeAudit(); !actions.isEmpty())
        if (const QString failure = opened->writeAudit(actions); !failure.isEmpty())
            notice = joined(
                notice, QStringLiteral("The audit of admin actions could not be written: %1.").arg(failure));
    removeAndCheckpoint(time);
    return joined(notice, written.notice);
}

QString HistoryRecorder::keep(const QList<HistorySighting>& sightings, const QDateTime& time) {
    const QDateTime second = QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
    QString notice;
    for (const HistorySighting& sighting : sightings) {
        const std::pair<QString, QString> key{sighting.name, sighting.address};
        if (const auto found = pendingIndex.constFind(key); found != pendingIndex.cend()) {
            HistoryRow& row = pending[*found];
            row.lastSeen = second;
            row.sessions += sighting.newSession ? 1 : 0;
            row.bestScore = std::max(row.bestScore, sighting.score);
            continue;
        }
        if (pending.size() >= pendingLimit) {
            if (!pendingLimitSaid)
                notice = QStringLiteral("The player history keeps no more than %1 players in memory while it "
                                        "cannot be written; further players of this run are not recorded.")
                             .arg(pendingLimit);
            pendingLimitSaid = true;
            continue;
        }
        pendingIndex.insert(key, pending.size());
        pending.append({sighting.name, sighting.address, second, second, sighting.newSession ? 1 : 0,
                        sighting.score, options.server, options.serverName});
    }
    return notice;
}

HistoryStore* HistoryRecorder::openedStore(QString& notice) {
    if (store)
        return store.get();
    auto opening = std::make_unique<HistoryStore>(options.path);
    opening->setBusyWait(options.busyWaitMilliseconds);
    const QString opened = opening->open();
    if (!opening->isOpen()) {
        // A newer program's history stays as it is for the whole run; other trouble may pass.
        if (opening->lastFault() == HistoryStore::Fault::NewerSchema) {
            unusable = true;
            pending.clear();
            pendingIndex.clear();
        }
        notice = joined(notice, sayOnce(opening->lastFault(), opened));
        return nullptr;
    }
    notice = joined(notice, opened);
    store = std::move(opening);
    return store.get();
}

QString HistoryRecorder::sayOnce(HistoryStore::Fault fault, const QString& notice) {
    if (fault == saidFault)
        return {};
    saidFault = fault;
    switch (fault) {
    case HistoryStore::Fault::Busy:
        return notice + QStringLiteral(" The polls are kept and recorded once it is free.");
    case HistoryStore::Fault::CannotWrite:
    case HistoryStore::Fault::Unreachable:
    case HistoryStore::Fault::Other:
        return notice + QStringLiteral(" The run goes on without recording; its polls are kept and recorded "
                                       "once the history can be written again.");
    case HistoryStore::Fault::None:
    case HistoryStore::Fault::Damaged:
    case HistoryStore::Fault::NewerSchema:
        break;
    }
    return notice;
}

void HistoryRecorder::removeAndCheckpoint(const QDateTime& time) {
    if (!lastRemoval.isValid() || lastRemoval.secsTo(time) >= dayInSeconds) {
        lastRemoval = time;
        removing = true;
    }
    if (removing) {
        int removed = 0;
        removing = store->removeStep(time.addDays(-options.keptDays), removed);
    }
    if (++pollsSinceCheckpoint >= pollsBetweenCheckpoints) {
        // Now and then the pages are read afresh from the file, so damage done to it under the run
        // is found by SQLite at the next poll rather than hidden by the cache.
        store->releaseCache();
        startCheckpoint();
    }
}

void HistoryRecorder::startCheckpoint() {
    if (checkpointing)
        return;
    finishCheckpoint();
    pollsSinceCheckpoint = 0;
    checkpointing = true;
    checkpointer = std::thread([this, path = options.path] {
        HistoryStore::checkpointFile(path);
        checkpointing = false;
    });
}

void HistoryRecorder::finishCheckpoint() {
    if (checkpointer.joinable())
        checkpointer.join();
}

void HistoryRecorder::runEnding() {
    {
        std::lock_guard lock(writerMutex);
        if (writer) {
            // The writer's last try, and its end.
            writer->submit({}, takeAudit(), now());
            writer.reset();
        }
    }
    finishCheckpoint();
    // One last try for the polls kept while the store was busy or full; there is no console left
    // to say it did not work.
    if (store && !pending.isEmpty() && store->write(pending).done) {
        pending.clear();
        pendingIndex.clear();
    }
    if (store)
        if (const QList<AuditEntry> actions = takeAudit(); !actions.isEmpty())
            store->writeAudit(actions);
    // The last connection to close copies the journal into the database.
    store.reset();
    previous.clear();
    lastRemoval = {};
    removing = false;
    // Polls not yet written stay for the next run of this recorder; its trouble is said afresh.
    saidFault = HistoryStore::Fault::None;
}
