/*
 * Words the messages about the dedicated server program in the game folder and carries out the one
 * repair offered for it. The functions hold no state: folder and program name come from the
 * caller, and the outcome of the repair goes back as a RepairOutcome. That value tells a repair
 * that was declined from one that was tried and failed.
 */
#include "app/GameFolderAlerts.h"

#include "front/GameFolderCheck.h"
#include "ui/Dialogs.h"

namespace GameFolderAlerts {

QString firstStartHint(const QString& program) {
    return QStringLiteral("Choose the Medal of Honor folder that holds the dedicated server %1.")
        .arg(program);
}

void reportMissing(Dialogs& dialogs, const QString& program) {
    dialogs.alertWithHelp(
        QStringLiteral("Dedicated server executable missing"),
        QStringLiteral("The dedicated server executable \"%1\" is not in the selected game folder.")
            .arg(program),
        {QStringLiteral("Cancel"), QStringLiteral("Online help")}, HelpTopic::ServerExecutable);
}

RepairOutcome offerRepair(Dialogs& dialogs, const QString& gameFolder, const QString& program) {
    const QStringList buttons{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Online help")};
    const Answer answer = dialogs.ask(QStringLiteral("%1 is not executable").arg(program),
                                      QStringLiteral("Would you like MORV to try and fix this?"), buttons);
    // Asking for help opens the page and then falls through to the next test, so it ends as
    // NotTried, just like "No".
    if (answer == Answer::Third)
        dialogs.openUrl(helpPageUrl(HelpTopic::ServerExecutable));
    if (answer != Answer::First)
        return RepairOutcome::NotTried;
    // The file is touched only after "Yes", and success is announced only when the repair itself
    // returns true.
    if (GameFolderCheck::repair(gameFolder, program)) {
        dialogs.beep();
        dialogs.alert(QStringLiteral("The fix worked"),
                      QStringLiteral("Your %1 is now executable.").arg(program), {QStringLiteral("OK")},
                      AlertKind::Information);
        return RepairOutcome::Repaired;
    }
    dialogs.alertWithHelp(QStringLiteral("The fix failed"), QStringLiteral("Please consult our online help."),
                          {QStringLiteral("Cancel"), QStringLiteral("Online help")},
                          HelpTopic::ServerDoesNotStart);
    return RepairOutcome::Failed;
}

} // namespace GameFolderAlerts
