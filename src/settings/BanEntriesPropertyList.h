#pragma once

#include "bans/BanEntries.h"

#include <QList>

#include <plist/plist.h>

#include <optional>

// The document's "banEntries" array: one dictionary per entry with "address", "reason",
// "created" (a date), "by" and, for a temporary ban, "until" (a date). Dates are kept to the
// second.

// A new array node (the caller owns it).
plist_t banEntriesNode(const BanEntries& entries);

// The entries of an array node as they stand; nothing when the node is no array. A dictionary
// without an address string is left out; another key of the wrong kind reads as absent.
std::optional<QList<BanEntry>> banEntriesValue(plist_t node);
