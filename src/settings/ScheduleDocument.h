#pragma once

#include "settings/ScheduledTask.h"

#include <QList>
#include <QString>

#include <plist/plist.h>

// The schedule in a configuration document: under the key "schedule", an array of dictionaries,
// each with "action" ("restart", "map" or "command"), "argument", either "at" ("HH:MM") or "every"
// (minutes, an integer), "warn" (an array of minutes) and "whenEmpty" (a boolean). A document
// without a schedule has no such key, so it reads as before in every version.
namespace ScheduleDocument {

inline constexpr const char* key = "schedule";
// The web hooks for notifications, one address per line; absent when there are none.
inline constexpr const char* webhooksKey = "notifyWebhooks";
inline constexpr int maximumWebhooksLength = 4096;

// A new array node for the tasks; the caller owns it.
plist_t node(const QList<ScheduledTask>& tasks);

struct Reading {
    QList<ScheduledTask> tasks;
    // Entries that were no task the program can carry out, or beyond maximumScheduledTasks.
    int leftOut = 0;
};
// The tasks of the document's node (an array). A number may also come as a string, a boolean as
// "1" or "0"; an absent "warn" gives the default warnings.
Reading read(plist_t node);

// The console line of a document whose schedule had entries left out.
QString leftOutLine(int count);

} // namespace ScheduleDocument
