#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

#include "server/ServerEngine.h"

// The settings that persist outside any configuration document: the game folder and its server
// program with the program's engine, the update check switch, the server-list identifier, the
// window frames and the installation's default rcon password. Every value is a string, except
// the frames, which hold the windows' own geometry blobs.
//
// Each call opens the store afresh, so the supervision thread can write the server identifier
// while the main thread reads other keys; the mutex keeps the read-modify-write of the generated
// password whole.
class Preferences {
public:
    // The user's store: organisation "MORV", application "Morvane".
    Preferences();
    // A store in the given file, for tests and tools.
    explicit Preferences(const QString& filePath);

    static constexpr const char* gameAppPathKey = "gameAppPath";
    static constexpr const char* autoUpdateCheckKey = "autoUpdateCheck";
    static constexpr const char* serverIdKey = "serverID";
    static constexpr const char* mainFrameKey = "winMain";
    static constexpr const char* managementFrameKey = "winManagement";
    static constexpr const char* defaultRconPasswordKey = "defaultRconPassword";
    static constexpr const char* restartCrashedServerKey = "restartCrashedServer";
    // "1" or "0": whether every cycle of timed messages ends with the advertisement line.
    static constexpr const char* advertiseKey = "advertise";
    // The documents opened or saved last, newest first, one path a line.
    static constexpr const char* recentDocumentsKey = "recentDocuments";
    // The file name of the server program inside the game folder.
    static constexpr const char* serverProgramKey = "serverProgram";
    // "openmohaa" or "spearhead": the engine that runs the program, whatever its name says.
    static constexpr const char* serverEngineKey = "serverEngine";
    // How many days the player history keeps a player who has not been seen again.
    static constexpr const char* historyDaysKey = "historyDays";
    static constexpr int defaultHistoryDays = 90;
    // Where the history, the shared bans and the audit are kept: empty for the SQLite file of this
    // machine, or postgresql://user@host:port/dbname for a database several servers share.
    static constexpr const char* historyDatabaseKey = "historyDatabase";
    // The size in MB at which a run's console log stops.
    static constexpr const char* consoleLogLimitKey = "consoleLogLimitMB";
    static constexpr int defaultConsoleLogLimitMB = 100;
    // The addresses of the servers elsewhere connected to before, newest first, one a line; never
    // their passwords.
    static constexpr const char* remoteServersKey = "remoteServers";
    static constexpr int rememberedRemoteServers = 10;

    // A key is absent only when nothing is stored under it; an empty string is a value.
    std::optional<QString> value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    // An on-off preference, stored as "1" or "0".
    void setSwitch(const char* key, bool on) {
        setValue(QString::fromLatin1(key), on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Such a preference read back: what is stored, else byDefault.
    bool switchOn(const char* key, bool byDefault) const {
        const std::optional<QString> stored = value(QString::fromLatin1(key));
        return stored ? *stored != QLatin1String("0") : byDefault;
    }
    bool contains(const QString& key) const;
    void remove(const QString& key);

    QByteArray frame(const QString& name) const;
    void setFrame(const QString& name, const QByteArray& geometry);

    QString serverID() const;
    // Whether a crashed server is started again; on unless turned off.
    bool restartCrashedServer() const { return switchOn(restartCrashedServerKey, true); }
    void setServerID(const QString& id);
    // Whether the message cycles end with the advertisement line; on unless turned off.
    bool advertise() const { return switchOn(advertiseKey, true); }
    // The days the history keeps; the default unless a whole number of at least one is stored.
    QStringList remoteServers() const;
    // Puts the address first, once, keeping the newest rememberedRemoteServers.
    void rememberRemoteServer(const QString& address);

    int historyDays() const;
    // The database the preference names, else the SQLite file of this machine: a path or an address
    // for HistoryStore.
    QString historyDatabase() const;
    void setHistoryDays(int days);
    // The console log's limit; the default unless a whole number of at least one is stored.
    int consoleLogLimitMB() const;

    // The chosen server program; none when nothing is stored.
    std::optional<QString> serverProgram() const;
    void setServerProgram(const QString& fileName);
    // The engine chosen over the one the program's name tells; none when nothing (or a value
    // other than the two) is stored. Setting none removes the key.
    std::optional<ServerEngine> serverEngine() const;
    void setServerEngine(std::optional<ServerEngine> engine);
    static QString engineValue(ServerEngine engine);

    // The password that the network defaults put into the form. Made once per installation
    // by the given generator and stored, so no password is ever built into the program.
    template <typename Generator> QString defaultRconPassword(Generator generate) {
        QMutexLocker lock(&mutex);
        if (const std::optional<QString> stored = valueLocked(QString::fromLatin1(defaultRconPasswordKey));
            stored && !stored->isEmpty())
            return *stored;
        const QString made = generate();
        setValueLocked(QString::fromLatin1(defaultRconPasswordKey), made);
        return made;
    }

    // Writes pending changes to disk now.
    void sync();

    QString fileName() const;

private:
    std::optional<QString> valueLocked(const QString& key) const;
    void setValueLocked(const QString& key, const QString& value);

    QString filePath;
    mutable QMutex mutex;
};
