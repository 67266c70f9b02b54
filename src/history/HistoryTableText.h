#pragma once

#include <QList>
#include <QString>

#include "history/HistoryRow.h"

// The rows as a text table for a terminal: a heading line, then one line per row, the columns
// padded to their widest text, times in local time to the minute, the server last.
QString historyTableText(const QList<HistoryRow>& rows);
// The server of a row as the table and the window show it: "Front line (alpha:12203)".
QString historyServerText(const HistoryRow& row);
// A time of the history as the table and the window show it: "2026-12-18 23:10" in local time.
QString historyTimeText(const QDateTime& time);
