#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "bans/BanEntry.h"

#include <optional>

// What a configuration document held, key by key, before it is copied into the form. A key is
// present only when the document gave it a value of the kind the program writes: a string for a
// single value, an array for a list (entries that are not strings are left out). Anything else reads
// as absent, so the copy rules decide what an absent key means.
class LoadedDocument {
public:
    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringArray(const QString& key) const;

    // The version of the program that wrote the document, absent in documents from before it was
    // stored.
    std::optional<QString> version() const;

    // The "banEntries" array: its dictionaries that hold at least an address, in order; absent in
    // documents from before bans had reasons.
    std::optional<QList<BanEntry>> banEntries() const { return entries; }

    void setString(const QString& key, const QString& value);
    void setStringArray(const QString& key, const QStringList& values);
    void setBanEntries(const QList<BanEntry>& values) { entries = values; }

private:
    QHash<QString, QString> strings;
    QHash<QString, QStringList> arrays;
    std::optional<QList<BanEntry>> entries;
};
