#pragma once

#include <QObject>
#include <QString>

#include "server/ServerProgram.h"

class Dialogs;
class Preferences;
class PrefsPanel;
class PrefsPanelState;

// The preferences panel's server program and its engine: offers the programs found in the game
// folder (and takes any other file name typed in), keeps the administrator's choice in the
// preferences, and tells the folder check and the launch which program to use.
class ServerProgramPrefs : public QObject {
    Q_OBJECT
public:
    static constexpr const char* refusedTitle = "Not a program of the game folder";
    static constexpr const char* refusedMessage =
        "The server program is a file inside the game folder: its name may hold neither \"/\" nor \"..\".";

    ServerProgramPrefs(PrefsPanelState& panel, Preferences& preferences, Dialogs& dialogs,
                       QObject* parent = nullptr);

    // The game folder's program as the preferences choose it. With no program chosen, a folder
    // that holds an OpenMoHAA server but no mohaas_server gets that one, and the choice is stored.
    // Fills the panel's lists for the folder.
    ServerProgram refresh(const QString& gameFolder);
    // The program of the last refresh.
    const ServerProgram& current() const { return program; }

Q_SIGNALS:
    // The administrator chose another program or engine; the folder needs its check again.
    void changed();

private:
    void connectPanel(PrefsPanel& built);
    void programChosen();
    void engineChosen(int index);
    void showProgram();

    PrefsPanelState& panel;
    Preferences& preferences;
    Dialogs& dialogs;
    QString gameFolder;
    ServerProgram program;
};
