#pragma once

#include <QString>
#include <QStringList>

#include "bans/BanEntries.h"

// Keeps the bans made during a run without a window: the document at path gets bans as its ban
// list ("banEntries", and the plain "banList" of the older versions) and nothing else of it
// changes. The document is read again first, since it may have
// been edited while the server ran; only its ban list is replaced, every other entry stays as it
// is, and it is written back atomically, in the format it had (XML or binary) and with its
// permissions. Returns why it could not be done; empty when it was.
QString replaceDocumentBanList(const QString& path, const BanEntries& bans);
