#pragma once

#include <QString>

#include <optional>

#include "settings/LoadedDocument.h"

class Dialogs;

// The alerts around opening and saving a configuration document, and the reading of a chosen
// file with its alert when it cannot be read.
namespace DocumentAlerts {

// The folder a file panel starts in: that of the current document, or the panel's own choice.
QString folderOf(const QString& path);

// The file's document; a file that is missing or that the document reader refuses is reported
// with its alert, and gives nothing.
std::optional<LoadedDocument> readOrReport(Dialogs& dialogs, const QString& path);

void reportOpenWhileRunning(Dialogs& dialogs);
void reportOlderVersion(Dialogs& dialogs);
void reportNotSaved(Dialogs& dialogs, const QString& path, const QString& reason);

} // namespace DocumentAlerts
