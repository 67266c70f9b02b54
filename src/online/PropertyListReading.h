#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The entries of a property-list document (XML or binary) whose root is a dictionary, as the
// makers' web services send them. Only text entries matter to their readers, so a string value
// arrives as a QString and any other value as a null QVariant: present, but not a text.
// Nothing when the bytes are not a property list, the root is not a dictionary, or the list would
// grow beyond the limits that every property list read by the program is held to.
std::optional<QVariantMap> readPlistDictionary(const QByteArray& document);

// The text of entry key, or nothing when it is absent or not a string.
std::optional<QString> plistText(const QVariantMap& dictionary, const QString& key);
