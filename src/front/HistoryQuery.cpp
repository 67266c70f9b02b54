#include "front/HistoryQuery.h"

#include <QFileInfo>

#include <cstdio>

#include "admin/TerminalText.h"
#include "front/Preferences.h"
#include "history/HistoryStore.h"
#include "history/HistoryTableText.h"
#include "history/StoreLocation.h"

namespace {

void complain(const QString& line) {
    std::fprintf(stderr, "morvane: %s\n", qPrintable(terminalText(line, LineBreaks::Escape)));
}

// Names and addresses come from the players: what they hold must not act on the terminal. Each
// is escaped before the table is laid out, so the columns stay aligned.
QList<HistoryRow> terminalRows(QList<HistoryRow> rows) {
    for (HistoryRow& row : rows) {
        row.name = terminalText(row.name, LineBreaks::Escape);
        row.address = terminalText(row.address, LineBreaks::Escape);
    }
    return rows;
}

} // namespace

int printHistory(const QString& query, const QString& databasePath, const QString& server) {
    const QString path = databasePath.isEmpty() ? Preferences().historyDatabase() : databasePath;
    // Looking someone up makes no history where there is none.
    if (!StoreLocation::isPostgreSqlText(path) && !QFileInfo::exists(path)) {
        complain(QStringLiteral("there is no player history yet (%1).").arg(path));
        return 1;
    }
    // Only read: a damaged, busy or older history is said to be so and left as it is.
    HistoryStore store(path, HistoryStore::Access::ReadOnly);
    if (const QString notice = store.open(); !notice.isEmpty())
        complain(notice);
    if (!store.isOpen())
        return 1;
    const QList<HistoryRow> rows = store.search(query, HistoryStore::searchLimit, server);
    if (rows.isEmpty()) {
        complain(QStringLiteral("no player of the history matches \"%1\".").arg(query));
        return 1;
    }
    std::fputs(historyTableText(terminalRows(rows)).toLocal8Bit().constData(), stdout);
    if (rows.size() >= HistoryStore::searchLimit)
        complain(QStringLiteral("only the %1 most recent are shown; give more of the name or address.")
                     .arg(rows.size()));
    return 0;
}
