#include "history/HistoryConnection.h"
#include "history/HistoryStore.h"

#include <QSqlError>

#include <algorithm>

namespace {

// The rows one step of the removal of old rows takes out: a few milliseconds of work.
constexpr int removalStep = 2000;

} // namespace

QString HistoryStore::record(const QList<HistorySighting>& sightings, const QDateTime& when,
                             const QString& server, const QString& serverName) {
    const QDateTime second = QDateTime::fromSecsSinceEpoch(when.toSecsSinceEpoch(), Qt::UTC);
    QList<HistoryRow> changes;
    changes.reserve(sightings.size());
    for (const HistorySighting& sighting : sightings)
        changes.append({sighting.name, sighting.address, second, second, sighting.newSession ? 1 : 0,
                        sighting.score, server, serverName});
    return write(changes).notice;
}

HistoryStore::Written HistoryStore::write(const QList<HistoryRow>& changes, const QList<ChatRow>& chat) {
    if (!connection)
        return {};
    const QString failure = writeChanges(changes, chat);
    if (failure.isEmpty())
        return {true, {}};
    switch (fault) {
    case Fault::Damaged: {
        // A database that went bad under the run is set aside like one found bad at the start; the
        // changes then go into the new one.
        const QString notice = setAside(failure);
        return {connection && writeChanges(changes, chat).isEmpty(), notice};
    }
    case Fault::Busy:
        return {false,
                QStringLiteral("The player history %1 is busy: another program holds it.").arg(storeName())};
    case Fault::CannotWrite:
        return {false,
                QStringLiteral("The player history %1 cannot be written: %2.").arg(storeName(), failure)};
    case Fault::Unreachable:
        return {false, QStringLiteral("The database %1 cannot be reached: %2.").arg(storeName(), failure)};
    case Fault::None:
    case Fault::NewerSchema:
    case Fault::Other:
        break;
    }
    return {false, QStringLiteral("The player history could not record a poll: %1.").arg(failure)};
}

QString HistoryStore::failedInTransaction(QSqlQuery& query) {
    const QString text = failed(query.lastError());
    query.finish();
    // A statement that failed may have ended the transaction already; then this does nothing.
    connection->control(connection->rollback);
    connection->rollback.finish();
    return text;
}

QString HistoryStore::writeChanges(const QList<HistoryRow>& changes, const QList<ChatRow>& chat) {
    Connection& c = *connection;
    if (c.postgreSql && chat.isEmpty()) {
        // One statement is a transaction of its own.
        if (QSqlQuery* failedQuery = c.writeAllRows(changes)) {
            const QString text = failed(failedQuery->lastError());
            failedQuery->finish();
            return text;
        }
        return {};
    }
    if (!c.control(c.begin))
        return failedInTransaction(c.begin);
    c.begin.finish();
    if (QSqlQuery* failedQuery = c.writeSightings(changes))
        return failedInTransaction(*failedQuery);
    for (const ChatRow& line : chat)
        if (QSqlQuery* failedQuery = c.writeChat(line))
            return failedInTransaction(*failedQuery);
    if (!c.control(c.commit))
        return failedInTransaction(c.commit);
    c.commit.finish();
    return {};
}

bool HistoryStore::removeStep(const QDateTime& cutoff, int& removed) {
    if (!connection)
        return false;
    QSqlQuery& query = connection->removeOldest;
    query.bindValue(0, cutoff.toSecsSinceEpoch());
    query.bindValue(1, removalStep);
    if (!query.exec()) {
        failed(query.lastError());
        query.finish();
        return false;
    }
    const int count = std::max(0, query.numRowsAffected());
    query.finish();
    removed += count;
    QSqlQuery& chat = connection->removeOldestChat;
    chat.bindValue(0, cutoff.toSecsSinceEpoch());
    chat.bindValue(1, removalStep);
    if (!chat.exec()) {
        failed(chat.lastError());
        chat.finish();
        return false;
    }
    const int chatCount = std::max(0, chat.numRowsAffected());
    chat.finish();
    return count == removalStep || chatCount == removalStep;
}

int HistoryStore::removeSeenBefore(const QDateTime& cutoff) {
    int removed = 0;
    // Step by step, each its own transaction, so a run's poll never waits long for the file.
    while (removeStep(cutoff, removed)) {
    }
    checkpoint();
    return removed;
}
