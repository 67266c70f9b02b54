#pragma once

#include <QObject>
#include <QString>

#include "badge/Badge.h"
#include "online/BackgroundUpdateCheck.h"
#include "online/UpdateAlert.h"

#include <functional>
#include <optional>

class AboutBox;
class Dialogs;
class QImage;
class SettingsForm;

// The form rules of the settings window, the player-count badge on the application icon, the
// update check, the about box and the makers' web pages.
class MainController : public QObject {
    Q_OBJECT
public:
    // Where the badge goes; the program uses ApplicationIcon, tests record.
    struct Icon {
        std::function<void(const QImage&)> setApplicationIcon;
        std::function<void(int)> sendLauncherCount;
    };

    // aboutBox gives the about box, built by its first call: most starts never show it.
    MainController(SettingsForm& form, Dialogs& dialogs, std::function<AboutBox&()> aboutBox, Icon icon,
                   QObject* parent = nullptr);

    // The silent update check of the start-up: speaks only when another version is offered. Like
    // the menu command it returns at once; the alert comes when the makers' site has answered.
    void checkForUpdate();
    // The start-up asks for that check while it builds the program, and makes it once the
    // settings window is on screen (at once when a run starts unattended instead).
    void askForStartUpCheck() { startUpCheckDue = true; }
    void makeDueStartUpCheck();
    // Whether a check has been asked for and its answer has not come yet.
    bool updateCheckUnderWay() const { return updateCheck.isUnderWay(); }
    // While held, an update alert is kept, not shown: the start-up holds it until its window is up,
    // or until an auto-start document's launch has been made, since nobody may be there to answer.
    // Releasing shows a kept alert.
    void holdUpdateAlerts();
    void releaseUpdateAlerts();
    // Tidies the timed-message fields; also run by the launch before it writes the script.
    void checkServMessNow();
    // Shows the count on the icon, which is set only when its picture changes, and tells the
    // launcher; main thread only.
    void updateApplicationBadge(int count);
    // The plain icon, unless a count has been shown already.
    void showStartUpIcon();

public Q_SLOTS:
    void setSliderBars();
    void checkGeneralFields();
    void checkRconPass();
    void checkServMess();
    // The menu command: every outcome is reported.
    void checkForUpdateAction();
    void showAboutBox();
    void paypalDonate();
    void morvWebsite();
    void launchHelpURL();

Q_SIGNALS:
    // An update check has been answered (or has failed) and its alert, if any, shown or kept.
    void updateCheckAnswered();

private:
    // How much of the answer is to be told: the menu command tells every outcome.
    enum class UpdateQuestion { Silent, FromMenu };

    void connectForm();
    void askForUpdate(UpdateQuestion question);
    void updateCheckFinished(const UpdateCheckResult& result);

    SettingsForm& form;
    Dialogs& dialogs;
    std::function<AboutBox&()> aboutBox;
    Icon icon;
    Badge::Cache badge;
    // The count the launcher shows: none until it is sent one. Only a change is sent, so a start
    // or an end without players never connects to the session bus, which would hold up the
    // first window for the bus's answer.
    int launcherCount = 0;
    BackgroundUpdateCheck updateCheck;
    bool startUpCheckDue = false;
    UpdateQuestion pendingQuestion = UpdateQuestion::Silent;
    bool alertsHeld = false;
    std::optional<UpdateAlert> heldAlert;
};
