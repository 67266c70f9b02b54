#pragma once

#include <QList>
#include <QMainWindow>

#include "ui_managementwindow.h"

class QAction;
class QMenu;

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

    // Fills the menu bar with the given actions, which stay owned by the window they come from.
    // Sharing the objects keeps the two windows' commands enabled and disabled together.
    void useActions(const QList<QAction*>& serverActions, const QList<QAction*>& helpActions);

    QMenu* serverMenu() const { return serverMenuOfWindow; }
    QMenu* helpMenu() const { return helpMenuOfWindow; }

    // Also chooses the window's fonts, before it first shows.
    void setVisible(bool visible) override;

    // The window title says how the server stands: "server running", or the short reason it
    // shows no players ("server not answering", "server not running").
    void showServerState(const QString& state);
    static QString runningState() { return QStringLiteral("server running"); }

    Ui::ManagementWindow ui;

signals:
    // Someone asked the window to close (its close button). The window stays open: while a
    // server runs it is the only window shown, and closing it would leave the server running
    // with no window to stop it from. The program takes the window away with hide().
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUpFonts();
    // The height of the table with rows rows, its header and a horizontal scroll bar.
    int playerTableHeight(int rows) const;
    // The height of the console showing lines lines whole.
    int consoleHeight(int lines) const;
    // Shares the splitter between the player table and the console.
    void placeSplitter();

    bool fontsSet = false;
    bool splitterPlaced = false;
    bool placeAgainWhenResized = false;
    QMenu* serverMenuOfWindow = nullptr;
    QMenu* helpMenuOfWindow = nullptr;
};
