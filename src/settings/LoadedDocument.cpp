/*
 * Single texts and lists live in separate hashes, so a key stored as one kind reads as absent when
 * asked for as the other.
 */
#include "settings/LoadedDocument.h"

std::optional<QString> LoadedDocument::string(const QString& key) const {
    const auto found = strings.constFind(key);
    // Testing for the end keeps an empty text that was stored distinct from an absent key.
    if (found == strings.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QStringList> LoadedDocument::stringArray(const QString& key) const {
    const auto found = arrays.constFind(key);
    if (found == arrays.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> LoadedDocument::version() const {
    return string(QStringLiteral("mrvversion"));
}

void LoadedDocument::setString(const QString& key, const QString& value) {
    // A repeated key keeps only its last value.
    strings.insert(key, value);
}

void LoadedDocument::setStringArray(const QString& key, const QStringList& values) {
    arrays.insert(key, values);
}

void LoadedDocument::setSchedule(const QList<ScheduledTask>& scheduled, int leftOut) {
    tasks = scheduled;
    tasksLeftOut = leftOut;
}
