#include "server/ServerScript.h"

#include "settings/AtomicFileWrite.h"

#include "settings/IntegerReading.h"
#include "settings/ServerSettings.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// OpenMoHAA serves at most this many clients, players and bots together.
constexpr int openMohaaClientLimit = 64;

// The settings that OpenMoHAA knows under another name than the Spearhead server, or not at all
// (no name): its game code registers neither a respawn interval, an inactivity time nor a capture
// limit, and only its game client reads ui_dedicated.
struct EngineName {
    std::string_view spearhead;
    std::string_view openMohaa;
};
constexpr EngineName openMohaaNames[] = {
    {"ui_dedicated", {}},
    {"g_respawnInterval", {}},
    {"g_inactivity", {}},
    {"sv_flood_waitdelay", "flood_waitdelay"},
    {"sv_flood_persecond", "flood_persecond"},
    {"g_teamForceBalance", "g_teambalance"},
    {"capturelimit", {}},
};

std::string_view nameInEngine(ServerEngine engine, std::string_view spearheadName) {
    if (engine == ServerEngine::OpenMoHAA) {
        for (const EngineName& name : openMohaaNames)
            if (name.spearhead == spearheadName)
                return name.openMohaa;
    }
    return spearheadName;
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The longest line of the script, line feed included. The engine reads a line of up to 8,191
// bytes and runs whatever follows as commands of their own; the script keeps far within that.
constexpr qsizetype longestScriptLine = 1023;

// The bytes a text takes in the script: one for each character, a character outside the Basic
// Multilingual Plane included (written as "?").
qsizetype scriptLength(const QString& text) {
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++length;
    }
    return length;
}

// The longest start of the text that takes at most length bytes in the script.
QString scriptPrefix(const QString& text, qsizetype length) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size() && bytes < length) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        ++bytes;
    }
    return text.first(i);
}

// A text setting goes between double quotes on a line of its own. A double quote or a line
// break (or a NUL) inside it would end the value early and let the rest run as a command of its
// own (a configuration document may come from anyone), so those are written as "?", like the
// characters that the file's encoding cannot hold.
QString quoted(const QString& value) {
    QString safe = value;
    for (QChar& c : safe) {
        if (c == u'"' || c == u'\n' || c == u'\r' || c.unicode() == 0)
            c = u'?';
    }
    return u'"' + safe + u'"';
}

// The script's lines for one engine. No line grows longer than longestScriptLine: a text that
// would is cut, a map list loses its last maps, any other line is left out, and each such change
// is noted for the launch to report.
class ScriptLines {
public:
    ScriptLines(ServerEngine engine, QStringList* notes) : engine(engine), notes(notes) {}

    void line(const QString& text) {
        if (fits(text))
            lines << text;
        else
            note(QStringLiteral("A line of the start-up script was too long and has been left out."));
    }
    // "<command> <name> <value>" under the engine's own name for the setting; no line at all
    // when the engine has no such setting.
    void set(std::string_view command, std::string_view spearheadName, const QString& value) {
        const std::string_view name = nameInEngine(engine, spearheadName);
        if (!name.empty())
            line(setting(command, name) + value);
    }
    // The same with a text between double quotes, cut where the whole line would be too long.
    void setText(std::string_view command, std::string_view spearheadName, const QString& value) {
        const std::string_view name = nameInEngine(engine, spearheadName);
        if (name.empty())
            return;
        const QString start = setting(command, name);
        const qsizetype room = longestScriptLine - 1 - scriptLength(start) - 2;
        if (scriptLength(value) > room)
            note(QStringLiteral("The setting %1 was too long for the start-up script and has been cut.")
                     .arg(latin1(name)));
        lines << start + quoted(scriptPrefix(value, room));
    }
    // The same with a list of words joined by single spaces, ended after the last word that fits.
    void setWords(std::string_view command, std::string_view spearheadName, const QString& words) {
        const std::string_view name = nameInEngine(engine, spearheadName);
        if (name.empty())
            return;
        const QString start = setting(command, name);
        const qsizetype room = longestScriptLine - 1 - scriptLength(start) - 2;
        QString kept = words;
        if (scriptLength(words) > room) {
            kept = scriptPrefix(words, room + 1);
            const qsizetype lastSpace = kept.lastIndexOf(u' ');
            kept.truncate(lastSpace < 0 ? 0 : lastSpace);
            note(QStringLiteral("The setting %1 was too long for the start-up script: its last entries "
                                "have been left out.")
                     .arg(latin1(name)));
        }
        lines << start + quoted(kept);
    }
    QString text() const { return lines.join(u'\n') + u'\n'; }

private:
    static QString setting(std::string_view command, std::string_view name) {
        return latin1(command) + u' ' + latin1(name) + u' ';
    }
    static bool fits(const QString& line) { return scriptLength(line) + 1 <= longestScriptLine; }
    void note(const QString& text) {
        if (notes)
            notes->append(text);
    }

