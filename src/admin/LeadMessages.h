#pragma once

#include <QList>
#include <QStringList>

#include "admin/PlayerRecord.h"

// The score announcements of one poll for a list ordered highest score first: the leaders' line
// (one to three names) and then the last one's line (one to three names). Nothing when the list is
// empty or every record has the same score; no line for a group of four or more names. Each line
// is to be sent through the console channel as it is. Rows kicked in this poll (their name is a
// kick marker) are left out, and names go without the padding of the status answer's column.
QStringList leadMessages(const QList<PlayerRecord>& records);
