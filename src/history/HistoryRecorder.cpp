/*
 * Turns polls and log events into history rows, merged by name and address and kept in memory
 * until a write takes them. Polls and events share the set of players in session, so a player met
 * by both counts one session. A PostgreSQL path hands the rows to a writer object, while another
 * path is written through a store held here, where a failed write leaves the rows for the next
 * call. Admin actions wait in a list with a lock of its own and go out with those writes.
 */
#include "history/HistoryRecorder.h"

#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

#include <QHash>

namespace {

// An empty or placeholder address does not tell players apart, so rows keyed by it would merge
// different people of the same name.
bool hasRealAddress(const PlayerRecord& record) {
    const QString address = record.address.trimmed();
    return !address.isEmpty() && address != QLatin1String("IP Error") && address != QLatin1String("0.0.0.0");
}

} // namespace

// Gives one sighting for each pair of trimmed name and address, in order of first appearance. A
// pair listed twice with scores 3 and 7 gives one sighting with 7. A sighting is a new session
// when its pair is not in the previous set.
QList<HistorySighting> historySightings(const QList<PlayerRecord>& records,
                                        const QSet<std::pair<QString, QString>>& previous) {
    QList<HistorySighting> sightings;
    // Holds positions in the list rather than pointers, which an append could leave dangling.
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

// Fills in what the caller left empty, then queues the entry for the next write. A full list takes
// no further entries, so the earliest ones are those kept.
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

// Makes the writer at first use. The caller must hold writerMutex, since two threads could
// otherwise each make one.
HistoryWriter& HistoryRecorder::sharedWriter() {
    if (!writer)
        writer = std::make_unique<HistoryWriter>(options.path, options.server, options.keptDays, [this] {
            // Held through the call, so whenChanged() cannot replace the callback while it runs.
            std::lock_guard lock(changedMutex);
            if (changed)
                changed();
        });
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

void HistoryRecorder::whenChanged(std::function<void()> changed) {
    std::lock_guard lock(changedMutex);
    this->changed = std::move(changed);
}

void HistoryRecorder::unbanned(const QString& address) {
    if (!isShared())
        return;
    std::lock_guard lock(writerMutex);
    sharedWriter().removeBan(address);
}

// Swaps the list for an empty one under the lock, so each entry is handed out once.
QList<AuditEntry> HistoryRecorder::takeAudit() {
    std::lock_guard lock(auditMutex);
    return std::exchange(audit, {});
}

// The caller must not hold auditMutex: it is taken here inside writerMutex, and the opposite order
// elsewhere could deadlock.
QString HistoryRecorder::submitToWriter(const QDateTime& time) {
    std::lock_guard lock(writerMutex);
    HistoryWriter& writer = sharedWriter();
    // What the writer found since the last poll is said now, on the run's thread.
    const QStringList notices = writer.takeNotices();
    writer.submit(std::exchange(pending, {}), takeAudit(), time, std::exchange(pendingChat, {}));
    // The index holds positions in the list just emptied, so the two must be cleared together.
    pendingIndex.clear();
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
    // Events from this moment on outweigh the poll. If the span were 10 seconds and the time 100,
    // a player who left at 95 would be dropped from the answer, while one who left at 85 and is
    // listed again would count as present.
    const QDateTime recent = time.addSecs(-eventOutweighsPollSeconds);
    // A player a line said had left just now is gone, whatever an answer printed before showed.
    QList<PlayerRecord> present;
    present.reserve(records.size());
    for (const PlayerRecord& record : records) {
        const auto left = leftByLine.constFind({record.name.trimmed(), record.address.trimmed()});
        if (left == leftByLine.cend() || *left < recent)
            present.append(record);
    }
    // Compared with the players of the last poll before that set is cleared; the other way round,
    // each player would start a new session at each poll.
    const QList<HistorySighting> sightings = historySightings(present, previous);
    previous.clear();
    for (const HistorySighting& sighting : sightings)
        previous.insert({sighting.name, sighting.address});
    // A player a line said had joined just now stays in the session, though the answer missed it.
    for (auto it = joinedByLine.cbegin(); it != joinedByLine.cend(); ++it)
        if (*it >= recent)
            previous.insert(it.key());
    // Entries past the span no longer decide anything, and dropping them keeps both tables from
    // growing through a long run.
    joinedByLine.removeIf([&](const auto& entry) { return entry.value() < recent; });
    leftByLine.removeIf([&](const auto& entry) { return entry.value() < recent; });
    const QString notice = keep(sightings, time);
    return joined(notice, writePending(time));
}

QString HistoryRecorder::writePending(const QDateTime& time) {
    QString notice;
    if (isShared())
        return submitToWriter(time);
    HistoryStore* opened = openedStore(notice);
    if (!opened)
        return notice;
    // The rows stay in memory until the store reports them written, so a failure loses none and
    // later sightings merge into them.
    const HistoryStore::Written written = opened->write(pending, pendingChat);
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
    pendingChat.clear();
    pendingChatLimitSaid = false;
    // After a success the same fault counts as new, so trouble that returns is said again.
    saidFault = HistoryStore::Fault::None;
    if (const QList<AuditEntry> actions = takeAudit(); !actions.isEmpty())
        if (const QString failure = opened->writeAudit(actions); !failure.isEmpty())
            notice = joined(
                notice, QStringLiteral("The audit of admin actions could not be written: %1.").arg(failure));
    removeAndCheckpoint(time);
    return joined(notice, written.notice);
}

namespace {

// An event marks a bot by its address text, where a poll record is asked by isBot().
bool isRealAddress(const QString& address) {
    return !address.isEmpty() && address != QLatin1String("IP Error") &&
           address != QLatin1String("0.0.0.0") && address != QLatin1String("bot");
}

// Drops the fraction and gives UTC, so 12:00:07.900 becomes 12:00:07 and rows from events compare
// evenly with those from polls.
QDateTime toSecond(const QDateTime& time) {
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
}

// The marks add up in a fixed order: a filtered shout on a channel called team reads "team shouted
// filtered".
QString chatChannel(const PlayerEvent& event) {
    QString channel = event.channelText();
    if (event.shout)
        channel += QStringLiteral(" shouted");
    if (event.filteredOut)
        channel += QStringLiteral(" filtered");
    return channel;
}

} // namespace

QString HistoryRecorder::recordEvents(const QList<PlayerEvent>& events) {
    if (unusable)
        return {};
    using Kind = PlayerEvent::Kind;
    QString notice;
    // Ends a session only for a player known to be in one, so a second line about the same leaving
    // changes nothing.
    const auto ends = [&](const std::pair<QString, QString>& key, const QDateTime& second) {
        if (!previous.remove(key))
            return;
        // With no session and no score to add, the row only carries the time of leaving into the
        // last seen time.
        notice = joined(notice, keepRow({key.first, key.second, second, second, 0, 0}));
        leftByLine.insert(key, second);
        joinedByLine.remove(key);
    };
    for (const PlayerEvent& event : events) {
        const QString name = event.name.trimmed();
        if (name.isEmpty() || !isRealAddress(event.address))
            continue;
        const std::pair<QString, QString> key{name, event.address};
        const QDateTime second = toSecond(event.time);
        switch (event.kind) {
        case Kind::Renamed:
            // A rename ends the old name's session and falls through to begin one for the new
            // name. Ann becoming Bob at second 100 leaves Ann last seen at 100 and Bob first seen
            // at 100 with one session.
            ends({event.oldName.trimmed(), event.address}, second);
            [[fallthrough]];
        case Kind::Connecting:
        case Kind::Entered:
        case Kind::NameIs:
            // Done before the check below, or the next poll would still drop a player who left and
            // came straight back.
            leftByLine.remove(key);
            // Several lines may tell of one joining. The first puts the player in the set, and the
            // later ones stop here, so one session is counted.
            if (previous.contains(key))
                break;
            previous.insert(key);
            // Remembered so that a poll answer printed before the joining does not take the player
            // out of the session, which would count a second one.
            joinedByLine.insert(key, second);
            notice = joined(notice, keepRow({key.first, key.second, second, second, 1, 0}));
            break;
        case Kind::Left:
            ends(key, second);
            break;
        case Kind::Chat:
            if (pendingChat.size() >= pendingLimit) {
                if (!pendingChatLimitSaid)
                    notice =
                        joined(notice, QStringLiteral("The chat log keeps no more than %1 lines in memory "
                                                      "while it cannot be written; further lines of this "
                                                      "run are not recorded.")
                                           .arg(pendingLimit));
                pendingChatLimitSaid = true;
                break;
            }
            pendingChat.append(
                {second, options.server, event.client, name, event.address, chatChannel(event), event.text});
            break;
        case Kind::MapLoaded:
            break;
        }
    }
    // With nothing to write the store is not touched; waiting admin actions go with the next
    // write.
    if (pending.isEmpty() && pendingChat.isEmpty())
        return notice;
    return joined(notice, writePending(now()));
}

// Merges a row into the one waiting for the same pair. A kept row seen from 100 to 160 with 1
// session and score 5, joined by one at 220 with 0 sessions and score 9, becomes 100 to 220, 1
// session, score 9. The result is a notice to show, empty when there is none.
QString HistoryRecorder::keepRow(const HistoryRow& row) {
    const std::pair<QString, QString> key{row.name, row.address};
    if (const auto found = pendingIndex.constFind(key); found != pendingIndex.cend()) {
        HistoryRow& kept = pending[*found];
        kept.firstSeen = std::min(kept.firstSeen, row.firstSeen);
        kept.lastSeen = std::max(kept.lastSeen, row.lastSeen);
        kept.sessions += row.sessions;
        kept.bestScore = std::max(kept.bestScore, row.bestScore);
        return {};
    }
    // The limit stops new pairs only; players already waiting are still updated by the merge
    // above.
    if (pending.size() >= pendingLimit) {
        if (pendingLimitSaid)
            return {};
        pendingLimitSaid = true;
        return QStringLiteral("The player history keeps no more than %1 players in memory while it "
                              "cannot be written; further players of this run are not recorded.")
            .arg(pendingLimit);
    }
    // The size before the append is the position the row is about to take.
    pendingIndex.insert(key, pending.size());
    pending.append(row);
    // The server is set when the row is first kept, and later merges leave it as it is.
    pending.last().server = options.server;
    pending.last().serverName = options.serverName;
    return {};
}

QString HistoryRecorder::keep(const QList<HistorySighting>& sightings, const QDateTime& time) {
    const QDateTime second = QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
    QString notice;
    // A player who stays through three polls adds 1, 0 and 0 sessions, while each poll moves the
    // last seen time on.
    for (const HistorySighting& sighting : sightings)
        notice = joined(notice, keepRow({sighting.name, sighting.address, second, second,
                                         sighting.newSession ? 1 : 0, sighting.score}));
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
    // Kept only once it is open, so after a failure the member stays empty and the next write
    // tries again.
    store = std::move(opening);
    return store.get();
}

// Goes by the kind of fault, not its text. Busy, Busy, Unreachable, Busy gives a notice for the
// first, third and fourth, because only the last kind said is remembered.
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
    // The removal of old rows starts at the first successful write of a run and again once a day
    // has passed.
    if (!lastRemoval.isValid() || lastRemoval.secsTo(time) >= dayInSeconds) {
        lastRemoval = time;
        removing = true;
    }
    if (removing) {
        int removed = 0;
        // One step is done for each write, and its result tells whether the next write goes on, so
        // a large removal is spread over many polls.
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
    // The counter is not reset on this way out, so the next write asks again.
    if (checkpointing)
        return;
    // A thread that has finished its work is still joinable, and assigning over a joinable
    // std::thread ends the program.
    finishCheckpoint();
    pollsSinceCheckpoint = 0;
    // Set before the thread starts; set after, it could overwrite the thread's own false and block
    // later checkpoints.
    checkpointing = true;
    // The thread gets its own copy of the path and works from that, not through the store this
    // object goes on using.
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
    // The checkpoint must have ended before the store is closed below, so that it holds no
    // connection of its own by then.
    finishCheckpoint();
    // One last try for the polls kept while the store was busy or full; there is no console left
    // to say it did not work.
    if (store && (!pending.isEmpty() || !pendingChat.isEmpty()) && store->write(pending, pendingChat).done) {
        pending.clear();
        pendingIndex.clear();
        pendingChat.clear();
    }
    // Without an open store the actions are not taken from the list, and so stay for the next run.
    if (store)
        if (const QList<AuditEntry> actions = takeAudit(); !actions.isEmpty())
            store->writeAudit(actions);
    // The last connection to close copies the journal into the database.
    store.reset();
    // With the session sets empty, each player found by the next run begins a new session.
    previous.clear();
    joinedByLine.clear();
    leftByLine.clear();
    lastRemoval = {};
    removing = false;
    // Polls not yet written stay for the next run of this recorder; its trouble is said afresh.
    saidFault = HistoryStore::Fault::None;
}
