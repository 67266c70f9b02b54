/*
 * Applies the settings rules to the form as its fields are edited and carries out program-wide
 * actions: update checks, the icon's player count, the about box and the web pages. The handlers
 * that correct fields read the form into a ServerSettings, pass it to a free function of the same
 * name and write it back. Update checks finish later through a signal; pendingQuestion then
 * decides which alert the result gives, and alertsHeld whether it waits.
 */
#include "app/MainController.h"

#include "badge/Badge.h"
#include "online/UpdateCheck.h"
#include "online/WebAddresses.h"
#include "settings/FormRules.h"
#include "ui/AboutBox.h"
#include "ui/Dialogs.h"
#include "ui/SettingsForm.h"
#include "ui/WindowPlacement.h"

#include <QCoreApplication>

namespace {

QString ownName() {
    return QCoreApplication::applicationName();
}
QString ownVersion() {
    return QCoreApplication::applicationVersion();
}

void showUpdateAlert(Dialogs& dialogs, const UpdateAlert& alert) {
    if (alert.beepFirst)
        dialogs.beep();
    // Offering the download asks; a failure warns; "you have the latest" only informs.
    const AlertKind kind = alert.opensDownloadPage ? AlertKind::Question
                           : alert.beepFirst       ? AlertKind::Warning
                                                   : AlertKind::Information;
    const Answer answer = dialogs.ask(alert.title, alert.message, alert.buttons, kind);
    // Only an alert that offers the download acts on its answer, and its first button must be the
    // accepting one.
    if (alert.opensDownloadPage && answer == Answer::First)
        dialogs.openUrl(downloadPageUrl());
}

} // namespace

MainController::MainController(SettingsForm& form, Dialogs& dialogs, std::function<AboutBox&()> aboutBox,
                               Icon icon, QObject* parent)
    : QObject(parent), form(form), dialogs(dialogs), aboutBox(std::move(aboutBox)), icon(std::move(icon)) {
    connectForm();
    connect(&updateCheck, &BackgroundUpdateCheck::finished, this, &MainController::updateCheckFinished);
}

void MainController::connectForm() {
    connect(&form, &SettingsForm::numberFieldEdited, this, &MainController::setSliderBars);
    connect(&form, &SettingsForm::generalFieldEdited, this, &MainController::checkGeneralFields);
    connect(&form, &SettingsForm::rconPasswordEdited, this, &MainController::checkRconPass);
    connect(&form, &SettingsForm::messageSettingEdited, this, &MainController::checkServMess);
}

// The :: before the call in this and the similar handlers selects the free function. Without it
// the member of the same name would be found, which takes no settings, and the code would not
// compile.
void MainController::setSliderBars() {
    ServerSettings settings = form.read();
    ::setSliderBars(settings);
    form.writeFields(settings);
}

void MainController::checkGeneralFields() {
    ServerSettings settings = form.read();
    ::checkGeneralFields(settings);
    form.writeFields(settings);
}

void MainController::checkRconPass() {
    // This only warns; the field keeps what was typed.
    if (!rconPasswordTooShort(form.read().setRconPass))
        return;
    dialogs.alertWithHelp(QStringLiteral("Your rcon password is too short"),
                          QStringLiteral("Please use a password of more than 6 characters."),
                          {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::RconPassword);
}

void MainController::checkServMess() {
    checkServMessNow();
}

void MainController::checkServMessNow() {
    ServerSettings settings = form.read();
    ::checkServMessNow(settings);
    form.writeFields(settings);
}

// Both outputs are optional and skip repeats separately: changedImage returns null when there is
// nothing to set, and launcherCount holds the last count sent. After a 3, another 3 sends nothing
// to the launcher and a 4 is sent.
void MainController::updateApplicationBadge(int count) {
    if (icon.setApplicationIcon) {
        if (const QImage* changed = badge.changedImage(count))
            icon.setApplicationIcon(*changed);
    }
    if (icon.sendLauncherCount && count != launcherCount) {
        launcherCount = count;
        icon.sendLauncherCount(count);
    }
}

void MainController::showStartUpIcon() {
    // A count that is already on the icon must not be overwritten with zero.
    if (!badge.hasShown())
        updateApplicationBadge(0);
}

void MainController::checkForUpdateAction() {
    askForUpdate(UpdateQuestion::FromMenu);
}

void MainController::checkForUpdate() {
    askForUpdate(UpdateQuestion::Silent);
}

void MainController::makeDueStartUpCheck() {
    // The exchange clears the flag as it reads it, so a second call makes no further check.
    if (std::exchange(startUpCheckDue, false))
        checkForUpdate();
}

// A silent question during a running check changes nothing, so it cannot take the answer away from
// a menu command that is waiting. The other way round, the menu command takes over a silent check.
void MainController::askForUpdate(UpdateQuestion question) {
    // A check under way answers both: the menu command asked meanwhile gets every outcome of it.
    if (updateCheck.start(ownVersion()))
        pendingQuestion = question;
    else if (question == UpdateQuestion::FromMenu)
        pendingQuestion = question;
}

void MainController::updateCheckFinished(const UpdateCheckResult& result) {
    const std::optional<UpdateAlert> alert =
        pendingQuestion == UpdateQuestion::FromMenu
            ? std::optional<UpdateAlert>(UpdateCheck::menuCheckAlert(result, ownName(), ownVersion()))
            : UpdateCheck::silentCheckAlert(result);
    // One alert can be held; a later one replaces it.
    if (alert && alertsHeld)
        heldAlert = alert;
    else if (alert)
        showUpdateAlert(dialogs, *alert);
    // Emitted for every result, even when its alert is held or there is none.
    emit updateCheckAnswered();
}

void MainController::holdUpdateAlerts() {
    alertsHeld = true;
}

void MainController::releaseUpdateAlerts() {
    // The hold ends before the alert opens, so a result that arrives meanwhile is shown and not
    // left waiting for another release. The exchange below empties heldAlert, so a second release
    // does not repeat it.
    alertsHeld = false;
    if (std::optional<UpdateAlert> alert = std::exchange(heldAlert, std::nullopt))
        showUpdateAlert(dialogs, *alert);
}

void MainController::showAboutBox() {
    AboutBox& box = aboutBox();
    box.showTexts(QStringLiteral("Morvane\n(MoH: Spearhead)"),
                  QStringLiteral("version ") + ownVersion() +
                      QStringLiteral("\nCopyright \u00a9 2004-2026 the Morvane makers"),
                  QStringLiteral("The dedicated server mohaas_server is copyrighted by the publishers of "
                                 "Medal of Honor: Spearhead and is not part of this program."));
    // The size must follow the new texts and be settled before the box is centred.
    box.adjustSize();
    showCentred(box);
}

void MainController::paypalDonate() {
    dialogs.openUrl(donationPageUrl());
}

void MainController::morvWebsite() {
    dialogs.openUrl(websiteUrl());
}

void MainController::launchHelpURL() {
    dialogs.openUrl(helpPageUrl(HelpTopic::General));
}
