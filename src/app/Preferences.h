#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <optional>

// The settings that persist outside any configuration document: the game folder, the update
// check switch, the server-list identifier, the window frames and the installation's default
// rcon password. Every value is a string, except the frames, which hold the windows' own
// geometry blobs.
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

    // A key is absent only when nothing is stored under it; an empty string is a value.
    std::optional<QString> value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    bool contains(const QString& key) const;

    QByteArray frame(const QString& name) const;
    void setFrame(const QString& name, const QByteArray& geometry);

    QString serverID() const;
    void setServerID(const QString& id);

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
