#pragma once

#include <QByteArray>
#include <QString>

struct ServerSettings;

// The start-up script main/mrvsrv.cfg that the dedicated server executes at launch
// ("+exec mrvsrv.cfg"): the console variables of the settings and the first map of the rotation.
class ServerScript {
public:
    static QString notice();         // the fixed text of the second line, after "// "
    static QString websiteAddress(); // the fixed address of the third line

    // gameFolder + "/main/mrvsrv.cfg"
    static QString path(const QString& gameFolder);

    // The whole script as text, one line feed after every line: 53 lines for an online server,
    // 51 otherwise. gameTypeTag is the server's own number of the selected game type;
    // mapRotation the map names of the rotation joined by single spaces.
    static QString text(const ServerSettings& settings, int gameTypeTag, const QString& mapRotation);
    // The text as the file's bytes: ISO Latin-1, "?" for a character Latin-1 cannot hold.
    static QByteArray bytes(const ServerSettings& settings, int gameTypeTag, const QString& mapRotation);

    // Writes the script atomically (an existing script is replaced in one step; a failed write
    // leaves it as it was), readable and writable by the owner only since it holds the rcon
    // password. Returns whether the script was written.
    static bool write(const QString& gameFolder, const ServerSettings& settings, int gameTypeTag,
                      const QString& mapRotation);
    // Deletes the script; a script that is already gone is no error.
    static void remove(const QString& gameFolder);
};