    ServerEngine engine;
    QStringList* notes;
    QStringList lines;
};

QString number(int value) {
    return QString::number(value);
}
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The comment lines at the top, then the settings every launch has the same.
void writeHeading(ScriptLines& script) {
    script.line(QStringLiteral("// Created by Morvane -Spearhead-]"));
    script.line(QStringLiteral("// ") + ServerScript::notice());
    script.line(QStringLiteral("// For more info visit ") + ServerScript::websiteAddress());
    script.line(QString());
    script.set("set", "developer", QStringLiteral("0"));
    script.set("seta", "sv_allowDownload", QStringLiteral("0"));
    script.set("seta", "sv_fps", QStringLiteral("20"));
    script.set("seta", "ui_dedicated", QStringLiteral("2"));
}

// The server's name, its administrator's details, the rcon password and the client limits.
void writeIdentity(ScriptLines& script, const ServerSettings& s) {
    script.setText("set", "sv_hostname", s.serverName);
    script.setText("sets", "\"Admin\"", s.adminName);
    script.setText("sets", "\"Admin E-Mail\"", s.adminEmail);
    script.setText("sets", "\"Location\"", s.serverLocation);
    script.setText("sets", "\"Hours\"", s.serverHours);
    // "set", not "seta": an archived setting is copied into the engine's own configuration file,
    // which everyone may read.
    script.setText("set", "rconPassword", s.setRconPass);
    script.set("set", "sv_maxclients", number(s.maxPlayers));
    script.set("seta", "sv_maxPing", number(s.maxPing));
    script.set("seta", "sv_minPing", number(s.minPing));
    script.set("seta", "sv_reconnectlimit", number(s.maxReconnect));
}

// The master servers an online server signs on to; a server off line names none.
void writeMasterServers(ScriptLines& script, const ServerSettings& s) {
    if (s.isOnlineServer) {
        script.set("seta", "sv_gamespy", flag(s.setGameSpy));
        script.setText("seta", "sv_master1", s.onlineServer1);
        script.setText("seta", "sv_master2", s.onlineServer2);
        script.setText("seta", "sv_master3", s.onlineServer3);
        script.setText("seta", "sv_master4", QString());
        script.setText("seta", "sv_master5", QString());
    } else {
        script.set("seta", "sv_gamespy", QStringLiteral("0"));
        script.setText("seta", "sv_master1", QString());
        script.setText("seta", "sv_master2", QString());
        script.setText("seta", "sv_master3", QString());
    }
}

// The game's rules: the times, the flood limits, the teams and the limits of a match.
void writeGameRules(ScriptLines& script, const ServerSettings& s) {
    script.set("seta", "g_respawnInterval", number(s.respawnTime));
    script.set("seta", "g_allowjointime", number(s.joinTime));
    script.set("seta", "g_inactivity", number(s.spectateTime));
    script.set("seta", "g_inactiveSpectate", number(s.spectateTime));
    script.set("seta", "g_inactiveKick", number(s.kickTime));
    script.set("seta", "sv_flood_waitdelay", number(s.unmuteTime));
    script.set("seta", "sv_flood_persecond", number(s.muteMessages));
    script.set("seta", "sv_pure", flag(s.setDiffMapVersion));
    script.set("set", "g_forceteamspectate", flag(s.setSpectateOwn));
    script.set("seta", "g_teamdamage", flag(s.setFriendlyFire));
    script.set("seta", "g_teamForceBalance", flag(s.setForceBalance));
    script.set("set", "sv_team_spawn_interval", QStringLiteral("2"));
    script.set("set", "fraglimit", number(s.fragLimit));
    script.set("set", "timelimit", number(s.timeLimit));
    script.set("set", "roundlimit", number(s.roundLimit));
    script.set("set", "capturelimit", number(s.captureLimit));
    script.set("seta", "g_allowvote", flag(s.setAllowVoting));
    script.set("seta", "g_teamkillwarn", number(readInteger(s.teamKillWarn)));
    script.set("seta", "g_teamkillkick", number(readInteger(s.teamKillKick)));
}

void writeBots(ScriptLines& script, ServerEngine engine, const ServerSettings& s) {
    const int bots = readInteger(s.botsLabel);
    if (engine == ServerEngine::OpenMoHAA) {
        // The bot slots are fixed when the map loads, so they come before the map line; the bots
        // then fill the teams up to the number of players asked for.
        script.set("set", "sv_maxbots", number(ServerScript::openMohaaBotSlots(s.maxPlayers, bots)));
        script.set("set", "sv_minPlayers", number(bots));
    } else {
        script.set("set", "bot_minplayers", number(bots));
    }
}

