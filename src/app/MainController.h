#pragma once

#include <QObject>
#include <QString>

#include "admin/Badge.h"

#include <functional>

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

    MainController(SettingsForm& form, Dialogs& dialogs, AboutBox& aboutBox, Icon icon,
                   QObject* parent = nullptr);

    // The silent update check of the start-up: speaks only when another version is offered.
    void checkForUpdate();
    // Tidies the timed-message fields; also run by the launch before it writes the script.
    void checkServMessNow();
    // Shows the count on the icon, which is set only when its picture changes, and tells the
    // launcher; main thread only.
    void updateApplicationBadge(int count);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectForm();

    SettingsForm& form;
    Dialogs& dialogs;
    AboutBox& aboutBox;
    Icon icon;
    Badge::Cache badge;
};
