#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

#include "ui/RunState.h"

class ConsoleBuffer;
class ConsoleView;
class QAction;
class QMenu;

class QColor;

namespace Ui {
class ManagementWindow;
}

// The window shown instead of the settings window while a server runs: the console, the player
// table, the status texts and the map, bot and command controls.
class ManagementWindow : public QMainWindow {
    Q_OBJECT
public:
    // The rows of the player table in view at the window's first showing, room permitting.
    static constexpr int shownPlayerRows = 12;
    // The console's lines in view at the window's first showing, where the screen has the room.
    static constexpr int leastConsoleLines = 8;

    explicit ManagementWindow(QWidget* parent = nullptr);
    ~ManagementWindow() override;

    // Fills the menu bar with the given actions, which stay owned by the window they come from.
    // Sharing the objects keeps the two windows' commands enabled and disabled together. The
    // kick and ban actions among them are also the player table's context menu.
    void useActions(const QList<QAction*>& serverActions, const QList<QAction*>& helpActions);

    QMenu* serverMenu() const { return serverMenuOfWindow; }
    QMenu* helpMenu() const { return helpMenuOfWindow; }

    // Also chooses the window's fonts, before it first shows.
    void setVisible(bool visible) override;

    // The window title says how the server stands: "server running", or the short reason it
    // shows no players ("server not answering", "server not running").
    void showServerState(const QString& state);
    static QString runningState() { return QStringLiteral("server running"); }
    // The window of a server elsewhere (empty: of ours): titled with its address, and its stop
    // button says "Disconnect", since the server runs on.
    void showRemoteServer(const QString& address);

    // The window's commands that follow the run: the Kick, Ban, bots, Send and Stop buttons.
    void showRunState(RunState state);
    // The console shows buffer's text from now on, as long as the view returned lives.
    std::unique_ptr<ConsoleView> showConsole(ConsoleBuffer& buffer);
    void showServerName(const QString& name);
    // The status line below the table, and its spinner, turning while an action is under way.
    void showStatus(const QString& text, const QColor& colour);
    void setBusy(bool busy);
    // The current map and the count of players; waitingText stands in for both before a poll.
    void showGame(const QString& map, const QString& players);
    void showWaitingForGame(const QString& waitingText) { showGame(waitingText, waitingText); }
    void showServerMessage(const QString& text);
    void setForceStopOffered(bool offered);

    // The map selector: the prompt, then the maps; its button stays off until a map is chosen.
    void offerMaps(const QString& prompt, const QStringList& maps);
    int chosenMapIndex() const;
    QString chosenMap() const;
    void setMapChangeEnabled(bool enabled);

    QString botsText() const;
    void showBots(const QString& text);

    QString consoleFieldText() const;
    void setConsoleFieldText(const QString& text);
    // Brings the field to the keyboard with its text selected, ready to be typed over.
    void focusConsoleField();

    // The player table shows the model that model() gives (a sorting proxy), asked for at the
    // window's first showing; stretchedColumn takes the free width.
    void showPlayers(std::function<QAbstractItemModel*()> model, int stretchedColumn);
    // The selected rows of the table's model; none before the table has its model.
    QModelIndexList selectedPlayerRows() const;
    void selectPlayerRow(const QModelIndex& index);

signals:
    void kickRequested();
    void banRequested();
    void botsChangeRequested();
    void mapChoiceChanged();
    void mapChangeRequested();
    // Send, or Return in the console field.
    void consoleSendRequested();
    // Up and Down in the console field, without modifiers: the lines sent before.
    void previousConsoleLineRequested();
    void nextConsoleLineRequested();
    void playerSortRequested(int column, Qt::SortOrder order);
    void stopRequested();
    void forceStopRequested();

    // Someone asked the window to close (its close button). The window stays open: while a
    // server runs it is the only window shown, and closing it would leave the server running
    // with no window to stop it from. The program takes the window away with hide().
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpPlayerTable();
    void connectControls();

    void setUpFonts();
    // The height of the table with rows rows, its header and a horizontal scroll bar.
    int playerTableHeight(int rows) const;
    // The height of the console showing lines lines whole.
    int consoleHeight(int lines) const;
    // Shares the splitter between the player table and the console.
    void placeSplitter();

    bool fontsSet = false;
    QString remoteAddress;
    bool splitterPlaced = false;
    bool placeAgainWhenResized = false;
    QMenu* serverMenuOfWindow = nullptr;
    QMenu* helpMenuOfWindow = nullptr;
    // The form is the window's own: the controllers use the methods and signals above.
    std::unique_ptr<Ui::ManagementWindow> ui;
};