// Cheats, gravity, health packs and realism, then the game type, the rotation and its first map.
void writeWorld(ScriptLines& script, const ServerSettings& s, int gameTypeTag, const QString& mapRotation) {
    script.set("set", "cheats", flag(s.setAllowCheating));
    script.set("set", "thereisnomonkey", flag(s.setAllowCheating));
    script.set("set", "developer", flag(s.setAllowCheating));
    script.set("set", "sv_gravity", number(readInteger(s.gravityLabel)));
    script.set("seta", "g_healthdrop", flag(s.dropHealthPack));
    script.set("seta", "g_realismmode", flag(s.enableRealism));
    script.set("set", "g_gametype", number(gameTypeTag));
    script.setWords("seta", "sv_maplist", mapRotation);
    // A first map too long for the line is no map the server has; the map list's note says so.
    const QString mapCommand = QStringLiteral("map ");
    script.line(mapCommand + quoted(scriptPrefix(mapRotation.split(u' ').first(),
                                                 longestScriptLine - 1 - mapCommand.size() - 2)));
}

} // namespace

QString ServerScript::notice() {
    return QStringLiteral("This file is written for every launch and deleted afterwards.");
}

QString ServerScript::websiteAddress() {
    return QStringLiteral("https://www.morvane.example/");
}

QString ServerScript::path(const QString& gameFolder) {
    return gameFolder + QStringLiteral("/main/mrvsrv.cfg");
}

int ServerScript::openMohaaBotSlots(int maxPlayers, int bots) {
    const int players = std::clamp(maxPlayers, 0, openMohaaClientLimit);
    return std::clamp(std::max(players, bots), 0, openMohaaClientLimit - players);
}

QString ServerScript::text(ServerEngine engine, const ServerSettings& s, int gameTypeTag,
                           const QString& mapRotation, QStringList* cutNotes) {
    ScriptLines script(engine, cutNotes);
    writeHeading(script);
    writeIdentity(script, s);
    writeMasterServers(script, s);
    writeGameRules(script, s);
    writeBots(script, engine, s);
    writeWorld(script, s, gameTypeTag, mapRotation);
    return script.text();
}

QByteArray ServerScript::bytes(ServerEngine engine, const ServerSettings& settings, int gameTypeTag,
                               const QString& mapRotation, QStringList* cutNotes) {
    const QString content = text(engine, settings, gameTypeTag, mapRotation, cutNotes);
    QByteArray encoded;
    encoded.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content.at(i);
        if (c.isHighSurrogate() && i + 1 < content.size() && content.at(i + 1).isLowSurrogate())
            ++i;
        encoded.append(c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?');
    }
    return encoded;
}

namespace {

constexpr char scriptName[] = "mrvsrv.cfg";

// The script's folder main, opened without following a link: others who may write the game
// folder could put a link there to take the script, with the rcon password, and its deletion to a
// folder of the user's. The game folder itself is the one the user chose.
class ScriptFolder {
public:
    explicit ScriptFolder(const QString& gameFolder)
        : game(QFile::encodeName(gameFolder)),
          main(game.isOpen() ? game.fd() : -1, QByteArrayLiteral("main"), FolderHandle::Link::Refuse) {}

    bool isOpen() const { return main.isOpen(); }
    int fd() const { return main.fd(); }
    int error() const { return game.isOpen() ? main.error() : game.error(); }

private:
    FolderHandle game;
    FolderHandle main;
};

// No folder main, a file or a link in its place: there is no script of ours in it.
bool holdsNoScript(int folderError) {
    return folderError == ENOENT || folderError == ENOTDIR || folderError == ELOOP;
}

} // namespace

bool ServerScript::write(const QString& gameFolder, ServerEngine engine, const ServerSettings& settings,
                         int gameTypeTag, const QString& mapRotation) {
    const ScriptFolder folder(gameFolder);
    if (!folder.isOpen())
        return false;
    // The script holds the rcon password: only its owner may read it, whatever stood there before.
    // A link planted in its place is replaced by the script, its target left alone.
    return writeFileAtomicallyAt(folder.fd(), QByteArrayLiteral(scriptName),
                                 bytes(engine, settings, gameTypeTag, mapRotation), 0600,
                                 ExistingFileMode::Replace)
        .written;
}

QString ServerScript::remove(const QString& gameFolder) {
    const ScriptFolder folder(gameFolder);
    if (!folder.isOpen())
        return holdsNoScript(folder.error()) ? QString()
                                             : QString::fromLocal8Bit(std::strerror(folder.error()));
    // Only a regular file is deleted: a link there is somebody else's, and its target is never touched.
    const int error = removeRegularFileAt(folder.fd(), QByteArrayLiteral(scriptName));
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

ServerScript::LeftOverRemoval ServerScript::removeLeftOver(const QString& gameFolder) {
    LeftOverRemoval removal;
    const ScriptFolder folder(gameFolder);
    if (!folder.isOpen())
        return removal;
    // A save killed midway leaves a temporary copy, with the password, beside the script.
    removeLeftOverTemporaryFilesAt(folder.fd(), QByteArrayLiteral(scriptName));
    struct stat info {};
    removal.found =
        ::fstatat(folder.fd(), scriptName, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    if (removal.found)
        removal.error = remove(gameFolder);
    return removal;
}
