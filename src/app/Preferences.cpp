/*
 * Reads and writes settings through a QSettings object that lives for a single call. The methods
 * that touch the store take the mutex first, then use the store themselves or go through the
 * Locked helpers, which count on the mutex being held. The typed accessors only convert and leave
 * the locking to value(), setValue() and remove(); the mutex is not recursive, so taking it in
 * them as well would deadlock.
 */
#include "app/Preferences.h"

#include <QSettings>

#include <memory>

namespace {

std::unique_ptr<QSettings> openStore(const QString& filePath) {
    // The default constructor leaves the path empty, which selects the platform's native store; a
    // given path is read and written as INI on every platform.
    if (filePath.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("MORV"), QStringLiteral("Morvane"));
    return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

} // namespace

Preferences::Preferences() = default;

Preferences::Preferences(const QString& filePath) : filePath(filePath) {}

std::optional<QString> Preferences::value(const QString& key) const {
    QMutexLocker lock(&mutex);
    return valueLocked(key);
}

void Preferences::setValue(const QString& key, const QString& value) {
    QMutexLocker lock(&mutex);
    setValueLocked(key, value);
}

bool Preferences::contains(const QString& key) const {
    QMutexLocker lock(&mutex);
    return openStore(filePath)->contains(key);
}

void Preferences::remove(const QString& key) {
    QMutexLocker lock(&mutex);
    const std::unique_ptr<QSettings> store = openStore(filePath);
    store->remove(key);
    store->sync();
}

QByteArray Preferences::frame(const QString& name) const {
    QMutexLocker lock(&mutex);
    return openStore(filePath)->value(name).toByteArray();
}

void Preferences::setFrame(const QString& name, const QByteArray& geometry) {
    QMutexLocker lock(&mutex);
    // The temporary store is destroyed at the end of this statement, and QSettings passes unsaved
    // changes on to storage then.
    openStore(filePath)->setValue(name, geometry);
}

QString Preferences::serverID() const {
    return value(QString::fromLatin1(serverIdKey)).value_or(QString());
}

void Preferences::setServerID(const QString& id) {
    setValue(QString::fromLatin1(serverIdKey), id);
}

int Preferences::historyDays() const {
    bool isNumber = false;
    // A missing key turns into an empty string, which toInt() rejects. So a missing key, "abc",
    // "0" and "-5" give 90, while "30" gives 30; there is no upper limit.
    const int days = value(QString::fromLatin1(historyDaysKey)).value_or(QString()).toInt(&isNumber);
    return isNumber && days >= 1 ? days : defaultHistoryDays;
}

void Preferences::setHistoryDays(int days) {
    setValue(QString::fromLatin1(historyDaysKey), QString::number(days));
}

std::optional<QString> Preferences::serverProgram() const {
    return value(QString::fromLatin1(serverProgramKey));
}

void Preferences::setServerProgram(const QString& fileName) {
    setValue(QString::fromLatin1(serverProgramKey), fileName);
}

QString Preferences::engineValue(ServerEngine engine) {
    return engine == ServerEngine::OpenMoHAA ? QStringLiteral("openmohaa") : QStringLiteral("spearhead");
}

std::optional<ServerEngine> Preferences::serverEngine() const {
    const std::optional<QString> stored = value(QString::fromLatin1(serverEngineKey));
    // An empty optional equals neither value, so a missing key ends in none. The match is exact:
    // "OpenMoHAA" with capitals gives none too.
    for (const ServerEngine engine : {ServerEngine::Spearhead, ServerEngine::OpenMoHAA})
        if (stored == engineValue(engine))
            return engine;
    return std::nullopt;
}

void Preferences::setServerEngine(std::optional<ServerEngine> engine) {
    if (engine)
        setValue(QString::fromLatin1(serverEngineKey), engineValue(*engine));
    else
        remove(QString::fromLatin1(serverEngineKey));
}

void Preferences::sync() {
    QMutexLocker lock(&mutex);
    openStore(filePath)->sync();
}

QString Preferences::fileName() const {
    QMutexLocker lock(&mutex);
    return openStore(filePath)->fileName();
}

std::optional<QString> Preferences::valueLocked(const QString& key) const {
    const std::unique_ptr<QSettings> store = openStore(filePath);
    // Without this test a missing key would read as an empty string, and callers could not tell
    // the two apart.
    if (!store->contains(key))
        return std::nullopt;
    return store->value(key).toString();
}

void Preferences::setValueLocked(const QString& key, const QString& value) {
    const std::unique_ptr<QSettings> store = openStore(filePath);
    store->setValue(key, value);
    store->sync();
}
