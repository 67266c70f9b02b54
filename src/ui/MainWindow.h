#pragma once

#include <QList>
#include <QMainWindow>

#include <functional>
#include <memory>

#include "ui/RunState.h"
#include "ui/SettingsForm.h"

class BanListEditor;
class BanListString;
class Dialogs;
class QAction;
class QMenu;
class RotationEditor;
class ScheduleEditor;

class QColor;

namespace Ui {
class MainWindow;
}

// The settings window: the whole configuration form, the rotation editor, the ban list editor,
// the status line and the launch button. The controllers give it what it shows through the
// methods below and hear of the administrator's commands by its signals; the form's values go
// through a SettingsForm, the lists through the two editors, all made here over the form.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The Server and Help menus' actions (separators included), so the management window can
    // show the very same actions: enabling one enables it in both windows.
    QList<QAction*> serverActions() const;
    // The submenu of fileRecentMenuItem, empty until a controller fills it.
    QMenu* recentMenu() const;
    QList<QAction*> helpActions() const;
    // The Quit command, for a window without a File menu to take its shortcut.
    QList<QAction*> quitActions() const;
    // The title of a configuration: its document's name, or the untitled title when path is
    // empty, with the mark of unsaved edits that setWindowModified() shows.
    void showDocumentTitle(const QString& path, const QString& title);

    // The parts of the form that hold the configuration, each over its own controls. The editors
    // ask for the game folder and use dialogs for their alerts.
    std::unique_ptr<RotationEditor> makeRotationEditor(Dialogs& dialogs, std::function<QString()> gameFolder);
    // Adds a part below the Ban list tab's own controls (the shared bans of a shared database).
    void addBanListPart(QWidget& part);
    std::unique_ptr<BanListEditor> makeBanListEditor(Dialogs& dialogs, BanListString& bannedListString);
    std::unique_ptr<SettingsForm> makeSettingsForm(SettingsForm::Lists lists);

    // The commands that follow the run (launch, stop, the administrator's actions, File and
    // Preferences), as both windows share them.
    void showRunState(RunState state);
    // The stop command of a run on a server elsewhere, which runs on, is "Disconnect".
    void showStopAsDisconnect(bool remote);
    bool launchEnabled() const;
    // The Launch button and menu command, which the game folder check also decides.
    void setLaunchEnabled(bool enabled);
    // The Launch button alone, its menu command left as it is.
    void setLaunchButtonEnabled(bool enabled);
    void setMapChangeEnabled(bool enabled);
    // The status line beside the Launch button, and its spinner while a launch is under way.
    void showStatusMessage(const QString& text, const QColor& colour);
    QString statusMessage() const;
    void setBusy(bool busy);
    // The line on the Maps page that says why there are no maps to choose from.
    void setMapsHintShown(bool shown);
    void showMapsPage();
    // The IPv6 switch, offered only for an engine that has it, with the reason as its tip.
    void offerIPv6(bool offered, const QString& toolTip);
    // The game type back to the first, without it counting as a change.
    void resetGameType();
    // The bots field of the game settings, which the management window's bots control also sets.
    QString botsText() const;
    void showBots(const QString& text);
    int maxPlayers() const;
    bool autoKickEnabled() const;
    // The advertising switch among the message settings, a preference rather than a setting.
    bool advertises() const;
    void setAdvertises(bool on);

signals:
    void newRequested();
    void openRequested();
    void saveRequested();
    void saveAsRequested();
    void prefsRequested();
    void quitRequested();
    void launchRequested();
    void stopRequested();
    // Server > Connect to server...
    void connectRequested();
    void mapChangeRequested();
    void talkRequested();
    void kickRequested();
    void banRequested();
    void historyRequested();
    void updateCheckRequested();
    void aboutRequested();
    void helpRequested();
    void serverLogsRequested();
    void websiteRequested();
    void donationRequested();
    void networkDefaultsRequested();
    void serverDefaultsRequested();
    void gameDefaultsRequested();
    // The administrator's clicks on the three switches that enable other controls.
    void servMessSwitched(bool on);
    void onlineServersSwitched(bool on);
    void autoKickSwitched(bool on);
    // A click on a switch that is not kept in the document's snapshot, or typing in the bots field.
    void untrackedSettingEdited();
    void botsEditingFinished();
    void advertiseSwitched(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectCommands();
    void connectSettingSignals();
    void addScheduleEditor();

    // The form is the window's own: the controllers use the methods and signals above.
    std::unique_ptr<Ui::MainWindow> ui;
    // The General tab's schedule and web hooks, a child of the tab.
    ScheduleEditor* scheduleEditor = nullptr;
    bool placed = false;
};
