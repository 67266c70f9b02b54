#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "server/ServerEngine.h"

struct ServerSettings;

// The start-up script main/mrvsrv.cfg that the dedicated server executes at launch
// ("+exec mrvsrv.cfg"): the console variables of the settings and the first map of the rotation.
class ServerScript {
public:
    static QString notice();         // the fixed text of the second line, after "// "
    static QString websiteAddress(); // the fixed address of the third line

    // gameFolder + "/main/mrvsrv.cfg"
    static QString path(const QString& gameFolder);

    // The most bots an OpenMoHAA server can hold beside maxPlayers players: enough for the bots
    // to be raised during the run up to the number of players (or to the launch's bots when
    // more), within the engine's 64 clients. The engine fixes its bot slots at the map load.
    static int openMohaaBotSlots(int maxPlayers, int bots);

    // The whole script as text, one line feed after every line. For the Spearhead server 53 lines
    // for an online server, 51 otherwise; for OpenMoHAA each setting under the engine's own name,
    // and no line for a setting it does not have. gameTypeTag is the server's own number of the
    // selected game type; mapRotation the map names of the rotation joined by single spaces.
    // No line is longer than 1,023 bytes with its line feed, whatever the settings hold: a text
    // that would make it longer is cut, the map list ends after the last map that fits, and a
    // console line for each such cut goes into cutNotes when given.
    static QString text(ServerEngine engine, const ServerSettings& settings, int gameTypeTag,
                        const QString& mapRotation, QStringList* cutNotes = nullptr);
    // The text as the file's bytes: ISO Latin-1, "?" for a character Latin-1 cannot hold.
    static QByteArray bytes(ServerEngine engine, const ServerSettings& settings, int gameTypeTag,
                            const QString& mapRotation, QStringList* cutNotes = nullptr);

    // Writes the script atomically (an existing script is replaced in one step; a failed write
    // leaves it as it was), readable and writable by the owner only since it holds the rcon
    // password. Returns whether the script was written.
    static bool write(const QString& gameFolder, ServerEngine engine, const ServerSettings& settings,
                      int gameTypeTag, const QString& mapRotation);

    // Deletes the script. Returns the system's reason when it could not be deleted; empty when
    // it was deleted or was not there.
    static QString remove(const QString& gameFolder);

    // A script that an earlier run left behind (it ended abnormally, or its deletion failed)
    // still holds that run's rcon password: deleted before anything else uses the folder.
    struct LeftOverRemoval {
        bool found = false; // there was a script
        QString error;      // the system's reason when it could not be deleted
    };
    static LeftOverRemoval removeLeftOver(const QString& gameFolder);
};
