#pragma once

#include "settings/AtomicFileWrite.h"
#include "settings/LoadedDocument.h"
#include "settings/ServerSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Configuration documents: Apple XML property lists whose root dictionary holds every setting as a
// string ("1" and "0" for on-off settings, the field's text for a number), the rotation as an array
// of strings, the ban list twice ("banList", the single IPv4 addresses as an array of strings that
// older versions read, and "banEntries", every entry as a dictionary of "address", "reason",
// "created" (a date), "by" and, for a temporary ban, "until" (a date)), and "mrvversion", the
// version of the program that wrote it.

// Documents larger than this are refused as damaged without being read whole; a real one is a few
// kilobytes even with a full ban list.
inline constexpr qint64 maximumDocumentSize = 16 * 1024 * 1024;

// The 51 keys in the order the writer puts them into the document.
QStringList documentKeys();

// The bytes of the document for a configuration, "mrvversion" being ownVersion (the program passes
// MORVANE_VERSION).
QByteArray configDocumentBytes(const ServerSettings& settings, const QString& ownVersion);

// Writes the document atomically: an earlier file at the path is replaced only by a complete new
// one, and stays as it was when anything fails, full disk included; the result then says why. A
// new document is readable by its owner only, as it holds the rcon password; an existing one
// keeps its permissions.
FileWriteResult writeConfigDocument(const QString& path, const ServerSettings& settings,
                                    const QString& ownVersion);

// Reads a document from memory, XML or binary property list. Empty when it is damaged: not a
// property list, its root not a dictionary, larger than maximumDocumentSize, or a list whose tree
// would be too large or too deep to build (see PropertyListGuard.h).
std::optional<LoadedDocument> readConfigDocument(const QByteArray& bytes);

// Reads the document at a path; empty (damaged) also when the path is no regular file, cannot be
// read, or the file is larger than maximumDocumentSize, which is refused before reading it.
std::optional<LoadedDocument> readConfigDocumentFile(const QString& path);

// Copies a loaded document into the configuration. A text or number key that is absent keeps what
// the configuration held; an on-off setting is on exactly when its value is "1"; a slider takes the
// text and then its integer reading; the lists are replaced (absent ones by empty lists); the game
// type is the value's integer reading, 0 when absent or outside [0, gameTypeCount). A text longer
// than its field's limit (FormRules.h) is cut to it, before a slider reads it; the result holds
// one console line for each field cut, in the document's key order.
// The ban list: a document without "banEntries" (from an older version) gives its "banList" as
// permanent entries without a reason, made now by the document's admin name. The temporary bans
// whose end has come by now are dropped.
QStringList applyDocument(const LoadedDocument& document, ServerSettings& settings, int gameTypeCount,
                          const QDateTime& now = QDateTime::currentDateTimeUtc());

// The ban list of a loaded document as applyDocument takes it: entries as stored (reasons cut to
// BanEntry::maximumBanReasonLength, the list to BanEntries::maximumEntries) or, in an older
// document, the plain list; the bans that have ended by now are left out.
BanEntries documentBanEntries(const LoadedDocument& document, const QString& adminName, const QDateTime& now);

// Whether the document was written by this very version; an absent version never matches.
bool versionMatches(const LoadedDocument& document, const QString& ownVersion);
