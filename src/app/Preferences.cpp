#include "app/Preferences.h"

#include <QSettings>

#include <memory>

namespace {

std::unique_ptr<QSettings> openStore(const QString& filePath) {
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

QByteArray Preferences::frame(const QString& name) const {
    QMutexLocker lock(&mutex);
    return openStore(filePath)->value(name).toByteArray();
}

void Preferences::setFrame(const QString& name, const QByteArray& geometry) {
    QMutexLocker lock(&mutex);
    openStore(filePath)->setValue(name, geometry);
}

QString Preferences::serverID() const {
    return value(QString::fromLatin1(serverIdKey)).value_or(QString());
}

void Preferences::setServerID(const QString& id) {
    setValue(QString::fromLatin1(serverIdKey), id);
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
    if (!store->contains(key))
        return std::nullopt;
    return store->value(key).toString();
}

void Preferences::setValueLocked(const QString& key, const QString& value) {
    const std::unique_ptr<QSettings> store = openStore(filePath);
    store->setValue(key, value);
    store->sync();
}
