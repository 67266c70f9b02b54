/*
 * Makes a plain text table in two walks: the cells are first built as texts and measured, then
 * padded to the widest text of their column and joined line by line.
 */
#include "history/HistoryTableText.h"

#include <QStringList>

#include <array>

QString historyTimeText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString historyServerText(const HistoryRow& row) {
    if (row.server.isEmpty())
        return row.serverName;
    return row.serverName.isEmpty() ? row.server : row.serverName + QStringLiteral(" (") + row.server + u')';
}

QString historyTableText(const QList<HistoryRow>& rows) {
    constexpr int columns = 7;
    using Line = std::array<QString, columns>;
    QList<Line> lines;
    lines.append({QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("First seen"),
                  QStringLiteral("Last seen"), QStringLiteral("Sessions"), QStringLiteral("Best score"),
                  QStringLiteral("Server")});
    for (const HistoryRow& row : rows)
        lines.append({row.name, row.address, historyTimeText(row.firstSeen), historyTimeText(row.lastSeen),
                      QString::number(row.sessions), QString::number(row.bestScore), historyServerText(row)});
    // The heading is measured like a row, so a column is never narrower than its title: "Sessions"
    // keeps 8 places even when the counts have one digit. Lengths are UTF-16 units, as QString
    // counts them.
    std::array<qsizetype, columns> widths{};
    for (const Line& line : lines)
        for (int i = 0; i < columns; ++i)
            widths[i] = std::max(widths[i], line[i].size());
    QString text;
    for (const Line& line : lines) {
        // Line breaks become blanks one for one after the padding, so the measured widths still
        // fit; the last column's padding goes with the trim.
        QString out;
        for (int i = 0; i < columns; ++i) {
            // Numbers stand to the right, texts to the left.
            const QString cell =
                i == 4 || i == 5 ? line[i].rightJustified(widths[i]) : line[i].leftJustified(widths[i]);
            out += i == 0 ? cell : QStringLiteral("  ") + cell;
        }
        // A name holding a line break must not break the table.
        text += out.replace(u'\n', u' ').replace(u'\r', u' ').trimmed() + u'\n';
    }
    return text;
}
