/*
 * Writes each poll's players to the history store and spreads the upkeep over the polls.
 * recordPoll opens the store when there is none, reduces the records to sightings, stores them,
 * does at most one removal step and may start a checkpoint thread. That thread shares only the
 * checkpointing flag with the polls and uses its own store object. runEnding joins it before
 * closing the store.
 */
#include "history/HistoryRecorder.h"

#include "history/HistoryStore.h"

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
    // Maps each name and address pair to its index in sightings, so a repeat raises the earlier
    // score: scores 4 and 9 for one pair leave a single sighting with 9.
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

QDateTime HistoryRecorder::now() const {
    return options.now ? options.now() : QDateTime::currentDateTimeUtc();
}

QString HistoryRecorder::recordPoll(const QList<PlayerRecord>& records) {
    if (unusable)
        return {};
    QString notice;
    const QDateTime time = now();
    if (!store) {
        store = std::make_unique<HistoryStore>(options.path);
        notice = store->open();
        if (!store->isOpen()) {
            // Said once; the run goes on without a history.
            unusable = true;
            store.reset();
            return notice;
        }
    }
    // The first poll has no valid lastRemoval and so begins a pass at once. An empty removalFrom
    // means that no pass is under way.
    if (!lastRemoval.isValid() || lastRemoval.secsTo(time) >= dayInSeconds) {
        lastRemoval = time;
        removalFrom = 0;
    }
    const QList<HistorySighting> sightings = historySightings(records, previous);
    // Only the latest poll is remembered, so a pair missing from one poll begins a new session
    // when it returns.
    previous.clear();
    for (const HistorySighting& sighting : sightings)
        previous.insert({sighting.name, sighting.address});
    const QString written = store->record(sightings, time);
    if (removalFrom) {
        int removed = 0;
        removalFrom = store->removeStep(time.addDays(-options.keptDays), *removalFrom, removed);
    }
    if (++pollsSinceCheckpoint >= pollsBetweenCheckpoints)
        startCheckpoint();
    return notice.isEmpty() ? written : written.isEmpty() ? notice : notice + u'\n' + written;
}

void HistoryRecorder::startCheckpoint() {
    // The count is not reset here, so the next poll tries again while a checkpoint is still
    // running.
    if (checkpointing)
        return;
    // The finished thread must be joined first: assigning to a std::thread that is still joinable
    // ends the program.
    finishCheckpoint();
    pollsSinceCheckpoint = 0;
    checkpointing = true;
    checkpointer = std::thread([this, path = options.path] {
        HistoryStore own(path);
        own.open();
        own.checkpoint();
        // Comes last, so that once the flag is false the join has almost nothing to wait for.
        checkpointing = false;
    });
}

void HistoryRecorder::finishCheckpoint() {
    if (checkpointer.joinable())
        checkpointer.join();
}

// May run twice, once at the end of supervision and again from the destructor; the second time
// there is no thread to join and no store to close.
void HistoryRecorder::runEnding() {
    finishCheckpoint();
    // The last connection to close copies the journal into the database.
    store.reset();
    previous.clear();
    lastRemoval = {};
    removalFrom.reset();
}
