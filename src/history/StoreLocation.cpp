/*
 * Splits a location text into its parts, turns them back into a text for messages and hands them
 * to a Qt database connection. Texts without a PostgreSQL scheme are taken as file paths and are
 * not checked further. Addresses are cut apart by hand and percent-decoded only afterwards, so
 * encoded separators stay inside their part.
 */
#include "history/StoreLocation.h"

#include <QSqlDatabase>
#include <QUrl>

namespace {

const QString postgresqlScheme = QStringLiteral("postgresql");
const QString postgresScheme = QStringLiteral("postgres");

} // namespace

bool StoreLocation::isPostgreSqlText(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(postgresqlScheme + QStringLiteral("://"), Qt::CaseInsensitive) ||
           trimmed.startsWith(postgresScheme + QStringLiteral("://"), Qt::CaseInsensitive);
}

QString StoreLocation::displayName() const {
    if (!isPostgreSql())
        return path;
    QUrl url;
    url.setScheme(postgresqlScheme);
    url.setUserName(user);
    url.setHost(host.startsWith(u'/') ? QString() : host);
    // Put together by hand, as QUrl takes no folder as a host. The texts go in with a single arg
    // call because the encoded folder, such as %2Frun, itself contains "%2", which a chained call
    // would take for a place marker.
    if (host.startsWith(u'/'))
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(user, QString::fromLatin1(QUrl::toPercentEncoding(host)), QString::number(port), database);
    url.setPort(port);
    url.setPath(u'/' + database);
    return url.toString();
}

std::optional<StoreLocation> StoreLocation::parse(const QString& text, const QString& defaultPath,
                                                  QString& error) {
    const QString trimmed = text.trimmed();
    if (!isPostgreSqlText(trimmed)) {
        StoreLocation file;
        file.path = trimmed.isEmpty() ? defaultPath : trimmed;
        return file;
    }
    // A socket folder is percent-encoded in the host part, which QUrl would refuse as a host.
    const qsizetype schemeEnd = trimmed.indexOf(QStringLiteral("://")) + 3;
    const qsizetype pathStart = trimmed.indexOf(u'/', schemeEnd);
    const QString authority = trimmed.mid(schemeEnd, pathStart < 0 ? -1 : pathStart - schemeEnd);
    const QString databasePart = pathStart < 0 ? QString() : trimmed.mid(pathStart + 1);
    const qsizetype at = authority.lastIndexOf(u'@');
    const QString userInfo = at < 0 ? QString() : authority.left(at);
    const QString hostPort = authority.mid(at + 1);
    if (userInfo.contains(u':')) {
        // The message puts "..." in place of the whole user part, so the password does not reach a
        // console or a log through it.
        error = QStringLiteral("The database address %1 holds a password. Give the password in ~/.pgpass or "
                               "in the environment variable PGPASSWORD instead, and the address without it.")
                    .arg(trimmed.left(schemeEnd) + QStringLiteral("...@") + hostPort + u'/' + databasePart);
        return std::nullopt;
    }
    StoreLocation database;
    database.kind = Kind::PostgreSql;
    database.user = QUrl::fromPercentEncoding(userInfo.toUtf8());
    QString host = hostPort;
    // The port follows the last colon, unless that colon lies inside an IPv6 address's brackets.
    if (const qsizetype colon = hostPort.lastIndexOf(u':');
        colon >= 0 && colon > hostPort.lastIndexOf(u']')) {
        // In [::1]:5433 the last colon comes after the bracket and the port is 5433; in [::1] it
        // comes before, and the default 5432 stays. A colon with nothing after it is refused.
        bool isNumber = false;
        database.port = hostPort.mid(colon + 1).toInt(&isNumber);
        if (!isNumber || database.port < 1 || database.port > 65535) {
            error = QStringLiteral("The database address %1 has no valid port.").arg(trimmed);
            return std::nullopt;
        }
        host = hostPort.left(colon);
    }
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    database.host = QUrl::fromPercentEncoding(host.toUtf8());
    // Anything from a question mark on is ignored: "stats?a=b" names the database "stats".
    database.database = QUrl::fromPercentEncoding(databasePart.section(u'?', 0, 0).toUtf8());
    // Checked after the decoding, so a slash written as %2F in the database name is refused too.
    if (database.user.isEmpty() || database.database.isEmpty() || database.database.contains(u'/')) {
        error =
            QStringLiteral("The database address %1 is not of the form postgresql://user@host:port/dbname.")
                .arg(trimmed);
        return std::nullopt;
    }
    return database;
}

void StoreLocation::pointAt(QSqlDatabase& database, const QString& applicationName) const {
    database.setHostName(host);
    database.setPort(port);
    database.setUserName(user);
    database.setDatabaseName(this->database);
    // Qt separates these options by semicolons, so applicationName must not contain one.
    database.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=") + applicationName);
}
