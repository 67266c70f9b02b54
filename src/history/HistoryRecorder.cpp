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

HistoryRecorder::~HistoryRecorder() = default;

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
        removeOldRows(time);
    } else if (lastRemoval.secsTo(time) >= dayInSeconds) {
        removeOldRows(time);
    }
    const QList<HistorySighting> sightings = historySightings(records, previous);
    previous.clear();
    for (const HistorySighting& sighting : sightings)
        previous.insert({sighting.name, sighting.address});
    const QString written = store->record(sightings, time);
    return notice.isEmpty() ? written : written.isEmpty() ? notice : notice + u'\n' + written;
}

void HistoryRecorder::removeOldRows(const QDateTime& time) {
    lastRemoval = time;
    store->removeSeenBefore(time.addDays(-options.keptDays));
}

void HistoryRecorder::runEnding() {
    store.reset();
    previous.clear();
}
