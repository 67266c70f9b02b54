#pragma once

#include <QString>

class Dialogs;

// The alerts of the game folder check. Each names the server program the launch would start;
// "Online help" is offered but never the default, so Return does not send the administrator to
// a web page.
namespace GameFolderAlerts {

// The line over the game folder at a first start that found no game: what to choose.
QString firstStartHint(const QString& program);

// "Dedicated server executable missing", after the beep.
void reportMissing(Dialogs& dialogs, const QString& program);

enum class RepairOutcome {
    NotTried, // the administrator said no, or asked for the help page
    Repaired, // the program is executable now, and the administrator was told
    Failed,   // the repair did not work, and the administrator was told
};

// Asks whether to make a program that is not executable executable, tries it on "Yes" and
// reports how it went. The caller has beeped already.
RepairOutcome offerRepair(Dialogs& dialogs, const QString& gameFolder, const QString& program);

} // namespace GameFolderAlerts
