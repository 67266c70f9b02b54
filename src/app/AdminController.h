#pragma once

#include <QList>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QString>

#include <optional>

#include "admin/CommandHistory.h"
#include "admin/PlayerRecord.h"
#include "admin/StatusText.h"
#include "app/PlayerTableModel.h"
#include "server/ServerRun.h"

class Dialogs;
class MainWindow;
class ManagementWindow;

// The administrator's actions on the running server from the management window: kick and ban of
// the selected player, the console field, the map and the bots, and the player table they act on.
// Each action hands its work to the run and returns at once; the run's reports drive the
// spinner, the status line and the table.
//
// It connects its own controls: mapSelector, mapSelectorButton, mapMenuItem, manSetBotsButton,
// talkMenuItem, kickMenuItem, banMenuItem, manKickButton, manBanButton, consoleSendButton and the
// table's context menu (the window turns Return in consoleField into a click on consoleSendButton).
class AdminController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        MainWindow& mainWindow;
        ManagementWindow& managementWindow;
        Dialogs& dialogs;
    };

    explicit AdminController(Dependencies dependencies, QObject* parent = nullptr);

    // The run the actions go to; null when none runs. A new run starts with an empty table.
    void attach(ServerRun* run);
    // Players as the last poll counted them (bots included): the stop's question depends on it.
    int playerCount() const { return lastCount; }

    // The bots check of the form (botsLabel against the maximum number of players), with its alert.
    void checkBotsValue();

    // The player the administrator sees selected: exactly one row of the table.
    std::optional<PlayerRecord> selectedPlayer() const;

    // Sets the management window's status line.
    void setManServerStatus(const StatusText& status);
    // The status line of a console-field line refused because the server is not running.
    static StatusText lineNotSentStatus() {
        return {QStringLiteral("The server is not running: the line was not sent."), StatusColour::Red};
    }

    // The lines sent from the console field in this session of the program, oldest first.
    const CommandHistory& consoleHistory() const { return history; }

public Q_SLOTS:
    void manKickPlayer();
    void manBanPlayer();
    void sendConsoleField();
    void changeMap();
    // mapSelectorButton and mapMenuItem: enabled for a chosen map on a server that runs.
    void updateMapChangeEnabled();
    void changeBotsAmount();
    void checkBotsValueAction();
    // talkMenuItem: puts the cursor into the console field.
    void talkToPlayers();

Q_SIGNALS:
    // The bots of the form changed during a run; the run's copy of the settings must follow.
    void botsChanged();

private:
    void connectControls();
    // A line of the console history into the console field; none leaves the field as it is.
    void showConsoleLine(const std::optional<QString>& line);
    void showPlayers(const ServerRun::Players& players);
    // A poll that found no players to show: the table and counts are cleared, the status says why.
    void showFailedPoll(const QString& statusText);
    // Refills the table, keeping the selection on the same player while they are still listed.
    void reloadPlayerTable(const QList<PlayerRecord>& records);
    void actionStarted(const StatusText& status);
    void actionFinished();

    Dependencies deps;
    ServerRun* run = nullptr;
    int lastCount = 0;
    CommandHistory history;
    PlayerTableModel tableModel;
    QSortFilterProxyModel tableProxy;
    // The length the administrator chose for the last ban, offered for the next one.
    BanDuration lastBanDuration = BanDuration::Permanent;
};
