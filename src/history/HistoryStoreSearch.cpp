#include "history/HistoryConnection.h"
#include "history/HistoryStore.h"

#include <QSqlError>
#include <QVariant>

namespace {

// A search text with fewer characters has no trigram: it is matched at the start of names and
// addresses instead.
constexpr qsizetype trigramLength = 3;
// Up to this many rows that begin with a short text are sorted by their session's start; a text
// found more often is common enough that walking the rows from the newest finds a page sooner.
constexpr int prefixCandidateLimit = 20000;

// A LIKE pattern that matches the text itself: "%", "_" and the escape character lose their
// meaning.
QString likeLiteral(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// The text as one trigram phrase: inside double quotes, each quote doubled.
QString trigramPhrase(const QString& text) {
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// NOCASE folds ASCII letters only, so the bounds of a prefix are folded the same way.
QString asciiLower(const QString& text) {
    QString lower = text;
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return lower;
}

// The first text after every text that begins with prefix, in code point order.
QString prefixEnd(const QString& prefix) {
    QList<uint> codes = prefix.toUcs4();
    codes.last() += 1;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
}

QDateTime fromSeconds(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QList<HistoryRow> readRows(QSqlQuery& query) {
    QList<HistoryRow> rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(),
                     fromSeconds(query.value(2).toLongLong()), fromSeconds(query.value(3).toLongLong()),
                     query.value(4).toInt(), query.value(5).toInt(), query.value(6).toString(),
                     query.value(7).toString()});
    query.finish();
    return rows;
}

QStringList readTexts(QSqlQuery& query) {
    QStringList texts;
    while (query.next())
        texts.append(query.value(0).toString());
    query.finish();
    return texts;
}

int readCount(QSqlQuery& query) {
    const int count = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return count;
}

} // namespace

QList<HistoryRow> HistoryStore::search(const QString& text, int limit, const QString& server) {
    if (!connection)
        return {};
    Connection& c = *connection;
    const QString wanted = text.trimmed();
    const auto answer = [this, limit](QSqlQuery& query) {
        query.bindValue(QStringLiteral(":limit"), limit);
        if (!query.exec()) {
            failed(query.lastError());
            query.finish();
            return QList<HistoryRow>();
        }
        return readRows(query);
    };
    if (wanted.isEmpty() && server.isEmpty())
        return answer(c.newest);
    // One server's rows, and every search of PostgreSQL, go by a pattern: a short text begins a name
    // or address, a longer one stands anywhere in it.
    if (!server.isEmpty() || c.postgreSql) {
        if (!server.isEmpty() && !c.withServers)
            return {};
        const QString pattern =
            wanted.size() >= trigramLength ? u'%' + likeLiteral(wanted) + u'%' : likeLiteral(wanted) + u'%';
        QSqlQuery& query = server.isEmpty() ? c.textRows : c.serverRows;
        if (!server.isEmpty())
            query.bindValue(QStringLiteral(":server"), server);
        query.bindValue(QStringLiteral(":pattern1"), pattern);
        query.bindValue(QStringLiteral(":pattern2"), pattern);
        return answer(query);
    }
    if (wanted.size() >= trigramLength) {
        c.trigramRows.bindValue(QStringLiteral(":phrase"), trigramPhrase(wanted));
        return answer(c.trigramRows);
    }
    const QString low = asciiLower(wanted);
    const QString high = prefixEnd(low);
    for (QSqlQuery* query : {&c.prefixCount, &c.prefixRows}) {
        query->bindValue(QStringLiteral(":low1"), low);
        query->bindValue(QStringLiteral(":high1"), high);
        query->bindValue(QStringLiteral(":low2"), wanted);
        query->bindValue(QStringLiteral(":high2"), prefixEnd(wanted));
    }
    c.prefixCount.bindValue(QStringLiteral(":cap1"), prefixCandidateLimit);
    c.prefixCount.bindValue(QStringLiteral(":cap2"), prefixCandidateLimit);
    if (!c.prefixCount.exec()) {
        error = c.prefixCount.lastError().text();
        return {};
    }
    if (readCount(c.prefixCount) < prefixCandidateLimit)
        return answer(c.prefixRows);
    const QString pattern = likeLiteral(wanted) + u'%';
    c.prefixScan.bindValue(QStringLiteral(":pattern1"), pattern);
    c.prefixScan.bindValue(QStringLiteral(":pattern2"), pattern);
    return answer(c.prefixScan);
}

QStringList HistoryStore::namesAtAddress(const QString& address) {
    return connection ? relatedTexts(connection->namesAt, QStringLiteral(":address"), address)
                      : QStringList();
}

QStringList HistoryStore::addressesOfName(const QString& name) {
    return connection ? relatedTexts(connection->addressesOf, QStringLiteral(":name"), name) : QStringList();
}

QStringList HistoryStore::relatedTexts(QSqlQuery& query, const QString& placeholder, const QString& value) {
    query.bindValue(placeholder, value);
    if (!query.exec()) {
        failed(query.lastError());
        query.finish();
        return {};
    }
    return readTexts(query);
}

QList<ChatRow> HistoryStore::chatRows(QSqlQuery& query) {
    QList<ChatRow> rows;
    if (!query.exec()) {
        error = query.lastError().text();
        return rows;
    }
    while (query.next())
        rows.append({fromSeconds(query.value(0).toLongLong()), query.value(1).toString(),
                     query.value(2).toInt(), query.value(3).toString(), query.value(4).toString(),
                     query.value(5).toString(), query.value(6).toString()});
    query.finish();
    return rows;
}

QList<ChatRow> HistoryStore::searchChat(const QString& text, int limit) {
    // An older history read as it stands may have no chat log.
    if (!connection || !connection->withServers)
        return {};
    QSqlQuery& query = connection->chatSearch;
    // SQL's lower() folds ASCII letters only, so the pattern is folded the same way.
    const QString pattern = u'%' + likeLiteral(asciiLower(text.trimmed())) + u'%';
    query.bindValue(QStringLiteral(":pattern1"), pattern);
    query.bindValue(QStringLiteral(":pattern2"), pattern);
    query.bindValue(QStringLiteral(":pattern3"), u'%' + likeLiteral(text.trimmed()) + u'%');
    query.bindValue(QStringLiteral(":limit"), limit);
    return chatRows(query);
}

QList<ChatRow> HistoryStore::chatOf(const QString& name, const QString& address, int limit) {
    if (!connection || !connection->withServers)
        return {};
    QSqlQuery& query = connection->chatOfPlayer;
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":address"), address);
    query.bindValue(QStringLiteral(":limit"), limit);
    return chatRows(query);
}
