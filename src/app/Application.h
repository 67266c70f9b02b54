#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "app/MainController.h"

class AboutBox;
class BanListEditor;
class BanListString;
class Clock;
class Dialogs;
class DocController;
class HistoryController;
class RemoteController;
class LaunchController;
class MainWindow;
class ManagementWindow;
class Preferences;
class PrefsPanel;
class RotationEditor;
class SettingsForm;

// The whole program: the windows, the dialogs, the clock, the editors and the three controllers,
// wired together. The program builds one with the desktop's dialogs and the real clock; tests
// build one with recording dialogs, a virtual clock and a preferences file of their own.
class Application : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Null: the desktop's panels and alerts.
        Dialogs* dialogs = nullptr;
        // Null: the real clock.
        Clock* clock = nullptr;
        // Empty: the user's preferences.
        QString preferencesFile;
        // Empty: syslog(3).
        std::function<void(const QString&)> log;
        // Empty: the application icon and the launcher count of the desktop.
        MainController::Icon icon;
        // Empty: whether a process runs the server program from the game folder.
        std::function<bool()> gameProcessRuns;
    };

    Application();
    explicit Application(Options options);
    ~Application() override;

    // The start-up sequence, then the settings window comes up (unless the start-up launched a
    // server, whose management window is then in front).
    void start();
    // A document the system asked the program to open.
    void openFile(const QString& path);
    // The exit sequence; once.
    void terminate();
    // The program is told to end by a signal or a logout: open panels close unanswered, and the
    // exit sequence asks nothing (an edited configuration goes to the recovery file).
    void endUnattended();

    MainWindow& mainWindow();
    ManagementWindow& managementWindow();
    // The preferences panel, built on the first call.
    PrefsPanel& prefsPanel();
    bool prefsPanelIsBuilt() const;
    AboutBox& aboutBox();
    SettingsForm& form();
    RotationEditor& rotationEditor();
    BanListEditor& banListEditor();
    Preferences& preferences();
    BanListString& bannedListString();
    DocController& docController();
    MainController& mainController();
    LaunchController& launchController();
    HistoryController& historyController();
    RemoteController& remoteController();

private:
    // The history's start-up work, once nothing waits for the program any more.
    void afterStartUp();
    struct Parts;
    std::unique_ptr<Parts> parts;
};
